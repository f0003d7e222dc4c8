#include "textmatch.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace larkspan::datastore {

namespace {

bool isAscii(const char *s, int n)
{
    for (int i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    }
    return true;
}

char asciiFold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// One step of a pattern: how many pattern units it spans and whether it
// accepts a given (already folded) text character.
template <class Ch>
struct Matcher
{
    const Ch *p;
    qsizetype pn;
    const Ch *t;
    qsizetype tn;
    bool hasEscape;
    Ch escape;

    // Position just after the closing ] of a list starting at i, or -1.
    qsizetype listEnd(qsizetype i) const
    {
        qsizetype j = i + 1;
        if (j < pn && p[j] == Ch('!'))
            ++j;
        if (j < pn && p[j] == Ch(']'))   // a ] first in the list is a member
            ++j;
        while (j < pn && p[j] != Ch(']'))
            ++j;
        return j < pn ? j + 1 : -1;
    }

    bool inList(qsizetype open, qsizetype close, Ch c) const
    {
        qsizetype j = open + 1;
        const bool negate = p[j] == Ch('!');
        if (negate)
            ++j;
        const qsizetype last = close - 2;   // last member; close - 1 holds the ]
        bool found = false;
        while (j <= last) {
            if (j + 2 <= last && p[j + 1] == Ch('-')) {
                found = found || (p[j] <= c && c <= p[j + 2]);
                j += 3;
            } else {
                found = found || p[j] == c;
                ++j;
            }
        }
        return found != negate;
    }

    // Matches one pattern element at pi against the text character c.
    // Returns the pattern length consumed, or 0 when it does not match.
    qsizetype matchOne(qsizetype pi, Ch c) const
    {
        const Ch pc = p[pi];
        if (hasEscape && pc == escape) {
            if (pi + 1 < pn)
                return p[pi + 1] == c ? 2 : 0;
            return pc == c ? 1 : 0;
        }
        if (pc == Ch('_'))
            return 1;
        if (pc == Ch('[')) {
            if (const qsizetype end = listEnd(pi); end > 0)
                return inList(pi, end, c) ? end - pi : 0;
        }
        return pc == c ? 1 : 0;
    }

    bool isStar(qsizetype pi) const { return p[pi] == Ch('%') && !(hasEscape && escape == Ch('%')); }

    bool run() const
    {
        qsizetype pi = 0, ti = 0;
        qsizetype starP = -1, starT = 0;
        while (ti < tn) {
            if (pi < pn && isStar(pi)) {
                while (pi < pn && isStar(pi))
                    ++pi;
                if (pi == pn)
                    return true;
                starP = pi;
                starT = ti;
                continue;
            }
            if (pi < pn) {
                if (const qsizetype used = matchOne(pi, t[ti])) {
                    pi += used;
                    ++ti;
                    continue;
                }
            }
            if (starP < 0)
                return false;
            pi = starP;
            ti = ++starT;
        }
        while (pi < pn && isStar(pi))
            ++pi;
        return pi == pn;
    }
};

thread_local std::string t_foldedPattern;
thread_local std::string t_foldedText;

} // namespace

int compareIgnoringCase(QStringView a, QStringView b)
{
    const QString fa = a.toString().toCaseFolded();
    const QString fb = b.toString().toCaseFolded();
    return QStringView(fa).compare(QStringView(fb), Qt::CaseSensitive);
}

bool likeMatches(QStringView pattern, QStringView text, QChar escape)
{
    const QString fp = pattern.toString().toCaseFolded();
    const QString ft = text.toString().toCaseFolded();
    const QChar foldedEscape = escape.isNull() ? QChar() : QString(escape).toCaseFolded().at(0);
    const Matcher<char16_t> m{reinterpret_cast<const char16_t *>(fp.utf16()), fp.size(),
                              reinterpret_cast<const char16_t *>(ft.utf16()), ft.size(), !escape.isNull(),
                              foldedEscape.unicode()};
    return m.run();
}

bool likeMatchesUtf8(const char *pattern, int patternLength, const char *text, int textLength,
                     char32_t escape)
{
    if (escape < 0x80 && isAscii(pattern, patternLength) && isAscii(text, textLength)) {
        t_foldedPattern.resize(static_cast<size_t>(patternLength));
        std::transform(pattern, pattern + patternLength, t_foldedPattern.begin(), asciiFold);
        t_foldedText.resize(static_cast<size_t>(textLength));
        std::transform(text, text + textLength, t_foldedText.begin(), asciiFold);
        const Matcher<char> m{t_foldedPattern.data(), patternLength, t_foldedText.data(), textLength,
                              escape != 0, asciiFold(static_cast<char>(escape))};
        return m.run();
    }
    QChar esc;
    if (escape != 0 && escape <= 0xFFFF)
        esc = QChar(static_cast<char16_t>(escape));
    return likeMatches(QString::fromUtf8(pattern, patternLength), QString::fromUtf8(text, textLength), esc);
}

int compareIgnoringCaseUtf8(const char *a, int aLength, const char *b, int bLength)
{
    if (isAscii(a, aLength) && isAscii(b, bLength)) {
        const int n = std::min(aLength, bLength);
        for (int i = 0; i < n; ++i) {
            const char ca = asciiFold(a[i]);
            const char cb = asciiFold(b[i]);
            if (ca != cb)
                return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        }
        return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
    }
    return compareIgnoringCase(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength));
}

} // namespace larkspan::datastore
