#include "commentformat.h"

#include "separatorruns.h"
#include "wordfilters.h"

#include <algorithm>

namespace larkspan::text {

namespace {

const QString LineEnd = QStringLiteral("\r\n");
const QChar Blank(u' ');
const QChar Apostrophe(u'\'');
const QChar Asterisk(u'*');
const QChar Slash(u'/');

constexpr int BorderStars = 70;
constexpr int BannerRuns = 7;
// A line this long or longer is broken even when a line end follows it.
constexpr qsizetype LongLine = 100;
// A last line longer than this is broken.
constexpr qsizetype LongLastLine = 60;
// Where a long line is broken: the first blank behind its 60th character
// within the next 60, so no comment line holds more than 120 characters.
constexpr qsizetype BreakWindow = 120;
constexpr qsizetype BreakAfter = 60;
// Banner placement: a run that ends before this position closes the
// comment; a run this near the start means the banner opens it already.
constexpr qsizetype BannerLastBefore = 80;
constexpr qsizetype BannerNearStart = 5;

struct BlockStyle
{
    QString guard;
    QString first;
    QString last;
    QChar prefix;
};

QString prefixed(QChar prefix, QStringView line)
{
    return line.startsWith(prefix) ? line.toString() : prefix + line.toString();
}

QString makeBlock(const QString &comment, const BlockStyle &style)
{
    if (comment.startsWith(style.guard))
        return comment;
    QString text = comment;
    text.remove(QStringLiteral("//"));
    const QStringView view(text);
    const qsizetype length = text.size();
    QString out = style.first + LineEnd;
    qsizetype p = 0;
    while (p < length) {
        const qsizetype end = text.indexOf(LineEnd, p);
        if (end >= 0 && end - p < LongLine) {
            out += prefixed(style.prefix, view.mid(p, end - p)) + LineEnd;
            p = end + LineEnd.size();
        } else if (end >= 0) {
            // The break window stays inside the line, so a line end never
            // ends up inside a comment line whose rest lacks the prefix.
            const qsizetype b = findBreakPosition(view.mid(p, std::min(BreakWindow, end - p)), BreakAfter);
            out += style.prefix + view.mid(p, b).toString() + LineEnd;
            p += b;
            // A break at the line's last character has given the line its end.
            if (p == end)
                p += LineEnd.size();
        } else if (length - p <= LongLastLine) {
            out += prefixed(style.prefix, view.mid(p)) + LineEnd;
            break;
        } else {
            const qsizetype b = findBreakPosition(view.mid(p, std::min(BreakWindow, length - p)), BreakAfter);
            out += prefixed(style.prefix, view.mid(p, b)) + LineEnd;
            p += b;
        }
    }
    return out + style.last;
}

// The text with every line after the first begun by the prefix, unless it
// already begins with it.
QString prefixFollowingLines(const QString &text, QChar prefix)
{
    const QStringView view(text);
    QString out;
    qsizetype p = 0;
    for (;;) {
        const qsizetype end = text.indexOf(LineEnd, p);
        if (end < 0) {
            out += view.mid(p);
            return out;
        }
        const qsizetype next = end + LineEnd.size();
        out += view.mid(p, next - p);
        if (!view.mid(next).startsWith(prefix))
            out += prefix;
        p = next;
    }
}

// Adds the banner: at the end when the run's last occurrence in the
// converted text lies before position 80, else at the start, unless the run
// stands near the start already (positions 2 to 5).
QString placeBanner(const QString &out, const QString &converted, const QString &run, const QString &opener,
                    const QString &closer)
{
    const qsizetype last = converted.lastIndexOf(run);
    if (last + 1 < BannerLastBefore)
        return out + LineEnd + closer;
    const qsizetype nearStart = converted.indexOf(run, 1);
    if (nearStart >= 0 && nearStart + 1 <= BannerNearStart)
        return out;
    return opener + LineEnd + out;
}

} // namespace

CommentStyle getCommentStyle(int languageID)
{
    switch (languageID) {
    case 1:
    case 8:
        return CommentStyle::VB;
    case 6:
    case 9:
        return CommentStyle::Asp;
    default:
        return CommentStyle::Java;
    }
}

QString commentBorderVB()
{
    return Apostrophe + QString(BorderStars, Asterisk);
}

QString commentOpenerC()
{
    return Slash + QString(BorderStars, Asterisk);
}

QString commentCloserC()
{
    return QString(BorderStars, Asterisk) + Slash;
}

QString trimLineBreaks(const QString &text)
{
    QString result = trimBlanks(text);
    if (result.startsWith(LineEnd))
        result.remove(0, LineEnd.size());
    if (result.endsWith(LineEnd))
        result.chop(LineEnd.size());
    return result;
}

qsizetype findBreakPosition(QStringView piece, qsizetype n)
{
    if (n == 0)
        n = piece.size() / 2;
    n = std::min(n, piece.size());
    const qsizetype before = piece.first(n).lastIndexOf(Blank) + 1;
    const qsizetype next = piece.indexOf(Blank, n);
    const qsizetype after = next < 0 ? 0 : next - n + 1;
    qsizetype result = after <= n ? n + after : before;
    // A break at 0 would leave the walk where it is.
    if (result == 0)
        result = std::min<qsizetype>(std::max<qsizetype>(n, 1), piece.size());
    return result;
}

QString makeVBCommentBlock(const QString &comment)
{
    return makeBlock(comment, {QStringLiteral("'*"), commentBorderVB(), commentBorderVB(), Apostrophe});
}

QString makeCCommentBlock(const QString &comment)
{
    return makeBlock(comment, {QStringLiteral("/*"), commentOpenerC(), commentCloserC(), Asterisk});
}

QString convertToVBComment(const QString &text, const QString &run)
{
    const QString banner = Apostrophe + run.repeated(BannerRuns);
    QString t = text;
    t.replace(QStringLiteral("//"), QString(Apostrophe));
    t.replace(QStringLiteral("/*"), QString(Apostrophe));
    t.remove(Slash);
    t.replace(LineEnd + Asterisk, LineEnd);
    return placeBanner(prefixFollowingLines(t, Apostrophe), t, run, banner, banner);
}

QString convertToCComment(const QString &text, const QString &run)
{
    const QString opener = Slash + run.repeated(BannerRuns);
    const QString closer = run.repeated(BannerRuns) + Slash;
    const QChar ch = run.isEmpty() ? Asterisk : run.front();
    QString t = text;
    t.remove(QStringLiteral("//"));
    const QString quotedRun = QString(Apostrophe) + ch;
    if (t.contains(quotedRun)) {
        t.replace(quotedRun, QString(ch));
        t = Slash + t + Slash;
    } else {
        t = text;
    }
    t.replace(LineEnd + Apostrophe, LineEnd);
    return placeBanner(prefixFollowingLines(t, Asterisk), t, run, opener, closer);
}

QString formatComment(const QString &comment, int languageID)
{
    const CommentStyle style = getCommentStyle(languageID);
    const QString c = trimLineBreaks(comment);
    if (c.isEmpty() || style == CommentStyle::Asp)
        return c;
    const QString run = findSeparatorRun(c);
    if (style == CommentStyle::VB)
        return run.isEmpty() ? makeVBCommentBlock(c) : convertToVBComment(c, run);
    return run.isEmpty() ? makeCCommentBlock(c) : convertToCComment(c, run);
}

} // namespace larkspan::text
