#pragma once

#include "text/namekeys.h"

#include <QString>

namespace larkspan::datastore {

// The case-insensitive key of a name (text::nameKey) is what ufold() gives
// in statements: two names are the same name, letter case aside, exactly
// when their keys are equal, and the keys are what the name indexes hold.
using text::nameKey;

// The condition "column equals value, letter case aside" that the key index
// serves: the key compared with the folded value, or, for a row that has no
// key yet, the name itself with UNOCASE. `value` is a parameter (?1) or an
// expression of the statement, never a caller's text.
inline QString keyMatches(const QString &column, const QString &key, const QString &value)
{
    return QStringLiteral("(%2 = ufold(%3) OR (%2 IS NULL AND %1 = %3 COLLATE UNOCASE))").arg(column, key, value);
}

} // namespace larkspan::datastore
