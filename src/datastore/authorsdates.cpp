#include "authorsdates.h"

#include "browsequeries.h"
#include "dates.h"
#include "newkey.h"
#include "statements.h"
#include "text/namelimits.h"
#include "writeunit.h"

namespace larkspan::datastore {

namespace {

constexpr int GetOrAddAuthorCode = 10907;
constexpr int UpdateAuthorCode = 10926;
constexpr int AddAuthorLinksCode = 10923;
constexpr int InsertAuthorLinkCode = 10924;
constexpr int ReplaceAuthorLinkCode = 10925;
constexpr int SetDateLinksCode = 10918;
constexpr int GetOrAddDateIdCode = 10920;
constexpr int InsertDateLinkCode = 10921;
constexpr int RenameAuthorCode = 10099;
constexpr int RemoveAuthorCode = 10100;
constexpr int AddAuthorCode = 10101;

Params authorNames(const QString &fName, const QString &mName, const QString &lName)
{
    return {text::firstCharacters(fName, text::AuthorNameLength), text::firstCharacters(mName, text::AuthorNameLength),
            text::firstCharacters(lName, text::AuthorNameLength)};
}

// The one link of an item to an author, found through the item's links
// (its handful of authors). Looked up through the author's instead, as the
// engine would choose without the "+", it costs as much as the author has
// items: an import of one programmer's tree, who wrote every procedure,
// slowed down with every procedure stored.
const QString OwnerAuthorLink = QStringLiteral("ownerTableID = ?3 AND ownerID = ?1 AND +authorID = ?2");

// A link row is written once per (item, author), however often it is asked
// for: a second row would list the author twice on the item.
bool linkAuthorOnce(const Library &lib, int code, int ownerID, int authorID, int ownerTableID)
{
    return runStatement(lib, code,
                        QStringLiteral("INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) "
                                       "SELECT ?1, ?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM tbl_Author_Link WHERE ")
                            + OwnerAuthorLink + u')',
                        {ownerID, authorID, ownerTableID});
}

} // namespace

int getOrAddAuthor(const Library &lib, const QString &fName, const QString &mName, const QString &lName)
{
    const Params names = authorNames(fName, mName, lName);
    // The look-up and the insert are one unit: another program adding the
    // same author in between would otherwise leave two rows of one name.
    WriteUnit unit(lib, GetOrAddAuthorCode);
    if (!unit)
        return 0;
    const auto found = runSavedQuery(lib, GetOrAddAuthorCode, QStringLiteral("qryAuthorIDByName"), names);
    if (!found)
        return 0;   // never add a second copy of an author we could not look up
    if (!found->isEmpty() && found->value(0, 0).toInt() != 0)
        return found->value(0, 0).toInt();
    const int id = insertWithNextID(lib, GetOrAddAuthorCode, KeyTable::Author,
                                    QStringLiteral("INSERT INTO tblAuthor (authorID, authorFName, authorMName, "
                                                   "authorLName, authorFNameKey, authorMNameKey, authorLNameKey) "
                                                   "VALUES (?1, ?2, ?3, ?4, ufold(COALESCE(?2, '')), "
                                                   "ufold(COALESCE(?3, '')), ufold(COALESCE(?4, '')))"),
                                    names);
    return id != 0 && unit.commit() ? id : 0;
}

LongArray getAuthorIDs(const Library &lib, const QStringList &names)
{
    LongArray ids = newLongArray();
    for (qsizetype i = 0; i + 2 < names.size(); i += 3) {
        if (names.at(i).isEmpty() && names.at(i + 1).isEmpty() && names.at(i + 2).isEmpty())
            continue;
        // A failed author is reported by getOrAddAuthor; the others still count.
        if (const int id = getOrAddAuthor(lib, names.at(i), names.at(i + 1), names.at(i + 2)); id > 0)
            addToLongArray(ids, id);
    }
    return ids;
}

bool updateAuthor(const Library &lib, const QString &fName, const QString &mName, const QString &lName,
                  int authorID)
{
    return runStatement(lib, UpdateAuthorCode,
                        QStringLiteral("UPDATE tblAuthor SET authorFName = ?1, authorMName = ?2, authorLName = ?3, "
                                       "authorFNameKey = ufold(COALESCE(?1, '')), authorMNameKey = ufold(COALESCE(?2, '')), "
                                       "authorLNameKey = ufold(COALESCE(?3, '')) WHERE authorID = ?4"),
                        authorNames(fName, mName, lName) + Params{authorID});
}

bool addAuthorLinks(const Library &lib, int ownerID, const LongArray &authorIDs, int ownerTableID)
{
    for (const qint32 authorID : authorIDs) {
        if (authorID <= 0)   // the empty array's placeholder
            continue;
        if (!linkAuthorOnce(lib, AddAuthorLinksCode, ownerID, authorID, ownerTableID))
            return false;
    }
    return true;
}

bool insertAuthorLink(const Library &lib, int ownerID, int authorID, int ownerTableID)
{
    return linkAuthorOnce(lib, InsertAuthorLinkCode, ownerID, authorID, ownerTableID);
}

bool replaceAuthorLink(const Library &lib, int ownerID, int newAuthorID, int ownerTableID, int oldAuthorID)
{
    if (newAuthorID == oldAuthorID)
        return true;
    // When the item already names the new author, the old link goes instead
    // of becoming a second link to the same author.
    WriteUnit unit(lib, ReplaceAuthorLinkCode);
    return unit
        && unit.run(QStringLiteral("UPDATE tbl_Author_Link SET authorID = ?2 "
                                   "WHERE ownerTableID = ?3 AND ownerID = ?1 AND +authorID = ?4 "
                                   "AND NOT EXISTS (SELECT 1 FROM tbl_Author_Link WHERE ")
                        + OwnerAuthorLink + u')',
                    {ownerID, newAuthorID, ownerTableID, oldAuthorID})
        && unit.run(QStringLiteral("DELETE FROM tbl_Author_Link WHERE ") + OwnerAuthorLink,
                    {ownerID, oldAuthorID, ownerTableID})
        && unit.commit();
}

bool authorNamesFit(const QString &fName, const QString &mName, const QString &lName)
{
    return fName.toUcs4().size() <= text::AuthorNameLength && mName.toUcs4().size() <= text::AuthorNameLength &&
           lName.toUcs4().size() <= text::AuthorNameLength;
}

int addOwnerAuthor(Library &lib, int ownerID, int ownerTableID, const QString &fName, const QString &mName,
                   const QString &lName)
{
    if (!authorNamesFit(fName, mName, lName))
        return 0;
    WriteUnit unit(lib, AddAuthorCode);
    if (!unit)
        return 0;
    const int authorID = getOrAddAuthor(lib, fName, mName, lName);
    if (authorID == 0)
        return 0;
    if (ownerID > 0 && !linkAuthorOnce(lib, AddAuthorCode, ownerID, authorID, ownerTableID))
        return 0;
    return unit.commit() ? authorID : 0;
}

int renameOwnerAuthor(Library &lib, int ownerID, int ownerTableID, int authorID, const QString &fName,
                      const QString &mName, const QString &lName)
{
    if (!authorNamesFit(fName, mName, lName))
        return 0;
    WriteUnit unit(lib, RenameAuthorCode);
    if (!unit)
        return 0;
    // Links of other items: while there are any, the author's names are theirs too.
    const auto others = runQuery(lib, RenameAuthorCode,
                                 QStringLiteral("SELECT COUNT(*) FROM tbl_Author_Link WHERE authorID = ?1 "
                                                "AND NOT (ownerID = ?2 AND ownerTableID = ?3)"),
                                 {authorID, ownerID, ownerTableID});
    if (!others)
        return 0;
    int target = authorID;
    if (others->value(0, 0).toInt() == 0) {
        const auto found = findAuthorsByName(lib, fName, mName, lName);
        if (!found)
            return 0;
        // The author itself among them: only the letter case changes, in place.
        bool itself = false;
        for (int row = 0; row < found->rowCount(); ++row)
            itself = itself || found->value(row, 0).toInt() == authorID;
        if (!itself && !found->isEmpty())
            target = found->value(0, 0).toInt();
        else if (!updateAuthor(lib, fName, mName, lName, authorID))
            return 0;
    } else {
        target = getOrAddAuthor(lib, fName, mName, lName);
        if (target == 0)
            return 0;
    }
    if (ownerID > 0 && !replaceAuthorLink(lib, ownerID, target, ownerTableID, authorID))
        return 0;
    return unit.commit() ? target : 0;
}

bool removeOwnerAuthor(Library &lib, int ownerID, int ownerTableID, int authorID)
{
    // An item that is not saved has no link to lose, and its author may be
    // waiting in another unsaved item's queue: the row stays.
    if (ownerID < 1)
        return true;
    WriteUnit unit(lib, RemoveAuthorCode);
    if (!unit || !unit.run(QStringLiteral("DELETE FROM tbl_Author_Link "
                                          "WHERE ownerID = ?1 AND ownerTableID = ?2 AND authorID = ?3"),
                           {ownerID, ownerTableID, authorID}))
        return false;
    const auto left = runQuery(lib, RemoveAuthorCode,
                               QStringLiteral("SELECT COUNT(*) FROM tbl_Author_Link WHERE authorID = ?1"), {authorID});
    if (!left)
        return false;
    if (left->value(0, 0).toInt() == 0 &&
        !unit.run(QStringLiteral("DELETE FROM tblAuthor WHERE authorID = ?1"), {authorID}))
        return false;
    return unit.commit();
}

bool setDateLinks(const Library &lib, int ownerID, int ownerTableID, const QStringList &dates)
{
    // One transaction for the clear and the new links: the item never keeps
    // half a list after a crash. A date that fails is reported where it fails
    // and the others are still linked.
    WriteUnit unit(lib, SetDateLinksCode);
    if (!unit || !unit.run(QStringLiteral("DELETE FROM tbl_date_link WHERE ownerID = ?1 AND ownerTableID = ?2"),
                           {ownerID, ownerTableID}))
        return false;
    if (!dates.isEmpty() && !dates.constFirst().isEmpty()) {
        for (const QString &text : dates) {
            if (const auto date = parseDate(text))
                addDateLink(lib, ownerID, ownerTableID, *date);
        }
    }
    return unit.commit();
}

bool addDateLink(const Library &lib, int ownerID, int ownerTableID, const QDate &date)
{
    const int dateID = getOrAddDateID(lib, date);
    return dateID != 0 && insertDateLink(lib, ownerID, dateID, ownerTableID);
}

int getOrAddDateID(const Library &lib, const QDate &date)
{
    if (!date.isValid()) {
        lib.report(GetOrAddDateIdCode, Error{13, QStringLiteral("Type mismatch")});
        return 0;
    }
    const auto found = runQuery(lib, GetOrAddDateIdCode,
                                QStringLiteral("SELECT dateID FROM tblDate WHERE dDate = ?1 ORDER BY dateID LIMIT 1"),
                                {date});
    if (!found)
        return 0;
    if (!found->isEmpty() && found->value(0, 0).toInt() != 0)
        return found->value(0, 0).toInt();
    return insertWithNextID(lib, GetOrAddDateIdCode, KeyTable::Date,
                            QStringLiteral("INSERT INTO tblDate (dateID, dDate) VALUES (?1, ?2)"), {date});
}

bool insertDateLink(const Library &lib, int ownerID, int dateID, int ownerTableID)
{
    return runStatement(lib, InsertDateLinkCode,
                        QStringLiteral("INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (?1, ?2, ?3)"),
                        {ownerID, dateID, ownerTableID});
}

} // namespace larkspan::datastore
