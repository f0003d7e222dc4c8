#pragma once

#include "arrayutil.h"
#include "library.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace larkspan::datastore {

// Authors and dates attach to any item through link rows that name it by
// (ownerID, ownerTableID): 1 application, 2 class, 3 procedure. Authors and
// dates are shared rows, one per distinct author or date.
//
// Each operation reports its own failure and answers 0, an empty list or
// false. Names are plain text; each is cut to its first 50 characters.

// The existing author with these three names (compared ignoring case, an
// empty middle name meeting only an empty one), or a new one.
int getOrAddAuthor(const Library &lib, const QString &fName, const QString &mName, const QString &lName);
// names holds (first, middle, last) per author. An incomplete triple at the
// end and a triple of three empty names are left out. With no author the
// answer is the empty array {-1}.
LongArray getAuthorIDs(const Library &lib, const QStringList &names);
bool updateAuthor(const Library &lib, const QString &fName, const QString &mName, const QString &lName,
                  int authorID);

// Links each author to the item unless it is linked already; negative and 0
// elements (an empty array, a failed look-up) are passed over.
bool addAuthorLinks(const Library &lib, int ownerID, const LongArray &authorIDs, int ownerTableID);
bool insertAuthorLink(const Library &lib, int ownerID, int authorID, int ownerTableID);
// The item names newAuthorID where it named oldAuthorID.
bool replaceAuthorLink(const Library &lib, int ownerID, int newAuthorID, int ownerTableID, int oldAuthorID);

// The writes of the authors dialog, each one unit: all or nothing. An item
// that is not saved yet (ownerID below 1) has no links; its authors wait in
// the editor's queue, and these operations then only find or make author
// rows. Names over AuthorNameLength characters are refused (0 or false),
// never cut: a cut name would not be found again as typed.

// True when each name fits its column.
bool authorNamesFit(const QString &fName, const QString &mName, const QString &lName);
// The author with these names, found or made, linked to the item once.
// Answers the author's identifier; 0 after a failure.
int addOwnerAuthor(Library &lib, int ownerID, int ownerTableID, const QString &fName, const QString &mName,
                   const QString &lName);
// The item's author authorID takes these names. An author no other item
// links is renamed in place, or, when another author has the names already,
// the item's link moves to that author. An author that other items link
// too keeps its names for them: the item's link moves to the author of the
// new names, found or made. Answers the author the item names now; 0 after
// a failure.
int renameOwnerAuthor(Library &lib, int ownerID, int ownerTableID, int authorID, const QString &fName,
                      const QString &mName, const QString &lName);
// Deletes the item's link to the author and, when no link names the author
// any more, the author row too.
bool removeOwnerAuthor(Library &lib, int ownerID, int ownerTableID, int authorID);

// Replaces the item's date links by the dates of the list (texts as
// parseDate reads them). Texts that are no date are skipped without a word;
// a list whose first text is empty leaves the item without dates. A date
// listed twice is linked twice, as the list says.
bool setDateLinks(const Library &lib, int ownerID, int ownerTableID, const QStringList &dates);
bool addDateLink(const Library &lib, int ownerID, int ownerTableID, const QDate &date);
int getOrAddDateID(const Library &lib, const QDate &date);
bool insertDateLink(const Library &lib, int ownerID, int dateID, int ownerTableID);

} // namespace larkspan::datastore
