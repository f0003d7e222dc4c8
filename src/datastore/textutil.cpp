/*
 * Implements the position-counting text helpers: removing string literals by backslash parity,
 * trimming quotes, searching for needles, removing separator lines and trimming to ASCII letters
 * and digits. isInsideStringLiteral builds on removeStringLiterals, and trimToAlphanumeric builds
 * on firstAlnumPos and lastAlnumPos, which both test characters with isAlnumChar. No state is kept
 * between calls.
 */
#include "textutil.h"

#include "msgutil.h"
#include "text/separatorruns.h"

namespace larkspan::datastore {

namespace {

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

QString removeStringLiterals(const QString &text)
{
    QString result;
    const qsizetype n = text.size();
    qsizetype keep = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar delimiter = text.at(i);
        if (!isQuote(delimiter)) {
            ++i;
            continue;
        }
        // Copies the plain text between the end of the previous literal (keep) and this opening
        // quote before the literal is skipped.
        result += QStringView(text).mid(keep, i - keep);
        qsizetype close = -1;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (text.at(j) != delimiter)
                continue;
            // Counts the backslashes directly before the candidate quote, stopping at the opening
            // quote; an even count means the quote is not escaped. Example: in 'a\\' the last
            // quote follows two backslashes, so it closes the literal.
            qsizetype backslashes = 0;
            for (qsizetype k = j - 1; k > i && text.at(k) == u'\\'; --k)
                ++backslashes;
            if (backslashes % 2 == 0) {
                close = j;
                break;
            }
        }
        if (close < 0) {
            // Unclosed: it stays from its opening quote on, which is what
            // isInsideStringLiteral looks for.
            keep = i;
            break;
        }
        keep = close + 1;
        i = close + 1;
    }
    // Appends the tail after the last closed literal, or the whole unclosed literal when the loop
    // broke off at it.
    result += QStringView(text).mid(keep);
    return result;
}

bool isInsideStringLiteral(const QString &text)
{
    const QString rest = removeStringLiterals(text);
    // A quote left in the rest can only open an unclosed literal, because every closed literal has
    // been removed.
    return rest.contains(u'"') || rest.contains(u'\'');
}

void clearFourStrings(QString &a, QString &b, QString &c, QString &d)
{
    a.clear();
    b.clear();
    c.clear();
    d.clear();
}

void clearThreeStrings(QString &a, QString &b, QString &c)
{
    a.clear();
    b.clear();
    c.clear();
}

QString stripOuterQuotes(const QString &text)
{
    QString result = text;
    if (!result.isEmpty() && isQuote(result.front()))
        result.remove(0, 1);
    if (!result.isEmpty() && isQuote(result.back()))
        result.chop(1);
    return result;
}

qint32 minLong(qint32 a, qint32 b)
{
    return a < b ? a : b;
}

qint32 findFirstOf(const QString &text, const QStringList &needles, qint32 start)
{
    // The 1-based start becomes Qt's index as start - 1, and each hit comes back as index + 1.
    // Example: needles "c" and "b" in "abc" from start 1 give 2.
    if (start < 1 || start > text.size())
        return 0;
    qint32 best = 0;
    for (const QString &needle : needles) {
        const qsizetype index = text.indexOf(needle, start - 1, Qt::CaseSensitive);
        if (index < 0)
            continue;
        const auto position = static_cast<qint32>(index + 1);
        // best stays 0 until the first hit, so 0 never takes part in the minimum.
        best = best == 0 ? position : minLong(best, position);
    }
    return best;
}

QString removeSeparatorLines(const QString &text)
{
    const QString run = text::findSeparatorRun(text);
    // An empty run means there is no separator to remove, so the text is returned unchanged.
    if (run.isEmpty())
        return text;

    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = result.indexOf(run, from, Qt::CaseInsensitive);
        if (p < 0)
            break;
        // The nearest apostrophe at or before the run, and the first CR LF after it, decide
        // whether the run lies in a comment on its own line.
        const qsizetype q = result.lastIndexOf(u'\'', p);
        const qsizetype e = q < 0 ? -1 : result.indexOf(CrLf, q);
        if (q < 0 || (e >= 0 && e < p)) {
            // The nearest apostrophe is on an earlier line (or there is
            // none): cutting from there would eat ordinary comment text, so
            // this line stays and the search goes on after it.
            const qsizetype lineEnd = result.indexOf(CrLf, p);
            if (lineEnd < 0)
                break;
            from = lineEnd + CrLf.size();
            continue;
        }
        // When the comment is on the last line and has no CR LF, it is left and the search stops.
        if (e < 0)
            break;
        // Removing the apostrophe through the CR LF leaves the next line
        // where the removed one began, so consecutive separators all go.
        result.remove(q, e + CrLf.size() - q);
        // Searching again from q checks the line that moved up into the removed line's place.
        from = q;
    }
    return result;
}

QString trimToAlphanumeric(const QString &text)
{
    const auto n = static_cast<qint32>(text.size());
    if (n == 0)
        return QString();
    const qint32 first = firstAlnumPos(text, n);
    // A first position beyond n means the text holds no letter or digit, because firstAlnumPos
    // answers n + 1 in that case.
    if (first > n)
        return QString();
    const qint32 last = lastAlnumPos(text, n);
    // Example: for "  ab1." n is 6, first is 3 and last is 5, so mid(2, 3) gives "ab1".
    return text.mid(first - 1, last - first + 1);
}

qint32 firstAlnumPos(const QString &text, qint32 length)
{
    // The end is clamped to the text's size, so a length past the end reads no extra characters;
    // the not-found answer still uses length, floored at 0, plus 1.
    const qint32 end = qMin<qint32>(length, static_cast<qint32>(text.size()));
    for (qint32 i = 1; i <= end; ++i) {
        if (isAlnumChar(text.at(i - 1)))
            return i;
    }
    return qMax(length, 0) + 1;
}

qint32 lastAlnumPos(const QString &text, qint32 length)
{
    for (qint32 i = qMin<qint32>(length, static_cast<qint32>(text.size())); i >= 1; --i) {
        if (isAlnumChar(text.at(i - 1)))
            return i;
    }
    return 0;
}

bool isAlnumChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

} // namespace larkspan::datastore
