#pragma once

#include "importplan.h"
#include "sourcebytes.h"
#include "texttrim.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace larkspan::importexport {

// The class text that follows the class's first procedure, in pieces: plain
// text and the procedures' marker lines (what a plan's ClassTextStep holds).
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
    void dropLastLineEndOfPair()
    {
        flush();
        if (!m_pieces.isEmpty() && m_pieces.constLast().text.endsWith(QStringLiteral("\r\n\r\n")))
            m_pieces.last().text.chop(2);
    }
    bool isEmpty() const { return m_pieces.isEmpty() && m_pending.isEmpty(); }
    QList<ClassTextPiece> finish()
    {
        flush();
        QList<ClassTextPiece> pieces;
        for (const ClassTextPiece &piece : std::as_const(m_pieces)) {
            if (!piece.text.isEmpty() || piece.procedure >= 0)
                pieces.append(piece);
        }
        return pieces;
    }

    // As finish(), with the blanks at the two ends of the whole text
    // trimmed (trimAll).
    QList<ClassTextPiece> finishTrimmed()
    {
        QList<ClassTextPiece> pieces = finish();
        while (!pieces.isEmpty() && pieces.constFirst().procedure < 0) {
            QString &text = pieces.first().text;
            text.remove(0, firstNonBlankPos(text));
            if (!text.isEmpty())
                break;
            pieces.removeFirst();
        }
        while (!pieces.isEmpty()) {
            QString &text = pieces.last().text;
            text.truncate(lastNonBlankEnd(text));
            if (!text.isEmpty() || pieces.constLast().procedure >= 0)
                break;
            pieces.removeLast();
        }
        return pieces;
    }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        if (m_pieces.isEmpty() || m_pieces.constLast().procedure >= 0)
            m_pieces.append({QString(), -1});
        m_pieces.last().text += toText(m_pending);
        m_pending.clear();
    }

    QList<ClassTextPiece> m_pieces;
    QByteArray m_pending;   // plain text not yet decoded into the last piece
};

} // namespace larkspan::importexport
