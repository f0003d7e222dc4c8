#include "cascades.h"

#include "markers.h"
#include "msgutil.h"
#include "progress.h"
#include "writeunit.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace larkspan::datastore {

namespace {

constexpr int DeleteApplicationRowsCode = 10794;
constexpr int DeleteClassRowsCode = 10795;
constexpr int DeleteCodeRowsCode = 10796;
constexpr int ClearKeywordIdCode = 10797;
constexpr int DeleteApplicationCodesCode = 10820;
constexpr int DeleteCodesUntilGoneCode = 10821;
constexpr int LanguageIdByCodeIdCode = 10887;
constexpr int DeleteCodeCode = 11155;
constexpr int DeleteClassCode = 11156;
constexpr int DeleteApplicationCode = 11157;
constexpr int DeleteClassRecordCode = 11181;

const QString CodeFailed = QStringLiteral("The selected procedure failed to be deleted.");
const QString ClassFailed = QStringLiteral("The selected class failed to be deleted.");
const QString ApplicationFailed = QStringLiteral("The selected application failed to be deleted.");

enum class Kind { Application = 1, Class = 2, Code = 3 };

enum class Pointer { Hourglass, Unchanged };

// The item a delete is for, which its transaction finds stored first.
struct Item
{
    Kind kind;
    int id;
};

// Runs the steps of one delete as one transaction (a savepoint inside a
// caller's). A step that fails has reported itself; the delete then rolls
// back as a whole and shows its failure message. Failures of the delete's
// own (no library, no transaction, no commit) are reported after the
// message with the delete's code. An item that is not stored (another
// program deleted it first) is deleted by nobody here: false, and nothing
// is said; the caller tells the user that it is gone.
bool runCascade(Library &lib, int code, const QString &failure, Pointer pointer, const std::function<bool()> &steps,
                std::optional<Item> item = std::nullopt)
{
    std::optional<BusyPointer> hourglass;
    if (pointer == Pointer::Hourglass)
        hourglass.emplace(lib);
    std::optional<Error> ownError;
    bool done = false;
    const int refusalsBefore = lib.refusalsTold();
    if (auto db = lib.db(); !db) {
        ownError = db.error();
    } else {
        Transaction tx(**db);
        if (!tx.begun()) {
            ownError = tx.begun().error();
        } else {
            const auto stored =
                item ? itemStored(lib, code, static_cast<int>(item->kind), item->id) : std::optional<bool>(true);
            if (stored && !*stored)
                return false;   // rolled back: nothing was written
            if (stored && steps()) {
                if (auto committed = tx.commit(); committed)
                    done = true;
                else
                    ownError = committed.error();
            }
        }
    }   // not committed: rolled back here, before anybody is told
    if (done)
        return true;
    hourglass.reset();
    // A delete refused while an import stores its files, while another
    // program holds the library, or by a library that cannot be written
    // here, is no failure: the report says why, and nothing else.
    const bool refused = ownError ? isLongRunRefusal(*ownError) || isBusy(*ownError) || cannotBeWritten(*ownError)
                                  : lib.refusalsTold() != refusalsBefore;
    if (!refused)
        showCriticalMessage(lib.messages(), failure, ErrorTitle);
    if (ownError)
        lib.report(code, *ownError);
    return false;
}

// Author and date links of the owner (of kind `kind`) and of the given sets
// below it, when the owner or anything below it has any: the check spares
// the clean-up statements for the many items without authors or dates.
bool dropAuthorsAndDates(Library &lib, int id, Kind kind, std::initializer_list<std::pair<OwnerSet, Kind>> below)
{
    struct Links
    {
        std::optional<bool> (*find)(const Library &, int, int);
        bool (*drop)(Library &, const OwnerSet &, int);
    };
    const int ownerKind = static_cast<int>(kind);
    for (const Links &links : {Links{findAuthorLinks, deleteAuthorLinks}, Links{findDateLinks, deleteDateLinks}}) {
        const auto found = links.find(lib, id, ownerKind);
        if (!found)
            return false;
        if (*found) {
            if (!links.drop(lib, {IdSet::One, id}, ownerKind))
                return false;
            stepProgress(lib);
            for (const auto &[set, setKind] : below) {
                if (!links.drop(lib, set, static_cast<int>(setKind)))
                    return false;
                stepProgress(lib);
            }
        }
        stepProgress(lib);
    }
    return true;
}

// The language the procedure's marker was written in: its class's.
std::optional<int> markerLanguageOf(const Library &lib, int codeID)
{
    const auto rs = runSavedQuery(lib, LanguageIdByCodeIdCode, QStringLiteral("qryLanguageIDByCodeID"), {codeID});
    if (!rs)
        return std::nullopt;
    return rs->isEmpty() ? 0 : rs->value(0, 0).toInt();
}

// The three row deletes of procedures, answering the procedures removed.
std::optional<int> removeCodeRows(Library &lib, const OwnerSet &codes)
{
    const QString in = QStringLiteral(" WHERE codeID IN (") + idSetStatement(codes.kind) + QLatin1Char(')');
    WriteUnit unit(lib, DeleteCodeRowsCode);
    if (!unit || !unit.run(QStringLiteral("DELETE FROM tblCode_Link_Language") + in, {codes.id})
        || !unit.run(QStringLiteral("DELETE FROM tblFavorite") + in, {codes.id}))
        return std::nullopt;
    const auto removed = unit.run(QStringLiteral("DELETE FROM tblCode") + in, {codes.id});
    if (!removed || !unit.commit())
        return std::nullopt;
    return removed;
}

bool removeClass(Library &lib, int classID)
{
    if (!deleteOwnerKeywords(lib, classID, static_cast<int>(Kind::Class)))
        return false;
    stepProgress(lib);
    if (!dropAuthorsAndDates(lib, classID, Kind::Class, {{{IdSet::CodesOfClass, classID}, Kind::Code}}))
        return false;
    if (!deleteCodeRows(lib, {IdSet::CodesOfClass, classID}))
        return false;
    stepProgress(lib);
    if (classID > 1)
        return deleteClassRows(lib, {IdSet::One, classID});
    // Class 1 stays; its keyword row is gone, so it must not point to it.
    return clearKeywordID(lib, classID, static_cast<int>(Kind::Class));
}

} // namespace

bool deleteCodeRows(Library &lib, const OwnerSet &codes)
{
    return removeCodeRows(lib, codes).has_value();
}

bool deleteClassRows(Library &lib, const OwnerSet &classes)
{
    const QString in = QStringLiteral(" WHERE classID IN (") + idSetStatement(classes.kind) + QLatin1Char(')');
    WriteUnit unit(lib, DeleteClassRowsCode);
    // A favorite of a class that is gone would open nothing. Procedure
    // favorites go with their procedures only: the class a procedure
    // favorite names is where the procedure stood when it was added.
    return unit && unit.run(QStringLiteral("DELETE FROM tblFavorite") + in + QStringLiteral(" AND codeID IS NULL"),
                            {classes.id})
           && unit.run(QStringLiteral("DELETE FROM tblClass") + in, {classes.id}) && unit.commit();
}

bool deleteApplicationRows(Library &lib, const OwnerSet &apps)
{
    return runStatement(lib, DeleteApplicationRowsCode,
                        QStringLiteral("DELETE FROM tblApplication WHERE appID IN (") + idSetStatement(apps.kind)
                            + QLatin1Char(')'),
                        {apps.id});
}

bool deleteCodesUntilGone(Library &lib, const OwnerSet &codes, CountQuery countQuery, int id)
{
    WriteUnit unit(lib, DeleteCodesUntilGoneCode);
    return unit && deleteCodeRows(lib, codes)
           && repeatUntilGone(lib, DeleteCodesUntilGoneCode, countQuery, id, [&] { return removeCodeRows(lib, codes); })
           && unit.commit();
}

bool deleteApplicationCodes(Library &lib, int appID)
{
    WriteUnit unit(lib, DeleteApplicationCodesCode);
    return unit && deleteCodesUntilGone(lib, {IdSet::CodesOfApp, appID}, CountQuery::CodeByAppID, appID)
           && unit.commit();
}

bool deleteCode(Library &lib, int codeID)
{
    return runCascade(lib, DeleteCodeCode, CodeFailed, Pointer::Hourglass, [&] {
        setProgress(lib, 1);
        if (!deleteOwnerKeywords(lib, codeID, static_cast<int>(Kind::Code)))
            return false;
        stepProgress(lib);
        if (!dropAuthorsAndDates(lib, codeID, Kind::Code, {}))
            return false;
        const auto language = markerLanguageOf(lib, codeID);
        if (!language)
            return false;
        stepProgress(lib);
        // The marker goes first: finding it needs the procedure's row.
        if (!removeProcedureMarker(lib, codeID, *language))
            return false;
        stepProgress(lib);
        if (!deleteCodeRows(lib, {IdSet::One, codeID}))
            return false;
        setProgress(lib, 100);
        return true;
    }, Item{Kind::Code, codeID});
}

bool deleteClass(Library &lib, int classID)
{
    return runCascade(lib, DeleteClassCode, ClassFailed, Pointer::Hourglass, [&] {
        setProgress(lib, 1);
        if (!removeClass(lib, classID))
            return false;
        setProgress(lib, 100);
        return true;
    }, Item{Kind::Class, classID});
}

bool deleteClassRecord(Library &lib, int classID)
{
    return runCascade(lib, DeleteClassRecordCode, ClassFailed, Pointer::Unchanged, [&] { return removeClass(lib, classID); });
}

bool deleteApplication(Library &lib, int appID)
{
    return runCascade(lib, DeleteApplicationCode, ApplicationFailed, Pointer::Hourglass, [&] {
        setProgress(lib, 1);
        if (!deleteOwnerKeywords(lib, appID, static_cast<int>(Kind::Application)))
            return false;
        stepProgress(lib);
        if (!dropAuthorsAndDates(lib, appID, Kind::Application,
                                 {{{IdSet::ClassesOfApp, appID}, Kind::Class}, {{IdSet::CodesOfApp, appID}, Kind::Code}}))
            return false;
        if (!deleteApplicationCodes(lib, appID))
            return false;
        stepProgress(lib);
        if (!deleteClassRows(lib, {IdSet::ClassesOfAppButFirst, appID}))
            return false;
        stepProgress(lib);
        if (appID > 1) {
            if (!deleteApplicationRows(lib, {IdSet::One, appID}))
                return false;
        } else if (!clearKeywordID(lib, appID, static_cast<int>(Kind::Application))
                   // Class 1 stays in application 1 and lost its keyword too.
                   || !runStatement(lib, ClearKeywordIdCode,
                                    QStringLiteral("UPDATE tblClass SET keywordID = NULL WHERE classID = 1 AND appID = ?1"),
                                    {appID})) {
            return false;
        }
        setProgress(lib, 100);
        return true;
    }, Item{Kind::Application, appID});
}

} // namespace larkspan::datastore
