#include "lookups.h"

#include "statements.h"
#include "text/namelimits.h"

#include <algorithm>

namespace larkspan::datastore {

// The scalar look-ups read their answer through getCommandLong or
// getCommandString, which report a failed query with their own codes; only
// the record-set look-up reports with a code of its own.
namespace {

constexpr int OpenAppIDClassIDByCodeCode = 10838;

} // namespace

int getAppIDByName(const Library &lib, const QString &appName)
{
    return getCommandLong(lib, QStringLiteral("qryAppIDUsingAppName"), {text::firstCharacters(appName, text::NameLength)});
}

QString getAppNameByPath(const Library &lib, const QString &appPath)
{
    return getCommandString(lib, QStringLiteral("qryAppNameByAppPath"), {appPath});
}

QString getAppNameByID(const Library &lib, int appID)
{
    return getCommandString(lib, QStringLiteral("qryAppNameByID"), {appID});
}

QString getAppPathByID(const Library &lib, int appID)
{
    return getCommandString(lib, QStringLiteral("qryAppPathByID"), {appID});
}

int getAppIDByClassID(const Library &lib, int classID)
{
    return getCommandLong(lib, QStringLiteral("qryAppIDByClassID"), {classID});
}

QString getClassNameByID(const Library &lib, int classID)
{
    return getCommandString(lib, QStringLiteral("qryClassNameByID"), {classID});
}

QString getClassPathByID(const Library &lib, int classID)
{
    return getCommandString(lib, QStringLiteral("qryClassPathInAppByClassID"), {classID});
}

QString getClassFileNameByID(const Library &lib, int classID)
{
    const QString path = getClassPathByID(lib, classID);
    // Imported paths carry the separator of the machine they came from.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

// The name look-ups of the import run once per file and once per procedure.
// They name their index: a library without the planner's statistics (the
// supplied one has none) would otherwise read every class of the
// application, or every procedure of the class, for each look-up. Each
// keeps its saved query's answer: the lowest key of a row whose name key
// matches, or of a row without keys whose name matches ignoring case.
int getClassIDByNamePath(const Library &lib, QString &className, const QString &classPath, int appID)
{
    className = text::firstCharacters(className, text::NameLength);
    return getSqlLong(lib,
                      QStringLiteral("SELECT min(classID) FROM ("
                                     "SELECT classID, classPathInApp FROM tblClass INDEXED BY idxClassNameKey"
                                     " WHERE appID = ?3 AND classNameKey = ufold(?1)"
                                     " UNION ALL SELECT classID, classPathInApp FROM tblClass INDEXED BY idxClassNameKey"
                                     " WHERE appID = ?3 AND classNameKey IS NULL AND className = ?1 COLLATE UNOCASE)"
                                     " WHERE COALESCE(classPathInApp, '') = ?2 COLLATE UNOCASE"),
                      {className, classPath, appID});
}

int getClassIDByAppClassName(const Library &lib, const QString &className, const QString &appName)
{
    return getCommandLong(lib, QStringLiteral("qryClassIDByAppNameClassName"),
                          {text::firstCharacters(appName, text::NameLength),
                           text::firstCharacters(className, text::NameLength)});
}

QString getCodeNameByID(const Library &lib, int codeID)
{
    return getCommandString(lib, QStringLiteral("qryCodeNameByID"), {codeID});
}

int getCodeIDByName(const Library &lib, QString &codeName, int classID)
{
    codeName = text::firstCharacters(codeName, text::NameLength);
    return getSqlLong(lib,
                      QStringLiteral("SELECT min(codeID) FROM ("
                                     "SELECT codeID FROM tblCode INDEXED BY idxCodeNameKey"
                                     " WHERE classID = ?2 AND codeNameKey = ufold(?1)"
                                     " UNION ALL SELECT codeID FROM tblCode INDEXED BY idxCodeNameKey"
                                     " WHERE classID = ?2 AND codeNameKey IS NULL AND codeName = ?1 COLLATE UNOCASE)"),
                      {codeName, classID});
}

int getKeywordIDByCodeID(const Library &lib, int codeID)
{
    return getCommandLong(lib, QStringLiteral("qryKeywordIDByCodeID"), {codeID});
}

int getLanguageID(const Library &lib, const QString &language)
{
    // Not cut: the languages dialog stores names of up to 255 characters, and
    // a cut name would never find its own row.
    return getCommandLong(lib, QStringLiteral("qryLanguageID"), {language});
}

int getLanguageIDByClassID(const Library &lib, int classID)
{
    return getCommandLong(lib, QStringLiteral("qryLanguageIDByClassID"), {classID});
}

int getLanguageIDByCodeID(const Library &lib, int codeID)
{
    return getCommandLong(lib, QStringLiteral("qryLanguageIDByCodeID"), {codeID});
}

QString getLanguageByClassID(const Library &lib, int classID)
{
    return getCommandString(lib, QStringLiteral("qryLanguageByClassID"), {classID});
}

QString getLanguageByCodeID(const Library &lib, int codeID)
{
    return getCommandString(lib, QStringLiteral("qryLanguageByCodeID"), {codeID});
}

std::optional<RecordSet> openAppIDClassIDByCode(const Library &lib, int codeID)
{
    return runSavedQuery(lib, OpenAppIDClassIDByCodeCode, QStringLiteral("qryAppIDClassIDRSByCodeID"), {codeID});
}

} // namespace larkspan::datastore
