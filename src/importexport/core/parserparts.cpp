/*
 * Shared line handling for the VB-family and page parsers: the " _" continuation test, a reader
 * that joins continued physical lines into a raw view and a squeezed view, the report line for a
 * nameless procedure header, and ClassText, which collects the class text outside the procedures.
 * ClassText gathers plain bytes in m_pending and decodes them into the last plain piece only when
 * a marker is added or the pieces are read. So every method that walks m_pieces calls flush first;
 * hasText instead checks m_pending on its own.
 */
#include "parserparts.h"

#include "text/texttrim.h"

#include "bytetext.h"
#include "vbparser.h"

#include <algorithm>

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);

} // namespace

bool endsWithLineContinuation(QByteArrayView trimmed)
{
    // Example: "x = a _" and "_" continue, while "Low_" does not, because the character before the
    // "_" is not a blank or tab.
    return trimmed.endsWith('_') && (trimmed.size() == 1 || isSpaceOrTab(trimmed[trimmed.size() - 2]));
}

void LogicalLines::next(QByteArray &raw, QByteArray &squeezed, bool join)
{
    const QByteArrayView first = m_reader.next();
    QByteArrayView trimmed = trimAllBytes(first);
    // Without joining, without a continuation, or on the file's last line, the physical line is
    // the logical line.
    if (!join || !endsWithLineContinuation(trimmed) || m_reader.atEnd()) {
        raw = first.toByteArray();
        squeezed = squeezeSpaces(trimmed);
        return;
    }
    raw = first.toByteArray();
    QByteArray text = trimmed.toByteArray();
    // A comment ends at an empty line; a statement goes on over empty lines
    // to the line that continues it (a file whose lines all end in CR CR LF
    // has an empty line after each one).
    const bool comment = text.startsWith('\'') || (startsWithNoCase(text, "rem") && (text.size() == 3 || isSpaceOrTab(text[3])));
    // Each pass replaces the trailing "_" with one blank and adds the next line's trimmed text. "a
    // = 1 + _" then "2" gives "a = 1 +  2", and squeezeSpaces then folds the double blank.
    while (endsWithLineContinuation(text) && !m_reader.atEnd()) {
        QByteArrayView more = m_reader.next();
        raw += CrLf;
        raw += more;
        // Skipped empty lines still go into raw, so raw keeps every physical line read and
        // firstLineOf stays right.
        while (!comment && trimAllBytes(more).isEmpty() && !m_reader.atEnd()) {
            more = m_reader.next();
            raw += CrLf;
            raw += more;
        }
        text.chop(1);
        text += ' ';
        text += trimAllBytes(more);
    }
    squeezed = squeezeSpaces(text);
}

QString nameMissingReport(const QString &className, qsizetype lineNo, QByteArrayView raw)
{
    // A joined header shows only its first physical line in the report.
    const qsizetype end = raw.indexOf('\r');
    return QStringLiteral("  Procedure name missing in one of the code units in the class ") + className
        + QStringLiteral(". Line %1 stays in the class text: ").arg(lineNo)
        + text::toText(trimAllBytes(end < 0 ? raw : raw.first(end)));
}

void ClassText::dropLastLineEndOfPair()
{
    flush();
    // After flush the last piece holds the very end of the text, whether it is plain or a marker.
    if (!m_pieces.isEmpty() && m_pieces.constLast().text.endsWith(QStringLiteral("\r\n\r\n")))
        m_pieces.last().text.chop(2);
}

bool ClassText::hasText() const
{
    for (const ClassTextPiece &piece : m_pieces) {
        // A marker counts as text even though its procedure body is stored elsewhere.
        if (piece.procedure >= 0 || text::firstNonBlankPos(piece.text) < piece.text.size())
            return true;
    }
    return !trimAllBytes(m_pending).isEmpty();
}

qsizetype ClassText::size()
{
    flush();
    qsizetype size = 0;
    for (const ClassTextPiece &piece : std::as_const(m_pieces))
        size += piece.text.size();
    return size;
}

void ClassText::insertPlain(qsizetype at, const QString &text)
{
    flush();
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        ClassTextPiece &piece = m_pieces[i];
        // A plain piece takes the text when the place lies inside it or at its end. A marker piece
        // is never edited, so text for its start becomes a new piece before it.
        if (piece.procedure < 0 && at <= piece.text.size()) {
            piece.text.insert(at, text);
            return;
        }
        if (piece.procedure >= 0 && at <= 0) {
            m_pieces.insert(i, {text, -1});
            return;
        }
        // Example: pieces "ab", a 10-character marker, then "cd", with at 5. The first piece
        // leaves 3, the marker clamps that to 0, and "cd" takes the text at its start, right after
        // the marker.
        at = std::max<qsizetype>(0, at - piece.text.size());
    }
    m_pieces.append({text, -1});
}

QList<ClassTextPiece> ClassText::finish()
{
    flush();
    QList<ClassTextPiece> pieces;
    for (const ClassTextPiece &piece : std::as_const(m_pieces)) {
        // Marker pieces stay even when their text is empty.
        if (!piece.text.isEmpty() || piece.procedure >= 0)
            pieces.append(piece);
    }
    return pieces;
}

void ClassText::flush()
{
    if (m_pending.isEmpty())
        return;
    // Text after a marker starts a new plain piece, so a marker's text never grows.
    if (m_pieces.isEmpty() || m_pieces.constLast().procedure >= 0)
        m_pieces.append({QString(), -1});
    m_pieces.last().text += text::toText(m_pending);
    m_pending.clear();
}

QList<ClassTextPiece> ClassText::finishTrimmed(bool keepLeadingLines)
{
    QList<ClassTextPiece> pieces = finish();
    while (!keepLeadingLines && !pieces.isEmpty() && pieces.constFirst().procedure < 0) {
        QString &text = pieces.first().text;
        // Up to the line end before the first non-blank character: that
        // line's indentation is part of it.
        const qsizetype first = text::firstNonBlankPos(text);
        qsizetype cut = first;
        while (cut > 0 && text.at(cut - 1) != u'\n' && text.at(cut - 1) != u'\r')
            --cut;
        text.remove(0, cut);
        // text.size() + cut is the length before the removal, so this holds only when a non-blank
        // character was found; an all-blank piece is dropped and the next one is trimmed.
        if (first < text.size() + cut)
            break;
        pieces.removeFirst();
    }
    while (!pieces.isEmpty() && pieces.constLast().procedure < 0) {
        QString &text = pieces.last().text;
        // The blank lines and line ends after the text go; its last line
        // keeps its trailing blanks.
        qsizetype end = text::lastNonBlankEnd(text);
        // Example: "x  \r\n\r\n" gives end 1, widened to 3, leaving "x  ". The guard end > 0 lets
        // an all-blank piece shrink to empty and be removed.
        while (end > 0 && end < text.size() && (text.at(end) == u' ' || text.at(end) == u'\t'))
            ++end;
        text.truncate(end);
        if (!text.isEmpty())
            break;
        pieces.removeLast();
    }
    return pieces;
}

} // namespace larkspan::importexport
