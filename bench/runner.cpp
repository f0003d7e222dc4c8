#include "runner.h"

#include "nullmessages.h"
#include "datastore/browsequeries.h"
#include "datastore/cascades.h"
#include "datastore/copies.h"
#include "datastore/keywords.h"
#include "datastore/library.h"
#include "datastore/search.h"
#include "search/core/topiclist.h"
#include "search/core/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace larkspan::bench {

using namespace larkspan::datastore;

namespace {

// An operation runs at least the asked number of times, and fast ones more
// often, until this much time was measured or this many samples were taken.
constexpr double SteadyMilliseconds = 100.0;
constexpr int MaxSamples = 1000;

// What one operation worked on, picked before the clock runs.
struct Targets
{
    int expandAppID = 0;
    int expandClassID = 0;
    int pageCodeID = 0;
    int pageKeywordID = 0;   // the keyword row of that procedure
    int bigAppID = 0;
    int bigAppProcedures = 0;
    QString searchWord;
};

// The row in the middle of a result ordered by its count: an item of typical
// size, which is the same size in a small and a large library.
QVariant middleRow(Connection &db, const QString &sql, const Params &params = {})
{
    auto rows = db.query(sql, params);
    if (!rows || rows->isEmpty())
        return {};
    return rows->value((rows->rowCount() - 1) / 2, 0);
}

// A figure of a running process's memory, in MB; 0 when the system does
// not say. "VmHWM": the most it has held so far, file pages it maps
// included; "RssAnon": what it holds of its own now (heap, stacks), without
// the file pages a map shares with the system's file cache.
double memoryMegabytes(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The search pane's list filled with a search's result: the topics it
// lists, nothing on failure. What a view then shows of it is built for the
// rows on the screen only, whatever the number of rows.
std::optional<int> listed(search::TopicList &list, std::optional<RecordSet> rows)
{
    if (!rows)
        return std::nullopt;
    list.setRecords(std::move(*rows));
    return list.rowCount();
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
}

// Copies a file and waits until the copy is on the disk: otherwise the first
// commit of a timed write would pay for writing the whole copy out.
bool copyToDisk(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    if (!QFile::copy(from, to))
        return false;
    QFile copy(to);
    return copy.open(QIODevice::ReadWrite) && ::fsync(copy.handle()) == 0;
}

class Bench final
{
public:
    explicit Bench(const RunOptions &options)
        : m_options(options), m_out(stdout), m_err(stderr)
    {
    }

    int run();

private:
    using Work = std::function<std::optional<int>()>;   // rows touched, nothing on failure
    using Setup = std::function<bool()>;

    // `check`, when given, runs after the clock has stopped and answers the
    // rows the work really touched, read back from the library.
    void time(const QString &name, const Work &work, const Setup &setup = {}, const Work &check = {});
    bool pickTargets();
    bool placeCopy() const;
    void reads();
    void peers();
    void languages();
    bool writeTexts(const QString &column, const QString &file);
    void writes();
    void startUp();

    QString sourcePath() const { return QDir(m_options.folder).filePath(LibraryFileName); }

    RunOptions m_options;
    NullMessages m_messages;
    // The reads work on a copy of the library, made once: closing a library
    // refreshes the planner's statistics in it, and a run must leave the
    // library as it found it, so that every run measures the same file.
    std::unique_ptr<Library> m_reads;
    QTextStream m_out;
    QTextStream m_err;
    Targets m_targets;
    std::optional<QTemporaryDir> m_scratch;
    bool m_failed = false;
};

void Bench::time(const QString &name, const Work &work, const Setup &setup, const Work &check)
{
    std::vector<double> samples;
    std::optional<int> rows;
    QString failure;
    double total = 0;
    for (int i = 0; failure.isEmpty(); ++i) {
        // Reads of a few microseconds are repeated until their median is steady.
        if (i >= m_options.repeat && (total >= SteadyMilliseconds || i >= MaxSamples))
            break;
        m_messages.clear();
        if (setup && !setup()) {
            failure = QStringLiteral("its preparation failed");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        rows = work();
        const qint64 ns = clock.nsecsElapsed();
        if (rows && check)
            rows = check();
        if (!rows)
            failure = m_messages.firstError().isEmpty() ? QStringLiteral("it reported no success")
                                                        : m_messages.firstError();
        else
            samples.push_back(static_cast<double>(ns) / 1.0e6);
        total += static_cast<double>(ns) / 1.0e6;
    }
    if (!failure.isEmpty()) {
        m_failed = true;
        m_out << name << " failed" << Qt::endl;
        m_err << "# " << name << " failed: " << QString(failure).replace(QStringLiteral("\r\n"), QStringLiteral(" "))
              << Qt::endl;
        return;
    }
    m_out << name << ' ' << QString::number(median(samples), 'f', 4) << Qt::endl;
    m_err << "#   " << name << ": " << *rows << " rows" << Qt::endl;
}

bool Bench::pickTargets()
{
    Connection &db = *m_reads->connection();
    Targets &t = m_targets;
    t.expandAppID = middleRow(db, QStringLiteral(
        "SELECT appID FROM (SELECT a.appID AS appID, (SELECT count(*) FROM tblClass c WHERE c.appID = a.appID) AS n "
        "FROM tblApplication a WHERE a.appID <> 1) ORDER BY n, appID")).toInt();
    t.expandClassID = middleRow(db, QStringLiteral(
        "SELECT classID FROM (SELECT c.classID AS classID, (SELECT count(*) FROM tblCode cd "
        "WHERE cd.classID = c.classID) AS n FROM tblClass c WHERE c.appID = ?1) ORDER BY n, classID"),
        {t.expandAppID}).toInt();
    t.pageCodeID = middleRow(db, QStringLiteral("SELECT codeID FROM tblCode ORDER BY codeID")).toInt();
    t.pageKeywordID = middleRow(db, QStringLiteral("SELECT keywordID FROM tblCode WHERE keywordID IS NOT NULL "
                                                   "ORDER BY codeID")).toInt();
    t.searchWord = middleRow(db, QStringLiteral(
        "SELECT searchWord FROM (SELECT sw.searchWord AS searchWord, sw.searchWordID AS id, count(*) AS n "
        "FROM tblSearchWord sw INNER JOIN tblKeyword_link_searchWord kl ON kl.searchWordID = sw.searchWordID "
        "GROUP BY sw.searchWordID) ORDER BY n, id")).toString();
    if (auto big = db.query(QStringLiteral(
            "SELECT c.appID, count(*) AS n FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID "
            "WHERE c.appID <> 1 GROUP BY c.appID ORDER BY n DESC, c.appID LIMIT 1"));
        big && !big->isEmpty()) {
        t.bigAppID = big->value(0, 0).toInt();
        t.bigAppProcedures = big->value(0, 1).toInt();
    }

    auto count = [&](const char *table) {
        auto r = db.query(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
        return r ? r->value(0, 0).toLongLong() : -1;
    };
    m_err << "# library " << sourcePath() << ": " << count("tblApplication") << " applications, "
          << count("tblClass") << " classes, " << count("tblCode") << " procedures, " << count("tblSearchWord")
          << " search words, " << QFileInfo(sourcePath()).size() / (1024 * 1024) << " MiB" << Qt::endl;
    m_err << "# targets: application " << t.expandAppID << ", class " << t.expandClassID << ", procedure "
          << t.pageCodeID << ", search word \"" << t.searchWord << "\", big application " << t.bigAppID << " ("
          << t.bigAppProcedures << " procedures)" << Qt::endl;
    return t.expandAppID > 0 && t.expandClassID > 0 && t.pageCodeID > 0 && t.pageKeywordID > 0
        && !t.searchWord.isEmpty();
}

// A fresh copy of the library in the scratch folder, for the operations that
// change it.
bool Bench::placeCopy() const
{
    return copyToDisk(sourcePath(), QDir(m_scratch->path()).filePath(LibraryFileName));
}

void Bench::reads()
{
    const Targets &t = m_targets;
    Library &lib = *m_reads;
    auto rows = [](const std::optional<RecordSet> &r) -> std::optional<int> {
        return r ? std::optional<int>(r->rowCount()) : std::nullopt;
    };
    time(QStringLiteral("contents_top_level"), [&]() -> std::optional<int> {
        auto apps = readAppsWithClasses(lib);
        auto undefined = openUnAppsWithCount(lib);
        if (!apps || !undefined)
            return std::nullopt;
        return static_cast<int>(apps->size()) + undefined->rowCount();
    });
    time(QStringLiteral("all_search_words"), [&]() -> std::optional<int> {
        const auto count = openAllSearchWords(lib, [](QStringView) {});
        return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
    });
    time(QStringLiteral("expand_application"), [&] { return rows(openClassesWithCodeCount(lib, t.expandAppID)); });
    time(QStringLiteral("expand_class"), [&] { return rows(openClassCodeIDsNames(lib, t.expandClassID)); });
    time(QStringLiteral("page_record"), [&] { return rows(openMiniCode(lib, t.pageCodeID)); });
    // The search pane's search-word statement, its list filled, and the
    // saved query behind the index's Display; the code and comment searches
    // run beside their peers.
    search::TopicList list;
    time(QStringLiteral("keyword_search"), [&] {
        return listed(list, findBySearchWordWhere(lib, SqlCondition::equals(SearchColumn::SearchWord, t.searchWord)));
    });
    time(QStringLiteral("index_word_lookup"), [&] {
        QString word = t.searchWord;
        return rows(findCodeBySearchWordName(lib, word));
    });
}

void Bench::writes()
{
    const Targets &t = m_targets;
    Library copy(m_messages, m_scratch->path());
    auto freshCopy = [&] {
        closeDatabase(copy);
        if (!placeCopy())
            return false;
        openDatabase(copy);
        return copy.connection() != nullptr;
    };

    auto count = [&](const QString &sql, int id) -> std::optional<int> {
        auto r = copy.connection()->query(sql, {id});
        return r ? std::optional<int>(r->value(0, 0).toInt()) : std::nullopt;
    };

    if (t.bigAppID > 0) {
        time(QStringLiteral("delete_application"),
             [&]() -> std::optional<int> { return deleteApplication(copy, t.bigAppID) ? 0 : std::optional<int>(); },
             freshCopy,
             [&]() -> std::optional<int> {
                 // Nothing of the application may be left.
                 const auto left = count(QStringLiteral("SELECT (SELECT count(*) FROM tblApplication WHERE appID = ?1)"
                                                        " + (SELECT count(*) FROM tblClass WHERE appID = ?1)"),
                                         t.bigAppID);
                 if (!left || *left != 0)
                     return std::nullopt;
                 return t.bigAppProcedures;
             });
    }

    // A word new to the library linked to the keyword row of a typical
    // procedure: the look-up of the word, its insert and the link. The words
    // pile up in one fresh copy.
    int words = 0;
    bool linkPlaced = false;
    QString newWord;
    time(QStringLiteral("link_search_word"),
         [&]() -> std::optional<int> {
             newWord = QStringLiteral("benchword%1").arg(++words);
             return linkSearchWord(copy, newWord, t.pageKeywordID) ? std::optional<int>(1) : std::nullopt;
         },
         [&] { return std::exchange(linkPlaced, true) || freshCopy(); },
         [&]() -> std::optional<int> {
             auto r = copy.connection()->query(
                 QStringLiteral("SELECT count(*) FROM tblKeyword_link_searchWord kl INNER JOIN tblSearchWord sw "
                                "ON sw.searchWordID = kl.searchWordID WHERE kl.keywordID = ?1 AND sw.searchWord = ?2"),
                 {t.pageKeywordID, newWord});
             return r && r->value(0, 0).toInt() == 1 ? std::optional<int>(1) : std::nullopt;
         });

    // Each copy gets a name of its own; they pile up in one fresh copy of the
    // library, which changes nothing that a copy reads.
    int copies = 0;
    int newClassID = 0;
    bool copyPlaced = false;
    time(QStringLiteral("copy_class"),
         [&]() -> std::optional<int> {
             newClassID = copyClassWithCodes(copy, t.expandAppID, t.expandClassID,
                                             QStringLiteral("BenchCopy%1").arg(++copies));
             return newClassID > 0 ? std::optional<int>(0) : std::nullopt;
         },
         [&] { return std::exchange(copyPlaced, true) || freshCopy(); },
         [&] { return count(QStringLiteral("SELECT count(*) FROM tblCode WHERE classID = ?1"), newClassID); });

    time(QStringLiteral("compact"),
         [&]() -> std::optional<int> {
             compactDatabase(copy);
             for (const NullMessages::Box &box : std::as_const(m_messages.shown)) {
                 if (box.text.contains(QLatin1String("successfully compacted")))
                     return 1;
             }
             return std::nullopt;
         },
         [&] {
             closeDatabase(copy);
             return placeCopy();
         });
}

// The code and comment searches for words of every spread, each beside the
// usual command-line tools looking for the same word in the same texts
// (every procedure's code, or comment, written to one file): grep always,
// rg when it is installed. Writing the files is not timed.
//   rare    a word in no text (the picked search word)
//   quarter a word in about a quarter of the procedures
//   every   a word in (nearly) every one
//   two     a word of two letters, which the trigram index cannot narrow
void Bench::peers()
{
    const Targets &t = m_targets;
    struct Spread
    {
        QLatin1StringView suffix;
        QString codeWord;
        QString commentWord;
    };
    const Spread spreads[] = {
        {QLatin1StringView(""), t.searchWord, t.searchWord},
        {QLatin1StringView("_quarter"), QStringLiteral("std::string"), QStringLiteral("handling")},
        {QLatin1StringView("_every"), QStringLiteral("total"), QStringLiteral("the")},
        {QLatin1StringView("_two"), QStringLiteral("if"), QStringLiteral("of")},
    };
    openDatabase(*m_reads);
    const QString codeFile = QDir(m_scratch->path()).filePath(QStringLiteral("code-texts.txt"));
    const QString commentFile = QDir(m_scratch->path()).filePath(QStringLiteral("comment-texts.txt"));
    if (!writeTexts(QStringLiteral("code"), codeFile) || !writeTexts(QStringLiteral("codeComment"), commentFile)) {
        m_out << "peers failed" << Qt::endl;
        m_failed = true;
        closeDatabase(*m_reads);
        return;
    }
    m_err << "# peers: code texts of " << QFileInfo(codeFile).size() / (1024 * 1024) << " MiB, comments of "
          << QFileInfo(commentFile).size() / (1024 * 1024) << " MiB, each in one file" << Qt::endl;

    const auto peer = [&](const QString &name, const QString &program, const QString &word, const QString &file) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            m_err << "# " << name << " left out: " << program << " is not installed" << Qt::endl;
            return;
        }
        time(name, [&]() -> std::optional<int> {
            QProcess child;
            child.start(path, {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("--"),
                               word, file});
            if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit
                || child.exitCode() > 1)
                return std::nullopt;
            return child.readAllStandardOutput().trimmed().toInt();
        });
    };
    Library &lib = *m_reads;
    search::TopicList list;
    for (const Spread &spread : spreads) {
        const QString code = QStringLiteral("code") + spread.suffix;
        // The pane's condition: the word in the code or in its class's declarations.
        const SqlCondition condition =
            search::buildFieldCondition(spread.codeWord, {SearchColumn::Code, SearchColumn::ClassDI}).condition;
        time(code + QStringLiteral("_search"), [&] { return listed(list, findCodeWhere(lib, condition)); });
        peer(QStringLiteral("grep_") + code + QStringLiteral("_ms"), QStringLiteral("grep"), spread.codeWord,
             codeFile);
        peer(QStringLiteral("rg_") + code + QStringLiteral("_ms"), QStringLiteral("rg"), spread.codeWord, codeFile);
    }
    for (const Spread &spread : spreads) {
        const QString comment = QStringLiteral("comment") + spread.suffix;
        time(comment + QStringLiteral("_search"),
             [&] { return listed(list, findCodeByComment(lib, spread.commentWord)); });
        peer(QStringLiteral("grep_") + comment + QStringLiteral("_ms"), QStringLiteral("grep"), spread.commentWord,
             commentFile);
        peer(QStringLiteral("rg_") + comment + QStringLiteral("_ms"), QStringLiteral("rg"), spread.commentWord,
             commentFile);
    }
    QFile::remove(codeFile);
    QFile::remove(commentFile);
    closeDatabase(*m_reads);
}

// The searches with a language right after language links were added as an
// import of pages adds them (a page class's procedures, each with the script
// language it is written in): the library's statistics were gathered before
// the links were there, and the engine knows nothing of them until the
// library has been closed once. Each search is timed then ("stale") and
// after one close ("fresh"), beside the same search without a language. The
// links go into the copy the reads work on, never into the library.
void Bench::languages()
{
    Library &lib = *m_reads;
    {
        auto db = Connection::open(QDir(m_scratch->path()).filePath(QStringLiteral("reads/") + LibraryFileName));
        if (!db || !(*db)->executeScript(QStringLiteral(
                       "BEGIN;"
                       "UPDATE tblClass SET languageID = 6 WHERE classID % 7 = 0 AND classID > 1;"
                       "INSERT INTO tblCode_Link_Language (codeID, languageID)"
                       " SELECT codeID, 7 + codeID % 2 FROM tblCode WHERE classID % 7 = 0 AND classID > 1"
                       " AND codeID NOT IN (SELECT codeID FROM tblCode_Link_Language);"
                       "COMMIT"))) {
            m_out << "languages failed" << Qt::endl;
            m_failed = true;
            return;
        }
        auto links = (*db)->query(QStringLiteral("SELECT count(*) FROM tblCode_Link_Language"));
        m_err << "# languages: " << (links ? links->integer(0, 0) : -1) << " language links" << Qt::endl;
    }
    search::TopicList list;
    const SqlCondition code =
        search::buildFieldCondition(QStringLiteral("std::string"), {SearchColumn::Code, SearchColumn::ClassDI})
            .condition;
    const QString comment = QStringLiteral("handling");
    constexpr int VBScript = 8;
    constexpr int JavaScript = 7;
    constexpr int Asp = 6;
    for (const QLatin1StringView statistics : {QLatin1StringView("stale"), QLatin1StringView("fresh")}) {
        openDatabase(lib);
        if (auto stats = lib.connection()->query(QStringLiteral(
                "SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")); stats && stats->integer(0, 0)) {
            auto rows = lib.connection()->query(QStringLiteral(
                "SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'tblCode_Link_Language'"));
            m_err << "# " << statistics << ": " << (rows ? rows->integer(0, 0) : -1)
                  << " statistics rows of the language links" << Qt::endl;
        }
        const QString suffix = QLatin1Char('_') + statistics + QStringLiteral("_search");
        time(QStringLiteral("comment") + suffix, [&] { return listed(list, findCodeByComment(lib, comment)); });
        time(QStringLiteral("comment_vbscript") + suffix,
             [&] { return listed(list, findCodeByCommentLanguage(lib, comment, VBScript)); });
        time(QStringLiteral("comment_javascript") + suffix,
             [&] { return listed(list, findCodeByCommentLanguage(lib, comment, JavaScript)); });
        time(QStringLiteral("comment_asp") + suffix,
             [&] { return listed(list, findCodeByCommentLanguage(lib, comment, Asp)); });
        time(QStringLiteral("code") + suffix, [&] { return listed(list, findCodeWhere(lib, code)); });
        time(QStringLiteral("code_vbscript") + suffix,
             [&] { return listed(list, findCodeWhereLanguage(lib, code, VBScript)); });
        time(QStringLiteral("name_vbscript") + suffix,
             [&] { return listed(list, findCodeByNameLanguage(lib, QStringLiteral("%Get%"), VBScript)); });
        // The statistics are gathered as the library closes.
        closeDatabase(lib);
    }
}

// One column of every procedure written to `file`, a text a line.
bool Bench::writeTexts(const QString &column, const QString &file)
{
    // Through the copy the reads use: the library itself is never opened.
    Connection *db = m_reads->connection();
    if (!db)
        return false;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // In slices, so that a large library never sits in memory whole. The
    // column is one of two fixed names.
    constexpr int Slice = 20000;
    const QString sql = QStringLiteral("SELECT codeID, %1 FROM tblCode WHERE codeID > ?1 AND %1 IS NOT NULL "
                                       "ORDER BY codeID LIMIT ?2")
                            .arg(column);
    for (qint64 after = 0;;) {
        auto rows = db->query(sql, {after, Slice});
        if (!rows)
            return false;
        if (rows->isEmpty())
            break;
        for (int r = 0; r < rows->rowCount(); ++r) {
            out.write(rows->value(r, 1).toString().toUtf8());
            out.write("\r\n");
        }
        after = rows->integer(rows->rowCount() - 1, u"codeID");
    }
    return out.flush() && out.error() == QFileDevice::NoError;
}

// The program's start-up, from process start to the main window shown with
// its tree and index filled, timed on a child process: the browser is a
// separate tool, so that this one links the UI-free core only.
void Bench::startUp()
{
    const QString tool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("larkspan-bench-startup"));
    if (!QFileInfo(tool).isExecutable()) {
        m_err << "# startup left out: " << tool << " is not built" << Qt::endl;
        return;
    }
    // Its own copy: start-up and shut-down write the window settings.
    const QString folder = QDir(m_scratch->path()).filePath(QStringLiteral("startup"));
    if (!QDir().mkpath(folder) || !copyToDisk(sourcePath(), QDir(folder).filePath(LibraryFileName))) {
        m_out << "startup failed" << Qt::endl;
        m_failed = true;
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::unique_ptr<QProcess> child;
    QList<QByteArray> ready;   // "ready", tree nodes, index words
    std::vector<double> peaks;      // MB held at its highest, by the time it was ready
    std::vector<double> owned;      // MB of its own when ready
    std::vector<double> shutdowns;  // ms from ready to its end

    time(QStringLiteral("startup"),
         [&]() -> std::optional<int> {
             child = std::make_unique<QProcess>();
             child->setProcessEnvironment(environment);
             child->start(tool, {folder});
             QByteArray output;
             while (!output.contains('\n') && child->waitForReadyRead(60000))
                 output += child->readAllStandardOutput();
             ready = output.trimmed().split(' ');
             if (ready.size() != 3 || ready.at(0) != "ready")
                 return std::nullopt;
             return ready.at(1).toInt() + ready.at(2).toInt();
         },
         {},
         [&]() -> std::optional<int> {
             // The shut-down is not part of the time, but it must succeed.
             if (const double anonymous = memoryMegabytes(child->processId(), "RssAnon"); anonymous > 0)
                 owned.push_back(anonymous);
             if (const double peak = memoryMegabytes(child->processId(), "VmHWM"); peak > 0)
                 peaks.push_back(peak);
             QElapsedTimer clock;
             clock.start();
             if (!child->waitForFinished(60000) || child->exitStatus() != QProcess::NormalExit
                 || child->exitCode() != 0)
                 return std::nullopt;
             shutdowns.push_back(static_cast<double>(clock.nsecsElapsed()) / 1.0e6);
             return ready.at(1).toInt() + ready.at(2).toInt();
         });
    if (ready.size() == 3)
        m_err << "#   startup: " << ready.at(1) << " top-level nodes, " << ready.at(2) << " index words" << Qt::endl;
    if (!peaks.empty())
        m_out << "startup_peak_mb " << QString::number(median(peaks), 'f', 1) << Qt::endl;
    if (!owned.empty())
        m_out << "startup_anon_mb " << QString::number(median(owned), 'f', 1) << Qt::endl;
    if (!shutdowns.empty())
        m_out << "shutdown " << QString::number(median(shutdowns), 'f', 4) << Qt::endl;
}

int Bench::run()
{
    if (!QFileInfo(sourcePath()).isFile()) {
        m_err << "There is no library at " << sourcePath() << Qt::endl;
        return 2;
    }
    // Beside the library, so that copies and compaction write to the same disk.
    m_scratch.emplace(QDir(m_options.folder).filePath(QStringLiteral("bench-scratch-XXXXXX")));
    if (!m_scratch->isValid()) {
        m_err << "Cannot create a scratch folder in " << m_options.folder << Qt::endl;
        return 1;
    }
    const QString readsFolder = QDir(m_scratch->path()).filePath(QStringLiteral("reads"));
    if (!QDir().mkpath(readsFolder) || !copyToDisk(sourcePath(), QDir(readsFolder).filePath(LibraryFileName))) {
        m_err << "Cannot copy the library into " << readsFolder << Qt::endl;
        return 1;
    }
    m_reads = std::make_unique<Library>(m_messages, readsFolder);
    m_reads->mappedReads = !m_options.unmapped;
    time(QStringLiteral("open_library"),
         [&]() -> std::optional<int> {
             openDatabase(*m_reads);
             return m_reads->connection() ? std::optional<int>(1) : std::nullopt;
         },
         [&] {
             closeDatabase(*m_reads);
             return true;
         });
    if (!m_reads->connection())
        return 1;
    if (!pickTargets()) {
        m_err << "The library holds no application with a class and a procedure, or no search word." << Qt::endl;
        return 1;
    }
    if (m_options.searchesOnly) {
        closeDatabase(*m_reads);
        peers();
        return m_failed ? 1 : 0;
    }
    if (m_options.startupOnly) {
        closeDatabase(*m_reads);
        startUp();
        return m_failed ? 1 : 0;
    }
    if (m_options.languagesOnly) {
        closeDatabase(*m_reads);
        languages();
        return m_failed ? 1 : 0;
    }
    reads();
    closeDatabase(*m_reads);
    peers();
    writes();
    startUp();
    return m_failed ? 1 : 0;
}

} // namespace

int runBenchmarks(const RunOptions &options)
{
    Bench bench(options);
    return bench.run();
}

} // namespace larkspan::bench
