/*
 * Builds the table of separator runs once, then finds the first run of that table that a text
 * contains.
 */
#include "separatorruns.h"

namespace larkspan::text {

const QStringList &separatorRuns()
{
    // The list is built on the first call and kept for the rest of the run.
    static const QStringList runs = [] {
        QStringList list;
        for (const QChar c : QStringLiteral("!@#$%^&*_+-="))
            list << QString(10, c);
        return list;
    }();
    return runs;
}

QString findSeparatorRun(const QString &text)
{
    for (const QString &run : separatorRuns()) {
        if (text.contains(run, Qt::CaseSensitive))
            return run;
    }
    return QString();
}

} // namespace larkspan::text
