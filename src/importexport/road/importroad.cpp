#include "importroad.h"

#include "datastore/dates.h"
#include "datastore/items.h"
#include "datastore/keywords.h"
#include "datastore/keywordtexts.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "datastore/textmatch.h"
#include "importexport/core/importreport.h"
#include "importexport/core/languages.h"
#include "importexport/core/parsers.h"
#include "text/ownertype.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace larkspan::importexport {

namespace {

using datastore::CrLf;
using datastore::Library;
using datastore::MessageService;

constexpr int ImportRoadCode = 11169;
constexpr int ApplicationOwner = 1;
// A batch is committed whenever the event loop is to come in between
// files, when the store has waited for the reader for a while, and once it
// holds this many files; a kill loses at most the open batch. Between
// files the event loop comes in this often: each commit writes the pages
// the batch changed, and syncs them and their journal, so a commit every
// tenth of a second made a large tree take a tenth longer. The commit and
// the batch's words and classes in the windows follow the interval before
// the event loop comes in: small files that this thread stores itself
// leave the windows unpainted that much longer, which must stay below a
// quarter of a second.
constexpr qint64 EventsIntervalMs = 200;
constexpr int BatchFiles = 200;
// While the store thread works, how often this thread looks whether the
// event loop is due to come in.
constexpr int StorePollMs = 10;
// A job that ends while the event loop has not come back from a turn for
// this long (a dialog opened in it) commits its batch before it ends.
constexpr int ReleaseAfterMs = 100;
// A file of fewer steps than this is stored on the window's thread, between
// two turns of the event loop (a few milliseconds): handing it to the store
// thread and back took longer than storing it (a seventh of the import of
// lodash's thousand small files).
constexpr qsizetype StoreHereSteps = 200;
// While a batch waits for another program's write: how long each try
// waits, and the pause between tries.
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
    if (isApplicationDeleted(error))
        return error.description;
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
    case SQLITE_NOMEM:
        cause = QStringLiteral("memory ran out");
        break;
    default:
        cause = QStringLiteral("the library could not be written");
        break;
    }
    return cause + QStringLiteral(" (") + error.description + QStringLiteral(")");
}

// The one line of a file the store failed to store, with the failure.
QString notStoredLine(const datastore::Error &failure, const QString &file)
{
    return QStringLiteral("  The file ") + file + QStringLiteral(" could not be stored: ") + storeFailureCause(failure)
        + QStringLiteral(".") + CrLf;
}

void logNotStored(const Library &store, ImportState &state, const QString &file)
{
    state.importLog += notStoredLine(*store.storeFailure, file);
}

// The line that follows a file the run ended at.
QString notReachedLine(qsizetype files)
{
    return QStringLiteral("  The import stopped there: the %1 file(s) after it were not imported.").arg(files) + CrLf;
}

// The store's failure is that memory ran out: it fails the file that was
// being stored, not the run.
bool ranOutOfMemory(const std::optional<datastore::Error> &failure)
{
    return failure && (-failure->number & 0xff) == SQLITE_NOMEM;
}

void logNotSupported(ImportState &state, const QString &file)
{
    state.importLog += QStringLiteral("  ") + file + QStringLiteral(" was not imported as its extension is not supported.") + CrLf;
}

// The store's message service. It opens nothing on the store thread: each
// box its reports ask for is kept, and the window's thread shows them once
// nothing of the library is held. The store asks no question.
class KeptMessages final : public MessageService
{
public:
    struct Box
    {
        QString prompt;
        int style = 0;
        QString title;
    };

    int messageBox(const QString &prompt, int style, const QString &title) override
    {
        const std::lock_guard lock(m_mutex);
        m_boxes.push_back({prompt, style, title});
        return (style & 7) == OkOnly ? Ok : Cancel;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFileName(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QStringList> openFileNames(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> folderName(const QString &, const QString &, const QString &) override { return {}; }
    int printDialog(QPrinter *, bool &) override { return Cancel; }
    void showHelp(const QString &) override {}

    std::vector<Box> take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_boxes, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Box> m_boxes;
};

// Asks whether to stop, saying whether any code has been imported so far,
// and sets lib.abortRequested to the answer.
bool askStopQuestion(Library &lib, bool somethingImported)
{
    // Asked during a listing too, and before a run stored anything: it says
    // what has happened so far.
    const QString sofar = somethingImported ? QStringLiteral("Some code has been imported.")
                                            : QStringLiteral("No code has been imported yet.");
    const int answer = datastore::askYesNo(lib.messages(),
                                           sofar + QStringLiteral("  Are you sure you want to stop? ")
                                               + CrLf + CrLf
                                               + QStringLiteral("           Click Yes to stop.  Click No to continue."),
                                           QStringLiteral("Import Code File"));
    lib.abortRequested = answer == MessageService::Yes;
    return lib.abortRequested;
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

ImportRoad::~ImportRoad() = default;

QString ImportRoad::keywordTextOf(const QString &comment)
{
    // The licence at the head of every file of a tree is one comment.
    if (const auto it = m_keywordTexts.constFind(comment); it != m_keywordTexts.cend())
        return *it;
    if (m_keywordTexts.size() >= KeywordTextsKept)
        m_keywordTexts.clear();
    const QString keyword = datastore::importKeywordText(m_store ? *m_store : m_lib, comment);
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
    // An open batch keeps the event loop out (letEventsIn): it has not come
    // in then, and the store's next job turns it as soon as it is due.
    const qint64 now = m_clock();
    if (now - m_lastYield < interval || m_batch)
        return false;
    m_lastYield = now;
    letEventsIn();
    return true;
}

void ImportRoad::letEventsIn()
{
    // The open batch holds the library's write lock: the event loop comes
    // in once it is committed, or while the store works on a job.
    if (m_batch)
        return;
    m_lastEvents = m_lastYield;
    showStoreMessages();
    askStopAsked();
    m_face.yieldToEvents();
    // Stop pressed in this turn is asked at once: nothing is held.
    askStopAsked();
}

void ImportRoad::showProgress()
{
    if (!std::exchange(m_progressShown, true))
        m_face.showProgress();
}

void ImportRoad::turnWhileStoring()
{
    const qint64 now = m_clock();
    if (now - m_lastYield < YieldIntervalMs)
        return;
    m_lastYield = now;
    // A wait for another program's write (before the run's new application
    // is stored, too) shows the progress window, whose Stop ends it.
    if (m_waitingToWrite)
        showProgress();
    if (const int total = m_stepsTotal; total > 0)
        m_face.fileProgress(50 + 50 * m_stepsDone / total);
    m_face.yieldWhileStoring();
    if (m_lib.stopAsked)
        m_stopNow = true;
}

void ImportRoad::askStopAsked()
{
    if (!std::exchange(m_lib.stopAsked, false))
        return;
    m_stopNow = false;
    // Every file is stored whole: nothing is left to stop, and the run
    // tells its result (a close that asked follows it).
    if (m_lib.abortRequested || m_allStored)
        return;
    m_face.stopAnswered(askStopQuestion(m_lib, m_state.somethingImported));
}

void ImportRoad::showStoreMessages()
{
    if (!m_storeMessages)
        return;
    for (const KeptMessages::Box &box : static_cast<KeptMessages &>(*m_storeMessages).take())
        m_lib.messages().messageBox(box.prompt, box.style, box.title);
}

void ImportRoad::closingSteps()
{
    m_face.closeGeneralProgress();
    if (m_state.overwriteAnswer == 6) {
        m_face.refreshIndex();
        m_state.overwriteAnswer = 0;
    }
}

void ImportRoad::onStore(const std::function<void()> &job, Turns turns)
{
    if (turns == Turns::None || !m_storeThread->started()) {
        m_storingHere = true;
        const bool ran = StoreThread::runHere(job);
        m_storingHere = false;
        if (!ran && !m_store->storeFailure)
            m_store->storeFailure = datastore::outOfMemory();
        return;
    }
    const bool release = turns == Turns::Release;
    const std::function<void()> turn = [this] { turnWhileStoring(); };
    // The release commits the batch on the store thread, where it is open;
    // the report hears of it from settleRelease.
    const std::function<void()> commitHeld = [this] {
        if (m_batch && !m_released)
            m_released = endBatch();
    };
    if (!m_storeThread->run(job, turn, StorePollMs, release ? commitHeld : std::function<void()>(), ReleaseAfterMs)
        && !m_store->storeFailure) {
        // Nothing else may leave a job: what ran out of memory ends the run
        // as a full disk does.
        m_store->storeFailure = datastore::outOfMemory();
    }
}

bool ImportRoad::beginOnStore(const std::function<bool()> &job)
{
    for (;;) {
        bool done = false;
        onStore([&] { done = job(); }, Turns::Turn);
        // A job that ran out of memory is a store failure.
        if (done || m_store->storeFailure)
            return true;
        askStopAsked();
        if (m_lib.abortRequested)
            return false;
        m_stopNow = false;
    }
}

void ImportRoad::letStoreGo()
{
    // The thread ends before what its jobs touch goes.
    m_storeThread.reset();
    dropBatch();
    m_store.reset();
    showStoreMessages();
    m_userPause.reset();
    m_longRun.reset();
}

ImportResult ImportRoad::run(const ImportRequest &request)
{
    ImportResult result;
    if (m_running)
        return result;
    m_running = true;
    // The run owns the library's writing until it ends: the user's thread
    // writes nothing meanwhile (its writes are refused with the plain box);
    // the store writes on its own connection.
    m_longRun.emplace(m_lib.connection());
    m_userPause.emplace(*m_longRun);
    struct Reset
    {
        ImportRoad &road;
        ~Reset()
        {
            road.m_reader.reset();
            road.letStoreGo();
            road.m_storeMessages.reset();
            road.m_released.reset();
            road.m_newWords.clear();
            road.m_stopNow = false;
            road.m_waitingToWrite = false;
            road.m_progressShown = false;
            // A stop asked of this run ends with it.
            road.m_lib.stopAsked = false;
            road.m_running = false;
        }
    } reset{*this};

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
        if (answer == MessageService::Yes) {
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
    m_allStored = false;
    m_endedAt.reset();

    qint64 start = m_clock();
    // The store's thread and its connection to the library. Where no thread
    // can start, the store runs on this one, and the event loop comes in
    // between batches only.
    m_storeThread = std::make_unique<StoreThread>();
    m_storeThread->start();
    m_storeMessages = std::make_unique<KeptMessages>();
    m_store = std::make_unique<Library>(*m_storeMessages, m_lib.folder());
    m_store->writeWaitMilliseconds = m_lib.writeWaitMilliseconds;
    m_store->indexWordAdded = [this](const QString &word) { m_newWords << word; };

    // Everything the run reads or writes before its first file waits for
    // another program as its files do: its opening, and the application
    // it finds or stores. Yes to a Stop pressed meanwhile begins no file;
    // where the wait is given up, nothing is stored and the report names
    // the files not imported.
    std::optional<datastore::Error> notBegun;
    std::optional<datastore::Error> notOpened;
    bool stoppedBeforeFiles = !beginOnStore([&] {
        QElapsedTimer waited;
        waited.start();
        auto opened = datastore::openAlongside(*m_store, m_lib, [&] {
            return waited.elapsed() < m_store->writeWaitMilliseconds && waitingForAnotherProgram();
        });
        m_waitingToWrite = false;
        if (!opened && m_stopNow)
            return false;
        notOpened = opened ? std::nullopt : std::optional(opened.error());
        return true;
    });
    if (!stoppedBeforeFiles && !m_store->connection() && !notOpened)
        notOpened = m_store->storeFailure.value_or(datastore::outOfMemory());
    m_store->storeFailure.reset();
    if (notOpened && isBusy(*notOpened)) {
        notBegun = notOpened;
    } else if (notOpened) {
        m_lib.report(ImportRoadCode, *notOpened);
        if (m_progressShown)
            m_face.closeProgress();
        closingSteps();
        return result;
    }

    // The application of the name, found, or stored at once where there is
    // none (not with the first file: it stays whatever becomes of the run).
    int found = 0;
    if (!appName.isEmpty() && !stoppedBeforeFiles && !notBegun) {
        appID = 0;
        stoppedBeforeFiles =
            !beginOnStore([&] { return readWaiting([&] { found = datastore::getAppIDByName(*m_store, appName); }); });
    }
    if (found < 1 && !appName.isEmpty() && !stoppedBeforeFiles && !notBegun && !m_store->storeFailure) {
        stoppedBeforeFiles = !beginOnStore([&] {
            if (!openBatch())
                return m_store->storeFailure.has_value();
            appID = datastore::insertApplicationWithPath(*m_store, appName, appPath);
            if (appID > 0 && endBatch() != BatchEnd::Committed)
                appID = 0;
            dropBatch();   // rolls back a failed insert
            return true;
        });
    }
    if (found > 0 && !stoppedBeforeFiles && !m_store->storeFailure) {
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
        if (answer == MessageService::Cancel) {
            state.overwriteAnswer = 0;
            if (m_progressShown)
                m_face.closeProgress();
            return result;
        }
        // The answer is about the application that was found: another copy
        // of the program may have deleted it while the question was open.
        bool deleted = false;
        stoppedBeforeFiles = !beginOnStore([&] {
            return readWaiting([&] {
                const auto stored = datastore::itemStored(*m_store, ImportRoadCode, ApplicationOwner, found);
                deleted = stored && !*stored;
            });
        });
        if (deleted) {
            // Nothing is imported, least of all into "Application Undefined":
            // the dialog keeps what was typed.
            showStoreMessages();
            state.overwriteAnswer = 0;
            if (m_progressShown)
                m_face.closeProgress();
            datastore::showCriticalMessage(messages, text::deletedSentence(ApplicationOwner), datastore::InfoTitle);
            m_face.applicationDeleted(found);
            closingSteps();
            return result;
        }
        appID = found;
        m_appInTree = true;
        // The question let the event loop in.
        start = m_clock();
    }
    showStoreMessages();
    if (m_store->storeFailure && isBusy(*m_store->storeFailure)) {
        notBegun = m_store->storeFailure;
    } else if (m_store->storeFailure) {
        m_lib.report(ImportRoadCode, *m_store->storeFailure);
        appID = 0;
    }
    m_store->storeFailure.reset();
    if (appID <= 0 && !stoppedBeforeFiles && !notBegun) {
        // The application could not be found or stored (its failure was
        // reported). Nothing may go to "Application Undefined" instead.
        state.importLog.clear();
        state.importedFiles.clear();
        state.somethingImported = false;
        state.fileLoggedProblem = false;
        if (m_progressShown)
            m_face.closeProgress();
        closingSteps();
        return result;
    }
    const float step = static_cast<float>(99.0 / static_cast<double>(fileCount));
    float total = 0;
    showProgress();
    // The event loop last came in with nothing held before the run began:
    // the store's start and the new application count in the first files'
    // interval.
    m_lastYield = m_clock();
    m_lastEvents = start;

    for (const QString &line : request.reportLines)
        state.importLog += line + CrLf;
    m_store->holdStoreFailures = true;
    m_store->storeFailure.reset();
    if (notBegun) {
        // Another program kept the library for longer than the run waits:
        // no file was begun.
        state.importLog += notStoredLine(*notBegun, request.files.at(0));
        if (fileCount > 1)
            state.importLog += notReachedLine(fileCount - 1);
        ++result.problems;
    }
    markCommitted(result);
    const bool storing = !stoppedBeforeFiles && !notBegun;
    ReadAhead::KeywordText keywordText;
    if (m_keywordTextsAhead)
        keywordText = [&lib = *m_store](const QString &comment) { return datastore::importKeywordText(lib, comment); };
    if (storing)
        m_reader = std::make_unique<ReadAhead>(request.files, appPath, m_isDate, std::move(keywordText));
    qsizetype i = 0;
    bool failedBeforeFile = false;
    qsizetype firstNotStored = stoppedBeforeFiles ? 0 : fileCount;   // after a stop
    for (; i < fileCount && storing; ++i) {
        // Rather than wait for the reader, the store writes the rows held so
        // far, once they are enough to make a statement of their own worth it.
        if (m_held.characters() >= HeldCharacters / 8 && !m_reader->nextReady()) {
            writeHeldRows(result);
            if (m_endedAt)
                break;
        }
        FileWork work = prepareFile(i, request.files.at(i), result);
        if (m_endedAt || m_store->storeFailure) {
            // The batch committed while the store waited for this file
            // failed: neither this file nor the ones after it are stored.
            failedBeforeFile = !m_endedAt;
            break;
        }
        if (work.stopped) {
            firstNotStored = i;
            break;
        }
        storeFile(work, result, false);
        while (work.stopped && !m_endedAt && !m_store->storeFailure) {
            // Stop was pressed while the file was stored, which was rolled
            // back whole (or while its batch waited for another program's
            // write, before anything of it was stored). The files before it
            // are committed, and the question is asked with nothing of the
            // library held; if the user goes on, the file is stored again
            // from its start.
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
        m_allStored = i + 1 == fileCount;
        settleRelease(result);
        if (m_endedAt)
            break;
        if (m_held.characters() >= HeldCharacters && !m_store->storeFailure) {
            writeHeldRows(result);
            if (m_endedAt)
                break;
        }
        m_face.fileProgress(0);
        total += step;
        m_face.totalProgress(total);
        if (m_store->storeFailure)
            break;
        // The event loop comes in between files only once the batch is
        // committed (commitBatch lets it in then).
        // Stop pressed as the file was stored whole is asked at once.
        if (m_batch
            && (m_pending.size() >= BatchFiles || m_clock() - m_lastEvents >= EventsIntervalMs || m_lib.stopAsked)) {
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
    m_stopNow = false;
    m_reader.reset();
    if (m_endedAt)
        i = *m_endedAt;
    m_endedAt.reset();
    if (m_store->storeFailure && !m_lib.abortRequested) {
        const qsizetype notReached = fileCount - std::min(i + (failedBeforeFile ? 0 : 1), fileCount);
        if (notReached > 0)
            state.importLog += notReachedLine(notReached);
    }
    const bool appDeleted = m_store->storeFailure && isApplicationDeleted(*m_store->storeFailure);
    // Everything is committed: the store lets the library go, and what the
    // user does from here on is stored on its own.
    letStoreGo();
    m_face.closeProgress();
    if (appDeleted)
        m_face.applicationDeleted(m_appID);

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
    // Rather than wait for the reader with the batch open, the store
    // commits it; the event loop comes in then. The report lines of that
    // batch (a file it lost) stay in the report: this file's own lines
    // begin after them.
    const bool stopBefore = m_lib.abortRequested;
    std::optional<ReadFile> read = m_reader->take([this, &result, stopBefore] {
        if (!m_batch || commitBatch(result))
            maybeYield();
        // After Yes to the stop question the file is not waited for, however
        // long its reading would take yet.
        return !m_lib.abortRequested || stopBefore;
    });
    const qsizetype logged = m_state.importLog.size();
    if (!read || (m_lib.abortRequested && !stopBefore)) {
        // Yes to the stop question, asked while the reader was waited for:
        // this file is not begun.
        work.stopped = true;
        return work;
    }
    work.languageID = getLanguageIdByExt(read->extension, m_incNotSupported);
    if (work.languageID < 1) {
        logNotSupported(m_state, file);
    } else {
        work.listed = true;
        m_face.fileStarted(QStringLiteral("Importing ") + file);
        takeParsed(work, *read, result);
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
    work.holdable = read.holdable;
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
        hold = work.holdable && !m_heldPaths.contains(work.relative.toCaseFolded());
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
    if (work.droppedBatch) {
        // Memory ran out while it was stored: the files of its batch before
        // it are stored again, then its lines follow theirs, the last of
        // them the one that says why it was not stored. A replay begins
        // again from its first file.
        state.importLog.truncate(logged);
        if (replaying)
            return;
        work.droppedBatch = false;
        replayBatch(result);
        if (m_endedAt)
            return;
        state.importLog += work.log;
        state.fileLoggedProblem = true;
    }
    if (m_store->storeFailure)
        logNotStored(*m_store, state, work.file);
    pending.problem = state.fileLoggedProblem || m_store->storeFailure;
    if (pending.problem)
        ++result.problems;
    state.fileLoggedProblem = false;
    m_pending << pending;
}

void ImportRoad::storePlan(FileWork &work, PendingFile &pending, bool hold, bool replaying)
{
    auto &state = m_state;
    PlanTarget target;
    target.appID = m_appID;
    target.appName = m_appName;
    target.classPath = work.relative;
    target.appFolder = m_appPath;
    target.languageID = work.languageID;
    target.fileForm = work.form;
    // The applier writes its report lines into a state of the job's own,
    // which joins the run's once the job has run.
    ImportState applied;
    applied.overwriteAnswer = state.overwriteAnswer;
    // Stop pressed while the file is stored rolls it back whole (the run
    // asks then). Files stored again answer it only once they are all in
    // again.
    m_stepsDone = 0;
    m_stepsTotal = 0;
    const ApplyYield yield = [this, replaying, &file = work.file](int done, int total) {
        if (m_stepHook)
            m_stepHook(file, done, total);
        if (replaying)
            return false;
        m_stepsDone = done;
        m_stepsTotal = total;
        return m_stopNow.load();
    };
    bool opened = false;
    bool noMemory = false;
    ApplyOutcome outcome;
    // The progress window names the file while it is stored, not once it
    // is in (a box that holds the run then holds it before the next file).
    m_storingFile = true;
    onStore(
        [&] {
            try {
                opened = openBatch();
                if (opened)
                    outcome = applyPlan(*m_store, applied, *work.plan, target, m_makeKeywords, yield,
                                        hold ? &m_held : nullptr);
                m_storingFile = false;
            } catch (const std::bad_alloc &) {
                // Leaving applyPlan rolled the file back.
                if (!m_store->storeFailure)
                    m_store->storeFailure = datastore::outOfMemory();
            }
            // Memory that ran out fails this file alone. The engine may have
            // rolled back the whole batch with it (and the held rows are no
            // longer sure): the batch goes before the job ends, so that no
            // release commits what is left of it.
            noMemory = ranOutOfMemory(m_store->storeFailure);
            if (noMemory)
                dropBatch();
        },
        replaying || storedHere(*work.plan) ? Turns::None : Turns::Release);
    m_storingFile = false;
    m_stepsTotal = 0;
    if (noMemory) {
        // Nothing of the file stays, and nothing it wrote into the report:
        // one line names it and says why.
        work.log += notStoredLine(*m_store->storeFailure, work.file);
        m_store->storeFailure.reset();
        work.plan.reset();
        work.problem = true;
        work.droppedBatch = true;
        return;
    }
    if (!opened) {
        // A store failure, or Stop while the batch waited for another
        // program's write: nothing of the file was stored.
        work.stopped = !m_store->storeFailure;
        return;
    }
    if (!replaying)
        m_face.fileProgress(100);
    if (m_store->storeFailure) {
        // Nothing of the file stays, and nothing it wrote into the report:
        // its one line names the failure (storeFile), and the run ends there.
        state.fileLoggedProblem = true;
        return;
    }
    state.importLog += applied.importLog;
    state.fileLoggedProblem = state.fileLoggedProblem || applied.fileLoggedProblem;
    if (outcome.stopped || outcome.failed) {
        // Nothing of the file stays, so nothing of it counts as imported.
        work.stopped = outcome.stopped;
        state.fileLoggedProblem = true;
        if (outcome.failed)
            state.importLog += QStringLiteral("  The file ") + work.file
                               + QStringLiteral(" could not be stored, so it was not imported.") + CrLf;
        return;
    }
    state.somethingImported = state.somethingImported || applied.somethingImported;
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
    auto db = m_store->db();
    if (!db) {
        m_store->storeFailure = db.error();
        return false;
    }
    // Each try waits only briefly, so Stop is still answered at once while
    // another program writes.
    (*db)->setBusyTimeout(BusyTryMilliseconds);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        m_batchWords.emplace(*m_store);
        m_batch.emplace(**db);
        if (m_batch->begun())
            break;
        const datastore::Error error = m_batch->begun().error();
        m_batch.reset();
        m_batchWords.reset();
        if (!isBusy(error) || waited.elapsed() >= m_store->writeWaitMilliseconds) {
            m_store->storeFailure = error;
            break;
        }
        if (!waitingForAnotherProgram())
            break;
        QThread::msleep(BusyPauseMilliseconds);
    }
    m_waitingToWrite = false;
    if (m_batch)
        m_longRun->holdsTheLibrary(true);
    (*db)->setBusyTimeout(datastore::Connection::BusyTimeoutMs);
    return m_batch.has_value();
}

bool ImportRoad::readWaiting(const std::function<void()> &read)
{
    auto db = m_store->db();
    if (!db) {
        m_store->storeFailure = db.error();
        return true;
    }
    (*db)->setBusyTimeout(BusyTryMilliseconds);
    const bool held = std::exchange(m_store->holdStoreFailures, true);
    QElapsedTimer waited;
    waited.start();
    bool done = true;
    for (;;) {
        m_store->storeFailure.reset();
        read();
        if (!m_store->storeFailure || !isBusy(*m_store->storeFailure)
            || waited.elapsed() >= m_store->writeWaitMilliseconds)
            break;
        if (!waitingForAnotherProgram()) {
            m_store->storeFailure.reset();
            done = false;
            break;
        }
        QThread::msleep(BusyPauseMilliseconds);
    }
    m_store->holdStoreFailures = held;
    m_waitingToWrite = false;
    (*db)->setBusyTimeout(datastore::Connection::BusyTimeoutMs);
    return done;
}

bool ImportRoad::waitingForAnotherProgram()
{
    m_waitingToWrite = true;
    // Where the store runs on this thread, nothing is held while it
    // waits, so the event loop may come in.
    if (m_storingHere)
        turnWhileStoring();
    return !m_stopNow;
}

bool ImportRoad::storedHere(const ImportPlan &plan)
{
    return plan.steps.size() < StoreHereSteps;
}

std::optional<ImportRoad::BatchEnd> ImportRoad::writeHeldHere()
{
    m_heldPaths.clear();
    if (m_held.isEmpty())
        return std::nullopt;
    // Memory that runs out as the rows are written fails the write alone,
    // as the engine's own failures do: the batch's files are stored again
    // one by one, and a file that does not fit then fails by itself.
    try {
        if (auto db = m_store->db(); db && m_held.write(**db))
            return std::nullopt;
    } catch (const std::bad_alloc &) {
    }
    m_held.clear();
    dropBatch();
    return m_store->storeFailure ? BatchEnd::Lost : BatchEnd::Replay;
}

ImportRoad::BatchEnd ImportRoad::endBatch()
{
    if (const auto failed = writeHeldHere())
        return *failed;
    if (!m_batch)
        return BatchEnd::Committed;
    // After a store failure the files before it are still committed when
    // the engine kept them (it rolled back only the failed statement).
    const bool failedBefore = m_store->storeFailure.has_value();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // A busy commit (another program still reading) leaves the batch open.
        auto r = m_batch->commit();
        if (r)
            break;
        if (failedBefore || !isBusy(r.error()) || waited.elapsed() >= m_store->writeWaitMilliseconds) {
            if (!m_store->storeFailure)
                m_store->storeFailure = r.error();
            dropBatch();
            return BatchEnd::Lost;
        }
        QThread::msleep(BusyPauseMilliseconds);
    }
    m_batch.reset();
    m_longRun->holdsTheLibrary(false);
    if (m_batchWords) {
        m_batchWords->flush();
        m_batchWords.reset();
    }
    return BatchEnd::Committed;
}

bool ImportRoad::writeHeldRows(ImportResult &result)
{
    if (m_held.isEmpty()) {
        m_heldPaths.clear();
        return true;
    }
    std::optional<BatchEnd> failed;
    onStore([&] { failed = writeHeldHere(); }, Turns::Release);
    if (!failed)
        return settleRelease(result);
    if (*failed == BatchEnd::Lost) {
        loseBatch(result);
        return false;
    }
    replayBatch(result);
    return true;
}

void ImportRoad::replayBatch(ImportResult &result)
{
    // A file that runs out of memory as it is stored again takes the batch
    // with it: from then on it is its report line alone, and the files are
    // stored again from the first.
    for (bool again = true; again;) {
        again = false;
        dropBatch();
        // The report and the counts as the last batch left them; each file
        // writes its own part again.
        m_state.importLog.truncate(m_committed.logSize);
        result.problems = m_committed.problems;
        m_state.somethingImported = m_committed.somethingImported;
        m_pending.clear();
        for (FileWork &work : m_sinceCommit) {
            storeFile(work, result, true);
            if (std::exchange(work.droppedBatch, false)) {
                again = true;
                break;
            }
            if (m_store->storeFailure) {
                m_endedAt = work.index;
                break;
            }
        }
    }
}

bool ImportRoad::commitBatch(ImportResult &result)
{
    // A batch the last job committed already is counted first.
    settleRelease(result);
    const bool hadBatch = m_batch.has_value();
    BatchEnd end = BatchEnd::Committed;
    if (hadBatch || !m_held.isEmpty()) {
        onStore([&] { end = endBatch(); }, Turns::Turn);
        if (end == BatchEnd::Replay) {
            // Its held rows were refused: its files are stored again one by
            // one, and what stands then is committed.
            replayBatch(result);
            onStore([&] { end = endBatch(); }, Turns::Turn);
        }
    }
    const bool stored = batchEnded(end, result);
    if (m_reader && hadBatch && end == BatchEnd::Committed) {
        // Another program that waits to write takes its turn, then the
        // event loop comes in: nothing of the library is held now.
        QThread::msleep(TurnMilliseconds);
        m_lastYield = m_clock();
        letEventsIn();
    }
    return stored;
}

bool ImportRoad::batchEnded(BatchEnd end, ImportResult &result)
{
    if (end == BatchEnd::Replay) {
        // Only at a release: the files since the last commit go in again,
        // in a batch of their own.
        replayBatch(result);
        return !m_store->storeFailure;
    }
    if (end == BatchEnd::Lost) {
        loseBatch(result);
        return false;
    }
    // The batch's new words join the index list in one pass over it, put
    // in the list's order first on the store's thread, the event loop
    // turning meanwhile.
    if (m_newWords.size() > 1) {
        onStore([this] {
            std::stable_sort(m_newWords.begin(), m_newWords.end(), [](const QString &a, const QString &b) {
                return datastore::compareIgnoringCase(a, b) < 0;
            });
        }, Turns::Turn);
    }
    datastore::announceIndexWords(m_lib, m_newWords);
    m_newWords.clear();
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
    return !m_store->storeFailure;
}

bool ImportRoad::settleRelease(ImportResult &result)
{
    const std::optional<BatchEnd> end = std::exchange(m_released, std::nullopt);
    return !end || batchEnded(*end, result);
}

void ImportRoad::loseBatch(ImportResult &result)
{
    dropBatch();   // rolls back whatever the engine left of it
    m_newWords.clear();
    for (const PendingFile &file : std::as_const(m_pending)) {
        // A file that stored nothing lost nothing.
        if (file.classID == 0) {
            if (!file.problem)
                m_state.importedFiles << file.file;
            continue;
        }
        logNotStored(*m_store, m_state, file.file);
        if (!file.problem)
            ++result.problems;
    }
    m_pending.clear();
    markCommitted(result);
}

void ImportRoad::dropBatch()
{
    m_batch.reset();
    if (m_longRun)
        m_longRun->holdsTheLibrary(false);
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
    // While an import runs, its store may hold the library's write lock:
    // the box would keep every other program waiting for as long as it is
    // open. The run rolls back the file it stores and asks once it has let
    // the lock go.
    if (const datastore::Connection *db = lib.connection(); db && db->ownedByLongRun()) {
        lib.stopAsked = true;
        return false;
    }
    return askStopQuestion(lib, somethingImported);
}

} // namespace larkspan::importexport
