#pragma once

#include "connection.h"

#include <QString>

#include <optional>

namespace larkspan::datastore {

// The columns a search may test, under the aliases the search statements
// give their tables. Only these names ever reach a search statement.
enum class SearchColumn {
    Code,          // cd.Code
    ClassDI,       // cls.classDI
    SearchWord,    // sw.searchWord
    Keyword,       // k.keyword
    AuthorFName,   // au.authorFName
    AuthorMName,   // au.authorMName
    AuthorLName,   // au.authorLName
};

// One column of a condition: a fixed column, or the search word of one part
// of a joined-words search (sw0.searchWord for the first part, sw1 for the
// second, ...).
class SearchField final
{
public:
    SearchField(SearchColumn column) : m_column(column) {}   // NOLINT(google-explicit-constructor)
    // The first word (0) is the one every joined-words statement joins; each
    // further part has its own join (SqlCondition::joinedSearchWords).
    static SearchField joinedSearchWord(int part);
    // Any search word of the keyword row a joined-words search reads
    // (SqlCondition::keywordRowHolds).
    static SearchField keywordRowWord();

    QString sql() const;
    SearchColumn column() const { return m_column; }

private:
    SearchField(SearchColumn column, int part) : m_column(column), m_part(part) {}

    SearchColumn m_column;
    int m_part = -1;   // -1: the column itself, not a joined part; KeywordRowWord: keywordRowWord()
    static constexpr int KeywordRowWord = -2;
};

enum class SearchOperator { And, Or, Not };
enum class SearchBracket { Open, Close };

// A condition of a search: SQL text over the search statements' aliases with
// unnumbered ? placeholders, and the values for them in order. The text is
// made only of fixed pieces (columns, operators, brackets, joins), so what
// the user typed can never change a statement: it travels in values().
// A statement that repeats a condition in several branches repeats its values
// with it.
class SqlCondition final
{
public:
    SqlCondition() = default;

    const QString &sql() const { return m_sql; }
    const Params &values() const { return m_values; }
    bool isEmpty() const { return m_sql.isEmpty(); }
    // True when one of its LIKE patterns is longer than the LIKE takes
    // (textmatch.h): the search is refused whether or not a row is read.
    bool patternTooLong() const { return m_patternTooLong; }

    // field = value, ignoring case for every letter; a row whose stored key
    // is not filled yet compares its text.
    static SqlCondition equals(SearchField field, const QString &value);
    // field LIKE pattern, where %, _, [list] and [!list] are wildcards.
    static SqlCondition like(SearchField field, const QString &pattern);

    // Composition that keeps each side's meaning: both sides are bracketed.
    // An empty side leaves the other one unchanged.
    friend SqlCondition operator&&(const SqlCondition &a, const SqlCondition &b);
    friend SqlCondition operator||(const SqlCondition &a, const SqlCondition &b);
    friend SqlCondition operator!(const SqlCondition &a);
    SqlCondition bracketed() const;

    // Token by token, for a translator that copies the user's operators and
    // brackets in the order typed. Nothing is checked here: a misplaced
    // operator makes a statement the database refuses, which the search
    // reports.
    SqlCondition &append(const SqlCondition &piece);
    SqlCondition &append(SearchOperator op);
    SqlCondition &append(SearchBracket bracket);

    // The keyword clause: " WHERE (" + condition + ")". The brackets keep a
    // language restriction appended after the clause in force for every
    // alternative of the condition.
    static SqlCondition whereClause(const SqlCondition &condition);

    // What the joined-words search takes: for each further part 1..extraParts
    // a join of tblKeyword_link_searchWord (kls<i>, linked to kls<i-1> by
    // keywordID) and of tblSearchWord (sw<i>), each closing one bracket; then
    // " WHERE (" and the conditions on sw0.searchWord, sw1.searchWord, ...
    // in brackets of their own. The statement closes the bracket after WHERE
    // and opens the brackets that the joins close.
    static SqlCondition joinedSearchWords(int extraParts, const SqlCondition &conditions);
    // For a condition of joinedSearchWords: whether the keyword row holds a
    // search word that passes `wordTest` (a test of
    // SearchField::keywordRowWord()). A test of the item, not of the one
    // link row a join has reached, as a word under "not" needs: "a and not
    // b" leaves out an item any of whose words is b.
    static SqlCondition keywordRowHolds(const SqlCondition &wordTest);

private:
    SqlCondition(QString sql, Params values) : m_sql(std::move(sql)), m_values(std::move(values)) {}
    void appendText(const QString &text);

    QString m_sql;
    Params m_values;
    bool m_patternTooLong = false;
};

// The LIKE pattern a search term stands for, or nothing for a term without
// wildcards (compared whole). The first wildcard kind found in the order
// % ? * _ [ decides, and only that kind is translated: ? to _, * to %.
std::optional<QString> termPattern(const QString &term);

} // namespace larkspan::datastore
