#pragma once

#include "datastore/searchcondition.h"

#include <QString>
#include <QList>

#include <initializer_list>

namespace larkspan::datastore {
class MessageService;
}

namespace larkspan::search {

// The search expression language of the search pane: words, phrases in
// double quotes, the operators and, or, not (any letter case), brackets, an
// implicit "or" between adjacent words, and the wildcards * and ? beside
// %, _ and [. The expression becomes a datastore::SqlCondition: the column,
// the operators and the brackets are fixed texts of the program, every word
// is a bound value.

// Why an expression was refused; each has its own message.
enum class SearchSyntax {
    Valid,
    Brackets,    // a bracket closes before it opens, or one stays open
    Quotes,      // an odd number of double quotes
    Operators,   // an operator without a term on one side, two terms with no operator, a word touching a bracket
    TooLarge,    // more terms, bracket levels or "and" parts than one statement can hold
    Unsearchable,   // a character no stored text can hold (a lone UTF-16 surrogate)
};

// The message box text of a refused expression; empty for Valid.
QString searchSyntaxMessage(SearchSyntax syntax);
// Shows that message (critical, "Larkspan Error Message"); false for Valid.
bool reportSearchSyntax(datastore::MessageService &messages, SearchSyntax syntax);

// What one statement can hold: beyond these SQLite refuses the statement
// (joins per statement, expression depth, parser depth).
inline constexpr int MaxSearchTerms = 200;
// Levels of nesting: a bracket or a "not" is one level, three right after
// "and" or "or" (translator.cpp, checkOrder).
inline constexpr int MaxBracketDepth = 40;
inline constexpr int MaxExtraParts = 15;

struct Translation
{
    SearchSyntax syntax = SearchSyntax::Valid;
    datastore::SqlCondition condition;
    // buildAndSearchWordQuery only: the number of "and" parts after the first.
    int extraParts = 0;

    bool isValid() const { return syntax == SearchSyntax::Valid; }
};

// Every term compared with one column; the code and declaration columns
// look for each term inside their text (the term is wrapped in %). Several
// columns: the term tests of each column, joined by OR.
Translation buildFieldCondition(const QString &text, datastore::SearchField field);
Translation buildFieldCondition(const QString &text, std::initializer_list<datastore::SearchField> fields);

// The keyword search with " and ": the text is split at every " and "
// outside a phrase; the k-th part tests sw<k>.searchWord, so that one
// keyword row must carry a matching word for every part. The condition is
// the joins text of SqlCondition::joinedSearchWords.
Translation buildAndSearchWordQuery(const QString &text);

// The steps of the translation, each on the text as typed.

// "or" between two adjacent words of which neither is an operator; a
// phrase with its spaces counts as one word.
QString insertImplicitOr(const QString &text);
// True when the brackets outside phrases balance; spaces every bracket off
// from the words beside it (runs of one bracket kind stay together).
bool checkBrackets(QString &text);
// True when the double quotes pair up; spaces every phrase off from its neighbours.
bool checkQuotes(QString &text);
// checkBrackets, then checkQuotes; the first failure decides.
SearchSyntax checkSearchSyntax(QString &text);
bool isSearchOperator(const QString &token);
bool isBracketToken(const QString &token);
// One piece of a prepared text: an operator, a run of one bracket kind, or
// a term (a word, or a phrase without its quotes; a phrase is a term even
// when it reads "and").
struct SearchToken
{
    enum class Kind { Term, Operator, Brackets };
    Kind kind = Kind::Term;
    QString text;

    friend bool operator==(const SearchToken &, const SearchToken &) = default;
};
QList<SearchToken> readSearchTokens(const QString &prepared);
// One term against one column: = without wildcards; LIKE when the term holds
// one, where the first kind found in the order % ? * _ [ decides what is
// translated (* to %, ? to _).
datastore::SqlCondition buildComparison(datastore::SearchField field, const QString &term);

} // namespace larkspan::search
