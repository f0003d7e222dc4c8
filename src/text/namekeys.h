#pragma once

#include <QString>

namespace larkspan::text {

// The case-insensitive key of a name: its case-folded text. Two names are
// the same name, letter case aside, exactly when their keys are equal.
inline QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace larkspan::text
