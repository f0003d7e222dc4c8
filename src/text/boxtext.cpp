/*
 * Maps between the stored text of a multi-line box, whose line ends may be CR LF, LF or CR, and
 * the raw text the box shows, where each line end is a single U+2029. storedFromBox compares the
 * raw form of the given text with the box's raw text by common prefix and suffix, and splices only
 * the changed middle back into the stored text.
 */
#include "boxtext.h"

#include <QList>

#include <algorithm>

namespace larkspan::text {

namespace {

constexpr QChar BlockBreak(0x2029);

// The raw text of `stored`, and where each of its characters starts in
// `stored` (one entry more, for the end).
QString rawWithStarts(const QString &stored, QList<qsizetype> *starts)
{
    QString raw;
    raw.reserve(stored.size());
    // A CR LF pair becomes one raw character, so only its first index is recorded and i steps by
    // 2. Example: "a\r\nb" gives raw "a", U+2029, "b" and starts 0, 1, 3, 4.
    for (qsizetype i = 0; i < stored.size();) {
        if (starts)
            starts->append(i);
        const QChar c = stored.at(i);
        if (c == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
            raw += BlockBreak;
            i += 2;
        } else {
            raw += c == u'\r' || c == u'\n' ? BlockBreak : c;
            ++i;
        }
    }
    if (starts)
        starts->append(stored.size());
    return raw;
}

} // namespace

QString boxRawText(const QString &stored)
{
    return rawWithStarts(stored, nullptr);
}

QString storedFromBox(const QString &given, const QString &raw)
{
    QList<qsizetype> starts;
    const QString shown = rawWithStarts(given, &starts);
    if (shown == raw)
        return given;
    const qsizetype most = std::min(shown.size(), raw.size());
    qsizetype before = 0;
    while (before < most && shown.at(before) == raw.at(before))
        ++before;
    qsizetype after = 0;
    // The suffix is bounded by what the prefix leaves, so the two never overlap when one text is
    // the other plus an insertion.
    while (after < most - before && shown.at(shown.size() - 1 - after) == raw.at(raw.size() - 1 - after))
        ++after;
    QString typed = raw.mid(before, raw.size() - before - after);
    typed.replace(BlockBreak, QStringLiteral("\r\n"));
    // starts has one entry per raw character plus one, so shown.size() - after is always a valid
    // index and maps the suffix start back to a stored position.
    return given.left(starts.at(before)) + typed + given.mid(starts.at(shown.size() - after));
}

} // namespace larkspan::text
