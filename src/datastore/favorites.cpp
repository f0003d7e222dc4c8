/*
 * Adds and removes rows of tblFavorite, the favorites list. addFavorite reads a page tag and sends
 * it down one of two roads: a procedure favorite finds its class and application through
 * openAppIDClassIDByCode, and a class favorite finds its application through getAppIDByClassID.
 * Both roads answer true without writing when a matching row is already there. The delete
 * functions match a row either by its full owner triple or by its own procedure or class number.
 * Each failure is reported through lib.report under the add or delete code.
 */
#include "favorites.h"

#include "lookups.h"
#include "statements.h"

namespace larkspan::datastore {

namespace {

constexpr int AddFavoriteCode = 10904;
constexpr int DeleteFavoriteCode = 10793;

// The error a missing record gives; a favorite without its item would show
// an empty line in the list that opens nothing.
Error noSuchItem(const QString &kind, int id)
{
    return Error{3021, QStringLiteral("The %1 %2 is not in the library.").arg(kind).arg(id)};
}

bool addCodeFavorite(const Library &lib, int codeID)
{
    // The check matches codeID alone, so a favorite of the procedure counts as present whatever
    // class it was filed under.
    if (recordExists(lib, QStringLiteral("SELECT codeID FROM tblFavorite WHERE codeID = ?1"), {codeID}))
        return true;
    // A failed look-up gives no result and has already reported. An empty record set means the
    // procedure is not stored.
    const auto owner = openAppIDClassIDByCode(lib, codeID);
    if (!owner)
        return false;   // reported by the look-up
    if (owner->isEmpty()) {
        lib.report(AddFavoriteCode, noSuchItem(QStringLiteral("procedure"), codeID));
        return false;
    }
    // Both owners are copied from the procedure's stored row, so the new favorite carries all
    // three numbers.
    const int appID = static_cast<int>(owner->integer(0, u"appID"));
    const int classID = static_cast<int>(owner->integer(0, u"classID"));
    return runStatement(lib, AddFavoriteCode,
                        QStringLiteral("INSERT INTO tblFavorite (appID, classID, codeID) VALUES (?1, ?2, ?3)"),
                        {appID, classID, codeID});
}

bool addClassFavorite(const Library &lib, int classID)
{
    // Favorites of the class's procedures do not make the class one.
    if (recordExists(lib, QStringLiteral("SELECT classID FROM tblFavorite WHERE classID = ?1 AND codeID IS NULL"),
                     {classID}))
        return true;
    // Every stored class has an application (1 when it has none of its own),
    // so 0 means the class is not there.
    const int appID = getAppIDByClassID(lib, classID);
    if (appID == 0) {
        lib.report(AddFavoriteCode, noSuchItem(QStringLiteral("class"), classID));
        return false;
    }
    return runStatement(lib, AddFavoriteCode,
                        QStringLiteral("INSERT INTO tblFavorite (appID, classID) VALUES (?1, ?2)"), {appID, classID});
}

} // namespace

bool addFavorite(const Library &lib, const QString &pageTag)
{
    bool ok = false;
    // mid(1) drops the kind letter, so "c42" gives 42. "f" alone leaves "", and toInt then clears
    // ok.
    const int id = pageTag.mid(1).toInt(&ok);
    if (!ok) {
        lib.report(AddFavoriteCode, Error{13, QStringLiteral("Type mismatch")});
        return false;
    }
    // Every character after the first must parse as a number, so a tag that gets here can hold 'c'
    // only as its first character. Any other first character, 'f' included, takes the class road.
    return pageTag.contains(QLatin1Char('c')) ? addCodeFavorite(lib, id) : addClassFavorite(lib, id);
}

bool deleteFavorite(const Library &lib, int appID, int classID, int codeID)
{
    // The IS NULL test is needed because "codeID = NULL" matches no row in SQL.
    if (codeID == 0) {
        return runStatement(lib, DeleteFavoriteCode,
                            QStringLiteral("DELETE FROM tblFavorite WHERE appID = ?1 AND classID = ?2 AND codeID IS NULL"),
                            {appID, classID});
    }
    return runStatement(lib, DeleteFavoriteCode,
                        QStringLiteral("DELETE FROM tblFavorite WHERE appID = ?1 AND classID = ?2 AND codeID = ?3"),
                        {appID, classID, codeID});
}

bool deleteFavoriteOf(const Library &lib, int classID, int codeID)
{
    // Matching on codeID alone removes the procedure's favorite whatever appID and classID the row
    // was stored with.
    if (codeID != 0) {
        return runStatement(lib, DeleteFavoriteCode, QStringLiteral("DELETE FROM tblFavorite WHERE codeID = ?1"),
                            {codeID});
    }
    return runStatement(lib, DeleteFavoriteCode,
                        QStringLiteral("DELETE FROM tblFavorite WHERE classID = ?1 AND codeID IS NULL"), {classID});
}

} // namespace larkspan::datastore
