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

// Replaces the item's date links by the dates of the list (texts as
// parseDate reads them). Texts that are no date are skipped without a word;
// a list whose first text is empty leaves the item without dates. A date
// listed twice is linked twice, as the list says.
bool setDateLinks(const Library &lib, int ownerID, int ownerTableID, const QStringList &dates);
bool addDateLink(const Library &lib, int ownerID, int ownerTableID, const QDate &date);
int getOrAddDateID(const Library &lib, const QDate &date);
bool insertDateLink(const Library &lib, int ownerID, int dateID, int ownerTableID);

} // namespace larkspan::datastore
