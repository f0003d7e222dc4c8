#pragma once

#include "connection.h"
#include "library.h"
#include "statements.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspan::datastore {

// Orphan clean-up of the shared rows: search words, authors and dates.
//
// One search word, author or date row serves many items. When items lose
// their keyword rows, author links or date links, the shared rows that
// nothing links any more go too, and rows still linked elsewhere stay. All
// of it is done by set statements inside the library: the candidates are
// collected in the scratch table tblIDsToDelete, the links deleted, the
// candidates still linked struck, the rest deleted.
//
// Each operation runs in the caller's transaction when there is one (as a
// savepoint, so a failed operation leaves nothing half done) and in one of
// its own otherwise. The scratch table is emptied at the start and at the
// end of every clean-up inside that unit, so candidates never carry over
// from one clean-up into another, not even after a failure. Each operation
// reports its own failure with its code and answers false; the cascades
// then roll the whole delete back.
//
// Owner kinds (ownerTableID): 1 application, 2 class, 3 procedure.

// The sets of identifiers the clean-ups and cascades work on. Each is a
// statement of the program's own that takes its one identifier bound, so
// no caller's text ever becomes part of a statement.
enum class IdSet {
    One,                    // the identifier itself
    CodesOfClass,           // the procedures of class id
    ClassesOfApp,           // the classes of application id
    ClassesOfAppButFirst,   // the same without class 1, which is never deleted
    CodesOfApp,             // the procedures of the classes of application id
    KeywordOfApp,           // the keyword row of application id
    KeywordOfClass,         // the keyword row of class id
    KeywordOfCode,          // the keyword row of procedure id
    KeywordsOfClassCodes,   // the keyword rows of the procedures of class id
    KeywordsOfAppClasses,   // the keyword rows of the classes of application id
    KeywordsOfAppCodes,     // the keyword rows of the procedures of application id
};

struct OwnerSet
{
    IdSet kind = IdSet::One;
    int id = 0;
};

// The set as a SELECT (or the lone parameter for IdSet::One), binding the
// identifier as ?1, for use inside IN (...).
QString idSetStatement(IdSet kind);

// The search words of the keyword rows of the set: their links go, and the
// words no other keyword row links are deleted.
bool deleteOrphans(Library &lib, const OwnerSet &keywords);
// The author (date) links of the owners of one kind, and the authors
// (dates) that nothing else links any more.
bool deleteAuthorLinks(Library &lib, const OwnerSet &owners, int ownerTableID);
bool deleteDateLinks(Library &lib, const OwnerSet &owners, int ownerTableID);
// One link only; the author row is the authors dialog's affair.
bool deleteAuthorLink(Library &lib, int authorID, int ownerID, int ownerTableID);

// Whether the item or anything below it has an author (date) link: for an
// application its procedures, its classes and itself; for a class its
// procedures and itself; for a procedure itself. False for any other kind
// and after a reported failure.
bool hasAuthorLinks(const Library &lib, int id, int ownerTableID);
bool hasDateLinks(const Library &lib, int id, int ownerTableID);
// The same, telling a failure (reported, nothing) from "no link".
std::optional<bool> findAuthorLinks(const Library &lib, int id, int ownerTableID);
std::optional<bool> findDateLinks(const Library &lib, int id, int ownerTableID);

bool deleteKeywordLinks(Library &lib, const OwnerSet &keywords);
bool deleteKeywordRows(Library &lib, const OwnerSet &keywords);
// deleteOrphans, then the keyword rows themselves.
bool deleteKeywordsBySubquery(Library &lib, const OwnerSet &keywords);
// As deleteKeywordsBySubquery, checked afterwards with the two counting
// queries (links left, keyword rows left) for the owner id. A count that
// stays positive is met with the delete again, a few times at most; a pass
// that removes nothing, or rows still left at the end, is a failure.
bool deleteKeywordsUntilGone(Library &lib, const OwnerSet &keywords, CountQuery linkCount, CountQuery keywordCount,
                             int id);
// The check behind the "until gone" deletes: while the counting query still
// sees rows for id, `again` deletes once more (answering the rows it
// removed). Five passes at most; a pass that removes nothing, or rows left
// after the last pass, is reported with `code`. Stops at a failure.
bool repeatUntilGone(Library &lib, int code, CountQuery query, int id, const std::function<std::optional<int>()> &again);

// The keywords of an item and of everything below it, with the search
// words left unlinked. The owners' keywordID columns are left to the
// caller: the cascades delete the owners next.
bool deleteApplicationKeywords(Library &lib, int appID);
bool deleteClassKeywords(Library &lib, int classID);
bool deleteCodeKeywords(Library &lib, int codeID);
// One of the three by owner kind; any other kind does nothing.
bool deleteOwnerKeywords(Library &lib, int id, int ownerTableID);

// The item no longer points to a keyword row. An unknown kind names no
// table: reported, false.
bool clearKeywordID(Library &lib, int id, int ownerTableID);

// Deletes index words (compared ignoring case) with all their links. Any
// number of words, each plain text.
bool deleteSearchWord(Library &lib, const QStringList &words);
// Takes the words out of every keyword text that links one of them, all
// words of one row in one rewrite; each occurrence goes, neighbours too. A
// row whose words all went keeps an empty text.
bool removeSearchWordFromKeywords(Library &lib, const QStringList &words);
// The index pane's delete, as one unit: the words become noise words
// (addCommonWords) and leave every keyword text and the index.
bool deleteIndexWords(Library &lib, const QStringList &words);

// True when the statement's first field of its first row is 1 or more.
bool isSqlCountPositive(const Library &lib, const QString &sql, const Params &params = {});

} // namespace larkspan::datastore
