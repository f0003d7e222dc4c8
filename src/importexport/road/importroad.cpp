#include "importroad.h"

#include "datastore/dates.h"
#include "datastore/items.h"
#include "datastore/keywordtexts.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "importexport/core/importreport.h"
#include "importexport/core/languages.h"
#include "importexport/core/parsers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

namespace larkspan::importexport {

namespace {

using datastore::CrLf;
using datastore::Library;

constexpr int ImportRoadCode = 11169;
// Before each statement of held rows (a statement may take some tens of
// milliseconds in the text indexes), the event loop comes in sooner, so
// that the wait and the statement together stay short.
constexpr qint64 HeldRowsYieldIntervalMs = 20;
// A batch is committed whenever the event loop is to come in between
// files, when the store has waited for the reader for a while, and once it
// holds this many files; a kill loses at most the open batch. Between
// files the event loop comes in this often: each commit writes the pages
// the batch changed, and syncs them and their journal, so a commit every
// tenth of a second made a large tree take a tenth longer.
constexpr qint64 EventsIntervalMs = 250;
constexpr int BatchFiles = 200;
// While a batch waits for another program's write: how long each try
// waits, and the pause between tries (the progress window stays alive).
constexpr int BusyTryMilliseconds = 50;
constexpr int BusyPauseMilliseconds = 20;
// After a batch, the pause that lets another program waiting to write
// take its turn before the next batch begins (a waiting statement of this
// program tries again every millisecond; see Connection::setBusyTimeout).
constexpr int TurnMilliseconds = 2;
// The keyword texts of this many comments are kept during a run.
constexpr qsizetype KeywordTextsKept = 4096;
// Held rows are written between files once they hold this many characters
// (the text indexes take about a tenth of a second for a million), so that
// the end of a batch does not fall on one file.
constexpr qint64 HeldCharacters = 1024 * 1024;

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// What stopped the storing, for the report.
QString storeFailureCause(const datastore::Error &error)
{
    QString cause;
    switch (-error.number & 0xff) {
    case SQLITE_FULL:
        cause = QStringLiteral("the disk is full");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = QStringLiteral("another program kept the library locked");
        break;
    case SQLITE_READONLY:
        cause = QStringLiteral("the library cannot be written");
        break;
    default:
        cause = QStringLiteral("the library could not be written");
        break;
    }
    return cause + QStringLiteral(" (") + error.description + QStringLiteral(")");
}

void logNotStored(const Library &lib, ImportState &state, const QString &file)
{
    state.importLog += QStringLiteral("  The file ") + file + QStringLiteral(" could not be stored: ")
        + storeFailureCause(*lib.storeFailure) + QStringLiteral(".") + CrLf;
}

void logNotSupported(ImportState &state, const QString &file)
{
    state.importLog += QStringLiteral("  ") + file + QStringLiteral(" was not imported as its extension is not supported.") + CrLf;
}

} // namespace

ImportRoad::ImportRoad(Library &lib, ImportFace &face, KeywordMaker makeKeywords, DateTest isDate)
    : m_lib(lib), m_face(face), m_makeKeywords(std::move(makeKeywords)), m_isDate(std::move(isDate))
{
    m_keywordTextsAhead = !m_makeKeywords;
    if (!m_makeKeywords) {
        m_makeKeywords = [this](Library &library, const QString &, const QString &, const QString &comment) {
            int keywordID = 0;
            datastore::addImportKeywordText(library, keywordTextOf(comment), keywordID);
            return keywordID;
        };
    }
    if (!m_isDate)
        m_isDate = [](const QString &text) { return datastore::parseDate(text).has_value(); };
    m_clock = monotonicMs;
}

QString ImportRoad::keywordTextOf(const QString &comment)
{
    // The licence at the head of every file of a tree is one comment.
    if (const auto it = m_keywordTexts.constFind(comment); it != m_keywordTexts.cend())
        return *it;
    if (m_keywordTexts.size() >= KeywordTextsKept)
        m_keywordTexts.clear();
    const QString keyword = datastore::importKeywordText(m_lib, comment);
    m_keywordTexts.insert(comment, keyword);
    return keyword;
}

QString ImportRoad::timeLabel(qint64 s)
{
    return QStringLiteral("Time: %1 :%2 :%3").arg(s / 3600).arg((s % 3600) / 60).arg(s % 60);
}

bool ImportRoad::isBlankText(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

bool ImportRoad::maybeYield(qint64 interval)
{
    const qint64 now = m_clock();
    if (now - m_lastYield < interval)
        return false;
    m_lastYield = now;
    letEventsIn();
    return true;
}

void ImportRoad::letEventsIn()
{
    std::optional<datastore::LongRun::Pause> pause;
    if (m_longRun)
        pause.emplace(*m_longRun);
    const datastore::Connection *db = m_lib.connection();
    if (db && db->inTransaction()) {
        // The open batch holds the library's write lock: the user could
        // leave a dialog open on it, and every other program would wait.
        m_face.yieldWhileStoring();
        return;
    }
    m_lastEvents = m_lastYield;
    askStopAsked();
    m_face.yieldToEvents();
}

void ImportRoad::askStopAsked()
{
    if (!std::exchange(m_lib.stopAsked, false) || m_lib.abortRequested)
        return;
    askToStopImport(m_lib, m_state.somethingImported);
}

void ImportRoad::closingSteps()
{
    m_face.closeGeneralProgress();
    if (m_state.overwriteAnswer == 6) {
        m_face.refreshIndex();
        m_state.overwriteAnswer = 0;
    }
}

ImportResult ImportRoad::run(const ImportRequest &request)
{
    ImportResult result;
    if (m_running)
        return result;
    m_running = true;
    // The run owns the library's writing until its last commit.
    m_longRun.emplace(m_lib.connection());
    struct Reset
    {
        bool &flag;
        std::optional<datastore::LongRun> &owned;
        ~Reset()
        {
            flag = false;
            owned.reset();
        }
    } reset{m_running, m_longRun};

    auto &messages = m_lib.messages();
    auto &state = m_state;

    QString check;
    if (request.files.isEmpty()) {
        check = QStringLiteral("Please select file(s) that you wish to import.");
        result.focus = ImportFocus::SourceList;
    } else if (isBlankText(request.appPath)) {
        check = QStringLiteral("Please specify an application path.");
        result.focus = ImportFocus::AppPath;
    } else if (isBlankText(request.languageText)) {
        check = QStringLiteral("Please specify the programming language for your application.");
        result.focus = ImportFocus::Language;
    }
    if (!check.isEmpty()) {
        datastore::showInfoMessage(messages, check, datastore::InfoTitle);
        closingSteps();
        return result;
    }
    const qsizetype fileCount = request.files.size();

    if (isBlankText(request.appName)) {
        const int answer = datastore::askYesNo(
            messages,
            QStringLiteral("Please specify an application name.") + CrLf + CrLf
                + QStringLiteral("If you do not supply an application name, all the classes/code imported will be "
                                 "listed under the category: Application Undefined.")
                + CrLf + CrLf + QStringLiteral("Would you like to supply an application name?"),
            datastore::QuestionTitle);
        if (answer == datastore::MessageService::Yes) {
            result.focus = ImportFocus::AppName;
            closingSteps();
            return result;
        }
    }
    QString &appName = m_appName;
    appName = isBlankText(request.appName) ? QString() : request.appName;
    const QString appPath = request.appPath;
    m_appPath = appPath;

    int &appID = m_appID;
    appID = 1;
    m_appInTree = false;
    m_endedAt.reset();
    if (!appName.isEmpty()) {
        if (datastore::getAppIDByName(m_lib, appName) >= 1) {
            const int answer = datastore::askYesNoCancel(
                messages,
                QStringLiteral("The application '") + appName
                    + QStringLiteral("' exists in the database. If the classes you would like to import now are also "
                                     "found in the database, would you like to overwrite the old contents?")
                    + CrLf + CrLf
                    + QStringLiteral("Click Yes to overwrite the old contents, click No to import new class contents "
                                     "only, click cancel to stop importing."),
                datastore::QuestionTitle);
            state.overwriteAnswer = answer;
            if (answer == datastore::MessageService::Cancel) {
                state.overwriteAnswer = 0;
                return result;
            }
            appID = datastore::getAppIDByName(m_lib, appName);
            m_appInTree = true;
        } else {
            // Stored at once, not with the first file: it stays whatever
            // becomes of the run. It waits for another program's write as
            // the files do.
            appID = 0;
            if (openBatch()) {
                appID = datastore::insertApplicationWithPath(m_lib, appName, appPath);
                if (appID > 0 && !commitBatch(result))
                    appID = 0;
                dropBatch();   // rolls back a failed insert
            }
            if (m_lib.storeFailure) {
                m_lib.report(ImportRoadCode, *m_lib.storeFailure);
                m_lib.storeFailure.reset();
            }
            if (appID <= 0) {
                // The insert reported its failure. Nothing may go to
                // "Application Undefined" instead.
                state.importLog.clear();
                state.importedFiles.clear();
                state.somethingImported = false;
                state.fileLoggedProblem = false;
                closingSteps();
                return result;
            }
        }
    }

    const qint64 start = m_clock();
    const float step = static_cast<float>(99.0 / static_cast<double>(fileCount));
    float total = 0;
    m_face.showProgress();
    m_lastYield = m_lastEvents = m_clock();

    for (const QString &line : request.reportLines)
        state.importLog += line + CrLf;
    m_lib.holdStoreFailures = true;
    m_lib.storeFailure.reset();
    markCommitted(result);
    ReadAhead::KeywordText keywordText;
    if (m_keywordTextsAhead)
        keywordText = [&lib = m_lib](const QString &comment) { return datastore::importKeywordText(lib, comment); };
    m_reader = std::make_unique<ReadAhead>(request.files, appPath, m_isDate, std::move(keywordText));
    qsizetype i = 0;
    bool failedBeforeFile = false;
    qsizetype firstNotStored = fileCount;   // after a stop
    for (; i < fileCount; ++i) {
        // Rather than wait for the reader, the store writes the rows held so
        // far, once they are enough to make a statement of their own worth it.
        if (m_held.characters() >= HeldCharacters / 8 && !m_reader->nextReady()) {
            writeHeldRows(result);
            if (m_endedAt)
                break;
        }
        FileWork work = prepareFile(i, request.files.at(i), result);
        if (m_endedAt || m_lib.storeFailure) {
            // The batch committed while the store waited for this file
            // failed: neither this file nor the ones after it are stored.
            failedBeforeFile = !m_endedAt;
            break;
        }
        storeFile(work, result, false);
        while (work.stopped && !m_endedAt && !m_lib.storeFailure) {
            // Stop was pressed in the middle of the file, which was rolled
            // back whole. The files before it are committed, and the question
            // is asked with nothing of the library held; if the user goes on,
            // the file is stored again from its start.
            if (!commitBatch(result))
                break;
            askStopAsked();
            if (m_lib.abortRequested)
                break;
            work.stopped = false;
            storeFile(work, result, false);
        }
        if (work.stopped) {
            firstNotStored = i;
            break;
        }
        if (m_endedAt)
            break;
        m_sinceCommit.push_back(std::move(work));
        if (m_held.characters() >= HeldCharacters && !m_lib.storeFailure) {
            writeHeldRows(result);
            if (m_endedAt)
                break;
        }
        m_face.fileProgress(0);
        total += step;
        m_face.totalProgress(total);
        if (m_lib.storeFailure)
            break;
        // The event loop comes in between files only once the batch is
        // committed (commitBatch lets it in then).
        if (m_batch && (m_pending.size() >= BatchFiles || m_clock() - m_lastEvents >= EventsIntervalMs)) {
            if (!commitBatch(result))
                break;
        }
        maybeYield();
        if (m_lib.abortRequested) {
            firstNotStored = i + 1;
            break;
        }
    }
    // The files stored before a stop stay.
    commitBatch(result);
    // Stop pressed while the last of them was stored: nothing is left to stop.
    m_lib.stopAsked = false;
    m_reader.reset();
    if (m_endedAt)
        i = *m_endedAt;
    m_endedAt.reset();
    if (m_lib.storeFailure && !m_lib.abortRequested) {
        const qsizetype notReached = fileCount - std::min(i + (failedBeforeFile ? 0 : 1), fileCount);
        if (notReached > 0) {
            state.importLog += QStringLiteral("  The import stopped there: the %1 file(s) after it were not imported.")
                                   .arg(notReached)
                + CrLf;
        }
    }
    m_lib.holdStoreFailures = false;
    m_lib.storeFailure.reset();
    // Everything is committed: what the user does from here on is stored
    // on its own.
    m_longRun.reset();
    m_face.closeProgress();

    const qint64 seconds = (m_clock() - start) / 1000;
    result.timeLabel = timeLabel(seconds);
    m_incNotSupported = false;

    // A stop that came when every file was stored, the last one whole,
    // stopped nothing: the run tells its result as any other.
    const bool stopped = m_lib.abortRequested && firstNotStored < fileCount;
    m_lib.abortRequested = false;
    if (stopped) {
        // What was stored, and what was not.
        state.importLog += QStringLiteral("  The import was stopped: the %1 file(s) from %2 on were not imported.")
                               .arg(fileCount - firstNotStored)
                               .arg(request.files.at(firstNotStored))
            + CrLf;
        datastore::showInfoMessage(messages, QStringLiteral("Code import was not completed."), ImportResultTitle);
        m_face.showReport(importReportText(state.importLog, state.importedFiles));
    } else if (state.importLog.isEmpty() && state.somethingImported) {
        datastore::showInfoMessage(messages, QStringLiteral("The code has been successfully imported."),
                                   ImportResultTitle);
    } else if (!state.importLog.isEmpty()) {
        m_face.showReport(importReportText(state.importLog, state.importedFiles));
    } else {
        datastore::showInfoMessage(messages, QStringLiteral("No code was found in the file(s)."), ImportResultTitle);
    }
    state.somethingImported = false;
    state.importLog.clear();
    state.importedFiles.clear();
    m_keywordTexts.clear();
    result.ranToResult = true;
    closingSteps();
    return result;
}

ImportRoad::FileWork ImportRoad::prepareFile(qsizetype index, const QString &file, ImportResult &result)
{
    FileWork work;
    work.index = index;
    work.file = file;
    const qsizetype logged = m_state.importLog.size();
    // Rather than wait for the reader with the batch open, the store
    // commits it; the event loop comes in then.
    ReadFile read = m_reader->take([this, &result] {
        if (!m_batch || commitBatch(result))
            maybeYield();
    });
    work.languageID = getLanguageIdByExt(read.extension, m_incNotSupported);
    if (work.languageID < 1) {
        logNotSupported(m_state, file);
    } else {
        work.listed = true;
        m_face.fileStarted(QStringLiteral("Importing ") + file);
        takeParsed(work, read, result);
    }
    work.log = m_state.importLog.mid(logged);
    m_state.importLog.truncate(logged);
    work.problem = m_state.fileLoggedProblem;
    m_state.fileLoggedProblem = false;
    return work;
}

void ImportRoad::takeParsed(FileWork &work, ReadFile &read, ImportResult &result)
{
    auto &state = m_state;
    const QString &file = work.file;
    switch (read.state) {
    case ReadFile::State::NoLanguage:
    case ReadFile::State::NoParser:
        logNotSupported(state, file);
        state.fileLoggedProblem = true;
        return;
    case ReadFile::State::Unreadable:
        state.importLog += QStringLiteral("  The file ") + file + QStringLiteral(" could not be read, so it was not imported.") + CrLf;
        state.fileLoggedProblem = true;
        return;
    case ReadFile::State::NotText:
        state.importLog += QStringLiteral("  ") + file + QStringLiteral(" was not imported as it is not a text file.") + CrLf;
        state.fileLoggedProblem = true;
        result.notText << file;
        return;
    case ReadFile::State::Empty:
        return;   // a file of no line: nothing to store, nothing to report
    case ReadFile::State::NoMemory:
        state.importLog += QStringLiteral("  The file ") + file
            + QStringLiteral(" could not be read: there was not enough memory, so it was not imported.") + CrLf;
        state.fileLoggedProblem = true;
        return;
    case ReadFile::State::Parsed:
        break;
    }
    ++result.files;
    m_face.fileProgress(50);
    if (read.plan->notThisLanguage) {
        m_incNotSupported = true;
        logNotSupported(state, file);
        state.fileLoggedProblem = true;
        return;
    }
    if (read.brokenUtf16) {
        state.importLog += QStringLiteral("  The file ") + file
            + QStringLiteral(" holds bytes that are no UTF-16 characters (an unpaired surrogate or an odd last byte): "
                             "they are stored changed, and the file will not be written back as it was.")
            + CrLf;
        state.fileLoggedProblem = true;
    }
    if (m_keywordTexts.size() + read.keywordTexts.size() > KeywordTextsKept)
        m_keywordTexts.clear();
    m_keywordTexts.insert(read.keywordTexts);
    work.relative = read.relative;
    work.form = read.form;
    work.plan = std::move(read.plan);
}

void ImportRoad::storeFile(FileWork &work, ImportResult &result, bool replaying)
{
    auto &state = m_state;
    if (!work.listed) {
        state.importLog += work.log;
        ++result.problems;
        return;
    }
    // Rows are held only where nothing of the file has to find them before
    // they are written: a file that could find them writes them first.
    bool hold = false;
    if (work.plan && !replaying) {
        hold = canHoldRows(*work.plan) && !m_heldPaths.contains(work.relative.toCaseFolded());
        if (!hold && !writeHeldRows(result))
            return;
        if (m_endedAt)
            return;
    }
    const qsizetype logged = state.importLog.size();
    state.importLog += work.log;
    state.fileLoggedProblem = work.problem;
    PendingFile pending;
    pending.file = work.file;
    if (work.plan)
        storePlan(work, pending, hold, replaying);
    if (work.stopped) {
        // Stored again from its start, or not at all, once the user has
        // answered the stop question.
        state.importLog.truncate(logged);
        state.fileLoggedProblem = false;
        return;
    }
    if (m_lib.storeFailure)
        logNotStored(m_lib, state, work.file);
    pending.problem = state.fileLoggedProblem || m_lib.storeFailure;
    if (pending.problem)
        ++result.problems;
    state.fileLoggedProblem = false;
    m_pending << pending;
}

void ImportRoad::storePlan(FileWork &work, PendingFile &pending, bool hold, bool replaying)
{
    auto &state = m_state;
    if (!openBatch())
        return;
    PlanTarget target;
    target.appID = m_appID;
    target.appName = m_appName;
    target.classPath = work.relative;
    target.appFolder = m_appPath;
    target.languageID = work.languageID;
    target.fileForm = work.form;
    // Stop pressed while the file is stored rolls it back whole (the run
    // asks then). Files stored again answer it only once they are all in
    // again.
    const bool importedBefore = state.somethingImported;
    ApplyYield yield = [this](int, int) {
        maybeYield();
        return false;
    };
    if (!replaying) {
        yield = [this](int done, int total) {
            if (maybeYield())
                m_face.fileProgress(50 + 50 * done / std::max(total, 1));
            return m_lib.stopAsked;
        };
    }
    const ApplyOutcome outcome =
        applyPlan(m_lib, state, *work.plan, target, m_makeKeywords, yield, hold ? &m_held : nullptr);
    if (!replaying)
        m_face.fileProgress(100);
    if (outcome.stopped || outcome.failed) {
        // Nothing of the file stays, so nothing of it counts as imported.
        work.stopped = outcome.stopped;
        state.somethingImported = importedBefore;
        state.fileLoggedProblem = true;
        if (outcome.failed)
            state.importLog += QStringLiteral("  The file ") + work.file
                               + QStringLiteral(" could not be stored, so it was not imported.") + CrLf;
        return;
    }
    if (hold)
        m_heldPaths.insert(work.relative.toCaseFolded());
    pending.classID = outcome.classID;
    pending.procedureMark = work.plan->procedureMark;
    pending.classStored = outcome.classStored;
    pending.procedures = outcome.proceduresStored;
}

bool ImportRoad::openBatch()
{
    if (m_batch)
        return true;
    auto db = m_lib.db();
    if (!db) {
        m_lib.storeFailure = db.error();
        return false;
    }
    // Each try waits only briefly, so Stop is still answered at once while
    // another program writes.
    (*db)->setBusyTimeout(BusyTryMilliseconds);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        m_batchWords.emplace(m_lib);
        m_batch.emplace(**db);
        if (m_batch->begun())
            break;
        const datastore::Error error = m_batch->begun().error();
        m_batch.reset();
        m_batchWords.reset();
        if (!isBusy(error) || waited.elapsed() >= m_lib.writeWaitMilliseconds) {
            m_lib.storeFailure = error;
            break;
        }
        letEventsIn();
        if (m_lib.abortRequested)
            break;
        QThread::msleep(BusyPauseMilliseconds);
    }
    (*db)->setBusyTimeout(datastore::Connection::BusyTimeoutMs);
    return m_batch.has_value();
}

bool ImportRoad::writeHeldRows(ImportResult &result)
{
    m_heldPaths.clear();
    if (m_held.isEmpty())
        return true;
    auto db = m_lib.db();
    if (db) {
        auto written = m_held.write(**db, [this] { maybeYield(HeldRowsYieldIntervalMs); });
        if (written)
            return true;
    }
    m_held.clear();
    if (m_lib.storeFailure) {
        loseBatch(result);
        return false;
    }
    replayBatch(result);
    return true;
}

void ImportRoad::replayBatch(ImportResult &result)
{
    dropBatch();
    // The report and the counts as the last batch left them; each file
    // writes its own part again.
    m_state.importLog.truncate(m_committed.logSize);
    result.problems = m_committed.problems;
    m_state.somethingImported = m_committed.somethingImported;
    m_pending.clear();
    for (FileWork &work : m_sinceCommit) {
        storeFile(work, result, true);
        if (m_lib.storeFailure) {
            m_endedAt = work.index;
            break;
        }
    }
}

bool ImportRoad::commitBatch(ImportResult &result)
{
    if (!writeHeldRows(result))
        return false;
    // After a store failure the files before it are still committed when
    // the engine kept them (it rolled back only the failed statement).
    const bool failedBefore = m_lib.storeFailure.has_value();
    const bool hadBatch = m_batch.has_value();
    bool committed = !m_batch;
    if (!committed && m_reader) {
        // Writing a batch of files out may take a tenth of a second: the
        // progress window repaints right before it.
        letEventsIn();
        m_lastYield = m_clock();
    }
    QElapsedTimer waited;
    waited.start();
    while (!committed) {
        // A busy commit (another program still reading) leaves the batch open.
        auto r = m_batch->commit();
        committed = static_cast<bool>(r);
        if (committed)
            break;
        if (failedBefore || !isBusy(r.error()) || waited.elapsed() >= m_lib.writeWaitMilliseconds) {
            if (!m_lib.storeFailure)
                m_lib.storeFailure = r.error();
            loseBatch(result);
            return false;
        }
        QThread::msleep(BusyPauseMilliseconds);
    }
    m_batch.reset();
    if (m_batchWords) {
        m_batchWords->flush();
        m_batchWords.reset();
    }
    for (const PendingFile &file : std::as_const(m_pending)) {
        if (!file.problem)
            m_state.importedFiles << file.file;
        if (file.classStored)
            ++result.classes;
        result.procedures += file.procedures;
        if (file.classID != 0)
            m_face.showImportedClass(m_appID, m_appName, file.classID, file.procedureMark, m_appInTree);
    }
    m_pending.clear();
    markCommitted(result);
    if (m_reader && hadBatch) {
        // Another program that waits to write takes its turn, then the
        // event loop comes in: nothing of the library is held now.
        QThread::msleep(TurnMilliseconds);
        m_lastYield = m_clock();
        letEventsIn();
    }
    return !m_lib.storeFailure;
}

void ImportRoad::loseBatch(ImportResult &result)
{
    dropBatch();   // rolls back whatever the engine left of it
    for (const PendingFile &file : std::as_const(m_pending)) {
        // A file that stored nothing lost nothing.
        if (file.classID == 0) {
            if (!file.problem)
                m_state.importedFiles << file.file;
            continue;
        }
        logNotStored(m_lib, m_state, file.file);
        if (!file.problem)
            ++result.problems;
    }
    m_pending.clear();
    markCommitted(result);
}

void ImportRoad::dropBatch()
{
    m_batch.reset();
    m_batchWords.reset();
    m_held.clear();
    m_heldPaths.clear();
}

void ImportRoad::markCommitted(const ImportResult &result)
{
    m_committed = Committed{m_state.importLog.size(), result.problems, m_state.somethingImported};
    m_sinceCommit.clear();
}

bool askToStopImport(Library &lib, bool somethingImported)
{
    // In the middle of a file the run holds the library's write lock: the
    // box would keep every other program waiting for as long as it is open.
    // The run asks once it has let the lock go.
    if (const datastore::Connection *db = lib.connection(); db && db->inTransaction()) {
        lib.stopAsked = true;
        return false;
    }
    // Asked during a listing too, and before a run stored anything: it says
    // what has happened so far.
    const QString sofar = somethingImported ? QStringLiteral("Some code has been imported.")
                                            : QStringLiteral("No code has been imported yet.");
    const int answer = datastore::askYesNo(lib.messages(),
                                           sofar + QStringLiteral("  Are you sure you want to stop? ")
                                               + CrLf + CrLf
                                               + QStringLiteral("           Click Yes to stop.  Click No to continue."),
                                           QStringLiteral("Import Code File"));
    lib.abortRequested = answer == datastore::MessageService::Yes;
    return lib.abortRequested;
}

} // namespace larkspan::importexport
