#include "importbench.h"

#include "nullmessages.h"

#include "datastore/addressspace.h"
#include "datastore/cascades.h"
#include "datastore/dates.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/noisewords.h"
#include "importexport/core/folderlisting.h"
#include "importexport/core/languages.h"
#include "importexport/core/parsers.h"
#include "importexport/road/codeexport.h"
#include "importexport/road/exportroad.h"
#include "importexport/road/importroad.h"
#include "text/sourcebytes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace larkspan::bench {

namespace {

// The files the import dialog lists for a folder with Include Subfolder:
// the folder's own files, then those of its subfolders, through the same
// listing.
QStringList sourceFiles(const QString &folder)
{
    importexport::ListingFace face;
    QStringList files = importexport::listFolderFiles(folder).files;
    files += importexport::listSubfolderFiles(folder, face).files;
    return files;
}

// The longest time between two files of the run: the slowest file's parse
// and store. And the longest time the event loop was kept out while the
// progress window showed: the window repaints and its Stop is answered
// only when the road lets the event loop in, between files or in the
// middle of one.
struct TimingFace : importexport::ImportFace
{
    QElapsedTimer clock;
    qint64 last = 0;
    QString lastFile;
    qint64 slowest = 0;
    QString slowestFile;
    qint64 lastYield = -1;
    qint64 longestPause = 0;
    int turns = 0;   // the event loop let in
    std::function<void()> onTurn;   // what the user does in a turn
    QString report;   // the report window's text, when the run showed it

    qint64 now()
    {
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    }
    void fileStarted(const QString &content) override
    {
        lap();
        lastFile = content;
    }
    void lap()
    {
        const qint64 at = now();
        if (!lastFile.isEmpty() && at - last > slowest) {
            slowest = at - last;
            slowestFile = lastFile;
        }
        last = at;
    }
    void showProgress() override { lastYield = now(); }
    void showReport(const QString &text) override { report = text; }
    void yieldToEvents() override { turn(); }
    void yieldWhileStoring() override { turn(); }
    void turn()
    {
        ++turns;
        pause();
        if (onTurn)
            onTurn();
    }
    void closeProgress() override
    {
        pause();
        lastYield = -1;
    }
    void pause()
    {
        if (lastYield < 0)
            return;
        const qint64 at = now();
        longestPause = std::max(longestPause, at - lastYield);
        lastYield = at;
    }
};

// Another copy of the program on the same library file, with a connection
// of its own on a thread of its own, that does its work there while the
// import runs, until it is stopped.
class BesideCopy
{
public:
    using Work = std::function<void(datastore::Library &lib, const std::atomic<bool> &stopped)>;

    BesideCopy(const QString &folder, Work work)
    {
        std::promise<void> opened;
        auto isOpen = opened.get_future();
        m_thread = std::thread([this, folder, work = std::move(work), &opened] {
            NullMessages messages;
            datastore::Library lib(messages, folder);
            datastore::openDatabase(lib);
            opened.set_value();
            if (!lib.connection())
                return;
            work(lib, m_stop);
            datastore::closeDatabase(lib);
        });
        isOpen.wait();
    }
    ~BesideCopy() { stop(); }
    BesideCopy(const BesideCopy &) = delete;
    BesideCopy &operator=(const BesideCopy &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
};

// Another copy that saves a noise word while the import runs, as its user
// clicking Add would, 20 to 500 ms (at random) after its last save ended,
// so that its saves fall anywhere in the import's batches rather than just
// after one ends; it keeps how long each save took, the wait for the
// library included.
class BesideSaves
{
public:
    explicit BesideSaves(const QString &folder)
        : m_copy(folder, [this](datastore::Library &lib, const std::atomic<bool> &stopped) { save(lib, stopped); })
    {
    }

    void stop() { m_copy.stop(); }

    // The saves, those refused, and the median and longest time a save took.
    void print(QTextStream &out)
    {
        std::vector<double> all = m_waits;
        out << "beside_saves " << all.size() << '\n' << "beside_saves_refused " << m_refused << '\n';
        if (all.empty())
            return;
        std::sort(all.begin(), all.end());
        out << "beside_save_median_ms " << QString::number(all[all.size() / 2], 'f', 1) << '\n'
            << "beside_save_max_ms " << QString::number(all.back(), 'f', 1) << '\n';
    }

private:
    void save(datastore::Library &lib, const std::atomic<bool> &stopped)
    {
        std::minstd_rand dice(43);
        std::uniform_int_distribution<int> pause(20, 500);
        for (int n = 1; !stopped; ++n) {
            QElapsedTimer clock;
            clock.start();
            if (!datastore::insertCommonWord(lib, QStringLiteral("besidesave%1").arg(n)))
                ++m_refused;
            m_waits.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(dice)));
        }
    }

    std::vector<double> m_waits;   // read once the thread has ended
    int m_refused = 0;
    BesideCopy m_copy;   // last: its thread ends before what it fills goes
};

// Another copy that deletes the run's application (the cascade of the
// tree's Delete) `afterMs` ms after it was made, once the application is
// stored; a delete refused while the import holds the library is tried
// again.
class BesideDelete
{
public:
    BesideDelete(const QString &folder, const QString &appName, int afterMs)
        : m_copy(folder, [this, appName, afterMs](datastore::Library &lib, const std::atomic<bool> &stopped) {
              deleteApplication(lib, appName, afterMs, stopped);
          })
    {
    }

    void stop() { m_copy.stop(); }

    // Whether it deleted the application, and when (ms after it was made).
    void print(QTextStream &out)
    {
        out << "beside_deleted " << (m_deletedAtMs >= 0 ? 1 : 0) << '\n';
        if (m_deletedAtMs >= 0)
            out << "beside_delete_ms " << m_deletedAtMs << '\n';
    }

private:
    void deleteApplication(datastore::Library &lib, const QString &appName, int afterMs,
                           const std::atomic<bool> &stopped)
    {
        while (!stopped) {
            if (m_clock.elapsed() >= afterMs) {
                const int appID = datastore::getAppIDByName(lib, appName);
                if (appID > 1 && datastore::deleteApplication(lib, appID)) {
                    m_deletedAtMs = m_clock.elapsed();
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    qint64 m_deletedAtMs = -1;   // read once the thread has ended
    BesideCopy m_copy;           // last: its thread ends before what it fills goes
};

// Rows that name an owner that is not stored.
void printOwnerless(QTextStream &out, datastore::Library &lib)
{
    const std::pair<const char *, const char *> counts[] = {
        {"classes_without_application",
         "SELECT count(*) FROM tblClass WHERE appID NOT IN (SELECT appID FROM tblApplication)"},
        {"procedures_without_class", "SELECT count(*) FROM tblCode WHERE classID NOT IN (SELECT classID FROM tblClass)"},
    };
    for (const auto &[name, sql] : counts) {
        auto rs = (*lib.db())->query(QString::fromLatin1(sql));
        out << name << ' ' << (rs ? rs->value(0, 0).toString() : QStringLiteral("failed")) << '\n';
    }
}

struct ImportedLibrary
{
    QTemporaryDir dir;
    NullMessages messages;
    std::unique_ptr<datastore::Library> lib;
    importexport::ImportResult result;
    qint64 milliseconds = 0;
    QString appName;
    QStringList files;
    TimingFace face;
    std::unique_ptr<BesideSaves> besideSaves;
    std::unique_ptr<BesideDelete> besideDelete;
};

bool importTree(const ImportBenchOptions &options, ImportedLibrary &imported)
{
    QTextStream err(stderr);
    if (!imported.dir.isValid()
        || !QFile::copy(options.templatePath, imported.dir.filePath(datastore::LibraryFileName))) {
        err << "cannot copy the supplied library " << options.templatePath << Qt::endl;
        return false;
    }
    QFile::setPermissions(imported.dir.filePath(datastore::LibraryFileName),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    imported.lib = std::make_unique<datastore::Library>(imported.messages, imported.dir.path());
    datastore::openDatabase(*imported.lib);
    if (!imported.lib->connection()) {
        err << "cannot open the library: " << imported.messages.firstError() << Qt::endl;
        return false;
    }
    importexport::ImportRoad road(*imported.lib, imported.face);
    importexport::ImportRequest request;
    request.appPath = QDir(options.folder).absolutePath();
    request.files = sourceFiles(request.appPath);
    request.appName = QDir(request.appPath).dirName();
    request.languageText = QStringLiteral("Visual Basic");
    imported.appName = request.appName;
    imported.files = request.files;
    road.state().overwriteAnswer = 6;   // what Yes to the overwrite question sets
    if (options.besideSaves)
        imported.besideSaves = std::make_unique<BesideSaves>(imported.dir.path());
    if (options.besideDeleteMs > 0)
        imported.besideDelete =
            std::make_unique<BesideDelete>(imported.dir.path(), request.appName, options.besideDeleteMs);
    QElapsedTimer clock;
    clock.start();
    imported.result = road.run(request);
    imported.milliseconds = clock.elapsed();
    if (imported.besideSaves)
        imported.besideSaves->stop();
    if (imported.besideDelete)
        imported.besideDelete->stop();
    imported.face.lap();
    if (!imported.result.ranToResult) {
        // An error box, or the question the run stopped at: the bench
        // answers every question Cancel (an application of the same name
        // in the --template library, say).
        QString why = imported.messages.firstError();
        if (why.isEmpty() && !imported.messages.shown.isEmpty())
            why = QStringLiteral("it asked \"%1\", and the bench answers every question Cancel")
                      .arg(imported.messages.shown.constLast().text);
        err << "the import did not run: " << why.replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << Qt::endl;
        return false;
    }
    return true;
}

// The same, with the files of `folder` instead of those the options name.
bool importTree(const ImportBenchOptions &options, const QString &folder, ImportedLibrary &imported)
{
    ImportBenchOptions other = options;
    other.folder = folder;
    return importTree(other, imported);
}

// ctags over the same tree, or -1 when ctags is not installed.
qint64 ctagsMilliseconds(const QString &folder)
{
    const QString ctags = QStandardPaths::findExecutable(QStringLiteral("ctags"));
    if (ctags.isEmpty())
        return -1;
    QElapsedTimer clock;
    clock.start();
    // Tags go to standard output, thrown away: with -f /dev/null ctags
    // fails on trees where it rewrites its tag file (googletest).
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(ctags, {QStringLiteral("-R"), QStringLiteral("-f"), QStringLiteral("-"), folder});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

bool isBraceSource(int language)
{
    return language == importexport::CLanguage || language == importexport::CPlusPlus
        || language == importexport::JavaOrCSharp || language == importexport::JavaScript;
}

// `ctags -x` with the given options over the files of the run that `take`
// accepts, each line "line<TAB>name<TAB>file<TAB>source line"; nothing
// without ctags (or when it fails).
std::optional<QByteArray> ctagsCrossReference(const QString &folder, const QStringList &files,
                                              const std::function<bool(int)> &take, const QStringList &options)
{
    const QString ctags = QStandardPaths::findExecutable(QStringLiteral("ctags"));
    if (ctags.isEmpty())
        return std::nullopt;
    QByteArray list;
    for (const QString &file : files) {
        if (take(importexport::getLanguageIdByExt(QFileInfo(file).suffix())))
            list += QDir(folder).filePath(file).toUtf8() + '\n';
    }
    if (list.isEmpty())
        return QByteArray();
    QProcess process;
    process.start(ctags, QStringList{QStringLiteral("-x"), QStringLiteral("--_xformat=%n\t%N\t%F\t%C")} + options
                             + QStringList{QStringLiteral("-L"), QStringLiteral("-")});
    process.write(list);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The kinds of ctags that are functions in the brace languages.
const QStringList BraceFunctionKinds = {QStringLiteral("--kinds-C=f"), QStringLiteral("--kinds-C++=f"),
                                        QStringLiteral("--kinds-Java=m"), QStringLiteral("--kinds-C#=m"),
                                        QStringLiteral("--kinds-JavaScript=f"), QStringLiteral("--langmap=C++:+.odl")};

// ctags' function tags on the files the import parses as procedures (its
// C, C++, Java, C# and JavaScript files; header files give the import no
// procedures, so they are left out here too), or -1 without ctags.
qint64 ctagsFunctionCount(const QString &folder, const QStringList &files)
{
    const auto tags = ctagsCrossReference(folder, files, isBraceSource, BraceFunctionKinds);
    return tags ? tags->count('\n') : -1;
}

// The parser's plan of one file, as the import makes it; nothing for a
// file that no parser takes or that cannot be read.
std::optional<importexport::ImportPlan> planOf(const QString &path, const QString &relative,
                                               const QByteArray *bytes = nullptr)
{
    const int language = importexport::getLanguageIdByExt(QFileInfo(path).suffix());
    const importexport::Parser parser = importexport::parserForLanguage(language);
    QFile file(path);
    if (!parser || (!bytes && !file.open(QIODevice::ReadOnly)))
        return std::nullopt;
    importexport::ParseInput input;
    input.classPath = relative;
    input.baseName = QFileInfo(path).completeBaseName();
    input.languageID = language;
    input.isDate = [](const QString &text) { return datastore::parseDate(text).has_value(); };
    return parser(bytes ? *bytes : file.readAll(), input);
}

// The parsers alone over the files of a run, read beforehand: the part of
// import_ms that is not storing. Under a limit on the address space a file
// is left out where the import would not read it for want of room.
qint64 parseMilliseconds(const QString &folder, const QStringList &files)
{
    QList<std::pair<QString, QByteArray>> texts;
    for (const QString &file : files) {
        QFile source(QDir(folder).filePath(file));
        if (!datastore::roomFor(datastore::importRoomBytes(source.size())))
            continue;
        if (source.open(QIODevice::ReadOnly))
            texts.append({file, source.readAll()});
    }
    QElapsedTimer clock;
    clock.start();
    for (const auto &[file, bytes] : std::as_const(texts))
        (void)planOf(QDir(folder).filePath(file), file, &bytes);
    return clock.elapsed();
}

// Why the round trip does not compare the file: its import logs a problem
// (the first report line says which), or no parser takes it; nothing when
// it is compared.
std::optional<QString> skipReason(const QString &path)
{
    const auto plan = planOf(path, QFileInfo(path).fileName());
    if (!plan)
        return QStringLiteral("no parser reads it, or it cannot be read");
    for (const importexport::PlanStep &step : plan->steps) {
        if (const auto *report = std::get_if<importexport::ReportStep>(&step))
            return report->line.trimmed();
    }
    return std::nullopt;
}

// The text without blanks, tabs and line ends.
QString withoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            out += c;
    }
    return out;
}

QString readSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return text::decodeSourceText(file.readAll());
}

// The file's non-blank lines, each without its trailing blanks, with the
// number of times each occurs; nothing for a file that cannot be read.
QHash<QString, int> nonBlankLines(const QString &path)
{
    QHash<QString, int> lines;
    const QString text = readSource(path);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        qsizetype last = end;
        while (last > start && (text.at(last - 1) == u' ' || text.at(last - 1) == u'\t' || text.at(last - 1) == u'\f'
                                || text.at(last - 1) == u'\v'))
            --last;
        if (last > start)
            ++lines[text.mid(start, last - start)];
        start = end + 1;
        if (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n')
            ++start;
    }
    return lines;
}

// How many of the source file's non-blank lines the written file lacks,
// compared as multisets: a line that moved still counts as kept.
qsizetype linesLost(const QString &sourcePath, const QString &writtenPath)
{
    const QHash<QString, int> source = nonBlankLines(sourcePath);
    const QHash<QString, int> written = writtenPath.isEmpty() ? QHash<QString, int>() : nonBlankLines(writtenPath);
    qsizetype lost = 0;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        lost += qMax(0, it.value() - written.value(it.key()));
    return lost;
}

QString withoutTrailingBlanks(const QString &line)
{
    qsizetype last = line.size();
    while (last > 0 && line.at(last - 1).isSpace())
        --last;
    return line.left(last);
}

// The non-blank lines the written file has beyond the source's, compared as
// multisets as linesLost does: a line that moved is not counted.
qsizetype linesAdded(const QString &sourcePath, const QString &writtenPath)
{
    return linesLost(writtenPath, sourcePath);
}

// The first non-blank line of the text, trailing blanks aside.
QString firstNonBlankLine(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString &line : text.split(lineEnd)) {
        if (!line.trimmed().isEmpty())
            return withoutTrailingBlanks(line);
    }
    return {};
}

// The VB header a file begins with: its first non-blank line opens the
// description VB reads first (VERSION, BEGIN, Object, Attribute). A
// VBScript file, or a module that starts with a comment or "Option
// Explicit", has none.
bool beginsWithVBHeader(const QString &text)
{
    const QString first = firstNonBlankLine(text).trimmed();
    const QString word = first.left(first.indexOf(QRegularExpression(QStringLiteral("[\\s=]"))));
    for (const char *header : {"VERSION", "Begin", "Object", "Attribute"}) {
        if (word.compare(QLatin1String(header), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A file of the VB family whose header is no longer its first line.
bool vbHeaderMoved(const QString &sourcePath, const QString &writtenPath)
{
    const QString source = readSource(sourcePath);
    return beginsWithVBHeader(source) && firstNonBlankLine(source) != firstNonBlankLine(readSource(writtenPath));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How the written file's form differs from its source's: encoding,
// byte-order mark, line ends (those that end most of its lines); empty when
// it does not. ASCII reads as Windows-1252 and as UTF-8 alike, and a source
// without a line end has no line ends to keep.
QString formChange(const QString &sourcePath, const QString &writtenPath)
{
    using text::SourceEncoding;
    const text::SourceForm source = text::sourceFormOf(readBytes(sourcePath));
    const text::SourceForm written = text::sourceFormOf(readBytes(writtenPath));
    const auto eightBit = [](SourceEncoding e) {
        return e == SourceEncoding::Ascii || e == SourceEncoding::Windows1252 || e == SourceEncoding::Utf8;
    };
    const auto words = [](const text::SourceForm &form) { return text::sourceFormText(form).split(u' '); };
    QStringList changes;
    if (source.encoding != written.encoding
        && !(eightBit(source.encoding) && eightBit(written.encoding)
             && (source.encoding == SourceEncoding::Ascii || written.encoding == SourceEncoding::Ascii)))
        changes << QStringLiteral("encoding %1 -> %2").arg(words(source).first(), words(written).first());
    if (source.byteOrderMark != written.byteOrderMark)
        changes << (source.byteOrderMark ? QStringLiteral("byte-order mark lost") : QStringLiteral("byte-order mark added"));
    if (source.lineEnd != text::LineEnd::None && source.lineEnd != written.lineEnd)
        changes << QStringLiteral("line ends %1 -> %2").arg(words(source).last(), words(written).last());
    return changes.join(QStringLiteral(", "));
}

// The kinds of line end a text holds.
QSet<QStringView> lineEndKinds(const QString &text)
{
    QSet<QStringView> kinds;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            kinds.insert(QStringView(text).sliced(i++, 2));
        else if (text.at(i) == u'\r' || text.at(i) == u'\n')
            kinds.insert(QStringView(text).sliced(i, 1));
    }
    return kinds;
}

bool endsWithLineEnd(const QString &text)
{
    return text.endsWith(u'\n') || text.endsWith(u'\r');
}

// The text with LF line ends and one after its last line.
QString withLfLines(const QString &text)
{
    QString lines = text::withLineEnds(text, text::LineEnd::Lf);
    if (!lines.isEmpty() && !lines.endsWith(u'\n'))
        lines += u'\n';
    return lines;
}

// How the written file's bytes differ from its source's, by the names of
// the differences the README lists apart ("form": its encoding, byte-order
// mark or line ends as formChange tells them; "mixed line ends" made one;
// "last line end added") and "text" for everything else; empty when the
// bytes are the same.
QStringList bytesDiffer(const QString &sourcePath, const QString &writtenPath)
{
    const QByteArray sourceBytes = readBytes(sourcePath);
    const QByteArray writtenBytes = readBytes(writtenPath);
    if (sourceBytes == writtenBytes)
        return {};
    const QString source = text::decodeSourceText(sourceBytes);
    const QString written = text::decodeSourceText(writtenBytes);
    QStringList why;
    if (!formChange(sourcePath, writtenPath).isEmpty())
        why << QStringLiteral("form");
    if (lineEndKinds(source).size() > 1 && lineEndKinds(written).size() <= 1)
        why << QStringLiteral("mixed line ends");
    if (!source.isEmpty() && !endsWithLineEnd(source) && endsWithLineEnd(written))
        why << QStringLiteral("last line end added");
    if (withLfLines(source) != withLfLines(written))
        why << QStringLiteral("text");
    // Bytes that differ where the texts read alike (the encoding of ASCII).
    if (why.isEmpty())
        why << QStringLiteral("form");
    return why;
}

// The kind of page text a character stands in, as the page's tools read it:
// the server reads "<%@ %>" directives and "<% %>" blocks first, wherever
// they stand; the browser then reads HTML with its client scripts and
// styles; a script that runs at the server is a server script. Scripts are
// told apart by their language, so a VBScript line in a JavaScript block
// counts as moved.
class PageKindScanner
{
public:
    // The kind at the scanner's place, e.g. "html", "client script javascript".
    QString kind() const
    {
        switch (m_state) {
        case State::Directive:
            return QStringLiteral("directive");
        case State::ServerBlock:
            return QStringLiteral("server block");
        case State::ServerScript:
            return QStringLiteral("server script ") + m_language;
        case State::ClientScript:
            return QStringLiteral("client script ") + m_language;
        case State::Style:
            return QStringLiteral("style");
        case State::Html:
        case State::HtmlComment:
            break;
        }
        return QStringLiteral("html");
    }

    void scan(QStringView line)
    {
        for (qsizetype i = 0; i < line.size();)
            i = step(line, i);
        if (m_inTag)
            m_tag += u' ';
    }

private:
    enum class State { Html, HtmlComment, Directive, ServerBlock, ServerScript, ClientScript, Style };

    static bool at(QStringView line, qsizetype i, QStringView what)
    {
        return line.sliced(i).startsWith(what, Qt::CaseInsensitive);
    }

    // A tag name ends at a blank, "/" or ">" (or the line's end: its
    // attributes go on on the next line).
    static bool tagAt(QStringView line, qsizetype i, QStringView name)
    {
        if (!at(line, i, name))
            return false;
        const qsizetype after = i + name.size();
        return after >= line.size() || line.at(after).isSpace() || line.at(after) == u'>' || line.at(after) == u'/';
    }

    // The script language a <script> tag names, in one spelling.
    static QString scriptLanguage(const QString &tag, bool server)
    {
        static const QRegularExpression language(QStringLiteral("\\blanguage\\s*=\\s*[\"']?([\\w.-]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression type(QStringLiteral("\\btype\\s*=\\s*[\"']?(?:text/|application/)?([\\w.-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatch match = language.match(tag);
        if (!match.hasMatch())
            match = type.match(tag);
        QString name = match.hasMatch() ? match.captured(1).toLower() : QString();
        if (name == u"jscript" || name == u"ecmascript")
            name = QStringLiteral("javascript");
        if (name.isEmpty())
            name = server ? QStringLiteral("of the page") : QStringLiteral("javascript");
        return name;
    }

    // One step from i; the place after it.
    qsizetype step(QStringView line, qsizetype i)
    {
        const bool serverSide = m_state == State::Directive || m_state == State::ServerBlock;
        if (serverSide) {
            if (at(line, i, u"%>")) {
                m_state = m_outer;
                return i + 2;
            }
            return i + 1;
        }
        if (m_state != State::ServerScript && at(line, i, u"<%")) {
            m_outer = m_state;
            m_state = at(line, i, u"<%@") ? State::Directive : State::ServerBlock;
            return i + 2;
        }
        if (m_inTag) {
            if (line.at(i) == u'>') {
                m_inTag = false;
                openTagged();
            } else {
                m_tag += line.at(i);
            }
            return i + 1;
        }
        if (m_state != State::Html) {
            const QStringView closer = m_state == State::HtmlComment ? QStringView(u"-->")
                                       : m_state == State::Style     ? QStringView(u"</style")
                                                                     : QStringView(u"</script");
            if (at(line, i, closer)) {
                m_state = State::Html;
                return i + closer.size();
            }
            return i + 1;
        }
        if (at(line, i, u"<!--")) {
            m_state = State::HtmlComment;
            return i + 4;
        }
        if (tagAt(line, i, u"<script") || tagAt(line, i, u"<style")) {
            m_inTag = true;
            m_style = at(line, i, u"<style");
            m_tag.clear();
            return i + (m_style ? 6 : 7);
        }
        return i + 1;
    }

    // The tag just read opens its block.
    void openTagged()
    {
        if (m_style) {
            m_state = State::Style;
            return;
        }
        static const QRegularExpression runAtServer(QStringLiteral("\\brunat\\s*=\\s*[\"']?server"),
                                                    QRegularExpression::CaseInsensitiveOption);
        const bool server = m_tag.contains(runAtServer);
        m_state = server ? State::ServerScript : State::ClientScript;
        m_language = scriptLanguage(m_tag, server);
    }

    State m_state = State::Html;
    State m_outer = State::Html;   // where a "<% %>" returns to
    QString m_language;
    bool m_inTag = false;          // inside a <script> or <style> tag, before its ">"
    bool m_style = false;
    QString m_tag;
};

// Each non-blank line of a page with the kind of text it begins in,
// counted.
QHash<std::pair<QString, QString>, int> pageLineKinds(const QString &path)
{
    QHash<std::pair<QString, QString>, int> kinds;
    const QString text = readSource(path);
    PageKindScanner scanner;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        // Blanks open and close nothing: the kind where the line begins.
        const QString kept = withoutTrailingBlanks(line.toString());
        if (!kept.isEmpty())
            ++kinds[{kept, scanner.kind()}];
        scanner.scan(line);
        start = end + 1;
        if (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n')
            ++start;
    }
    return kinds;
}

// The page lines of the source that stand in another kind of text in the
// written file: of each line, as many as one kind lost and another gained.
qsizetype pageLinesMoved(const QString &sourcePath, const QString &writtenPath)
{
    const auto source = pageLineKinds(sourcePath);
    const auto written = pageLineKinds(writtenPath);
    QHash<QString, std::pair<qsizetype, qsizetype>> lostGained;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        lostGained[it.key().first].first += qMax(0, it.value() - written.value(it.key()));
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        lostGained[it.key().first].second += qMax(0, it.value() - source.value(it.key()));
    qsizetype moved = 0;
    for (const auto &[lost, gained] : std::as_const(lostGained))
        moved += qMin(lost, gained);
    return moved;
}

// The lines of the file as bytes that hold a byte above 127, trailing
// blanks aside, counted; a UTF-8 byte-order mark counts as one more such
// line when the file holds any (it tells the file's tools how to read them).
QHash<QByteArray, int> nonAsciiByteLines(const QString &path)
{
    QHash<QByteArray, int> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray bytes = file.readAll();
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes.remove(0, 3);
    for (QByteArray line : bytes.split('\n')) {
        while (!line.isEmpty() && (line.endsWith('\r') || line.endsWith(' ') || line.endsWith('\t')))
            line.chop(1);
        for (const QByteArray &piece : line.split('\r')) {
            if (std::any_of(piece.cbegin(), piece.cend(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
                ++lines[piece];
        }
    }
    if (bom && !lines.isEmpty())
        ++lines[QByteArrayLiteral("\xEF\xBB\xBF")];
    return lines;
}

// Every file of the first folder compared byte for byte with the same path
// in the second; the paths that differ or are missing there.
QStringList filesDiffering(const QString &first, const QString &second)
{
    QStringList differ;
    QDirIterator it(first, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(first).relativeFilePath(path);
        QFile a(path);
        QFile b(QDir(second).filePath(relative));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            differ << relative;
    }
    differ.sort();
    return differ;
}

// Writes `bytes` to DIR/name.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files the import refused as not text: a count, then one line each.
void printNotText(QTextStream &out, const importexport::ImportResult &result)
{
    out << "not_text_files " << result.notText.size() << '\n';
    for (const QString &file : result.notText)
        out << "not_text " << file << '\n';
}

} // namespace

int runShapesBench(const ImportBenchOptions &options)
{
    // Shapes that would show a scan that is not linear: one line of a
    // megabyte, one logical line continued over 100,000 physical lines, one
    // C line of 16,000 block comments, and one old-style definition of
    // 16,000 parameters, each declared on a line of its own, read as C (where
    // the declarations belong to the definition) and as C++ (where they do
    // not).
    QByteArray longLine = "Attribute VB_Name = \"LongLine\"\r\nPrivate Const Big = \"";
    longLine += QByteArray(1024 * 1024, 'x');
    longLine += "\"\r\n";
    QByteArray continued = "Attribute VB_Name = \"Continued\"\r\nPublic Function Joined( _\r\n";
    for (int i = 0; i < 100000; ++i)
        continued += "    ByVal a" + QByteArray::number(i) + " As Long, _\r\n";
    continued += "    ByVal last As Long) As Long\r\n    Joined = last\r\nEnd Function\r\n";
    QByteArray comments;
    for (int i = 0; i < 16000; ++i)
        comments += "/* */ ";
    comments += "\r\nint main(void)\r\n{\r\n    return 0;\r\n}\r\n";
    QByteArray oldStyle = "int joined(";
    QByteArray declarations;
    for (int i = 0; i < 16000; ++i) {
        const QByteArray name = "a" + QByteArray::number(i);
        oldStyle += (i == 0 ? "" : ", ") + name;
        declarations += "long " + name + ";\r\n";
    }
    oldStyle += ")\r\n" + declarations + "{\r\n    return 0;\r\n}\r\n";

    QTextStream out(stdout);
    struct Shape
    {
        const char *name;
        const char *extension;
        const QByteArray *bytes;
    };
    const Shape shapes[] = {{"single_line_1mb", ".bas", &longLine},
                            {"continuation_100k_lines", ".bas", &continued},
                            {"block_comments_16k", ".c", &comments},
                            {"oldstyle_params_16k_c", ".c", &oldStyle},
                            {"oldstyle_params_16k_cpp", ".cpp", &oldStyle}};
    for (const auto &[name, extension, bytes] : shapes) {
        QTemporaryDir folder;
        if (!folder.isValid()
            || !writeFile(folder.filePath(QString::fromLatin1(name) + QString::fromLatin1(extension)), *bytes)) {
            QTextStream(stderr) << "cannot write the file " << name << Qt::endl;
            return 1;
        }
        ImportedLibrary imported;
        if (!importTree(options, folder.path(), imported))
            return 1;
        out << name << "_ms " << imported.milliseconds << '\n'
            << name << "_procedures " << imported.result.procedures << '\n';
    }
    return 0;
}

namespace {

// The words of a procedure's name before its parameter list: those a
// function's name as ctags gives it is looked for among.
QStringList nameWords(const QString &name)
{
    static const QRegularExpression word(QStringLiteral("~?[A-Za-z_$][A-Za-z0-9_$]*"));
    const QString head = name.left(name.indexOf(u'('));
    QStringList words;
    for (auto it = word.globalMatch(head); it.hasNext();)
        words << it.next().captured();
    return words;
}

struct StoredProcedure
{
    QStringList words;   // nameWords of its name
    QString name;
    QStringList lines;   // its code, each line simplified
    int startLine = 0;   // the line of its file its code starts on, 0 when not found
    bool claimed = false;
};

struct StoredClass
{
    std::vector<StoredProcedure> procedures;
    QSet<QString> textLines;   // its declaration text, each line simplified
};

// The classes of the imported application by path, with their procedures.
std::optional<QHash<QString, StoredClass>> storedClasses(ImportedLibrary &imported)
{
    auto rows = imported.lib->connection()->query(
        QStringLiteral("SELECT c.classID, c.classPathInApp, c.classDI, p.codeName, p.code FROM tblClass c "
                       "JOIN tblApplication a ON a.appID = c.appID LEFT JOIN tblCode p ON p.classID = c.classID "
                       "WHERE a.appName = ?1 ORDER BY c.classID, p.codeID"),
        {imported.appName});
    if (!rows) {
        QTextStream(stderr) << rows.error().description << Qt::endl;
        return std::nullopt;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QHash<QString, StoredClass> classes;
    QSet<qint64> seen;
    for (int row = 0; row < rows->rowCount(); ++row) {
        StoredClass &stored = classes[rows->text(row, u"classPathInApp")];
        if (!seen.contains(rows->integer(row, u"classID"))) {
            seen.insert(rows->integer(row, u"classID"));
            for (const QString &line : rows->text(row, u"classDI").split(lineEnd))
                stored.textLines.insert(line.simplified());
        }
        if (rows->value(row, u"codeName").isNull())
            continue;
        StoredProcedure procedure;
        procedure.name = rows->text(row, u"codeName");
        procedure.words = nameWords(procedure.name);
        for (const QString &line : rows->text(row, u"code").split(lineEnd))
            procedure.lines << line.simplified();
        stored.procedures.push_back(std::move(procedure));
    }
    return classes;
}

struct CtagsFunction
{
    int line = 0;
    QString name;
    QString sourceLine;   // simplified
};

// The line of the file each stored procedure's code starts on: where its
// lines stand in the file, looked for after the start of the one before
// (the procedures are stored in the order of the file), else anywhere in
// the file; where no place holds all its lines, the first that holds its
// first line.
void findStartLines(const QString &path, std::vector<StoredProcedure> &procedures)
{
    // Numbered as ctags numbers them: one line per line feed.
    QStringList lines = readSource(path).split(u'\n');
    for (QString &line : lines)
        line = line.simplified();
    const auto holdsAll = [&](qsizetype at, const QStringList &code) {
        qsizetype n = code.size();
        if (n > 1 && code.constLast().isEmpty())
            --n;   // the line end after its last line
        if (at + n > lines.size())
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            if (lines.at(at + i) != code.at(i))
                return false;
        }
        return true;
    };
    const auto find = [&](const QStringList &code, qsizetype from, qsizetype to) {
        qsizetype first = -1;
        for (qsizetype at = lines.indexOf(code.constFirst(), from); at >= 0 && at < to;
             at = lines.indexOf(code.constFirst(), at + 1)) {
            if (holdsAll(at, code))
                return at;
            if (first < 0)
                first = at;
        }
        return first;
    };
    qsizetype from = 0;
    for (StoredProcedure &procedure : procedures) {
        if (procedure.lines.isEmpty() || procedure.lines.constFirst().isEmpty())
            continue;
        qsizetype at = find(procedure.lines, from, lines.size());
        if (at < 0 || !holdsAll(at, procedure.lines)) {
            const qsizetype before = find(procedure.lines, 0, from);
            if (before >= 0 && (at < 0 || holdsAll(before, procedure.lines)))
                at = before;
        }
        if (at < 0)
            continue;
        procedure.startLine = static_cast<int>(at) + 1;
        from = at + 1;
    }
}

// The files where ctags finds a function that the import did not store as
// a procedure. A function counts as stored when the procedure whose code
// starts on its line has its name among the words before its parameter
// list; the functions left over then count as stored when a procedure of
// their file, not yet counted for another, has their name among those
// words. Of the others: a line that begins a procedure stored
// under another name is "stored as NAME"; a line inside a procedure's code
// is nested in it (counted, not listed); a declaration without a body (its
// line ends in ";" and holds neither "{" nor "=>") is counted apart; the
// rest stand "in the class text" or are "lost" (in neither).
int printCtagsMissed(QTextStream &out, ImportedLibrary &imported, const QString &folder)
{
    const auto take = [](int language) {
        return isBraceSource(language) || language == importexport::VisualBasic
            || language == importexport::VBScript || language == importexport::Asp;
    };
    const QStringList options = BraceFunctionKinds
        + QStringList{QStringLiteral("--kinds-Basic=f"), QStringLiteral("--langmap=Basic:+.cls.frm.ctl.dob.pag.dsr.vbs.vbi"),
                      QStringLiteral("--kinds-Asp=fs"), QStringLiteral("--langmap=Asp:+.inc")};
    const auto tags = ctagsCrossReference(folder, imported.files, take, options);
    auto classes = storedClasses(imported);
    if (!tags || !classes) {
        QTextStream(stderr) << "ctags is not installed (Debian package universal-ctags), or the library cannot be read"
                            << Qt::endl;
        return 1;
    }
    QMap<QString, std::vector<CtagsFunction>> byFile;
    for (const QByteArray &line : tags->split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 4)
            continue;
        CtagsFunction function;
        function.line = fields.at(0).toInt();
        function.name = QString::fromUtf8(fields.at(1));
        function.sourceLine = QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + fields.at(2).size() + 3))
                                  .simplified();
        byFile[QDir(folder).relativeFilePath(QString::fromUtf8(fields.at(2)))].push_back(function);
    }
    qsizetype missed = 0;
    qsizetype nested = 0;
    qsizetype bodiless = 0;
    QStringList fileLines;
    QStringList functionLines;
    for (auto file = byFile.begin(); file != byFile.end(); ++file) {
        std::vector<CtagsFunction> &functions = file.value();
        std::sort(functions.begin(), functions.end(),
                  [](const CtagsFunction &a, const CtagsFunction &b) { return a.line < b.line; });
        StoredClass &stored = (*classes)[file.key()];
        findStartLines(QDir(folder).filePath(file.key()), stored.procedures);
        // The words that name a function among a procedure's: ctags names
        // an operator "operator ==", where the words before the parameter
        // list hold "operator" alone (a function named "operatorPart" is no
        // operator), and a C# explicit interface member by its interface
        // and its own name ("IDisposable.Dispose", stored as
        // "IDisposable.Dispose()"), whose words follow one another there.
        const auto wordsOf = [](const CtagsFunction &function) {
            if (function.name.startsWith(QLatin1String("operator ")))
                return QStringList{QStringLiteral("operator")};
            if (function.name.contains(u'.'))
                return nameWords(function.name);
            return QStringList{function.name};
        };
        const auto names = [](const StoredProcedure &procedure, const QStringList &words) {
            if (words.isEmpty())
                return false;
            for (qsizetype at = procedure.words.indexOf(words.constFirst()); at >= 0;
                 at = procedure.words.indexOf(words.constFirst(), at + 1)) {
                if (procedure.words.mid(at, words.size()) == words)
                    return true;
            }
            return false;
        };
        // Each procedure to the function on its own line first, so that an
        // earlier function of the same name left in the class text (an
        // overload written as "=> a;") does not take it from its own.
        QMultiHash<int, StoredProcedure *> byStartLine;
        for (StoredProcedure &procedure : stored.procedures) {
            if (procedure.startLine > 0)
                byStartLine.insert(procedure.startLine, &procedure);
        }
        std::vector<bool> credited(functions.size(), false);
        for (std::size_t i = 0; i < functions.size(); ++i) {
            for (auto it = byStartLine.find(functions[i].line); it != byStartLine.end() && it.key() == functions[i].line;
                 ++it) {
                if (!it.value()->claimed && names(*it.value(), wordsOf(functions[i]))) {
                    it.value()->claimed = true;
                    credited[i] = true;
                    break;
                }
            }
        }
        std::vector<const CtagsFunction *> unmatched;
        for (std::size_t i = 0; i < functions.size(); ++i) {
            if (credited[i])
                continue;
            const QStringList words = wordsOf(functions[i]);
            const auto hit = std::find_if(stored.procedures.begin(), stored.procedures.end(), [&](const StoredProcedure &p) {
                return !p.claimed && names(p, words);
            });
            if (hit != stored.procedures.end())
                hit->claimed = true;
            else
                unmatched.push_back(&functions[i]);
        }
        qsizetype fileMissed = 0;
        qsizetype fileNested = 0;
        for (const CtagsFunction *function : unmatched) {
            QString where;
            for (StoredProcedure &procedure : stored.procedures) {
                const qsizetype at = procedure.lines.indexOf(function->sourceLine);
                if (at == 0 && !procedure.claimed) {
                    procedure.claimed = true;
                    where = QStringLiteral("stored as ") + procedure.name;
                    break;
                }
                if (at > 0 && where.isEmpty())
                    where = QStringLiteral("nested in ") + procedure.name;
            }
            if (where.startsWith(QLatin1String("nested"))) {
                ++fileNested;
                continue;
            }
            // A member written as "=> a;" has a body.
            if (where.isEmpty() && function->sourceLine.endsWith(u';') && !function->sourceLine.contains(u'{')
                && !function->sourceLine.contains(QLatin1String("=>"))) {
                ++bodiless;
                continue;
            }
            if (where.isEmpty())
                where = stored.textLines.contains(function->sourceLine) ? QStringLiteral("in the class text")
                                                                       : QStringLiteral("lost");
            ++fileMissed;
            functionLines << QStringLiteral("ctags_missed_function %1:%2 %3: %4")
                                 .arg(file.key())
                                 .arg(function->line)
                                 .arg(function->name, where);
        }
        missed += fileMissed;
        nested += fileNested;
        if (fileMissed > 0)
            fileLines << QStringLiteral("ctags_missed %1 ctags=%2 procedures=%3 missed=%4 nested=%5")
                             .arg(file.key())
                             .arg(functions.size())
                             .arg(stored.procedures.size())
                             .arg(fileMissed)
                             .arg(fileNested);
    }
    out << "ctags_missed_files " << fileLines.size() << '\n'
        << "ctags_missed_functions " << missed << '\n'
        << "ctags_nested_functions " << nested << '\n'
        << "ctags_bodiless_functions " << bodiless << '\n';
    for (const QString &line : std::as_const(fileLines))
        out << line << '\n';
    for (const QString &line : std::as_const(functionLines))
        out << line << '\n';
    return 0;
}

} // namespace

namespace {

// A module of `procedures` procedures, each with a comment of words that
// every procedure shares, and `notes` (an Author or a Date line) under it.
QByteArray authoredModule(int module, int procedures, const QByteArray &notes)
{
    const QByteArray name = "Module" + QByteArray::number(module);
    QByteArray text = "Attribute VB_Name = \"" + name + "\"\r\n' Keeps the work of " + name + "\r\n" + notes
                      + "Option Explicit\r\n";
    for (int p = 0; p < procedures; ++p) {
        const QByteArray proc = "Step" + QByteArray::number(p);
        text += "' Does the work number " + QByteArray::number(p) + " for the module\r\n" + notes
                + "Public Function " + proc + "(ByVal a As Long) As Long\r\n    " + proc + " = a + "
                + QByteArray::number(p) + "\r\nEnd Function\r\n";
    }
    return text;
}

} // namespace

int runAuthorsBench(const ImportBenchOptions &options, int procedures, int moduleProcedures)
{
    // The same tree three times: as one programmer writes it, naming
    // themselves in every comment; with a date in every comment instead;
    // and with neither. Storing costs the same per procedure in all three.
    const std::pair<const char *, QByteArray> trees[] = {
        {"without_authors", QByteArray()},
        {"with_authors", "' Author: Ann Lee\r\n"},
        {"with_dates", "' Date: 1/2/2003\r\n"},
    };
    QTextStream out(stdout);
    out << "procedures " << procedures << '\n' << "module_procedures " << moduleProcedures << '\n';
    qint64 without = 0;
    for (const auto &[name, notes] : trees) {
        QTemporaryDir folder;
        if (!folder.isValid()) {
            QTextStream(stderr) << "cannot make a folder for the tree" << Qt::endl;
            return 1;
        }
        for (int module = 0, left = procedures; left > 0; ++module, left -= moduleProcedures) {
            const QString file = folder.filePath(QStringLiteral("Module%1.bas").arg(module));
            if (!writeFile(file, authoredModule(module, std::min(left, moduleProcedures), notes))) {
                QTextStream(stderr) << "cannot write " << file << Qt::endl;
                return 1;
            }
        }
        ImportedLibrary imported;
        if (!importTree(options, folder.path(), imported))
            return 1;
        if (imported.result.procedures != procedures) {
            QTextStream(stderr) << name << ": " << imported.result.procedures << " procedures stored" << Qt::endl;
            return 1;
        }
        const QString prefix = QString::fromLatin1(name) + u'_';
        out << prefix << "ms " << imported.milliseconds << '\n'
            << prefix << "longest_pause_ms " << imported.face.longestPause << '\n';
        if (without == 0)
            without = std::max<qint64>(imported.milliseconds, 1);
        else
            out << prefix << "ratio " << QString::number(double(imported.milliseconds) / double(without), 'f', 2)
                << '\n';
        if (imported.besideSaves) {
            QString saves;
            QTextStream savesOut(&saves);
            imported.besideSaves->print(savesOut);
            savesOut.flush();
            for (const QString &line : saves.split(u'\n', Qt::SkipEmptyParts))
                out << prefix << line << '\n';
        }
        out.flush();
    }
    return 0;
}

int runImportBench(const ImportBenchOptions &options)
{
    ImportedLibrary imported;
    if (!importTree(options, imported))
        return 1;
    QTextStream out(stdout);
    out << "import_ms " << imported.milliseconds << '\n'
        << "parse_ms " << parseMilliseconds(QDir(options.folder).absolutePath(), imported.files) << '\n'
        << "files " << imported.result.files << '\n'
        << "classes " << imported.result.classes << '\n'
        << "procedures " << imported.result.procedures << '\n'
        << "problems " << imported.result.problems << '\n';
    // What the run told: its report's lines, and the boxes it showed.
    for (const QString &line : imported.face.report.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << "import_report " << line.trimmed() << '\n';
    for (const auto &box : std::as_const(imported.messages.shown))
        out << "import_box " << QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << '\n';
    printNotText(out, imported.result);
    out << "slowest_file_ms " << imported.face.slowest << '\n';
    out << "longest_pause_ms " << imported.face.longestPause << '\n';
    if (!imported.face.slowestFile.isEmpty())
        out << "slowest_file " << imported.face.slowestFile << '\n';
    if (imported.besideSaves)
        imported.besideSaves->print(out);
    if (imported.besideDelete) {
        imported.besideDelete->print(out);
        printOwnerless(out, *imported.lib);
    }
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        out << "peak_rss_kb " << usage.ru_maxrss << '\n';
    const qint64 ctags = ctagsMilliseconds(QDir(options.folder).absolutePath());
    if (ctags >= 0)
        out << "ctags_ms " << ctags << '\n';
    const qint64 functions = ctagsFunctionCount(QDir(options.folder).absolutePath(), imported.files);
    if (functions >= 0)
        out << "ctags_functions " << functions << '\n';
    else
        QTextStream(stderr) << "ctags is not installed (Debian package universal-ctags): ctags_ms left out" << Qt::endl;
    if (options.ctagsMissed && printCtagsMissed(out, imported, QDir(options.folder).absolutePath()) != 0)
        return 1;
    out.flush();
    if (!options.keepLibrary.isEmpty()) {
        datastore::closeDatabase(*imported.lib);
        QFile::remove(options.keepLibrary);
        if (!QFile::copy(imported.dir.filePath(datastore::LibraryFileName), options.keepLibrary)) {
            QTextStream(stderr) << "cannot keep the library at " << options.keepLibrary << Qt::endl;
            return 1;
        }
    }
    return 0;
}

namespace {

// Writes every class of the imported tree under outFolder through the
// export dialog's road, every question answered as by Yes (a fresh folder
// holds no file to ask about anyway).
importexport::ExportRun exportTree(ImportedLibrary &imported, const QString &outFolder)
{
    importexport::ExportRun run;
    importexport::ExportFace face;
    const int appID = datastore::getAppIDByName(*imported.lib, imported.appName);
    importexport::exportApplication(*imported.lib, appID, outFolder, true, run, face);
    return run;
}

} // namespace

int runRoundTripBench(const ImportBenchOptions &options)
{
    ImportedLibrary imported;
    if (!importTree(options, imported))
        return 1;
    datastore::Library &lib = *imported.lib;
    QTemporaryDir written;
    const QString outFolder = options.outFolder.isEmpty() ? written.path() : QDir(options.outFolder).absolutePath();
    if (!QDir().mkpath(outFolder)) {
        QTextStream(stderr) << "cannot make the folder " << outFolder << Qt::endl;
        return 1;
    }
    auto classes = lib.connection()->query(QStringLiteral(
        "SELECT c.classID, c.classPathInApp FROM tblClass c JOIN tblApplication a ON a.appID = c.appID "
        "WHERE a.appName = ?1 ORDER BY c.classPathInApp"),
                                           {imported.appName});
    if (!classes) {
        QTextStream(stderr) << classes.error().description << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    const importexport::ExportRun run = exportTree(imported, outFolder);
    int files = 0;
    QList<std::pair<QString, QString>> skipped;   // path, why
    QStringList differ;
    const QDir source(QDir(options.folder).absolutePath());
    // Each class is compared with the file the export wrote for it (none
    // when it wrote none).
    QHash<QString, QString> writtenFor;
    for (int row = 0; row < classes->rowCount(); ++row) {
        const QString relative = classes->text(row, u"classPathInApp");
        const QString written = run.classFiles.value(static_cast<int>(classes->integer(row, u"classID")));
        writtenFor.insert(relative, written);
        if (const auto reason = skipReason(source.filePath(relative))) {
            skipped.append({relative, *reason});
            continue;
        }
        ++files;
        if (written.isEmpty() || withoutBlanks(readSource(written)) != withoutBlanks(readSource(source.filePath(relative))))
            differ << relative;
    }
    // Lines lost are counted over every file handed to the import, those
    // with report lines and those that gave no class included (a file that
    // is not text has no lines: not_text below names it); the other counts
    // over the files that were written.
    qsizetype lost = 0;
    QList<std::pair<qsizetype, QString>> losing;
    qsizetype added = 0;
    QList<std::pair<qsizetype, QString>> adding;
    QStringList headersMoved;
    qsizetype pageLines = 0;
    QList<std::pair<qsizetype, QString>> pagesMoving;
    QStringList bytesChanged;
    QList<std::pair<QString, QString>> formsChanged;   // path, what changed
    QList<std::pair<QString, QString>> bytesDiffering; // path, how
    QMap<QString, qsizetype> differencesByName;
    for (const QString &relative : std::as_const(imported.files)) {
        if (imported.result.notText.contains(relative))
            continue;
        const QString writtenPath = writtenFor.value(relative);
        const bool wasWritten = !writtenPath.isEmpty() && QFileInfo::exists(writtenPath);
        const QString sourcePath = source.filePath(relative);
        const qsizetype fileLost = linesLost(sourcePath, writtenPath);
        if (fileLost > 0) {
            lost += fileLost;
            losing.append({fileLost, relative});
        }
        if (!wasWritten)
            continue;
        if (const qsizetype fileAdded = linesAdded(sourcePath, writtenPath); fileAdded > 0) {
            added += fileAdded;
            adding.append({fileAdded, relative});
        }
        const int language = importexport::getLanguageIdByExt(QFileInfo(relative).suffix());
        if ((language == importexport::VisualBasic || language == importexport::VBScript)
            && vbHeaderMoved(sourcePath, writtenPath))
            headersMoved << relative;
        if (language == importexport::Asp || language == importexport::Html) {
            if (const qsizetype moved = pageLinesMoved(sourcePath, writtenPath); moved > 0) {
                pageLines += moved;
                pagesMoving.append({moved, relative});
            }
        }
        if (nonAsciiByteLines(sourcePath) != nonAsciiByteLines(writtenPath))
            bytesChanged << relative;
        if (const QString change = formChange(sourcePath, writtenPath); !change.isEmpty())
            formsChanged.append({relative, change});
        if (const QStringList why = bytesDiffer(sourcePath, writtenPath); !why.isEmpty()) {
            bytesDiffering.append({relative, why.join(QStringLiteral(", "))});
            for (const QString &name : why)
                ++differencesByName[name];
        }
    }
    // The second pass: the written files imported and written again must
    // come back byte for byte.
    ImportedLibrary again;
    QTemporaryDir secondWritten;
    if (!importTree(options, outFolder, again) || !secondWritten.isValid())
        return 1;
    exportTree(again, secondWritten.path());
    const QStringList secondDiffer = filesDiffering(outFolder, secondWritten.path());

    out << "roundtrip_files " << files << '\n'
        << "roundtrip_skipped " << skipped.size() << '\n'
        << "roundtrip_differ " << differ.size() << '\n'
        << "roundtrip_lines_lost " << lost << '\n'
        << "roundtrip_files_losing " << losing.size() << '\n';
    out << "roundtrip_lines_added " << added << '\n'
        << "roundtrip_vb_headers_moved " << headersMoved.size() << '\n'
        << "roundtrip_page_lines_moved " << pageLines << '\n'
        << "roundtrip_bytes_changed " << bytesChanged.size() << '\n'
        << "roundtrip_form_changed " << formsChanged.size() << '\n'
        << "roundtrip_second_pass_differ " << secondDiffer.size() << '\n'
        << "roundtrip_bytes_differ " << bytesDiffering.size() << '\n';
    for (const char *name : {"form", "mixed line ends", "last line end added", "text"}) {
        out << "roundtrip_bytes_differ_" << QString::fromLatin1(name).replace(u' ', u'_') << ' '
            << differencesByName.value(QString::fromLatin1(name)) << '\n';
    }
    for (const auto &[path, reason] : std::as_const(skipped))
        out << "skipped " << path << ": " << reason << '\n';
    for (const QString &path : std::as_const(differ))
        out << "differs " << path << '\n';
    for (const auto &[count, path] : std::as_const(losing))
        out << "loses " << count << ' ' << path << '\n';
    for (const auto &[count, path] : std::as_const(adding))
        out << "adds " << count << ' ' << path << '\n';
    for (const QString &path : std::as_const(headersMoved))
        out << "header_moved " << path << '\n';
    for (const auto &[count, path] : std::as_const(pagesMoving))
        out << "page_lines_moved " << count << ' ' << path << '\n';
    for (const QString &path : std::as_const(bytesChanged))
        out << "bytes_changed " << path << '\n';
    for (const auto &[path, change] : std::as_const(formsChanged))
        out << "form_changed " << path << ": " << change << '\n';
    for (const QString &path : std::as_const(secondDiffer))
        out << "second_pass_differs " << path << '\n';
    for (const auto &[path, why] : std::as_const(bytesDiffering))
        out << "bytes_differ " << path << ": " << why << '\n';
    printNotText(out, imported.result);
    // What the export reported: classes it could not write (two classes of
    // one file among them) and procedures it left out.
    out << "export_report_lines " << run.reportLines.size() + run.classesWithoutPath.size() << '\n';
    for (const QString &line : std::as_const(run.reportLines))
        out << "export_report " << line.trimmed() << '\n';
    for (const QString &name : std::as_const(run.classesWithoutPath))
        out << "export_report class without path: " << name << '\n';
    return 0;
}


namespace {

// A VB module of the class "Big": `procedures` functions named prefix0,
// prefix1, ..., each with a comment of its own; `value` sets what their
// code adds.
QByteArray bigModule(const QByteArray &prefix, int procedures, int value)
{
    QByteArray text = "Attribute VB_Name = \"Big\"\r\n' Keeps the work of the module\r\nOption Explicit\r\n";
    for (int p = 0; p < procedures; ++p) {
        const QByteArray name = prefix + QByteArray::number(p);
        text += "' Does the work number " + QByteArray::number(p) + "\r\nPublic Function " + name
                + "(ByVal a As Long) As Long\r\n    " + name + " = a + " + QByteArray::number(value)
                + "\r\nEnd Function\r\n";
    }
    return text;
}

// The most the process has held in memory since the last reset (VmHWM), in
// kB. The reset gives the heap's free memory back to the system first, so
// that what a shape before took and let go does not count as this one's.
void resetPeakMemory()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct ReimportFigures
{
    qint64 ms = 0;
    qint64 peakKb = 0;
    qint64 longestPauseMs = 0;
    int turns = 0;
    qint64 stopMs = -1;   // from Stop to the run's end, when Stop was pressed
    QString outcome;      // the box the run ended with, or its report's last line
};

// A library of its own that the module is imported into, again and again,
// as the application "Reimport".
class ReimportLibrary
{
public:
    bool open(const QString &templatePath)
    {
        if (!m_dir.isValid() || !m_source.isValid()
            || !QFile::copy(templatePath, m_dir.filePath(datastore::LibraryFileName))) {
            QTextStream(stderr) << "cannot copy the supplied library " << templatePath << Qt::endl;
            return false;
        }
        QFile::setPermissions(m_dir.filePath(datastore::LibraryFileName),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_lib = std::make_unique<datastore::Library>(m_messages, m_dir.path());
        datastore::openDatabase(*m_lib);
        if (!m_lib->connection()) {
            QTextStream(stderr) << "cannot open the library: " << m_messages.firstError() << Qt::endl;
            return false;
        }
        return true;
    }

    // Imports the module with these bytes; `answers` answer the run's
    // questions in turn (the overwrite question, the stop question). With
    // `pressStop` Stop is pressed as soon as the store has begun the file's
    // last step, its class text.
    std::optional<ReimportFigures> import(const QByteArray &module, const QList<int> &answers, bool pressStop)
    {
        if (!writeFile(m_source.filePath(QStringLiteral("Big.bas")), module)) {
            QTextStream(stderr) << "cannot write the module" << Qt::endl;
            return std::nullopt;
        }
        m_messages.clear();
        m_messages.answers = answers;
        TimingFace face;
        importexport::ImportRoad road(*m_lib, face);
        std::atomic<bool> lastStep = false;
        qint64 pressedAt = -1;
        if (pressStop) {
            road.setStepHook([&lastStep](const QString &, int done, int total) {
                if (done + 1 >= total)
                    lastStep = true;
            });
            face.onTurn = [&] {
                if (lastStep && pressedAt < 0) {
                    pressedAt = face.now();
                    importexport::askToStopImport(*m_lib, true);
                }
            };
        }
        importexport::ImportRequest request;
        request.files = {QStringLiteral("Big.bas")};
        request.appName = QStringLiteral("Reimport");
        request.appPath = m_source.path();
        request.languageText = QStringLiteral("Visual Basic");
        resetPeakMemory();
        (void)face.now();
        const importexport::ImportResult result = road.run(request);
        ReimportFigures figures;
        figures.ms = face.now();
        figures.peakKb = peakMemoryKb();
        figures.longestPauseMs = face.longestPause;
        figures.turns = face.turns;
        if (pressedAt >= 0)
            figures.stopMs = figures.ms - pressedAt;
        if (!result.ranToResult) {
            QTextStream(stderr) << "the import did not run: " << m_messages.firstError() << Qt::endl;
            return std::nullopt;
        }
        const QStringList report = face.report.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        figures.outcome = !m_messages.shown.isEmpty() && m_messages.shown.constLast().title == importexport::ImportResultTitle
                              ? m_messages.shown.constLast().text
                              : report.value(report.size() - 1).trimmed();
        return figures;
    }

    int procedures()
    {
        const auto rs = m_lib->connection()->query(QStringLiteral(
            "SELECT count(*) FROM tblCode d JOIN tblClass c ON c.classID = d.classID WHERE c.className = 'Big'"));
        return rs && !rs->isEmpty() ? rs->value(0, 0).toInt() : -1;
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_source;
    NullMessages m_messages;
    std::unique_ptr<datastore::Library> m_lib;
};

} // namespace

int runReimportBench(const ImportBenchOptions &options, const ReimportShapes &shapes)
{
    QTextStream out(stdout);
    const int n = shapes.procedures;
    out << "reimport_procedures " << n << '\n';
    const QByteArray first = bigModule("F", n, 0);
    for (const bool newNames : {true, false}) {
        if (!(newNames ? shapes.newNames : shapes.sameNames))
            continue;
        const QByteArray again = newNames ? bigModule("G", n, 1) : bigModule("F", n, 1);
        for (const bool yes : {true, false}) {
            if (!(yes ? shapes.yes : shapes.no))
                continue;
            const QString prefix = QStringLiteral("%1_%2_").arg(yes ? u"yes" : u"no", newNames ? u"new" : u"same");
            const int answer = yes ? datastore::MessageService::Yes : datastore::MessageService::No;
            for (const bool stop : {false, true}) {
                if (stop && !shapes.stop)
                    continue;
                ReimportLibrary library;
                if (!library.open(options.templatePath))
                    return 1;
                const auto firstRun = library.import(first, {}, false);
                if (!firstRun)
                    return 1;
                const auto run = library.import(again, {answer, datastore::MessageService::Yes}, stop);
                if (!run)
                    return 1;
                if (stop) {
                    out << prefix << "stop_ms " << run->stopMs << '\n'
                        << prefix << "stop_outcome " << run->outcome << '\n'
                        << prefix << "stop_procedures " << library.procedures() << '\n';
                    out.flush();
                    continue;
                }
                out << prefix << "first_ms " << firstRun->ms << '\n'
                    << prefix << "first_peak_mb " << firstRun->peakKb / 1024 << '\n'
                    << prefix << "ms " << run->ms << '\n'
                    << prefix << "ratio " << QString::number(double(run->ms) / double(std::max<qint64>(firstRun->ms, 1)), 'f', 2) << '\n'
                    << prefix << "peak_mb " << run->peakKb / 1024 << '\n'
                    << prefix << "longest_pause_ms " << run->longestPauseMs << '\n'
                    << prefix << "turns " << run->turns << '\n'
                    << prefix << "procedures " << library.procedures() << '\n'
                    << prefix << "outcome " << run->outcome << '\n';
                out.flush();
            }
        }
    }
    return 0;
}

} // namespace larkspan::bench
