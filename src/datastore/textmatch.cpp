#include "textmatch.h"

#include "text/utf8text.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace larkspan::datastore {

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr size_t MaxInPlaceRun = 64;
constexpr size_t NotFound = std::string::npos;

// True when every byte is ASCII; eight bytes at a time.
bool isAscii(const char *s, int n)
{
    const auto length = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    }
    return true;
}

char asciiFold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// One character of UTF-8 at s[i] (i < n), moving i past it. A malformed
// sequence (stray continuation byte, overlong form, surrogate, beyond
// U+10FFFF, cut short) gives one replacement character for its first byte.
char32_t decode(const unsigned char *s, size_t n, size_t &i)
{
    const unsigned char b = s[i];
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
        least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
        least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
        least = 0x10000;
    } else {
        ++i;
        return Replacement;
    }
    if (n - i <= static_cast<size_t>(extra)) {   // cut short
        ++i;
        return Replacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = s[i + static_cast<size_t>(k)];
        if (!isContinuation(next)) {
            ++i;
            return Replacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return Replacement;
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

void encode(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Case folding one character at a time gives what QString::toCaseFolded
// gives for the whole text: Qt folds every character to exactly one.
char32_t fold(char32_t c)
{
    if (c < 0x80)
        return static_cast<char32_t>(asciiFold(static_cast<char>(c)));
    return QChar::toCaseFolded(c);
}

// The folded text as well-formed UTF-8, in `out`. ASCII (the usual source
// text) is folded byte by byte in place; the rest from its first other byte.
void foldText(const char *text, size_t n, std::string &out)
{
    out.resize(n);
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    char *o = out.data();
    size_t i = 0;
    for (; i < n && s[i] < 0x80; ++i)
        o[i] = asciiFold(static_cast<char>(s[i]));
    if (i == n)
        return;
    out.resize(i);
    while (i < n) {
        if (s[i] < 0x80) {
            out += asciiFold(static_cast<char>(s[i]));
            ++i;
        } else {
            encode(out, fold(decode(s, n, i)));
        }
    }
}

} // namespace

// A parsed, folded pattern: runs separated by %. The first run is anchored
// at the text's start, the last at its end (when there is more than one run).
struct LikePattern::Data
{
    // One step: a given character, any character, or one of a list.
    struct Element
    {
        enum Kind : unsigned char { Literal, Any, Set };
        Kind kind = Literal;
        char32_t ch = 0;        // Literal
        unsigned set = 0;       // Set: index into sets
    };

    struct CharSet
    {
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;   // a single member is a range of one

        // Sorted by their low end, none overlapping (see settle()).
        bool accepts(char32_t c) const
        {
            const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                                [](char32_t x, const auto &range) { return x < range.first; });
            const bool found = after != ranges.begin() && c <= std::prev(after)->second;
            return found != negate;
        }

        // Empty ranges (z-a) dropped, the rest sorted and merged, so that a
        // list of thousands of members is searched, not walked.
        void settle()
        {
            std::erase_if(ranges, [](const auto &range) { return range.first > range.second; });
            std::sort(ranges.begin(), ranges.end());
            std::vector<std::pair<char32_t, char32_t>> merged;
            for (const auto &range : ranges) {
                if (!merged.empty() && range.first <= merged.back().second + 1)
                    merged.back().second = std::max(merged.back().second, range.second);
                else
                    merged.push_back(range);
            }
            ranges = std::move(merged);
        }
    };

    // The steps between two % (or an end of the pattern).
    struct Run
    {
        size_t first = 0;       // index of its first element
        size_t count = 0;       // elements, each one character of the text
        bool plain = true;      // literals only
        std::string bytes;      // a plain run's folded UTF-8
    };

    std::vector<Element> elements;
    std::vector<CharSet> sets;
    std::vector<Run> runs;
    char32_t escape = 0;
    // "%run%" with a plain run of ASCII only (the code search's usual
    // pattern): looked for in the text as it is, folding ASCII on the fly.
    bool asciiInside = false;
};

namespace {

using Pattern = LikePattern::Data;
using Element = Pattern::Element;
using CharSet = Pattern::CharSet;
using Run = Pattern::Run;

Pattern parse(const char *pattern, size_t n, char32_t escape)
{
    std::vector<char32_t> p;
    p.reserve(n);
    const auto *s = reinterpret_cast<const unsigned char *>(pattern);
    for (size_t i = 0; i < n;)
        p.push_back(fold(decode(s, n, i)));
    const bool hasEscape = escape != 0;
    const char32_t esc = hasEscape ? fold(escape) : 0;

    Pattern result;
    result.escape = escape;
    result.runs.emplace_back();
    auto addLiteral = [&](char32_t c) {
        Run &run = result.runs.back();
        result.elements.push_back({Element::Literal, c, 0});
        ++run.count;
        encode(run.bytes, c);
    };
    auto addWildcard = [&](Element element) {
        Run &run = result.runs.back();
        result.elements.push_back(element);
        ++run.count;
        run.plain = false;
    };
    // For each position, the first ] at or after it (p.size() when none):
    // a long run of [ without a ] is read in one pass, not once per [.
    std::vector<size_t> nextClose(p.size() + 1, p.size());
    for (size_t k = p.size(); k-- > 0;)
        nextClose[k] = p[k] == U']' ? k : nextClose[k + 1];
    // Position just after the closing ] of a list opened at i, or 0.
    auto listEnd = [&](size_t i) -> size_t {
        size_t j = i + 1;
        if (j < p.size() && p[j] == U'!')
            ++j;
        if (j < p.size() && p[j] == U']')   // a ] first in the list is a member
            ++j;
        j = nextClose[std::min(j, p.size())];
        return j < p.size() ? j + 1 : 0;
    };

    for (size_t i = 0; i < p.size();) {
        const char32_t c = p[i];
        if (hasEscape && c == esc) {
            // The escape before the pattern's end takes the next character as it is.
            addLiteral(i + 1 < p.size() ? p[i + 1] : c);
            i += i + 1 < p.size() ? 2 : 1;
        } else if (c == U'%') {
            result.runs.emplace_back();
            result.runs.back().first = result.elements.size();
            ++i;
        } else if (c == U'_') {
            addWildcard({Element::Any, 0, 0});
            ++i;
        } else if (const size_t end = c == U'[' ? listEnd(i) : 0; end > 0) {
            CharSet set;
            size_t j = i + 1;
            set.negate = p[j] == U'!';
            if (set.negate)
                ++j;
            const size_t last = end - 2;   // the last member; end - 1 holds the ]
            while (j <= last) {
                if (j + 2 <= last && p[j + 1] == U'-') {
                    set.ranges.emplace_back(p[j], p[j + 2]);
                    j += 3;
                } else {
                    set.ranges.emplace_back(p[j], p[j]);
                    ++j;
                }
            }
            set.settle();
            result.sets.push_back(std::move(set));
            addWildcard({Element::Set, 0, static_cast<unsigned>(result.sets.size() - 1)});
            i = end;
        } else {
            addLiteral(c);
            ++i;
        }
    }
    const auto &runs = result.runs;
    result.asciiInside = runs.size() == 3 && runs[0].count == 0 && runs[2].count == 0 && runs[1].plain
                         && runs[1].count > 0 && runs[1].bytes.size() <= MaxInPlaceRun
                         && isAscii(runs[1].bytes.data(), int(runs[1].bytes.size()));
    return result;
}

// Whether the text holds `needle` (ASCII, folded) with ASCII letter case
// ignored, read in place. Candidates are the places of the needle's first
// byte in either case, each found by memchr, and each is compared whole:
// fine for a word (MaxInPlaceRun bytes at most), while a longer run goes to
// the folded text and memmem, which never compares one place twice.
bool holdsAsciiIgnoringCase(const unsigned char *t, size_t n, const std::string &needle)
{
    const size_t m = needle.size();
    if (m > n)
        return false;
    const auto first = static_cast<unsigned char>(needle[0]);
    const unsigned char other = first >= 'a' && first <= 'z' ? static_cast<unsigned char>(first - 'a' + 'A') : first;
    const unsigned char *end = t + (n - m) + 1;   // where a match may start, at most
    const auto next = [end](const unsigned char *from, unsigned char c) {
        const void *hit = std::memchr(from, c, static_cast<size_t>(end - from));
        return hit ? static_cast<const unsigned char *>(hit) : end;
    };
    const unsigned char *lower = next(t, first);
    const unsigned char *upper = other == first ? end : next(t, other);
    while (true) {
        const unsigned char *at = std::min(lower, upper);
        if (at >= end)
            return false;
        size_t k = 1;
        while (k < m && asciiFold(static_cast<char>(at[k])) == needle[k])
            ++k;
        if (k == m)
            return true;
        if (at == lower)
            lower = next(at + 1, first);
        else
            upper = next(at + 1, other);
    }
}

class Matcher
{
public:
    Matcher(const Pattern &pattern, const std::string &text, LikePath path)
        : m_p(pattern), m_t(reinterpret_cast<const unsigned char *>(text.data())), m_n(text.size()), m_path(path)
    {
    }

    bool run() const
    {
        const auto &runs = m_p.runs;
        if (runs.size() == 1)
            return matchAt(runs.front(), 0) == m_n;
        // The first run stands at the start, the last at the end, and each
        // one between is taken where it first occurs: an occurrence further
        // on never leaves more room for the runs after it.
        size_t at = matchAt(runs.front(), 0);
        if (at == NotFound)
            return false;
        for (size_t r = 1; r + 1 < runs.size(); ++r) {
            at = find(runs[r], at);
            if (at == NotFound)
                return false;
        }
        const Run &last = runs.back();
        const size_t start = startOfLast(last.count, at);
        return start != NotFound && matchAt(last, start) == m_n;
    }

private:
    bool accepts(const Element &e, char32_t c) const
    {
        switch (e.kind) {
        case Element::Literal: return e.ch == c;
        case Element::Any: return true;
        case Element::Set: return m_p.sets[e.set].accepts(c);
        }
        return false;
    }

    bool bytewise(const Run &run) const { return run.plain && m_path == LikePath::Fast; }

    // Where the run ends when it stands at `at`; NotFound when it does not.
    size_t matchAt(const Run &run, size_t at) const
    {
        if (bytewise(run)) {
            const size_t k = run.bytes.size();
            return k <= m_n - at && std::memcmp(m_t + at, run.bytes.data(), k) == 0 ? at + k : NotFound;
        }
        size_t i = at;
        for (size_t e = run.first; e < run.first + run.count; ++e) {
            if (i >= m_n || !accepts(m_p.elements[e], decode(m_t, m_n, i)))
                return NotFound;
        }
        return i;
    }

    // The end of the run's first occurrence from `from` on.
    size_t find(const Run &run, size_t from) const
    {
        if (run.count == 0)
            return from;
        if (bytewise(run)) {
            const void *hit = memmem(m_t + from, m_n - from, run.bytes.data(), run.bytes.size());
            if (!hit)
                return NotFound;
            return static_cast<size_t>(static_cast<const unsigned char *>(hit) - m_t) + run.bytes.size();
        }
        for (size_t at = from; at < m_n;) {
            if (const size_t end = matchAt(run, at); end != NotFound)
                return end;
            decode(m_t, m_n, at);
        }
        return NotFound;
    }

    // The start of the text's last `count` characters, when it is not
    // before `notBefore`.
    size_t startOfLast(size_t count, size_t notBefore) const
    {
        size_t at = m_n;
        for (size_t k = 0; k < count; ++k) {
            if (at == 0)
                return NotFound;
            --at;
            while (at > 0 && isContinuation(m_t[at]))
                --at;
        }
        return at >= notBefore ? at : NotFound;
    }

    const Pattern &m_p;
    const unsigned char *m_t;
    size_t m_n;
    LikePath m_path;
};

thread_local std::string t_foldedText;

} // namespace

std::vector<std::u32string> likeLiteralStretches(QStringView pattern)
{
    const QByteArray utf8 = pattern.toUtf8();
    const Pattern parsed = parse(utf8.constData(), static_cast<size_t>(utf8.size()), 0);
    std::vector<std::u32string> stretches;
    for (const Run &run : parsed.runs) {
        std::u32string stretch;
        for (size_t e = run.first; e < run.first + run.count; ++e) {
            const Element &element = parsed.elements[e];
            if (element.kind == Element::Literal) {
                stretch += element.ch;
            } else if (!stretch.empty()) {
                stretches.push_back(std::move(stretch));
                stretch.clear();
            }
        }
        if (!stretch.empty())
            stretches.push_back(std::move(stretch));
    }
    return stretches;
}

char32_t foldedCharacter(char32_t c)
{
    return fold(c);
}

void appendUtf8(std::string &out, char32_t c)
{
    encode(out, c);
}

int compareIgnoringCase(QStringView a, QStringView b)
{
    // ASCII letters fold to their small form one for one, so up to the
    // first character outside ASCII the folded texts are compared without
    // making them: a sorted list of words is searched and merged this way.
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t ca = a[i].unicode();
        const char16_t cb = b[i].unicode();
        if (ca >= 0x80 || cb >= 0x80)
            break;
        const char fa = asciiFold(static_cast<char>(ca));
        const char fb = asciiFold(static_cast<char>(cb));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (i == n) {
        // One is the other's beginning, and folding never empties a text.
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    const QString fa = a.toString().toCaseFolded();
    const QString fb = b.toString().toCaseFolded();
    return QStringView(fa).compare(QStringView(fb), Qt::CaseSensitive);
}

bool likePatternFits(QStringView pattern)
{
    return pattern.toUtf8().size() <= LikePatternLimit;
}

QString likePatternTooLongText()
{
    return QStringLiteral("The search text is too long: a LIKE pattern may hold at most 50,000 bytes.");
}

bool likeMatches(QStringView pattern, QStringView text, QChar escape)
{
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    return likeMatchesUtf8(p.constData(), static_cast<int>(p.size()), t.constData(), static_cast<int>(t.size()),
                           escape.unicode());
}

LikePattern::LikePattern(const char *pattern, int length, char32_t escape)
    : d(std::make_unique<Data>(parse(pattern, static_cast<size_t>(length), escape)))
{
}

LikePattern::~LikePattern() = default;

char32_t LikePattern::escape() const
{
    return d->escape;
}

bool LikePattern::matches(const char *text, int length, LikePath path) const
{
    if (path == LikePath::Fast && d->asciiInside) {
        // A hit in the text as it is is a hit in the folded text; a text of
        // ASCII only folds to nothing else, so a miss there is a miss. Only
        // other texts (a Kelvin sign may fold to k) are folded and searched.
        if (holdsAsciiIgnoringCase(reinterpret_cast<const unsigned char *>(text), static_cast<size_t>(length),
                                   d->runs[1].bytes))
            return true;
        if (isAscii(text, length))
            return false;
    }
    foldText(text, static_cast<size_t>(length), t_foldedText);
    return Matcher(*d, t_foldedText, path).run();
}

bool likeMatchesUtf8(const char *pattern, int patternLength, const char *text, int textLength, char32_t escape,
                     LikePath path)
{
    return LikePattern(pattern, patternLength, escape).matches(text, textLength, path);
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
    return compareIgnoringCase(text::textFromUtf8(QByteArrayView(a, aLength)),
                               text::textFromUtf8(QByteArrayView(b, bLength)));
}

} // namespace larkspan::datastore
