#pragma once

#include "connection.h"
#include "library.h"
#include "searchcondition.h"
#include "textindex.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace larkspan::datastore {

// The searches of the search pane and the keyword index. Every one returns
// topic rows with the fields appName, appID, classID, className, codeID and
// codeName; a class row has 0 and "N/A" for the procedure, an application
// row 0 and "N/A" for class and procedure. On failure (typically a condition
// the database refuses) each reports with its own code and gives no rows.
//
// A language restricts procedures by language group: pages (6 ASP, 9 HTML)
// by the class's language, and only procedures that have a language row of
// their own; scripts (7, 8) by the class's language or by the procedure's
// own language row (script procedures inside pages); every other language by
// the class's language. Classes are always restricted by their own language,
// and no application row is returned with a language.

enum class LanguageGroup { Pages, Scripts, Others };
LanguageGroup languageGroup(int languageID);

// A topic row's key: "c" + codeID for a procedure, else "f" + classID for a
// class, else "a" + appID, built from the identifiers (never from names:
// an item may well be called "N/A").
QString topicKey(qint64 appID, qint64 classID, qint64 codeID);
// The rows of a search's result that a topic list shows, in their order: a
// row whose key an earlier row already has is left out.
using TopicRows = std::vector<int, ResultAllocator<int>>;
TopicRows distinctTopics(const RecordSet &rows);

// Searches through saved queries of the library file.
// Comment text containing `text`; %, _ and [ in it are wildcards.
std::optional<RecordSet> findCodeByComment(const Library &lib, const QString &text);
std::optional<RecordSet> findCodeByCommentLanguage(const Library &lib, const QString &text, int languageID);
// Procedures by their whole stored name (for an imported procedure, with
// its parameter list), letter case aside; the wildcards of every search
// (termPattern) reach into it: "ParseJson*". A name is at most 255
// characters, so a longer one is cut to its first 255.
std::optional<RecordSet> findCodeByName(const Library &lib, const QString &name);
std::optional<RecordSet> findCodeByNameLanguage(const Library &lib, const QString &name, int languageID);
// The items whose keyword carries the word. A search word is at most 50
// characters: the caller's word is cut to that in place, so the index shows
// the word that was looked for.
std::optional<RecordSet> findCodeBySearchWordName(const Library &lib, QString &word);

// Searches assembled from fixed statement texts and the caller's condition.
// Procedures whose code or whose class's declaration text meets the condition.
std::optional<RecordSet> findCodeWhere(const Library &lib, const SqlCondition &condition);
std::optional<RecordSet> findCodeWhereLanguage(const Library &lib, const SqlCondition &condition, int languageID);
// `clause` is a keyword clause (SqlCondition::whereClause) over k.keyword.
std::optional<RecordSet> findByKeywordWhere(const Library &lib, const SqlCondition &clause);
std::optional<RecordSet> findByKeywordWhereLanguage(const Library &lib, const SqlCondition &clause, int languageID);
// One search word exactly as the index shows it, letter case aside.
std::optional<RecordSet> findBySearchWord(const Library &lib, const QString &word);
// A condition over sw.searchWord.
std::optional<RecordSet> findBySearchWordWhere(const Library &lib, const SqlCondition &condition);
std::optional<RecordSet> findBySearchWordWhereLanguage(const Library &lib, const SqlCondition &condition,
                                                       int languageID);
// `joins` from SqlCondition::joinedSearchWords with joinCount further parts.
std::optional<RecordSet> findBySearchWordsJoin(const Library &lib, const SqlCondition &joins, int joinCount);
std::optional<RecordSet> findBySearchWordsJoinLanguage(const Library &lib, const SqlCondition &joins,
                                                       int languageID, int joinCount);
// A condition over au.authorFName, au.authorMName and au.authorLName.
std::optional<RecordSet> findByAuthorWhere(const Library &lib, const SqlCondition &condition);
std::optional<RecordSet> findByAuthorWhereLanguage(const Library &lib, const SqlCondition &condition,
                                                   int languageID);
// Items dated from dateFrom to dateTo, both days included.
std::optional<RecordSet> findByDateRange(const Library &lib, const QDate &dateFrom, const QDate &dateTo);
std::optional<RecordSet> findByDateRangeLanguage(const Library &lib, const QDate &dateFrom, const QDate &dateTo,
                                                 int languageID);

// The statements the searches above run, with their values in placeholder
// order; exposed so that their shape can be checked without a library.
struct SearchStatement
{
    QString sql;
    Params values;
    bool sliced = false;   // shaped for the Slice it was given
};

// One part of a search split over several readers of the library: the
// procedures whose keys run from `from` to `to`, the classes whose keys run
// from `classFrom` to `classTo`, and, in the first part, the applications;
// or, for a statement that reads the applications by name, `count` of them
// after the first `skipped`. A statement that cannot be split so is shaped
// whole, and tells it by SearchStatement::sliced.
struct Slice
{
    qint64 from = 0;
    qint64 to = 0;
    bool first = true;
    qint64 skipped = 0;
    qint64 count = 0;
    qint64 classFrom = 0;
    qint64 classTo = 0;
};

// With TextFilter::Trigrams the code search first narrows the procedures
// through the trigram indexes (textindex.h) of code and declarations, where
// the condition allows: the rows are the same, only fewer texts are read.
// `unseen` names the indexes whose queries must let through the rows they
// cannot see whole (unseenRows).
enum class TextFilter { None, Trigrams };
// Where the indexes narrow the procedures, they come in the order of their
// keys; else by application name (then key), class and procedure key. A
// slice is taken either way.
SearchStatement codeWhereStatement(const SqlCondition &condition, TextFilter filter = TextFilter::None,
                                   UnseenRows unseen = UnseenRows::everywhere(),
                                   const std::optional<Slice> &slice = std::nullopt);
SearchStatement codeWhereLanguageStatement(const SqlCondition &condition, int languageID,
                                           TextFilter filter = TextFilter::None,
                                           UnseenRows unseen = UnseenRows::everywhere());
// The comment search of a library with the trigram indexes, narrowed by the
// indexes of the three comments where the text gives them something to
// narrow by, else (or with CommentRead::Every) reading every comment. The
// procedures are read through the index of their comments alone, never
// their rows. Its levels are joined by UNION ALL: its rows are those of the
// saved queries (which a library without the indexes runs) once
// RecordSet::sortDistinct has run; before that, when every comment is
// read, once lendClassFields has run.
// Every slice is taken.
enum class CommentRead { Narrowed, Every };
SearchStatement commentStatement(const QString &text, UnseenRows unseen = UnseenRows::everywhere(),
                                 const std::optional<Slice> &slice = std::nullopt,
                                 CommentRead read = CommentRead::Narrowed);
// Gives the procedures that commentStatement reads with CommentRead::Every
// the names and keys of their classes and applications.
void lendClassFields(RecordSet &rows);
SearchStatement commentLanguageStatement(const QString &text, int languageID,
                                         UnseenRows unseen = UnseenRows::everywhere(),
                                         const std::optional<Slice> &slice = std::nullopt,
                                         CommentRead read = CommentRead::Narrowed);
SearchStatement keywordWhereStatement(const SqlCondition &clause);
SearchStatement keywordWhereLanguageStatement(const SqlCondition &clause, int languageID);
SearchStatement searchWordStatement(const QString &word);
SearchStatement searchWordWhereStatement(const SqlCondition &condition);
SearchStatement searchWordWhereLanguageStatement(const SqlCondition &condition, int languageID);
SearchStatement searchWordsJoinStatement(const SqlCondition &joins, int joinCount);
SearchStatement searchWordsJoinLanguageStatement(const SqlCondition &joins, int languageID, int joinCount);
SearchStatement authorWhereStatement(const SqlCondition &condition);
SearchStatement authorWhereLanguageStatement(const SqlCondition &condition, int languageID);
SearchStatement dateRangeStatement(const QDate &dateFrom, const QDate &dateTo);
SearchStatement dateRangeLanguageStatement(const QDate &dateFrom, const QDate &dateTo, int languageID);

} // namespace larkspan::datastore
