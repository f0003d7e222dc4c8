#pragma once

#include "messageservice.h"
#include "result.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>

#include <memory>

namespace larkspan::datastore {

// The file-system wrappers of the import and export roads. Each one checks
// its numeric selector and answers a wrong one with the argument-error box;
// a failure of the file system itself is reported with the wrapper's code.
// Either way the wrapper returns its empty value (0, false, "", no stream),
// which is what the callers test for.

// Selector values. Only single values are accepted: a sum such as 3 is
// refused.
enum FSObjectKind : int { FSDrive = 1, FSFolder = 2, FSFile = 4 };
enum PathPart : int { PathDrive = 1, PathParentFolder = 2, PathFileName = 4, PathBaseName = 8, PathExtension = 16 };
enum IOMode : int { ForReading = 1, ForAppending = 8 };

// The text format codes of OpenTextFile.
enum class TextFormat : int { SystemDefault = -2, Unicode = -1, Ascii = 0 };

// Source files come from anywhere: text::decodeSourceText's rules
// (a UTF-16 file by its mark, a UTF-8 BOM dropped, valid UTF-8 as UTF-8 and
// anything else as Windows-1252).
QString decodeSourceText(const QByteArray &bytes);

// An open text file, owned and closed by the caller. A stream for reading
// holds the whole decoded file, because the encoding can only be told from
// all of its bytes; CR LF, LF and a lone CR each end a line. A stream for
// writing encodes as it goes: Unicode files are UTF-16 LE with a BOM, all
// others UTF-8 without one, so nothing the library holds is lost on the way
// out and the import reads it back unchanged.
class TextStream final
{
public:
    static Result<std::unique_ptr<TextStream>> openForReading(const QString &path, bool create, TextFormat format);
    static Result<std::unique_ptr<TextStream>> openForAppending(const QString &path, bool create, TextFormat format);
    static Result<std::unique_ptr<TextStream>> createFile(const QString &path, bool overwrite, bool unicode);

    bool isForReading() const { return m_reading; }

    // Reading. Past the end a read gives "".
    bool atEndOfStream() const;
    QString readLine();
    void skipLine();
    QString readAll();

    // Writing. writeLine ends the line with CR LF, as the stored texts do.
    Result<void> write(const QString &text);
    Result<void> writeLine(const QString &text = QString());

    void close();

private:
    TextStream() = default;

    qsizetype nextLineEnd(qsizetype *breakLength) const;

    bool m_reading = false;
    QString m_text;
    qsizetype m_position = 0;
    QFile m_file;
    QStringEncoder m_encoder;
};

// The number of lines from the stream's position to its end; the stream is
// left at its end. A last line without a line break counts; an empty file
// has none.
qint32 CountLines(MessageService &messages, TextStream &stream);

// A new file for writing, replacing an existing one only when overwrite is
// true.
std::unique_ptr<TextStream> CreateTextFile(MessageService &messages, const QString &path, bool overwrite,
                                           bool unicode);

// Whether a drive (1), folder (2) or file (4) exists at the path. A path's
// drive is the root "/" of an absolute path; a relative path has none.
bool FSObjectExists(MessageService &messages, const QString &path, int kind);

// A part of the path, taken from the text alone (the path need not exist):
// 1 the drive ("/" or ""), 2 the path without its last name, 4 the last name,
// 8 the last name without its extension, 16 the extension without its dot.
QString GetFromPath(MessageService &messages, const QString &path, int part);

// Opens a file for reading (1) or appending (8), creating it when it is
// missing and create is true.
std::unique_ptr<TextStream> OpenTextFile(MessageService &messages, const QString &path, int mode, bool create,
                                         TextFormat format);

} // namespace larkspan::datastore
