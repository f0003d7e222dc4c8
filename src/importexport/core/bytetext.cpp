/*
 * Byte-level text helpers for the parsers, on UTF-8 text. findFrom does the 0-based search,
 * folding ASCII case when asked. inStr, inStrNoCase, inStrRev and mid turn that into 1-based
 * positions, where 0 means not found. The trimming routines count control bytes, DEL and Unicode
 * spaces in the Basic Multilingual Plane as blanks. For bytes above 127 they decode the character
 * with codePointAt and characterStartBefore.
 */
#include "bytetext.h"

#include <QChar>

namespace larkspan::importexport {

namespace {

// The 0-based index of the needle at or after `from`, or -1.
qsizetype findFrom(QByteArrayView text, QByteArrayView needle, qsizetype from, bool foldCase)
{
    const qsizetype n = text.size();
    const qsizetype m = needle.size();
    if (from < 0 || from > n)
        return -1;
    // An empty needle matches at `from` itself, even when from equals n, so inStr returns the
    // clamped start for it.
    if (m == 0)
        return from;
    if (!foldCase) {
        return text.indexOf(needle, from);
    }
    const char first = asciiLower(needle[0]);
    // The bound i + m <= n keeps text[i + k] in range. The first byte is compared before the rest
    // of the needle is tried.
    for (qsizetype i = from; i + m <= n; ++i) {
        if (asciiLower(text[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < m && asciiLower(text[i + k]) == asciiLower(needle[k]))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

bool isUnicodeSpace(char32_t cp)
{
    // Only single UTF-16 units can be tested through QChar, so code points above 0xFFFF never
    // count as spaces. Because of cp > 127, the 0 that codePointAt gives for a bad byte is not a
    // space either.
    return cp > 127 && cp <= 0xFFFF && QChar(static_cast<char16_t>(cp)).isSpace();
}

} // namespace

char32_t codePointAt(QByteArrayView text, qsizetype i, int *length)
{
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte of 0xF0 and up takes three continuation bytes, 0xE0 and up takes two, 0xC0 and
    // up takes one. A continuation byte (0x80 to 0xBF) or an ASCII byte gives extra 0 and returns
    // 0 with length 1.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= text.size()) {
        *length = 1;
        return 0;
    }
    // Example: "é" is C3 A9, so extra is 1 and the mask is 0x1F. That gives 3, and (3 << 6) | 0x29
    // = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    *length = extra + 1;
    return cp;
}

qsizetype characterStartBefore(QByteArrayView text, qsizetype end)
{
    qsizetype start = end - 1;
    // Steps back over at most three continuation bytes (10xxxxxx) and stops at byte 0. It returns
    // end - 1 when that byte is not a continuation byte.
    while (start > 0 && start > end - 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool equalsNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.first(prefix.size()), prefix);
}

bool endsWithNoCase(QByteArrayView text, QByteArrayView suffix)
{
    return text.size() >= suffix.size() && equalsNoCase(text.last(suffix.size()), suffix);
}

qsizetype inStr(QByteArrayView text, QByteArrayView needle, qsizetype start)
{
    // Example: inStr("abcabc", "c", 4) searches from index 3, finds index 5 and returns 6. A miss
    // gives -1 + 1 = 0.
    return findFrom(text, needle, qMax<qsizetype>(start, 1) - 1, false) + 1;
}

qsizetype inStrNoCase(QByteArrayView text, QByteArrayView needle, qsizetype start)
{
    return findFrom(text, needle, qMax<qsizetype>(start, 1) - 1, true) + 1;
}

qsizetype inStrRev(QByteArrayView text, QByteArrayView needle)
{
    if (needle.size() > text.size())
        return 0;
    return text.lastIndexOf(needle) + 1;
}

QByteArrayView mid(QByteArrayView text, qsizetype start, qsizetype length)
{
    const qsizetype from = qMax<qsizetype>(start, 1) - 1;
    // A start past the end gives an empty view at the text's end rather than reading beyond it.
    if (from >= text.size())
        return text.last(0);
    const qsizetype available = text.size() - from;
    return text.sliced(from, length < 0 ? available : qMin(length, available));
}

QByteArrayView left(QByteArrayView text, qsizetype count)
{
    return text.first(qBound<qsizetype>(0, count, text.size()));
}

QByteArrayView right(QByteArrayView text, qsizetype count)
{
    return text.last(qBound<qsizetype>(0, count, text.size()));
}

QByteArrayView trimAllBytes(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const auto c = static_cast<unsigned char>(text[begin]);
        if (c <= 32 || c == 127) {
            ++begin;
            continue;
        }
        if (c < 128)
            break;
        int length = 1;
        // A non-ASCII character is skipped whole only when it decodes to a Unicode space, such as
        // the no-break space C2 A0.
        if (!isUnicodeSpace(codePointAt(text, begin, &length)))
            break;
        begin += length;
    }
    while (end > begin) {
        const auto c = static_cast<unsigned char>(text[end - 1]);
        if (c <= 32 || c == 127) {
            --end;
            continue;
        }
        if (c < 128)
            break;
        // The character is not allowed to start before `begin`, so the two ends never overlap. A
        // character that does not end exactly at `end` stops the trim.
        const qsizetype start = qMax(begin, characterStartBefore(text, end));
        int length = 1;
        const char32_t cp = codePointAt(text, start, &length);
        if (start + length != end || !isUnicodeSpace(cp))
            break;
        end = start;
    }
    return text.sliced(begin, end - begin);
}

QByteArrayView trimKeepingIndent(QByteArrayView text)
{
    const QByteArrayView trimmed = trimAllBytes(text);
    if (trimmed.isEmpty())
        return trimmed;
    qsizetype begin = trimmed.data() - text.data();
    // Walks back only over the first line's blanks, up to its line end. Earlier blank lines stay
    // outside the result.
    while (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r')
        --begin;
    // The last line keeps its trailing blanks too; only its line end goes.
    qsizetype end = trimmed.data() + trimmed.size() - text.data();
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return text.sliced(begin, end - begin);
}

QByteArrayView trimSpaces(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.sliced(begin, end - begin);
}

QByteArray replaceAll(QByteArrayView text, QByteArrayView from, QByteArrayView to)
{
    QByteArray out;
    // An empty `from` would be found at the same position forever, so the text comes back
    // unchanged.
    if (from.isEmpty())
        return text.toByteArray();
    out.reserve(text.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype hit = text.indexOf(from, pos);
        if (hit < 0)
            break;
        out.append(text.sliced(pos, hit - pos));
        out.append(to);
        // The search resumes after the inserted match, so replacements are never scanned again.
        // For example, replacing "a" with "aa" in "a" gives "aa".
        pos = hit + from.size();
    }
    out.append(text.sliced(pos));
    return out;
}

} // namespace larkspan::importexport
