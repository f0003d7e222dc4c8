#pragma once

#include "connection.h"
#include "library.h"
#include "statements.h"

#include <QString>

#include <optional>

namespace larkspan::datastore {

// Tables keyed by largest key + 1 never hand a key out twice: the largest key
// a row ever had is kept in tblLastKey when that row is deleted (a trigger of
// the file, so deletes by any program count), and the next key is past both.
// An editor or dialog that still holds the key of a deleted row can thus
// never write it onto another item's row.

// The next key of the table, read inside the caller's write unit; nothing
// after a failure, reported with `code`.
std::optional<int> nextKey(const Library &lib, int code, KeyTable table);

// Inserts one row into a table keyed by its largest key + 1 and answers that
// key; 0 after a failure, reported with `code`. The key is read inside the
// writing transaction (a savepoint when one is already open), so nothing
// can take the key between the read and the insert. `sql` binds the new key
// as ?1 and `values` as ?2 onwards.
int insertWithNextID(const Library &lib, int code, KeyTable table, const QString &sql, const Params &values);

// The table of kept keys and the triggers that fill it, for the upgrade of
// a library (statements separated by ";\n"; each can run again).
QString keptKeysScript();

} // namespace larkspan::datastore
