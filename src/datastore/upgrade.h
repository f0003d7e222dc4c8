#pragma once

#include "connection.h"
#include "library.h"
#include "result.h"

#include <QList>
#include <QString>

#include <utility>

namespace larkspan::datastore {

// The version of the library file this build writes (PRAGMA user_version).
inline constexpr int LibraryVersion = 7;

// Brings a library made by an older build up to this one, in one unit: the
// key columns and their indexes, the kept keys of deleted rows (newkey.h),
// the indexes of the comment searches, the place of each imported file's
// form and this build's saved queries. Runs
// once per file; a library that is up to date is only read. Rows written by
// other tools without their keys (the sqlite3 shell, say) get them here
// too, when the library can be written. A failed upgrade says from which
// version and at which step.
Result<void> upgradeLibrary(Connection &db);

// Builds the trigram indexes of the code and comment searches when the
// library lacks them (the supplied library and those of older builds have
// them built once, when first opened, with the progress window showing it).
// A build that fails leaves the file as it was; the library stays usable
// without them (searches then read every text).
void buildMissingTextIndexes(Library &lib);

// What every open asks: are there rows that another tool wrote without
// their name keys? One row, one truth value.
QString rowsWithoutKeysStatement();

// A statement of this build in the form a library of any older version can
// read (Connection::readOlderLibrary): every key column stands for the key
// made from its name, and no index is named. The same rows, in the same
// order.
QString olderLibraryForm(const QString &sql);

// The saved queries of a script: blocks that start with a line
// "-- query: NAME" and run to the next one. Name and text, in script order.
QList<std::pair<QString, QString>> savedQueriesOfScript(const QString &script);

// The text of this build's saved query of that name, as the upgrade stores
// it; empty when this build has none of that name.
QString savedQueryOfThisBuild(QStringView name);

} // namespace larkspan::datastore
