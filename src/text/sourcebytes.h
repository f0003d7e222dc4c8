#pragma once

#include "utf8text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <optional>

namespace larkspan::text {

// Source files come from anywhere. Their bytes are read once and brought to
// one form before any parser sees them:
//   - a UTF-16 file (little or big endian) is known by its byte-order mark,
//     or without one by the NUL high bytes of its first kilobytes;
//   - a UTF-8 byte-order mark is dropped;
//   - valid UTF-8 stays UTF-8, anything else is read as Windows-1252.
// The parsers then work on UTF-8 bytes: every keyword and marker they look
// for is ASCII, and no byte of a multi-byte UTF-8 character is ASCII, so an
// ASCII test can never match inside a character.

// The file's text as UTF-8 without a byte-order mark. Valid UTF-8 without a
// mark comes back as the same (shared) bytes, without a copy.
QByteArray sourceBytesAsUtf8(const QByteArray &bytes);

// The file's text decoded, by the same rules.
QString decodeSourceText(QByteArrayView bytes);

// False for a file that is not text: a NUL byte outside a UTF-16 text, or
// a NUL character inside one. An executable or an image named like a
// source file is never stored as one.
bool isTextSource(QByteArrayView bytes);

// True for a file read as UTF-16 that holds bytes no UTF-16 character
// stands for: an unpaired surrogate, or an odd last byte. Its text cannot
// give those bytes back.
bool hasBrokenUtf16(QByteArrayView bytes);

// The form a source file is written in: its encoding, its byte-order mark
// and its line ends, so that a file written back can take the form of the
// file it came from.
enum class SourceEncoding { Ascii, Windows1252, Utf8, Utf16LE, Utf16BE };
enum class LineEnd { None, CrLf, Lf, Cr };
struct SourceForm
{
    // Ascii: bytes below 128 alone, without a mark; UTF-8 and Windows-1252
    // read them alike, so nothing in the file tells which it is.
    SourceEncoding encoding = SourceEncoding::Ascii;
    bool byteOrderMark = false;
    // The line end that ends most of the file's lines (CR LF among equals,
    // then LF); None for a file without one.
    LineEnd lineEnd = LineEnd::None;

    bool operator==(const SourceForm &) const = default;
};

// The form of a file's bytes, by the rules the reader reads them with.
SourceForm sourceFormOf(QByteArrayView bytes);

// The form as a short text, and back: words for the encoding ("ascii",
// "windows-1252", "utf-8", "utf-16le", "utf-16be"), "bom" when the file has a
// mark, and the line end ("crlf", "lf", "cr"; none when it has none), e.g.
// "utf-8 bom lf". Nothing for a text that is no such form.
QString sourceFormText(const SourceForm &form);
std::optional<SourceForm> sourceFormFromText(QStringView text);

// The text with every line end (CR LF, LF or lone CR) as the given one;
// None leaves the text as it is.
QString withLineEnds(const QString &text, LineEnd lineEnd);

// The text in UTF-16 of that byte order, without a mark.
QByteArray toUtf16(QStringView text, SourceEncoding byteOrder);

// Single pieces of the rules above.
QString fromWindows1252(QByteArrayView bytes);
// The text in Windows-1252 when every character has a byte there (the five
// codes it leaves unassigned stand for themselves, as fromWindows1252 reads
// them); nothing otherwise.
std::optional<QByteArray> toWindows1252(QStringView text);
// UTF-16 with or without its mark; without one, little endian.
QString decodeUtf16(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

// Text handed from a parser to the store. The bytes are UTF-8 by the rules
// above, so this never fails.
inline QString toText(QByteArrayView utf8) { return textFromUtf8(utf8); }

// The lines of a source text. CR LF, LF and a lone CR each end a line; a
// last line without a line end counts, an empty text has no line, and a
// text that ends with a line end has no empty line after it. The views
// point into the text the reader was given, which must outlive them. Once
// `stop` (when given) is set, the text ends where the reader stands: a long
// read on another thread is given up between two lines.
class LineReader
{
public:
    explicit LineReader(QByteArrayView text, const std::atomic<bool> *stop = nullptr) : m_text(text), m_stop(stop) {}

    bool atEnd() const
    {
        return m_position >= m_text.size() || (m_stop && m_stop->load(std::memory_order_relaxed));
    }
    // The next line without its line end; empty past the end.
    QByteArrayView next();
    // Lines taken so far.
    qsizetype lineCount() const { return m_lines; }

private:
    QByteArrayView m_text;
    const std::atomic<bool> *m_stop;
    qsizetype m_position = 0;
    qsizetype m_lines = 0;
};

// The number of lines a LineReader would give.
qsizetype countLines(QByteArrayView text);

} // namespace larkspan::text
