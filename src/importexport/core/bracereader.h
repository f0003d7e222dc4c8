#pragma once

#include "bracelines.h"
#include "text/sourcebytes.h"

#include <QByteArray>
#include <QByteArrayView>

namespace larkspan::importexport {

// The brace languages' reader. It hands out the next physical line or the
// next logical code line of a source text in three views that its caller
// keeps apart:
//   - the code: the line with its comments taken out (headers are
//     recognised and braces counted on it);
//   - the comment: the comments met on the way, for the class or the next
//     procedure;
//   - the raw text: every physical line as the file has it, each followed
//     by CR LF, so that what is stored reproduces the file.
// Texts are UTF-8 bytes (sourcebytes.h). The reader only appends to the
// caller's comment and raw text.
class BraceReader
{
public:
    // spanning: the literals that may run on past a line's end in the
    // file's language (spanningLiteralsOf); regexes: whether it has regular
    // expression literals (regexLiteralsOf); stop: see text::LineReader.
    explicit BraceReader(QByteArrayView utf8, unsigned spanning = SpansAny,
                         RegexLiterals regexes = RegexLiterals::WhereValueExpected,
                         const std::atomic<bool> *stop = nullptr)
        : m_lines(utf8, stop), m_spanning(spanning), m_regexes(regexes)
    {
    }

    bool atEnd() const { return m_lines.atEnd(); }
    qsizetype lineCount() const { return m_lines.lineCount(); }
    RegexLiterals regexLiterals() const { return m_regexes; }

    // The next physical line as read, without its line end.
    QByteArrayView readRawLine() { return m_lines.next(); }
    // The next physical line trimmed (trimAll); raw gets the line as read,
    // or "" when it is blank (a page break stays: isPageBreakLine). At the
    // end: "" and raw "". A line that leaves a string open at its end comes
    // with the lines up to the string's closer, joined by CR LF (in raw
    // too), when the language lets that string run on and followStrings is
    // true (not in a branch the preprocessor passes over). The text is
    // valid up to the next read.
    QByteArrayView readTrimmedLine(QByteArray &raw, bool followStrings = true);

    // Splits one trimmed line into code (appended to code, the line's pieces
    // joined and followed by one CR LF; nothing when all pieces are empty)
    // and comments (appended to comment). A block comment that the line
    // leaves open is read on to its closer; raw then holds every physical
    // line of it, joined by CR LF. A "//" comment after code is dropped.
    void splitCommentFromLine(QByteArrayView text, QByteArray &raw, QByteArray &code, QByteArray &comment);

    // The code of the next logical line, comment-only lines passed over
    // (their comments gathered, their raw lines in rawText). "" at a blank
    // line (rawText gets its CR LF, after a page break its line) and at the
    // end. A line without comment that ends with "," or "\" is joined with
    // the lines that follow while they end so.
    QByteArray readCodeLine(QByteArray &comment, QByteArray &rawText);
    // Blank lines passed over (each adds CR LF to rawText, after a page
    // break its line); then the code of the first other line, "" when it
    // holds only a comment.
    QByteArray readNonBlankCodeLine(QByteArray &comment, QByteArray &rawText);

    // Where the last line that gave code began in the comment and the raw
    // text of that read (their sizes before it): what lies before belongs
    // to the comment-only lines above it, what follows to the code line,
    // with the comments that line holds itself.
    qsizetype codeLineCommentFrom() const { return m_codeLineCommentFrom; }
    qsizetype codeLineRawFrom() const { return m_codeLineRawFrom; }
    // Where the comment-only lines of the last read begin and end in its
    // raw text: those above its code line, or, for a read that gave no
    // code, all it read before the blank line or the end it stopped at.
    // Their raw lines hold those comments as the file has them, a line's
    // indentation included.
    qsizetype commentLinesRawFrom() const { return m_commentLinesRawFrom; }
    qsizetype commentLinesRawTo() const { return m_commentLinesRawTo; }

private:
    // One non-blank line (trimmed text, raw line as read) into code and
    // comment; its raw lines go to rawText.
    QByteArray codeOfLine(QByteArrayView text, QByteArray &raw, QByteArray &comment, QByteArray &rawText);

    text::LineReader m_lines;
    unsigned m_spanning;
    RegexLiterals m_regexes;
    QByteArray m_joined;   // the lines of a string that spans lines
    qsizetype m_codeLineCommentFrom = 0;
    qsizetype m_codeLineRawFrom = 0;
    qsizetype m_commentLinesRawFrom = 0;
    qsizetype m_commentLinesRawTo = 0;
};

// A blank line that holds a form feed or a vertical tab (blanks, tabs and at
// least one of them): a page break. The readers keep it as it stands, where
// a line of blanks alone comes back empty.
bool isPageBreakLine(QByteArrayView line);

// The first "//" and the first "/*" outside literals (0-based, -1 when
// absent); true when the text holds either.
bool findComment(QByteArrayView text, qsizetype *lineCommentPos, qsizetype *blockCommentPos,
                 RegexLiterals regexes = RegexLiterals::WhereValueExpected);

} // namespace larkspan::importexport
