#include "bracereader.h"

#include "bracelines.h"
#include "bytetext.h"

#include <algorithm>

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);

// Only a line that holds one of these can end inside a string: a backtick,
// R" (a raw string), @" or @$" (a verbatim string), three quotes, or a
// backslash at its end.
bool mayLeaveLiteralOpen(QByteArrayView line)
{
    if (line.endsWith('\\'))
        return true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '`')
            return true;
        if (c == '"' && i > 0 && (line[i - 1] == 'R' || line[i - 1] == '@'))
            return true;
        if (c == '"' && i > 1 && line[i - 1] == '$' && line[i - 2] == '@')
            return true;
        if (c == '"' && i + 2 < line.size() && line[i + 1] == '"' && line[i + 2] == '"')
            return true;
    }
    return false;
}

// The blanks after a block comment's closer when another block comment
// follows them on the line ("/**********//**"): the two stay one line of
// the comment. -1 otherwise.
qsizetype blanksBeforeNextComment(QByteArrayView afterCloser)
{
    qsizetype gap = 0;
    while (gap < afterCloser.size() && (afterCloser[gap] == ' ' || afterCloser[gap] == '\t'))
        ++gap;
    return afterCloser.sliced(gap).startsWith("/*") ? gap : -1;
}

bool onlyBlanks(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The blanks that end a line.
QByteArrayView trailingBlanks(QByteArrayView line)
{
    qsizetype start = line.size();
    while (start > 0 && (line[start - 1] == ' ' || line[start - 1] == '\t'))
        --start;
    return line.sliced(start);
}

} // namespace

bool isPageBreakLine(QByteArrayView line)
{
    bool control = false;
    for (const char c : line) {
        if (c == '\f' || c == '\v')
            control = true;
        else if (c != ' ' && c != '\t')
            return false;
    }
    return control;
}

bool findComment(QByteArrayView text, qsizetype *lineCommentPos, qsizetype *blockCommentPos, RegexLiterals regexes)
{
    const QByteArray mask = maskLiterals(text, regexes);
    *lineCommentPos = mask.indexOf("//");
    *blockCommentPos = mask.indexOf("/*");
    return *lineCommentPos >= 0 || *blockCommentPos >= 0;
}

QByteArrayView BraceReader::readTrimmedLine(QByteArray &raw, bool followStrings)
{
    if (m_lines.atEnd()) {
        raw.clear();
        return {};
    }
    QByteArrayView line = m_lines.next();
    if (followStrings && mayLeaveLiteralOpen(line)) {
        // A string that the line leaves open (a template literal, a raw
        // string, a text block, an escaped line end) takes the lines up to
        // its closer with it: what they hold is text, not code. Only a
        // literal that the file's language lets run on: any other ends
        // with its line, as the compiler ends it.
        OpenLiteral open = scanLiterals(line, 0, {}, nullptr, m_regexes);
        if (mayLiteralSpan(open, m_spanning)) {
            m_joined = line.toByteArray();
            while (mayLiteralSpan(open, m_spanning) && !m_lines.atEnd()) {
                m_joined += CrLf;
                const qsizetype from = m_joined.size();
                m_joined += m_lines.next();
                open = scanLiterals(m_joined, from, open, nullptr, m_regexes);
            }
            line = m_joined;
        }
    }
    const QByteArrayView trimmed = trimAllBytes(line);
    if (trimmed.isEmpty() && !isPageBreakLine(line))
        raw.clear();
    else
        raw = line.toByteArray();
    return trimmed;
}

void BraceReader::splitCommentFromLine(QByteArrayView text, QByteArray &raw, QByteArray &code, QByteArray &comment)
{
    // The line is taken apart from the left, one comment at a time; what
    // follows a closed block comment is looked at again (a loop, so no
    // line can nest calls). `current` is the physical line being split and
    // its mask is scanned once: after a comment's closer the scan stands
    // outside any literal, as a fresh scan of the rest would.
    QByteArray pieces;
    QByteArray current = text.toByteArray();
    QByteArray mask = maskLiterals(current, m_regexes);
    // The blanks after the text on its physical line: a comment that ends
    // the line keeps them.
    QByteArray lineTail = trailingBlanks(raw).toByteArray();
    qsizetype at = 0;
    bool firstLine = true;
    // Where the next "//" and "/*" of the mask stand from `at` on: -1 when
    // none is left, Unknown until looked for. Each is looked for again only
    // once `at` has passed it, so a line of many comments is searched once,
    // not once for every comment on it.
    constexpr qsizetype Unknown = -2;
    qsizetype nextLineComment = Unknown;
    qsizetype nextBlockComment = Unknown;
    const auto nextFrom = [&mask, &at](qsizetype &next, QByteArrayView marker) {
        if (next == Unknown || (next >= 0 && next < at))
            next = mask.indexOf(marker, at);
        return next < 0 ? next : next - at;
    };
    while (at < current.size()) {
        const QByteArrayView rest = QByteArrayView(current).sliced(at);
        const qsizetype lineComment = nextFrom(nextLineComment, "//");
        const qsizetype blockComment = nextFrom(nextBlockComment, "/*");
        if (lineComment < 0 && blockComment < 0) {
            pieces += rest;
            break;
        }
        if (lineComment >= 0 && (blockComment < 0 || lineComment < blockComment)) {
            if (lineComment == 0 && at == 0 && firstLine) {
                comment += raw;   // the whole line with its indentation
                comment += CrLf;
            } else {
                pieces += rest.first(lineComment);
            }
            break;
        }
        pieces += rest.first(blockComment);
        const qsizetype close = rest.indexOf("*/", blockComment + 2);
        if (close >= 0) {
            comment += rest.sliced(blockComment, close + 2 - blockComment);
            if (const qsizetype gap = blanksBeforeNextComment(rest.sliced(close + 2)); gap >= 0) {
                comment += rest.sliced(close + 2, gap);
                at += close + 2 + gap;
                continue;
            }
            if (close + 2 == rest.size())
                comment += lineTail;
            comment += CrLf;
            at += close + 2;
            continue;
        }
        // Open to a later line: the comment gets this line from its opener
        // (a line that begins with it keeps its indentation), then every
        // line up to the closer.
        if (blockComment == 0 && at == 0 && firstLine)
            comment += raw;
        else
            comment += rest.sliced(blockComment);
        comment += CrLf;
        bool closed = false;
        while (!m_lines.atEnd()) {
            const QByteArrayView line = m_lines.next();
            raw += CrLf;
            raw += line;
            const qsizetype closer = line.indexOf("*/");
            if (closer < 0) {
                comment += line;
                comment += CrLf;
                continue;
            }
            // Blanks after the closer are the comment's; so is a comment
            // that follows it at once.
            const QByteArrayView after = line.sliced(closer + 2);
            const qsizetype gap = blanksBeforeNextComment(after);
            if (gap >= 0) {
                comment += line.first(closer + 2 + gap);
            } else {
                comment += onlyBlanks(after) ? line : line.first(closer + 2);
                comment += CrLf;
            }
            // What follows the closer is the last code of the line, or
            // another comment.
            current = trimAllBytes(line.sliced(closer + 2)).toByteArray();
            mask = maskLiterals(current, m_regexes);
            nextLineComment = Unknown;
            nextBlockComment = Unknown;
            lineTail = trailingBlanks(line).toByteArray();
            at = 0;
            firstLine = false;
            closed = true;
            break;
        }
        if (!closed)
            break;
    }
    if (!trimAllBytes(pieces).isEmpty()) {
        code += pieces;
        code += CrLf;
    }
}

QByteArray BraceReader::codeOfLine(QByteArrayView text, QByteArray &raw, QByteArray &comment, QByteArray &rawText)
{
    m_codeLineCommentFrom = comment.size();
    m_codeLineRawFrom = rawText.size();
    QByteArray code;
    qsizetype lineComment = -1;
    qsizetype blockComment = -1;
    if (findComment(text, &lineComment, &blockComment, m_regexes)) {
        splitCommentFromLine(text, raw, code, comment);
    } else {
        code = raw;
        code += CrLf;
        // A call spread over lines that end with ",", or a macro whose lines
        // end with "\", is one logical line.
        for (const char joiner : {',', '\\'}) {
            if (!text.endsWith(joiner))
                continue;
            QByteArrayView last = text;
            while (last.endsWith(joiner) && !m_lines.atEnd()) {
                rawText += raw;
                rawText += CrLf;
                last = readTrimmedLine(raw);
                code += raw;
                code += CrLf;
            }
            break;
        }
    }
    rawText += raw;
    rawText += CrLf;
    m_commentLinesRawTo = code.isEmpty() ? rawText.size() : m_codeLineRawFrom;
    return code;
}

QByteArray BraceReader::readCodeLine(QByteArray &comment, QByteArray &rawText)
{
    m_commentLinesRawFrom = m_commentLinesRawTo = rawText.size();
    QByteArray raw;
    while (!m_lines.atEnd()) {
        const QByteArrayView text = readTrimmedLine(raw);
        if (text.isEmpty()) {
            rawText += raw;   // nothing, or a page break
            rawText += CrLf;
            return {};
        }
        QByteArray code = codeOfLine(text, raw, comment, rawText);
        if (!code.isEmpty())
            return code;
    }
    return {};
}

QByteArray BraceReader::readNonBlankCodeLine(QByteArray &comment, QByteArray &rawText)
{
    m_commentLinesRawFrom = m_commentLinesRawTo = rawText.size();
    QByteArray raw;
    while (!m_lines.atEnd()) {
        const QByteArrayView text = readTrimmedLine(raw);
        if (text.isEmpty()) {
            rawText += raw;
            rawText += CrLf;
            continue;
        }
        m_commentLinesRawFrom = m_commentLinesRawTo = rawText.size();
        return codeOfLine(text, raw, comment, rawText);
    }
    return {};
}

} // namespace larkspan::importexport
