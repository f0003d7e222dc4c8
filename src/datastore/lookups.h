#pragma once

#include "connection.h"
#include "library.h"

#include <QString>

#include <optional>

namespace larkspan::datastore {

// Single answers about the library, each from one saved query: 0 or the
// empty text when nothing matches or the query failed (the failure is
// reported). Names are plain text, bound as they are; a name of more than
// 255 characters is looked up by its first 255, as the writers store it.

int getAppIDByName(const Library &lib, const QString &appName);
QString getAppNameByPath(const Library &lib, const QString &appPath);
QString getAppNameByID(const Library &lib, int appID);
QString getAppPathByID(const Library &lib, int appID);
int getAppIDByClassID(const Library &lib, int classID);
QString getClassNameByID(const Library &lib, int classID);
QString getClassPathByID(const Library &lib, int classID);
// The part of the class's path after its last "\" or "/"; the whole path
// when it has neither; the empty text when the class has no path.
QString getClassFileNameByID(const Library &lib, int classID);
// Cuts className itself to 255 characters, so the caller goes on with the
// name as it is stored.
int getClassIDByNamePath(const Library &lib, QString &className, const QString &classPath, int appID);
int getClassIDByAppClassName(const Library &lib, const QString &className, const QString &appName);
QString getCodeNameByID(const Library &lib, int codeID);
// Cuts codeName itself to 255 characters, as getClassIDByNamePath does.
int getCodeIDByName(const Library &lib, QString &codeName, int classID);
int getKeywordIDByCodeID(const Library &lib, int codeID);
int getLanguageID(const Library &lib, const QString &language);
int getLanguageIDByClassID(const Library &lib, int classID);
// The language of the procedure's class (its marker's language).
int getLanguageIDByCodeID(const Library &lib, int codeID);
QString getLanguageByClassID(const Library &lib, int classID);
// The procedure's own language (a script inside a page class).
QString getLanguageByCodeID(const Library &lib, int codeID);
// appID, classID of the procedure; no row when it does not exist.
std::optional<RecordSet> openAppIDClassIDByCode(const Library &lib, int codeID);

} // namespace larkspan::datastore
