#include "importplan.h"

#include "datastore/namelimits.h"

namespace larkspan::importexport {

QString cutName(const QString &name)
{
    return datastore::firstCharacters(name, static_cast<int>(ItemNameLength));
}

} // namespace larkspan::importexport
