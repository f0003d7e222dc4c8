#include "parserparts.h"

#include "bytetext.h"
#include "vbparser.h"

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);

} // namespace

void LogicalLines::next(QByteArray &raw, QByteArray &squeezed)
{
    const QByteArrayView first = m_reader.next();
    QByteArrayView trimmed = trimAllBytes(first);
    if (trimmed.isEmpty() || !trimmed.endsWith('_') || m_reader.atEnd()) {
        raw = first.toByteArray();
        squeezed = squeezeSpaces(trimmed);
        return;
    }
    raw = first.toByteArray();
    QByteArray text = trimmed.toByteArray();
    while (!text.isEmpty() && text.endsWith('_') && !m_reader.atEnd()) {
        const QByteArrayView more = m_reader.next();
        raw += CrLf;
        raw += more;
        text.chop(1);
        text += ' ';
        text += trimAllBytes(more);
    }
    squeezed = squeezeSpaces(text);
}

void ClassText::dropLastLineEndOfPair()
{
    flush();
    if (!m_pieces.isEmpty() && m_pieces.constLast().text.endsWith(QStringLiteral("\r\n\r\n")))
        m_pieces.last().text.chop(2);
}

QList<ClassTextPiece> ClassText::finish()
{
    flush();
    QList<ClassTextPiece> pieces;
    for (const ClassTextPiece &piece : std::as_const(m_pieces)) {
        if (!piece.text.isEmpty() || piece.procedure >= 0)
            pieces.append(piece);
    }
    return pieces;
}

void ClassText::flush()
{
    if (m_pending.isEmpty())
        return;
    if (m_pieces.isEmpty() || m_pieces.constLast().procedure >= 0)
        m_pieces.append({QString(), -1});
    m_pieces.last().text += toText(m_pending);
    m_pending.clear();
}

} // namespace larkspan::importexport
