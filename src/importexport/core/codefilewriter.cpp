#include "codefilewriter.h"

#include "languages.h"
#include "text/sourcebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspan::importexport {

namespace {

const QString CrLf = QStringLiteral("\r\n");

struct MarkerForm
{
    QString prefix;
    QString suffix;       // what follows the name on the marker's line
    // VB and page markers: the marker is the rest of its line and is
    // replaced with its line end (CR LF, LF, CR, or none at the text's end);
    // comment and code are each followed by CR LF. Brace markers keep their
    // line end, and comment and code are joined as they are.
    bool lineBreaks;
};

MarkerForm formOf(ExportGroup group)
{
    switch (group) {
    case ExportGroup::Brace:
        return {QStringLiteral("/***Procedure "), QStringLiteral("***/"), false};
    case ExportGroup::Page:
        return {QStringLiteral("<!--**Procedure "), QStringLiteral("**-->"), true};
    case ExportGroup::VB:
        break;
    }
    return {QStringLiteral("'***Procedure "), QStringLiteral("***"), true};
}

bool endsWithLineBreak(const QString &text)
{
    return text.endsWith(u'\n') || text.endsWith(u'\r');
}

// The text and a line end after it, unless it ends with one already: an
// imported comment or procedure ends with its last line's line end, and a
// second one would be an empty line that was never in the file.
QString asLines(const QString &text)
{
    return endsWithLineBreak(text) ? text : text + CrLf;
}

// lineEnd: the marker's own line end went with it (VB and page forms); a
// marker at the very end of the text has none, and its code then ends the
// text too.
QString replacement(const ProcedureText &p, bool lineBreaks, bool lineEnd)
{
    if (!lineBreaks)
        return procedureText(p);
    QString text;
    if (p.comment)
        text += asLines(*p.comment);
    text += lineEnd ? asLines(p.code) : p.code;
    return text;
}

// The length of the line end at pos: 2 for CR LF, 1 for a lone CR or LF, 0
// at the text's end.
qsizetype lineEndLength(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return 0;
    if (text.at(pos) == u'\r' && pos + 1 < text.size() && text.at(pos + 1) == u'\n')
        return 2;
    return 1;
}

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

bool failWith(int number, const QString &path, QString *error)
{
    if (error)
        *error = path + QStringLiteral(": ") + systemReason(number);
    return false;
}

// Writes all the bytes to the open file; false with errno set when a write
// fails or writes nothing.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The bytes to a new file in the target's folder, every write, the sync and
// the close checked, then renamed over the target in one step. A failure
// anywhere removes the new file: the target keeps its old content whole.
// A target that is a link is written where the link points, as it was
// before; the caller decides whether that place may be written.
bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QString target = path;
    if (const QFileInfo link(path); link.isSymLink())
        target = link.symLinkTarget();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return failWith(S_ISDIR(old.st_mode) ? EISDIR : EINVAL, path, error);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    int fd = -1;
    QByteArray tempName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName()
                                     + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                     QLatin1Char('0')));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failWith(errno, path, error);
    bool ok = writeAll(fd, bytes);
    if (ok && exists)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    int number = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        number = errno;
    }
    if (ok && ::rename(tempName.constData(), targetName.constData()) != 0) {
        ok = false;
        number = errno;
    }
    if (!ok) {
        ::unlink(tempName.constData());
        return failWith(number, path, error);
    }
    return true;
}

} // namespace

ExportGroup exportGroupOf(int languageID)
{
    switch (languageID) {
    case 2:
    case 4:
    case 5:
    case 7:
        return ExportGroup::Brace;
    case 6:
    case 9:
        return ExportGroup::Page;
    default:
        return ExportGroup::VB;
    }
}

namespace {

bool isBlankChar(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A marker without a name on a line of its own: only blanks before its
// prefix at `at` and after its suffix, which follows the prefix at once.
bool isBareMarkerLine(const QString &text, qsizetype at, qsizetype nameStart, qsizetype lineEnd, const QString &suffix)
{
    if (!QStringView(text).sliced(nameStart, lineEnd - nameStart).startsWith(suffix))
        return false;
    for (qsizetype i = nameStart + suffix.size(); i < lineEnd; ++i) {
        if (!isBlankChar(text.at(i)))
            return false;
    }
    for (qsizetype i = at; i > 0 && text.at(i - 1) != u'\n' && text.at(i - 1) != u'\r'; --i) {
        if (!isBlankChar(text.at(i - 1)))
            return false;
    }
    return true;
}

} // namespace

QString expandMarkers(ExportGroup group, const QString &classText, const QList<ProcedureText> &procedures,
                      QStringList *leftOut)
{
    const MarkerForm form = formOf(group);
    // The procedures of each name in list order, and how many of that
    // name's markers were met so far.
    struct Named
    {
        QList<qsizetype> indexes;
        qsizetype met = 0;
    };
    QHash<QString, Named> byName;
    for (qsizetype i = 0; i < procedures.size(); ++i)
        byName[procedures.at(i).name].indexes << i;
    QList<bool> written(procedures.size(), false);
    QString out;
    out.reserve(classText.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = classText.indexOf(form.prefix, pos);
        if (at < 0)
            break;
        const qsizetype nameStart = at + form.prefix.size();
        // The marker's name ends on its own line: try each place where the
        // suffix follows, up to the line's end.
        qsizetype lineEnd = nameStart;
        while (lineEnd < classText.size() && classText.at(lineEnd) != u'\r' && classText.at(lineEnd) != u'\n')
            ++lineEnd;
        const ProcedureText *found = nullptr;
        qsizetype end = nameStart;
        for (qsizetype s = classText.indexOf(form.suffix, nameStart); s >= 0 && s + form.suffix.size() <= lineEnd;
             s = classText.indexOf(form.suffix, s + 1)) {
            // A VB or page marker ends its line.
            if (form.lineBreaks && s + form.suffix.size() != lineEnd)
                continue;
            const auto hit = byName.find(classText.mid(nameStart, s - nameStart));
            if (hit != byName.end()) {
                const qsizetype index = hit->indexes.at(std::min(hit->met++, hit->indexes.size() - 1));
                written[index] = true;
                found = &procedures.at(index);
                end = s + form.suffix.size();
                break;
            }
        }
        if (!found && isBareMarkerLine(classText, at, nameStart, lineEnd, form.suffix)) {
            // A marker that names nothing stands for no procedure: its line
            // is not written.
            qsizetype lineStart = at;
            while (lineStart > pos && isBlankChar(classText.at(lineStart - 1)))
                --lineStart;
            out += QStringView(classText).mid(pos, lineStart - pos);
            pos = lineEnd + lineEndLength(classText, lineEnd);
            continue;
        }
        if (!found) {
            out += QStringView(classText).mid(pos, nameStart - pos);
            pos = nameStart;
            continue;
        }
        out += QStringView(classText).mid(pos, at - pos);
        const qsizetype ownLineEnd = form.lineBreaks ? lineEndLength(classText, end) : 0;
        out += replacement(*found, form.lineBreaks, ownLineEnd > 0);
        pos = end + ownLineEnd;
    }
    out += QStringView(classText).mid(pos);
    if (leftOut) {
        for (qsizetype i = 0; i < procedures.size(); ++i) {
            if (!written.at(i))
                *leftOut << procedures.at(i).name;
        }
    }
    return out;
}

namespace {

// The end of the line that begins at pos, with its line end.
qsizetype nextLineStart(const QString &text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos) != u'\r' && text.at(pos) != u'\n')
        ++pos;
    return pos + lineEndLength(text, pos);
}

// The line's first word, letter case aside: "Begin" of "Begin VB.Form f".
QStringView firstWord(QStringView line)
{
    line = line.trimmed();
    qsizetype end = 0;
    while (end < line.size() && !line.at(end).isSpace() && line.at(end) != u'=')
        ++end;
    return line.first(end);
}

// Where the header that VB reads first ends: the VERSION line, the form or
// class description from BEGIN to its END (nested blocks and properties
// included), the Object lines of the controls a form uses and the
// Attribute lines, after the header's last line. Empty lines before it or
// between its lines belong to it; those after it do not. 0 when the text
// does not begin with one.
qsizetype endOfVBHeader(const QString &text)
{
    qsizetype pos = 0;
    qsizetype end = 0;
    int depth = 0;
    while (pos < text.size()) {
        const qsizetype next = nextLineStart(text, pos);
        const QStringView word = firstWord(QStringView(text).sliced(pos, next - pos));
        const auto is = [&word](const char *name) {
            return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (word.isEmpty() && QStringView(text).sliced(pos, next - pos).trimmed().isEmpty()) {
            pos = next;
            continue;
        }
        if (is("Begin") || is("BeginProperty"))
            ++depth;
        else if (depth > 0 && (is("End") || is("EndProperty")))
            --depth;
        else if (depth == 0 && !is("VERSION") && !is("Object") && !is("Attribute"))
            break;
        pos = next;
        end = next;
    }
    return depth == 0 ? end : 0;
}

enum class PageSide { Html, Script, Unknown };

// The side of "<% %>" a page comment belongs on, by its first line: an
// apostrophe or a C comment is script, "<!--" is the page's HTML.
PageSide commentSide(const QString &comment)
{
    const QString first = comment.trimmed();
    if (first.startsWith(u'\'') || first.startsWith(QStringLiteral("//")) || first.startsWith(QStringLiteral("/*")))
        return PageSide::Script;
    if (first.startsWith(QStringLiteral("<!--")))
        return PageSide::Html;
    return PageSide::Unknown;
}

// After the first line of the page that leaves a script block open ("<%" or
// "<script" without its closer on the line, and without a src that makes
// its content void); -1 when no line does. A "<%@" directive is no script
// block, however many lines it takes.
qsizetype afterFirstOpenBlockLine(const QString &text)
{
    bool inPercent = false;
    bool inDirective = false;
    bool inScript = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype next = nextLineStart(text, pos);
        const bool hasSrc = QStringView(text).sliced(pos, next - pos).contains(u" src=", Qt::CaseInsensitive);
        for (qsizetype i = pos; i < next; ++i) {
            const QStringView rest = QStringView(text).sliced(i);
            if (inPercent) {
                if (rest.startsWith(u"%>"))
                    inPercent = false;
            } else if (inScript) {
                if (rest.startsWith(u"</script", Qt::CaseInsensitive))
                    inScript = false;
            } else if (rest.startsWith(u"<%")) {
                inPercent = true;
                inDirective = rest.startsWith(u"<%@");
            } else if (rest.startsWith(u"<script", Qt::CaseInsensitive) && !hasSrc) {
                inScript = true;
            }
        }
        if ((inPercent && !inDirective) || inScript)
            return next;
        pos = next;
    }
    return -1;
}

// After the "<%@" directive the page begins with, which must come before
// anything else of the page: after the line that closes it, as a directive
// may run over several lines. 0 when the page begins otherwise.
qsizetype afterLeadingDirective(const QString &text)
{
    if (!text.startsWith(QStringLiteral("<%@")))
        return 0;
    const qsizetype close = text.indexOf(QStringLiteral("%>"));
    return nextLineStart(text, close < 0 ? 0 : close);
}

// Where the class comment goes into the class file's text, or -1 for first.
qsizetype classCommentPosition(int languageID, ExportGroup group, const QString &comment, const QString &text)
{
    switch (group) {
    case ExportGroup::Brace:
        return -1;
    case ExportGroup::Page:
        // Every line on the side of "<% %>" it came from: a script comment
        // inside the first block, an HTML comment outside any.
        switch (commentSide(comment)) {
        case PageSide::Script:
            return afterFirstOpenBlockLine(text);
        case PageSide::Html:
            return afterLeadingDirective(text);
        case PageSide::Unknown:
            break;
        }
        if (const qsizetype directive = afterLeadingDirective(text); directive > 0)
            return directive;
        return text.startsWith(QStringLiteral("<%")) ? nextLineStart(text, 0) : -1;
    case ExportGroup::VB:
        break;
    }
    // VB reads its header first: the comment goes after it.
    if (languageID == VisualBasic) {
        if (const qsizetype end = endOfVBHeader(text); end > 0)
            return end;
    }
    const qsizetype p = text.indexOf(QStringLiteral("Option Explicit"), 0, Qt::CaseInsensitive);
    return p > 0 ? p : -1;
}

} // namespace

QString classFileText(int languageID, const QString &classComment, const QString &classText,
                      const QList<ProcedureText> &procedures, QStringList *leftOut)
{
    const ExportGroup group = exportGroupOf(languageID);
    const QString text = expandMarkers(group, classText, procedures, leftOut);
    // Each part is written as lines: a part that ends with its line end gets
    // no second one.
    const qsizetype at = classComment.isEmpty() ? -1 : classCommentPosition(languageID, group, classComment, text);
    QString file;
    if (at > 0) {
        file += asLines(text.left(at));
        file += asLines(classComment);
        if (at < text.size())
            file += asLines(text.mid(at));
    } else {
        if (!classComment.isEmpty())
            file += asLines(classComment);
        // A file of its comment alone gets no empty line after it.
        if (!text.isEmpty() || file.isEmpty())
            file += asLines(text);
    }
    return file;
}

// The comment and the code joined with nothing between them: an imported
// comment ends with its line end. A comment that does not (one typed into
// an editor, or restyled) gets one, so the code's first line never ends up
// inside the comment's last line.
QString procedureText(const ProcedureText &procedure)
{
    QString text = procedure.comment.value_or(QString());
    if (!text.isEmpty() && !endsWithLineBreak(text))
        text += CrLf;
    return text + procedure.code;
}

QString relativeFilePath(const QString &storedPath, Backslash backslash)
{
    return backslash == Backslash::InName ? storedPath : QString(storedPath).replace(u'\\', u'/');
}

std::optional<QString> pathUnderRoot(const QString &root, const QString &relative, Backslash backslash)
{
    const QString rel = relativeFilePath(relative, backslash);
    if (rel.isEmpty() || rel.startsWith(u'/') || QDir::isAbsolutePath(rel))
        return std::nullopt;
    const QStringList steps = rel.split(u'/', Qt::SkipEmptyParts);
    if (steps.isEmpty() || steps.contains(QStringLiteral("..")))
        return std::nullopt;
    const QString rootPath = QDir(root).absolutePath();
    const QString path = QDir(rootPath).filePath(steps.join(u'/'));
    // The deepest folder of the path that exists must lie inside the root
    // once links are followed.
    const QString canonicalRoot = QFileInfo(rootPath).canonicalFilePath();
    QString existing = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(existing) && existing.size() > rootPath.size())
        existing = QFileInfo(existing).absolutePath();
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty()
        || (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + u'/')))
        return std::nullopt;
    // The file itself may be a link that points elsewhere: refuse it too.
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    return path;
}

namespace {

using text::LineEnd;
using text::SourceEncoding;

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// The languages whose tools read ANSI text: the VB family and the pages.
bool writesAnsi(int languageID)
{
    return languageID == VisualBasic || languageID == VBScript || languageID == Asp || languageID == Html;
}

// A page that tells the server or the browser it is UTF-8.
bool declaresUtf8(int languageID, const QString &text)
{
    static const QRegularExpression declaration(
        QStringLiteral("charset\\s*=\\s*[\"']?\\s*utf-?8|codepage\\s*=\\s*[\"']?\\s*65001"),
        QRegularExpression::CaseInsensitiveOption);
    return (languageID == Asp || languageID == Html) && text.contains(declaration);
}

QByteArray utf8WithMark(const QString &text)
{
    return Utf8Bom + text.toUtf8();
}

// The encoding by the language alone, for text that already has its line ends.
QByteArray bytesByLanguage(int languageID, const QString &lines)
{
    if (!writesAnsi(languageID) || declaresUtf8(languageID, lines))
        return lines.toUtf8();
    if (auto ansi = text::toWindows1252(lines))
        return *std::move(ansi);
    return utf8WithMark(lines);
}

QByteArray utf16Mark(SourceEncoding byteOrder)
{
    return byteOrder == SourceEncoding::Utf16BE ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
}

// The line ends a file of the form is written with: CR LF for a file that
// has none.
LineEnd writtenLineEnd(LineEnd lineEnd)
{
    return lineEnd == LineEnd::None ? LineEnd::CrLf : lineEnd;
}

} // namespace

QByteArray codeFileBytes(int languageID, const QString &text, const std::optional<text::SourceForm> &form)
{
    if (!form)
        return bytesByLanguage(languageID, text::withLineEnds(text, LineEnd::CrLf));
    const QString lines = text::withLineEnds(text, writtenLineEnd(form->lineEnd));
    const QByteArray mark = !form->byteOrderMark ? QByteArray()
                            : form->encoding == SourceEncoding::Utf16LE || form->encoding == SourceEncoding::Utf16BE
                                ? utf16Mark(form->encoding)
                                : Utf8Bom;
    switch (form->encoding) {
    case SourceEncoding::Windows1252:
        if (auto ansi = text::toWindows1252(lines))
            return mark + *ansi;
        break;
    case SourceEncoding::Utf8:
        return mark + lines.toUtf8();
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE:
        return mark + text::toUtf16(lines, form->encoding);
    case SourceEncoding::Ascii:
        break;
    }
    return bytesByLanguage(languageID, lines);
}

QByteArray withTextAppended(const QByteArray &existing, const QString &text, int languageID)
{
    // The text starts on a line of its own and takes the file's own line ends.
    const text::SourceForm form = text::sourceFormOf(existing);
    const QString old = text::decodeSourceText(existing);
    const QString lines = text::withLineEnds(!old.isEmpty() && !endsWithLineBreak(old) ? CrLf + text : text,
                                             writtenLineEnd(form.lineEnd));
    switch (form.encoding) {
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE:
        return existing + text::toUtf16(lines, form.encoding);
    case SourceEncoding::Utf8:
        return existing + lines.toUtf8();
    case SourceEncoding::Windows1252:
        if (auto ansi = text::toWindows1252(lines))
            return existing + *ansi;
        // The whole file in the encoding the language's files are written in.
        return bytesByLanguage(languageID, old + lines);
    case SourceEncoding::Ascii:
        break;
    }
    // Nothing in the file tells its encoding: the language does.
    if (!writesAnsi(languageID) || declaresUtf8(languageID, old + lines))
        return existing + lines.toUtf8();
    if (auto ansi = text::toWindows1252(lines))
        return existing + *ansi;
    return Utf8Bom + existing + lines.toUtf8();
}

bool writeTextFile(const QString &path, const QString &text, QString *error, int languageID,
                   const std::optional<text::SourceForm> &form)
{
    return saveBytes(path, codeFileBytes(languageID, text, form), error);
}

bool appendTextFile(const QString &path, const QString &text, QString *error, int languageID)
{
    QFile existing(path);
    errno = 0;
    if (!existing.open(QIODevice::ReadOnly))
        return failWith(errno != 0 ? errno : EIO, path, error);
    errno = 0;
    QByteArray bytes = existing.readAll();
    if (existing.error() != QFileDevice::NoError)
        return failWith(errno != 0 ? errno : EIO, path, error);
    existing.close();
    return saveBytes(path, withTextAppended(bytes, text, languageID), error);
}

} // namespace larkspan::importexport
