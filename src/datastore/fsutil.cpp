/*
 * Implements TextStream and the numbered-selector file wrappers. A reading stream loads and
 * decodes the whole file when it opens, then serves lines by moving a position through the held
 * text. A writing stream keeps an unbuffered QFile and an encoder and writes each piece at once.
 * Every QFile call is preceded by clearing errno, so fileError can report the number that call
 * left behind. The public wrappers turn a failed Result into a report through MessageService and
 * hand back null, false, 0 or "".
 */
#include "fsutil.h"

#include "msgutil.h"
#include "text/sourcebytes.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

namespace larkspan::datastore {

namespace {

constexpr int CountLinesCode = 10985;
constexpr int CreateTextFileCode = 10986;
constexpr int OpenTextFileCode = 10989;

const QByteArray Utf16LeBom("\xFF\xFE", 2);

Error systemError(int number, const QString &path, const QString &what)
{
    return Error{number, path + QStringLiteral(": ") + what};
}

Error systemError(int number, const QString &path)
{
    // The message comes from strerror and is read in the local 8-bit encoding.
    return systemError(number, path, QString::fromLocal8Bit(std::strerror(number)));
}

// The failure of a QFile call, with the errno it left behind.
Error fileError(const QFile &file)
{
    // When the failing call set no errno, EIO is used, so the reported number is never 0.
    const int number = errno != 0 ? errno : EIO;
    return systemError(number, file.fileName(), file.errorString());
}

bool openFile(QFile &file, QIODevice::OpenMode mode)
{
    // Clearing errno here stops an earlier call's errno from being blamed on this open.
    errno = 0;
    return file.open(mode);
}

QString withoutTrailingSeparators(QString path)
{
    // The size check keeps the root itself: "///" becomes "/" and "a/b//" becomes "a/b".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString pathPart(const QString &path, int part)
{
    // Trailing separators name the same folder ("a/b/" is "a/b"); the root
    // keeps its own.
    const QString p = withoutTrailingSeparators(path);
    // cut is -1 both for the root and for a bare name. For example, "a/b.txt" gives cut 1 and name
    // "b.txt", "/a" gives cut 0, and "x" gives -1.
    const qsizetype cut = p == QStringLiteral("/") ? -1 : p.lastIndexOf(u'/');
    const QString name = p == QStringLiteral("/") ? QString() : p.mid(cut + 1);
    // The last dot is the one taken. "a.tar.gz" splits into base "a.tar" and extension "gz", and
    // ".profile" gives base "" and extension "profile".
    const qsizetype dot = name.lastIndexOf(u'.');
    switch (part) {
    case PathDrive:
        return p.startsWith(u'/') ? QStringLiteral("/") : QString();
    case PathParentFolder:
        if (cut < 0)
            return QString();
        // The parent is trimmed again, so "a//b" answers "a" and not "a/".
        return cut == 0 ? QStringLiteral("/") : withoutTrailingSeparators(p.left(cut));
    case PathFileName:
        return name;
    case PathBaseName:
        return dot < 0 ? name : name.left(dot);
    case PathExtension:
        return dot < 0 ? QString() : name.mid(dot + 1);
    }
    return QString();
}

} // namespace

QString decodeSourceText(const QByteArray &bytes)
{
    return text::decodeSourceText(bytes);
}

Result<std::unique_ptr<TextStream>> TextStream::openForReading(const QString &path, bool create, TextFormat format)
{
    QFile file(path);
    // With create, a missing file is first made empty and is then read like any other file, which
    // gives an empty stream.
    if (!file.exists()) {
        if (!create)
            return systemError(ENOENT, path);
        if (!openFile(file, QIODevice::WriteOnly))
            return fileError(file);
        file.close();
    }
    if (!openFile(file, QIODevice::ReadOnly))
        return fileError(file);
    // A failed read shows only through file.error(), so errno is cleared beforehand to hold what
    // readAll leaves.
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fileError(file);

    std::unique_ptr<TextStream> stream(new TextStream);
    stream->m_reading = true;
    // Only the Unicode format is decoded as UTF-16. SystemDefault and Ascii both go through the
    // source-text rules.
    stream->m_text = format == TextFormat::Unicode ? text::decodeUtf16(bytes) : text::decodeSourceText(bytes);
    return stream;
}

Result<std::unique_ptr<TextStream>> TextStream::openForAppending(const QString &path, bool create, TextFormat format)
{
    if (!create && !QFileInfo::exists(path))
        return systemError(ENOENT, path);
    std::unique_ptr<TextStream> stream(new TextStream);
    stream->m_file.setFileName(path);
    // Unbuffered, so that a failed write is seen by the write that failed.
    if (!openFile(stream->m_file, QIODevice::Append | QIODevice::Unbuffered))
        return fileError(stream->m_file);
    const bool unicode = format == TextFormat::Unicode;
    stream->m_encoder = QStringEncoder(unicode ? QStringConverter::Utf16LE : QStringConverter::Utf8);
    // The mark is written only into an empty file, so appending to a file that already has text
    // adds no second mark.
    if (unicode && stream->m_file.size() == 0 && stream->m_file.write(Utf16LeBom) != Utf16LeBom.size())
        return fileError(stream->m_file);
    return stream;
}

Result<std::unique_ptr<TextStream>> TextStream::createFile(const QString &path, bool overwrite, bool unicode)
{
    if (!overwrite && QFileInfo::exists(path))
        return systemError(EEXIST, path);
    std::unique_ptr<TextStream> stream(new TextStream);
    stream->m_file.setFileName(path);
    if (!openFile(stream->m_file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fileError(stream->m_file);
    stream->m_encoder = QStringEncoder(unicode ? QStringConverter::Utf16LE : QStringConverter::Utf8);
    if (unicode && stream->m_file.write(Utf16LeBom) != Utf16LeBom.size())
        return fileError(stream->m_file);
    return stream;
}

bool TextStream::atEndOfStream() const
{
    return m_position >= m_text.size();
}

// Returns the index where the line's break begins. breakLength is set to 2 for CR LF, 1 for a lone
// CR or LF, and 0 when the text ends first. For example, "ab\r\ncd" read from 0 answers 2 with
// length 2.
qsizetype TextStream::nextLineEnd(qsizetype *breakLength) const
{
    for (qsizetype i = m_position; i < m_text.size(); ++i) {
        const QChar c = m_text.at(i);
        if (c == u'\n') {
            *breakLength = 1;
            return i;
        }
        if (c == u'\r') {
            *breakLength = (i + 1 < m_text.size() && m_text.at(i + 1) == u'\n') ? 2 : 1;
            return i;
        }
    }
    *breakLength = 0;
    return m_text.size();
}

QString TextStream::readLine()
{
    qsizetype breakLength = 0;
    const qsizetype end = nextLineEnd(&breakLength);
    QString line = m_text.mid(m_position, end - m_position);
    // Stepping past the break starts the next read on the next line. At the end, end equals the
    // size and the length is 0, so later reads give "".
    m_position = end + breakLength;
    return line;
}

void TextStream::skipLine()
{
    qsizetype breakLength = 0;
    m_position = nextLineEnd(&breakLength) + breakLength;
}

QString TextStream::readAll()
{
    QString rest = m_text.mid(m_position);
    m_position = m_text.size();
    return rest;
}

Result<void> TextStream::write(const QString &text)
{
    // A reading stream never opens m_file, and a closed writing stream fails the isOpen test, so
    // both land here with EBADF.
    if (m_reading || !m_file.isOpen())
        return systemError(EBADF, m_file.fileName(), QStringLiteral("The stream is not open for writing."));
    const QByteArray bytes = m_encoder.encode(text);
    errno = 0;
    if (m_file.write(bytes) != bytes.size())
        return fileError(m_file);
    return {};
}

Result<void> TextStream::writeLine(const QString &text)
{
    // The CR LF goes through the stream's encoder along with the text, so a Unicode file gets it
    // in UTF-16.
    return write(text + CrLf);
}

void TextStream::close()
{
    // After close, reads see an empty text at its end, and writes fail the open check in write.
    m_file.close();
    m_text.clear();
    m_position = 0;
}

qint32 CountLines(MessageService &messages, TextStream &stream)
{
    if (!stream.isForReading()) {
        reportError(messages, CountLinesCode,
                    Error{EBADF, QStringLiteral("The stream is not open for reading.")});
        return 0;
    }
    qint32 count = 0;
    // Each skipLine takes one line, break included. "a\nb\n" counts 2, because no empty line
    // follows the last break, while "a\n\nb" counts 3.
    while (!stream.atEndOfStream()) {
        stream.skipLine();
        ++count;
    }
    return count;
}

std::unique_ptr<TextStream> CreateTextFile(MessageService &messages, const QString &path, bool overwrite,
                                           bool unicode)
{
    auto stream = TextStream::createFile(path, overwrite, unicode);
    if (!stream) {
        reportError(messages, CreateTextFileCode, stream.error());
        return nullptr;
    }
    return std::move(*stream);
}

bool FSObjectExists(MessageService &messages, const QString &path, int kind)
{
    switch (kind) {
    case FSDrive: {
        const QString drive = pathPart(path, PathDrive);
        // A relative path has no drive, so the drive check answers false for it.
        return !drive.isEmpty() && QFileInfo(drive).isDir();
    }
    case FSFolder:
        return !path.isEmpty() && QFileInfo(path).isDir();
    case FSFile:
        return !path.isEmpty() && QFileInfo(path).isFile();
    }
    // This is reached for any kind other than 1, 2 or 4, including a sum such as 3.
    showArgumentError(messages, QStringLiteral("FSObjectExists"), QStringLiteral("drive1folder2file4"), kind,
                      QStringLiteral("1: drive") + CrLf + QStringLiteral("2: folder") + CrLf
                          + QStringLiteral("4: file"),
                      ErrorTitle);
    return false;
}

QString GetFromPath(MessageService &messages, const QString &path, int part)
{
    // The selector is checked here, even though pathPart has its own switch, so that a wrong part
    // is reported through the argument box and does not quietly give "".
    switch (part) {
    case PathDrive:
    case PathParentFolder:
    case PathFileName:
    case PathBaseName:
    case PathExtension:
        return pathPart(path, part);
    }
    showArgumentError(messages, QStringLiteral("GetFromPath"), QStringLiteral("Drive1Parent2File4Base8Ext16"), part,
                      QStringLiteral("1: drive name") + CrLf + QStringLiteral("2: parent folder name") + CrLf
                          + QStringLiteral("4: file name") + CrLf + QStringLiteral("8: file name without extension")
                          + CrLf + QStringLiteral("16: file extension"),
                      ErrorTitle);
    return QString();
}

std::unique_ptr<TextStream> OpenTextFile(MessageService &messages, const QString &path, int mode, bool create,
                                         TextFormat format)
{
    if (mode != ForReading && mode != ForAppending) {
        showArgumentError(messages, QStringLiteral("OpenTextFile"), QStringLiteral("read1Append8"), mode,
                          QStringLiteral("1: for reading") + CrLf + QStringLiteral("8: for appending"), ErrorTitle);
        return nullptr;
    }
    // A missing file without create fails in either opener with ENOENT, and that failure is
    // reported under the open code.
    auto stream = mode == ForReading ? TextStream::openForReading(path, create, format)
                                     : TextStream::openForAppending(path, create, format);
    if (!stream) {
        reportError(messages, OpenTextFileCode, stream.error());
        return nullptr;
    }
    return std::move(*stream);
}

} // namespace larkspan::datastore
