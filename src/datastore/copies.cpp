/*
 * Copies classes and procedures row by row inside the database, each copy running in a WriteUnit
 * that is committed only after every step has succeeded. copyClassRow and copyCodeRows do the row
 * work, and the public functions wrap them in a unit and turn an empty optional (a reported
 * failure) into 0 or false. Each copied item gets a fresh keyword row from copyKeywordRow and the
 * date links of its source. Those links are written after the item row, because the new key comes
 * from lastInsertRowId. Inserts select the source joined with the target parent, so a missing
 * source or parent copies zero rows instead of failing.
 */
#include "copies.h"

#include "markers.h"
#include "statements.h"
#include "text/namelimits.h"
#include "writeunit.h"

#include <optional>

namespace larkspan::datastore {

namespace {

// Operation codes handed to the units and queries below, under which their failures are reported.
constexpr int CopyClassCodesCode = 10946;
constexpr int CopyCodeDateLinksCode = 10947;
constexpr int CopyClassCode = 10948;
constexpr int CopyKeywordCode = 10949;
constexpr int GetKeywordIDByClassIDCode = 10950;
constexpr int CopyCodeCode = 10951;

// ownerTableID of a class's date links in tbl_date_link; copyCodeDateLinks uses 3 for procedures.
constexpr int ClassOwner = 2;

// Field 0 of a look-up by identifier: 0 for no row or Null, nothing after a
// reported failure, so that a failed read stops the copy instead of passing
// for "no keyword".
std::optional<int> lookUp(const Library &lib, int code, const QString &queryName, int id)
{
    const auto rs = runSavedQuery(lib, code, queryName, {id});
    if (!rs)
        return std::nullopt;
    // An empty result gives 0, and a Null field also reads as 0 through toInt.
    return rs->isEmpty() ? 0 : rs->value(0, 0).toInt();
}

// The key the database gave the row just inserted on this connection.
int insertedID(const Library &lib)
{
    auto db = lib.db();
    // Read straight after the INSERT, since another insert on the connection in between would
    // change it; 0 when the library has no open connection.
    return db ? static_cast<int>((*db)->lastInsertRowId()) : 0;
}

// The keyword copy inside the caller's unit: 0 when there is no keyword to
// copy, nothing after a reported failure.
std::optional<int> copyKeywordRow(const Library &lib, int keywordID)
{
    // Zero or negative ids, as lookUp gives for no keyword, copy nothing and are not a failure.
    if (keywordID <= 0)
        return 0;
    WriteUnit unit(lib, CopyKeywordCode);
    if (!unit)
        return std::nullopt;
    // The key comes from nextKey rather than from the insert, so the search-word link copy below
    // can name it.
    const auto next = nextKey(lib, CopyKeywordCode, KeyTable::Keyword);
    if (!next)
        return std::nullopt;
    const int newID = *next;
    const auto copied = unit.run(QStringLiteral("INSERT INTO tblKeyword (keywordID, keyword, separatorID) "
                                                "SELECT ?1, keyword, separatorID FROM tblKeyword WHERE keywordID = ?2"),
                                 {newID, keywordID});
    if (!copied)
        return std::nullopt;
    // An item pointing at a keyword row that is gone has no keyword to copy.
    if (*copied == 0)
        return 0;
    // Links are copied in rowid order so the copy lists its search words as its source does; the
    // unit commits only after both inserts succeed.
    if (!unit.run(QStringLiteral("INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) "
                                 "SELECT ?1, searchWordID FROM tblKeyword_link_searchWord WHERE keywordID = ?2 "
                                 "ORDER BY rowid"),
                  {newID, keywordID})
        || !unit.commit())
        return std::nullopt;
    return newID;
}

// The class copy inside the caller's unit; 0 when the source class or the
// target application does not exist, nothing after a reported failure.
std::optional<int> copyClassRow(Library &lib, WriteUnit &unit, int appID, int classID, const QString &newName)
{
    // appID 0 or below means application 1: copyClass(lib, 0, 5, name) copies class 5 into
    // application 1.
    const int targetApp = appID > 0 ? appID : 1;
    const auto keywordID = lookUp(lib, GetKeywordIDByClassIDCode, QStringLiteral("qryKeywordIDByClassID"), classID);
    if (!keywordID)
        return std::nullopt;
    // The keyword is copied before the class row because the class insert stores the new
    // keywordID.
    const auto newKeywordID = copyKeywordRow(lib, *keywordID);
    if (!newKeywordID)
        return std::nullopt;
    // The cross join with tblApplication copies zero rows when either the source class or the
    // target application is missing; ufold(?1) keys the already cut name, so name and key agree.
    const auto copied = unit.run(
        QStringLiteral("INSERT INTO tblClass (className, classNameKey, classPathInApp, languageID, classComment, "
                       "appID, classDI, keywordID, classFileForm) "
                       "SELECT ?1, ufold(?1), s.classPathInApp, s.languageID, s.classComment, a.appID, s.classDI, ?3, "
                       "s.classFileForm "
                       "FROM tblClass s, tblApplication a WHERE s.classID = ?4 AND a.appID = ?2"),
        {text::firstCharacters(newName, text::NameLength), targetApp, *newKeywordID, classID});
    if (!copied)
        return std::nullopt;
    // Zero rows copied answers 0, and the callers then skip committing their unit.
    if (*copied == 0)
        return 0;
    const int newClassID = insertedID(lib);
    // Date links follow the insert because their ownerID is the key just assigned; only rows with
    // ownerTableID ClassOwner belong to the source class.
    if (!unit.run(QStringLiteral("INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) "
                                 "SELECT ?1, dateID, ownerTableID FROM tbl_date_link "
                                 "WHERE ownerID = ?2 AND ownerTableID = ?3 ORDER BY rowid"),
                  {newClassID, classID, ClassOwner}))
        return std::nullopt;
    return newClassID;
}

// The procedures of a class copied into another, as a unit of their own
// (a savepoint inside a class copy).
bool copyCodeRows(Library &lib, int oldClassID, int newClassID)
{
    // A failed class copy (0) leaves nothing to copy into, which counts as a failure.
    if (newClassID <= 0)
        return false;
    WriteUnit unit(lib, CopyClassCodesCode);
    if (!unit)
        return false;
    // Sources in codeID order, so copies are made in the order the procedures were stored.
    const auto sources = runQuery(lib, CopyClassCodesCode,
                                  QStringLiteral("SELECT codeID, keywordID FROM tblCode WHERE classID = ?1 "
                                                 "ORDER BY codeID"),
                                  {oldClassID});
    if (!sources)
        return false;
    // The pairs are taken as each copy is made: pairing by name afterwards
    // could not tell overloaded procedures apart.
    CodeCopyPairs pairs;
    pairs.reserve(sources->rowCount());
    for (int row = 0; row < sources->rowCount(); ++row) {
        const int codeID = static_cast<int>(sources->integer(row, u"codeID"));
        // Each procedure gets its own keyword copy; a source without a keyword gets 0.
        const auto newKeywordID = copyKeywordRow(lib, static_cast<int>(sources->integer(row, u"keywordID")));
        if (!newKeywordID)
            return false;
        // Name and name key are taken from the source unchanged, so copied procedures keep their
        // names.
        const auto copied = unit.run(
            QStringLiteral("INSERT INTO tblCode (codeName, codeNameKey, code, codeComment, classID, keywordID) "
                           "SELECT s.codeName, s.codeNameKey, s.code, s.codeComment, t.classID, ?2 "
                           "FROM tblCode s, tblClass t WHERE s.codeID = ?3 AND t.classID = ?1"),
            {newClassID, *newKeywordID, codeID});
        if (!copied)
            return false;
        // The target class is missing: nothing may be stored without a class.
        if (*copied == 0)
            return false;
        // insertedID is read now, before the next row's keyword copy inserts again.
        pairs.emplace_back(codeID, insertedID(lib));
    }
    // Date links are copied before the commit, and a failure there short-circuits it, so the unit
    // is not committed.
    return copyCodeDateLinks(lib, pairs) && unit.commit();
}

} // namespace

int copyKeyword(Library &lib, int keywordID)
{
    // Failure and nothing-to-copy both answer 0.
    return copyKeywordRow(lib, keywordID).value_or(0);
}

bool copyCodeDateLinks(Library &lib, const CodeCopyPairs &pairs)
{
    // An empty list succeeds without opening a unit.
    if (pairs.empty())
        return true;
    WriteUnit unit(lib, CopyCodeDateLinksCode);
    if (!unit)
        return false;
    for (const auto &[oldID, newID] : pairs) {
        // Example: the pair (7, 42) copies every link with ownerID 7 and ownerTableID 3 into a row
        // with ownerID 42 and the same dateID.
        if (!unit.run(QStringLiteral("INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) "
                                     "SELECT ?1, dateID, ownerTableID FROM tbl_date_link "
                                     "WHERE ownerID = ?2 AND ownerTableID = 3 ORDER BY rowid"),
                      {newID, oldID}))
            return false;
    }
    return unit.commit();
}

int getKeywordIDByClassID(const Library &lib, int classID)
{
    // A failed read also answers 0, so callers cannot tell it from no keyword.
    return lookUp(lib, GetKeywordIDByClassIDCode, QStringLiteral("qryKeywordIDByClassID"), classID).value_or(0);
}

int copyClass(Library &lib, int appID, int classID, const QString &newName)
{
    WriteUnit unit(lib, CopyClassCode);
    if (!unit)
        return 0;
    const auto newClassID = copyClassRow(lib, unit, appID, classID, newName);
    // Zero rows copied and failure both end without a commit and answer 0.
    if (!newClassID || *newClassID == 0 || !unit.commit())
        return 0;
    return *newClassID;
}

bool copyClassCodes(Library &lib, int oldClassID, int newClassID)
{
    return copyCodeRows(lib, oldClassID, newClassID);
}

int copyClassWithCodes(Library &lib, int appID, int classID, const QString &newName)
{
    WriteUnit unit(lib, CopyClassCode);
    if (!unit)
        return 0;
    const auto newClassID = copyClassRow(lib, unit, appID, classID, newName);
    // copyCodeRows opens its own unit inside this one, and the outer commit follows only if it
    // succeeds, so class and procedures are committed together or not at all.
    if (!newClassID || *newClassID == 0 || !copyCodeRows(lib, classID, *newClassID) || !unit.commit())
        return 0;
    return *newClassID;
}

int copyCode(Library &lib, int classID, int codeID, const QString &newName)
{
    WriteUnit unit(lib, CopyCodeCode);
    if (!unit)
        return 0;
    // classID 0 or below means class 1.
    const int targetClass = classID > 0 ? classID : 1;
    const QString name = text::firstCharacters(newName, text::NameLength);
    const auto keywordID = lookUp(lib, CopyCodeCode, QStringLiteral("qryKeywordIDByCodeID"), codeID);
    if (!keywordID)
        return 0;
    const auto newKeywordID = copyKeywordRow(lib, *keywordID);
    if (!newKeywordID)
        return 0;
    // Joined with the target class, so a missing source procedure or target class copies zero rows
    // and answers 0.
    const auto copied = unit.run(QStringLiteral("INSERT INTO tblCode (codeName, codeNameKey, code, codeComment, "
                                                "classID, keywordID) SELECT ?1, ufold(?1), s.code, s.codeComment, t.classID, ?3 "
                                                "FROM tblCode s, tblClass t WHERE s.codeID = ?4 AND t.classID = ?2"),
                                 {name, targetClass, *newKeywordID, codeID});
    if (!copied || *copied == 0)
        return 0;
    const int newCodeID = insertedID(lib);
    // A single pair: the new procedure gets its source's date links inside this unit.
    if (!copyCodeDateLinks(lib, {{codeID, newCodeID}}))
        return 0;
    // The target class's language, passed to addProcedureMarker along with the source's script
    // language.
    const auto languageID = lookUp(lib, CopyCodeCode, QStringLiteral("qryLanguageIDByClassID"), targetClass);
    // A script copied into a page goes into a server block of its own language.
    const auto sourceScript = runQuery(lib, CopyCodeCode,
                                       QStringLiteral("SELECT coalesce((SELECT languageID FROM tblCode_Link_Language "
                                                      "WHERE codeID = ?1), c.languageID) FROM tblCode cd "
                                                      "JOIN tblClass c ON c.classID = cd.classID WHERE cd.codeID = ?1"),
                                       {codeID});
    // Both lookups run before either is checked, and a failure of either answers 0.
    if (!languageID || !sourceScript)
        return 0;
    // A source procedure with no row gives script language 0.
    const int scriptLanguageID = sourceScript->isEmpty() ? 0 : sourceScript->value(0, 0).toInt();
    // The marker is written last and the commit only follows it, so a copy whose marker failed is
    // not committed.
    if (!addProcedureMarker(lib, *languageID, targetClass, name, scriptLanguageID) || !unit.commit())
        return 0;
    return newCodeID;
}

} // namespace larkspan::datastore
