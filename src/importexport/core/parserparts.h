#pragma once

#include "importplan.h"
#include "text/sourcebytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace larkspan::importexport {

// Pieces the VB-family and page parsers share. Texts are the UTF-8 bytes of
// sourcebytes.h.

// The VB family's line continuation: a trimmed text that ends in a blank
// (or a tab) and "_", or a "_" alone, goes on in the next line. A name
// such as "Low_", a comment ending "also_" or a separator run of "_" ends
// its line.
bool endsWithLineContinuation(QByteArrayView trimmed);

// The logical lines of a VB or script file: physical lines joined where a
// line ends with a blank and "_" (endsWithLineContinuation). Each one comes in two views: the raw
// lines as read (joined with CR LF) and the squeezed text that the line
// tests look at.
class LogicalLines
{
public:
    // stop: see text::LineReader.
    explicit LogicalLines(QByteArrayView text, const std::atomic<bool> *stop = nullptr) : m_reader(text, stop) {}

    bool atEnd() const { return m_reader.atEnd(); }
    qsizetype lineCount() const { return m_reader.lineCount(); }
    // The number of the first physical line of the logical line just read,
    // given as its raw lines.
    qsizetype firstLineOf(QByteArrayView raw) const { return lineCount() - raw.count('\n'); }
    QByteArrayView physicalLine() { return m_reader.next(); }

    // Reads the next logical line into raw and squeezed. With join false a
    // line ending with " _" is a line of its own (script that knows no
    // continuation).
    void next(QByteArray &raw, QByteArray &squeezed, bool join = true);

private:
    text::LineReader m_reader;
};

// The class text outside the procedures, in pieces: plain text and the
// procedures' marker lines. A marker piece is the marker line with its line
// end (and any empty line the parser keeps after it); trimming never edits
// it, so every marker stays a whole line however the file ends.
class ClassText
{
public:
    void appendPlain(QByteArrayView text) { m_pending += text; }
    void appendMarker(const QString &marker, int procedure)
    {
        flush();
        m_pieces.append({marker, procedure});
    }
    // Removes one CR LF when the text ends with two (as after a marker).
    void dropLastLineEndOfPair();
    bool isEmpty() const { return m_pieces.isEmpty() && m_pending.isEmpty(); }
    // The characters added so far, and the text put in at such a place
    // (a place inside a marker line takes it after that marker).
    qsizetype size();
    void insertPlain(qsizetype at, const QString &text);
    // True once a marker or a non-blank character was added.
    bool hasText() const;
    // The pieces, empty plain pieces left out.
    QList<ClassTextPiece> finish();
    // As finish(), with the blank lines before the first line of text and
    // the blanks after the last trimmed; a marker piece at either end stays
    // whole, and the first line keeps its indentation. With
    // keepLeadingLines the start stays as it is.
    QList<ClassTextPiece> finishTrimmed(bool keepLeadingLines = false);

private:
    void flush();

    QList<ClassTextPiece> m_pieces;
    QByteArray m_pending;   // plain text not yet decoded into the last piece
};

// The report line of a procedure header that names no procedure: the
// number and text of its first line, which stays in the class text with the
// lines after it.
QString nameMissingReport(const QString &className, qsizetype lineNo, QByteArrayView raw);

} // namespace larkspan::importexport
