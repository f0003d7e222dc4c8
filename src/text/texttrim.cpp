/*
 * Trims blank characters from a text's two ends: isBlankChar judges each character, the two scans
 * find where text starts and ends, and trimAll cuts between them.
 */
#include "texttrim.h"

namespace larkspan::text {

bool isBlankChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 32 || u == 127)
        return true;
    // ASCII above 32 and apart from DEL is never blank, so the Unicode test runs only from 128 up.
    if (u < 128)
        return false;
    return c.isSpace();
}

qsizetype firstNonBlankPos(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlankChar(text[i]))
        ++i;
    return i;
}

qsizetype lastNonBlankEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlankChar(text[end - 1]))
        --end;
    return end;
}

QString trimAll(QStringView text)
{
    const qsizetype first = firstNonBlankPos(text);
    // For a text blank throughout, lastNonBlankEnd gives 0, which would make the length negative.
    if (first == text.size())
        return {};
    return text.mid(first, lastNonBlankEnd(text) - first).toString();
}

} // namespace larkspan::text
