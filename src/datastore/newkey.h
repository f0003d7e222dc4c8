#pragma once

#include "connection.h"
#include "library.h"
#include "statements.h"

#include <QString>

namespace larkspan::datastore {

// Inserts one row into a table keyed by its largest key + 1 and answers that
// key; 0 after a failure, reported with `code`. The largest key is read inside
// the writing transaction (a savepoint when one is already open), so nothing
// can take the key between the read and the insert. `sql` binds the new key
// as ?1 and `values` as ?2 onwards.
int insertWithNextID(const Library &lib, int code, KeyTable table, const QString &sql, const Params &values);

} // namespace larkspan::datastore
