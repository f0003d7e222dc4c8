#include "newkey.h"

#include "writeunit.h"

namespace larkspan::datastore {

int insertWithNextID(const Library &lib, int code, KeyTable table, const QString &sql, const Params &values)
{
    WriteUnit unit(lib, code);
    if (!unit)
        return 0;
    // getMaxID reports its own failure and answers 0; the key 1 then fails on
    // the primary key of any table that has rows, so no row is overwritten.
    const int id = getMaxID(lib, table) + 1;
    Params params{id};
    params += values;
    if (!unit.run(sql, params) || !unit.commit())
        return 0;
    return id;
}

} // namespace larkspan::datastore
