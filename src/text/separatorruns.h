#pragma once

#include <QString>
#include <QStringList>

namespace larkspan::text {

// The runs of ten identical punctuation characters that mark a separator
// line in a comment, in the order they are tried.
const QStringList &separatorRuns();

// The first of separatorRuns() that occurs anywhere in the text (exact
// characters), or "" when none does. Table order decides, not the position in
// the text, so that a comment keeps one border style however it is mixed.
QString findSeparatorRun(const QString &text);

} // namespace larkspan::text
