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
// within the next 60, else its last blank before it, so no comment line
// holds more than 120 characters.
constexpr qsizetype BreakWindow = 120;
constexpr qsizetype BreakAfter = 60;
// Banner placement: a run that ends before this position closes the
// comment; a run this near the start means the banner opens it already.
constexpr qsizetype BannerLastBefore = 80;
constexpr qsizetype BannerNearStart = 5;

struct BlockStyle
{
    QString first;
    QString last;
    QChar prefix;
};

// The prefix and the line. A line that begins with a slash gets a blank
// after the asterisk, so that the two never close the C block.
QString withPrefix(QChar prefix, QStringView line)
{
    if (prefix == Asterisk && line.startsWith(Slash))
        return prefix + QString(Blank) + line.toString();
    return prefix + line.toString();
}

QString prefixed(QChar prefix, QStringView line)
{
    return line.startsWith(prefix) ? line.toString() : withPrefix(prefix, line);
}

// The text's lines, each changed by `change`; line ends are CR LF.
template <class Change>
QString eachLine(const QString &text, Change change)
{
    QStringList lines = text.split(LineEnd);
    for (QString &line : lines)
        change(line);
    return lines.join(LineEnd);
}

// A line comment marker that begins a line gives way to the style's prefix;
// the user's words, "//" inside a line included, stay.
QString withoutLineCommentMarkers(const QString &text)
{
    return eachLine(text, [](QString &line) {
        if (line.startsWith(QStringLiteral("//")))
            line.remove(0, 2);
    });
}

// True when the text is one C block comment: it opens with "/*" and its
// first "*/" is its end, so nothing of it is code and no code after it is
// comment.
bool isOneCBlock(const QString &text)
{
    if (!text.startsWith(QStringLiteral("/*")))
        return false;
    const qsizetype closer = text.indexOf(QStringLiteral("*/"), 2);
    return closer >= 0 && closer == text.size() - 2;
}

// True when the text is C comments alone: "/* */" blocks and "//" lines
// one after another, with nothing but blanks and line ends between them,
// as the top comments of a file stand. No part of it is code.
bool isOnlyCComments(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == Blank || c == u'\t' || c == u'\r' || c == u'\n') {
            ++i;
        } else if (QStringView(text).sliced(i).startsWith(u"/*")) {
            const qsizetype closer = text.indexOf(QStringLiteral("*/"), i + 2);
            if (closer < 0)
                return false;
            i = closer + 2;
        } else if (QStringView(text).sliced(i).startsWith(u"//")) {
            while (i < n && text.at(i) != u'\r' && text.at(i) != u'\n')
                ++i;
        } else {
            return false;
        }
    }
    return true;
}

// A comment already in the C style, as it stands; a last line comment
// ending in a backslash (which would join the next line to it) gets an
// empty comment line after it.
QString keptCComments(const QString &comment)
{
    return comment.endsWith(u'\\') ? comment + LineEnd + QStringLiteral("//") : comment;
}

// The comment as C++-style line comments: every line begun with "//"
// where it lacks it. The form for a comment that holds "*/", which a block
// would end at; a last line ending in a backslash (which would join the
// next line to it) gets an empty comment line after it.
QString makeLineComments(const QString &comment)
{
    QString out = eachLine(comment, [](QString &line) {
        if (!line.startsWith(QStringLiteral("//")))
            line.prepend(QStringLiteral("//"));
    });
    if (out.endsWith(u'\\'))
        out += LineEnd + QStringLiteral("//");
    return out;
}

// A VB comment as the file reads it: every line that is not blank begins
// (after its indentation) with the apostrophe, given to those that lack it;
// a last line ending in "_" (which would continue into the next line) gets
// an empty comment line after it.
QString everyLineVBComment(const QString &comment)
{
    QString out = eachLine(comment, [](QString &line) {
        const QString start = line.trimmed();
        if (!start.isEmpty() && !start.startsWith(Apostrophe))
            line.prepend(Apostrophe);
    });
    if (out.endsWith(u'_'))
        out += LineEnd + QString(Apostrophe);
    return out;
}

QString makeBlock(const QString &comment, const BlockStyle &style)
{
    const QString text = withoutLineCommentMarkers(comment);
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
            out += withPrefix(style.prefix, view.mid(p, b)) + LineEnd;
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
    // No blank behind n: the last blank before it, so that a word is cut
    // only where the piece has no blank at all.
    if (next < 0 && before > 0)
        result = before;
    // A break at 0 would leave the walk where it is.
    if (result == 0)
        result = std::min<qsizetype>(std::max<qsizetype>(n, 1), piece.size());
    return result;
}

QString makeVBCommentBlock(const QString &comment)
{
    if (comment.startsWith(QStringLiteral("'*")))
        return everyLineVBComment(comment);
    return makeBlock(comment, {commentBorderVB(), commentBorderVB(), Apostrophe});
}

QString makeCCommentBlock(const QString &comment)
{
    if (comment.startsWith(QStringLiteral("/*"))) {
        if (isOneCBlock(comment))
            return comment;
        // A block that never closes is closed; blocks and line comments one
        // after another are a comment as they stand; a block followed by
        // anything else holds code: line comments keep all of it.
        if (!comment.mid(2).contains(QStringLiteral("*/")))
            return comment + LineEnd + commentCloserC();
        if (isOnlyCComments(comment))
            return keptCComments(comment);
        return makeLineComments(comment);
    }
    const QString block = makeBlock(comment, {commentOpenerC(), commentCloserC(), Asterisk});
    return isOneCBlock(block) ? block : makeLineComments(comment);
}

QString convertToVBComment(const QString &text, const QString &run)
{
    const QString banner = Apostrophe + run.repeated(BannerRuns);
    // Only the markers at the start and end of lines change: an opening "/*"
    // or a "//" becomes the apostrophe, a closing "*/" loses its slash.
    QString t = eachLine(text, [](QString &line) {
        if (line.startsWith(QStringLiteral("//")) || line.startsWith(QStringLiteral("/*")))
            line.replace(0, 2, Apostrophe);
        if (line.endsWith(QStringLiteral("*/")))
            line.chop(1);
    });
    t.replace(LineEnd + Asterisk, LineEnd);
    return placeBanner(prefixFollowingLines(t, Apostrophe), t, run, banner, banner);
}

QString convertToCComment(const QString &text, const QString &run)
{
    const QString opener = Slash + run.repeated(BannerRuns);
    const QString closer = run.repeated(BannerRuns) + Slash;
    const QChar ch = run.isEmpty() ? Asterisk : run.front();
    const QString quotedRun = QString(Apostrophe) + ch;
    QString t = withoutLineCommentMarkers(text);
    bool quoted = false;
    t = eachLine(t, [&](QString &line) {
        if (line.startsWith(quotedRun)) {
            line.remove(0, 1);
            quoted = true;
        }
    });
    t = quoted ? Slash + t + Slash : text;
    t.replace(LineEnd + Apostrophe, LineEnd);
    return placeBanner(prefixFollowingLines(t, Asterisk), t, run, opener, closer);
}

QString formatComment(const QString &comment, int languageID)
{
    const CommentStyle style = getCommentStyle(languageID);
    if (style == CommentStyle::Asp)
        return trimLineBreaks(comment);
    // Every line end as stored, so that each line of the file gets its marker.
    QString lines = comment;
    lines.replace(LineEnd, QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QStringLiteral("\n"), LineEnd);
    const QString c = trimLineBreaks(lines);
    if (c.isEmpty())
        return c;
    // Already a C comment (the top comments of a C file, several blocks
    // one after another): it stays as it was, whatever runs it holds.
    if (style == CommentStyle::Java && c.startsWith(QStringLiteral("/*")) && isOnlyCComments(c))
        return keptCComments(c);
    const QString run = findSeparatorRun(c);
    if (style == CommentStyle::VB)
        return everyLineVBComment(run.isEmpty() ? makeVBCommentBlock(c) : convertToVBComment(c, run));
    if (run.isEmpty())
        return makeCCommentBlock(c);
    // The converter's banners make a C comment only of some runs; otherwise
    // the comment, its VB markers given up, becomes a block of its own.
    const QString converted = convertToCComment(c, run);
    if (isOneCBlock(converted))
        return converted;
    return makeCCommentBlock(eachLine(c, [](QString &line) {
        if (line.startsWith(Apostrophe))
            line.remove(0, 1);
    }));
}

} // namespace larkspan::text
