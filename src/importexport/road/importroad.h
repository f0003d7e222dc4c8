#pragma once

#include "planapplier.h"
#include "readahead.h"
#include "storethread.h"

#include "datastore/deferredrows.h"
#include "datastore/keywordtexts.h"
#include "datastore/library.h"
#include "importexport/core/commentnotes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace larkspan::importexport {

// The face a window puts on the import road. The road itself opens no
// window: it asks its questions through the library's message service and
// shows everything else through this interface. Every member has a
// do-nothing default, so a headless run (tests, benchmarks) overrides only
// what it watches.
class ImportFace
{
public:
    virtual ~ImportFace() = default;

    // The progress window "Action in Progress.  Please wait...", shown with
    // its labels set (ImportProgressTitle, "File Progress:", "Total
    // Progress:"), both bars at 0.
    virtual void showProgress() {}
    virtual void fileStarted(const QString &content) { (void)content; }   // "Importing " & file
    virtual void fileProgress(int percent) { (void)percent; }
    virtual void totalProgress(float value) { (void)value; }
    virtual void closeProgress() {}
    // Lets the event loop in. The road calls it between files, about every
    // fifth of a second, and only while nothing of the library is held
    // (its batch is committed first), so that whatever the user does
    // meanwhile, a dialog left open included, never keeps another program
    // from writing. The library refuses every write of the user's thread
    // for as long as the run lasts (datastore::LongRun), with its plain box.
    virtual void yieldToEvents() {}
    // Lets the event loop in while a file is stored, about every twentieth
    // of a second: the store runs on a thread of its own with a connection
    // of its own (StoreThread), so this thread holds nothing of the library,
    // and whatever the user starts now runs as it would between files. The
    // progress window's Cancel asks nothing now (askToStopImport sets
    // lib.stopAsked): the store rolls the file back whole, the files before
    // it are committed, and the road asks with nothing held; if the user
    // goes on, the file is stored again from its start.
    virtual void yieldWhileStoring() {}
    // The stop question that a Cancel or a close asked for was answered
    // (true for Yes).
    virtual void stopAnswered(bool stopping) { (void)stopping; }
    // The report window, modal: returns when the user closed it.
    virtual void showReport(const QString &text) { (void)text; }
    // The contents tree after a file whose class was stored or found.
    virtual void showImportedClass(int appID, const QString &appName, int classID, const QString &procedureMark,
                                   bool &appInTree)
    {
        (void)appID, (void)appName, (void)classID, (void)procedureMark, (void)appInTree;
    }
    // The run's application was deleted meanwhile (another copy of the
    // program deleted it): its node leaves the contents tree.
    virtual void applicationDeleted(int appID) { (void)appID; }
    // The closing steps: the general progress window that store operations
    // may have left open is closed; the index list reloads after a run that
    // overwrote (its new words were not added one by one).
    virtual void closeGeneralProgress() {}
    virtual void refreshIndex() {}
};

// What the import dialog holds when Import is pressed.
struct ImportRequest
{
    QStringList files;      // lstSelFiles: names relative to appPath ("\" or "/" between folders)
    QString appName;        // txtApp, as typed
    QString appPath;        // txtAppPath, as typed
    QString languageText;   // txtLanguage
    // Lines the run's report begins with: what the folder listing that
    // filled the source list could not look at (each "  ..." without a line end).
    QStringList reportLines;
};

enum class ImportFocus { None, SourceList, AppPath, Language, AppName };

struct ImportResult
{
    // The run reached its result: the dialog empties lstSelFiles and
    // txtLanguage and marks the index dirty.
    bool ranToResult = false;
    ImportFocus focus = ImportFocus::None;
    // lblTime's text; empty while it is hidden.
    QString timeLabel;
    // The run's counts: files handed to a parser, classes and procedures
    // stored, files with a report line (the extension ones included).
    int files = 0;
    int classes = 0;
    int procedures = 0;
    int problems = 0;
    // Files refused because they are not text, as listed.
    QStringList notText;
};

inline const QString ImportProgressCaption = QStringLiteral("Action in Progress.  Please wait...");
inline const QString ImportProgressTitle = QStringLiteral("Larkspan is importing code, please wait...");
inline const QString ImportResultTitle = QStringLiteral("Import Code");

class ImportRoad
{
public:
    // Without a keyword maker the library's import keywords are made
    // (datastore::addImportKeywords); without a date test the library's
    // date reader decides.
    ImportRoad(datastore::Library &lib, ImportFace &face, KeywordMaker makeKeywords = {}, DateTest isDate = {});
    // Its keyword maker refers to it.
    ~ImportRoad();
    ImportRoad(const ImportRoad &) = delete;
    ImportRoad &operator=(const ImportRoad &) = delete;

    // The import road of the dialog's Import button. A press while a run is
    // under way is ignored.
    ImportResult run(const ImportRequest &request);
    bool isRunning() const { return m_running; }
    // A file is being stored (it is named "Importing ..." in the progress
    // window); false once it is stored, and between files. Read on the
    // window's thread while the store works.
    bool storingFile() const { return m_storingFile; }
    // The runs' own state: the report, the files imported and the overwrite
    // answer; a run leaves it empty when it ends.
    ImportState &state() { return m_state; }
    const ImportState &state() const { return m_state; }

    // The monotonic clock, in milliseconds, that paces the yields to the
    // event loop; tests put in their own.
    void setClock(std::function<qint64()> milliseconds) { m_clock = std::move(milliseconds); }
    // Called on the store's thread between the steps of each file it stores
    // (the file as listed, the steps done, of how many); tests hold the
    // store in the middle of a file there.
    using StepHook = std::function<void(const QString &file, int done, int total)>;
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

    // The time label's text for a number of seconds: "Time: 1 :2 :5".
    static QString timeLabel(qint64 seconds);
    // True when every character is a blank, TAB, CR or LF (also for "").
    static bool isBlankText(const QString &text);

private:
    // A file whose store waits for its batch's commit before the report
    // lists it and the contents tree shows its class.
    struct PendingFile
    {
        QString file;
        bool problem = false;   // it has report lines of its own
        int classID = 0;
        QString procedureMark;
        bool classStored = false;
        int procedures = 0;
    };

    // One file of the run as it was read and parsed: the report lines that
    // took and the plan to store. A batch keeps its files' work until it is
    // committed, so that they can be stored again (replayBatch).
    struct FileWork
    {
        qsizetype index = 0;    // in the request's list
        QString file;           // as listed
        bool listed = false;    // its extension names a language: the report lists it when it stores whole
        QString relative;       // the path read, relative to the application's folder
        int languageID = 0;
        QString log;            // report lines written while it was read and parsed
        bool problem = false;   // they name a problem
        std::shared_ptr<const ImportPlan> plan;   // null when there is nothing to store
        bool holdable = false;  // its plan's rows may be held (the reader's canHoldRows)
        text::SourceForm form;  // the file's form, which its class keeps
        bool stopped = false;   // rolled back whole, or never begun, at a stop asked while it was stored
        // Memory ran out while it was stored: it is a report line from now
        // on, and its batch was rolled back with it (the files before it
        // are to be stored again).
        bool droppedBatch = false;
    };
    // What the report and the counts were when the last batch ended.
    struct Committed
    {
        qsizetype logSize = 0;
        int problems = 0;
        bool somethingImported = false;
    };
    // How a batch ended on the store's side.
    enum class BatchEnd {
        Committed,   // stored for good
        Replay,      // its held rows were refused: rolled back, to be stored again file by file
        Lost,        // a store failure (kept in the store's storeFailure): rolled back
    };

    // Takes a file from the reader; its report lines are kept in the work,
    // not yet in the report.
    FileWork prepareFile(qsizetype index, const QString &file, ImportResult &result);
    void takeParsed(FileWork &work, ReadFile &read, ImportResult &result);
    // Stores a prepared file: its report lines, its plan, and its line in
    // the batch's files. `replaying` stores it again after its batch was
    // rolled back: no row is held, and a stop waits for the end of the
    // replay.
    void storeFile(FileWork &work, ImportResult &result, bool replaying);
    void storePlan(FileWork &work, PendingFile &pending, bool hold, bool replaying);

    // The store's side. Everything below that touches the library runs on
    // the store thread (onStore), on the store's own connection (m_store),
    // while this thread waits for it and lets the event loop in: the user's
    // thread never holds the library's write lock. The store's state
    // (batch, held rows) is read here only between jobs.
    //
    // Runs `job` on the store thread and waits for it. When the event loop
    // is kept away as the job ends (a dialog opened in one of its turns),
    // the open batch is committed first (`release`), so that nothing of the
    // library stays held while the user answers it; settleRelease hands
    // that commit to the report. A job that ran out of memory is a store
    // failure. A job that lets the event loop in nowhere (Turns::None: a
    // replay, a small file) runs on this thread; a job that commits, or
    // opens the store, leaves nothing held (Turns::Turn).
    enum class Turns { None, Turn, Release };
    void onStore(const std::function<void()> &job, Turns turns);
    // The store lets the library go: its thread ends, what it left open is
    // rolled back, its connection closes and the boxes it kept are shown;
    // then the user's thread may write again.
    void letStoreGo();
    // Runs a job of the run's beginning on the store (opening it, finding
    // or storing the run's application) that may wait for another
    // program's write as a batch does, the progress window and its Stop
    // shown meanwhile. The job answers false where Stop ended its wait:
    // the question is asked then, with nothing held, and No runs the job
    // again. False after Yes.
    bool beginOnStore(const std::function<bool()> &job);
    // The store is kept waiting by another program: the progress window
    // shows (turnWhileStoring). False once Stop was pressed. On the store
    // thread, or on this one where the store runs here.
    bool waitingForAnotherProgram();
    // Reads on the store (its reads report into storeFailure meanwhile),
    // again and again while another program keeps the library from being
    // read (BEGIN EXCLUSIVE), as a batch waits for another program's write.
    // False where Stop ended the wait; a failure, the end of the wait
    // included, is left in storeFailure. On the store thread.
    bool readWaiting(const std::function<void()> &read);
    // A plan small enough to be stored on this thread without a turn.
    static bool storedHere(const ImportPlan &plan);
    // The files are stored in batches: one transaction, committed before
    // the event loop comes in between files (about every quarter of a
    // second) or at so many files, with a savepoint per file (applyPlan), so
    // a file is whole or absent whatever happens, and a commit is paid once
    // per batch instead of once per file. Opening waits for another
    // program's write (for at most writeWaitMilliseconds). False after a
    // store failure (kept in the store's storeFailure) or a stop while
    // waiting. While a batch is open the run holds the library
    // (LongRun::holdsTheLibrary). On the store thread.
    bool openBatch();
    // Commits the open batch, its held rows written first; on the store thread.
    BatchEnd endBatch();
    // Writes the held rows into the open batch; on the store thread. How the
    // batch ended when that failed (it is rolled back then).
    std::optional<BatchEnd> writeHeldHere();
    // Writes the new class and procedure rows the batch's files hold
    // (applyPlan), many to a statement. When that fails, the batch is rolled
    // back and its files are stored again one by one without holding rows,
    // so that a failure stays with the file it belongs to, as it would have
    // without holding (a store failure there ends the run at that file; a
    // file that runs out of memory fails alone, and the files before it
    // are stored again once more).
    // False when the batch was lost instead (a store failure had already
    // ended the run).
    bool writeHeldRows(ImportResult &result);
    void replayBatch(ImportResult &result);
    // Commits the open batch and hands its files to the report and the
    // tree; after a failure the batch's files are report lines.
    bool commitBatch(ImportResult &result);
    // What a batch's end means for the report, the tree and the index list.
    bool batchEnded(BatchEnd end, ImportResult &result);
    void loseBatch(ImportResult &result);
    // A batch the store committed at the end of a job (onStore's release),
    // handed to the report once its last file is counted.
    bool settleRelease(ImportResult &result);
    // Rolls the open batch back, held rows with it; on the store thread.
    void dropBatch();
    // The batch's files so far become the committed state.
    void markCommitted(const ImportResult &result);
    // Lets the event loop in when `interval` ms have passed since the last
    // time; true when it did.
    static constexpr qint64 YieldIntervalMs = 50;
    bool maybeYield(qint64 interval = YieldIntervalMs);
    // Every turn of the event loop between the store's jobs goes through
    // here, as a pause of the run's ownership of the library's writing
    // (LongRun): only when nothing of the library is held (no batch open);
    // a stop asked meanwhile is asked first.
    void letEventsIn();
    // A turn while the store thread works on a job.
    void turnWhileStoring();
    // Shows the progress window, once a run.
    void showProgress();
    // Asks the stop question that Stop asked for, with nothing held.
    void askStopAsked();
    // Shows the boxes the store's reports asked for, with nothing held.
    void showStoreMessages();
    // The keyword text of a comment, made once per run for each comment.
    QString keywordTextOf(const QString &comment);
    void closingSteps();

    datastore::Library &m_lib;
    ImportFace &m_face;
    KeywordMaker m_makeKeywords;
    DateTest m_isDate;
    std::function<qint64()> m_clock;
    StepHook m_stepHook;
    bool m_keywordTextsAhead = false;   // the reader makes the keyword texts of the default maker
    bool m_running = false;
    bool m_incNotSupported = false;
    qint64 m_lastYield = 0;
    qint64 m_lastEvents = 0;   // the last time the event loop came in with nothing held
    ImportState m_state;
    // The run's application.
    int m_appID = 1;
    QString m_appName;
    QString m_appPath;   // the folder the run's files are read from
    bool m_appInTree = false;
    // Held from the start of a run to its end, with a pause the whole time:
    // every write of the user's thread is refused meanwhile.
    std::optional<datastore::LongRun> m_longRun;
    std::optional<datastore::LongRun::Pause> m_userPause;
    QList<PendingFile> m_pending;
    std::vector<FileWork> m_sinceCommit;
    Committed m_committed;
    // The last file of the run is stored whole: a stop asked from now on
    // has nothing left to stop.
    bool m_allStored = false;
    // Set when a replay met a store failure: the run ends at that file.
    std::optional<qsizetype> m_endedAt;
    QHash<QString, QString> m_keywordTexts;
    std::unique_ptr<ReadAhead> m_reader;   // while the files are stored

    // The store: its thread, its connection (with a message service that
    // keeps its boxes for this thread to show), and what only its jobs touch.
    std::unique_ptr<StoreThread> m_storeThread;
    bool m_storingHere = false;   // a job runs on this thread
    std::unique_ptr<datastore::MessageService> m_storeMessages;
    std::unique_ptr<datastore::Library> m_store;
    // Declared in this order: the batch's words outlive its transaction.
    std::optional<datastore::IndexWordsAfterCommit> m_batchWords;
    std::optional<datastore::Transaction> m_batch;
    // The batch's held rows, and the paths of the classes among them
    // (case-folded): a file of the same path writes them first, since it
    // looks for its class by path.
    datastore::DeferredRows m_held;
    QSet<QString> m_heldPaths;
    // Search words stored for the first time by committed batches, for the
    // index list.
    QStringList m_newWords;
    // How the batch that a job's release committed ended.
    std::optional<BatchEnd> m_released;
    // Between the two threads: Stop was pressed (this thread to the store),
    // and how far the file being stored is (the store to this thread).
    std::atomic<bool> m_stopNow = false;
    // The store waits for another program's write (the store to this
    // thread, which shows the progress window then).
    std::atomic<bool> m_waitingToWrite = false;
    std::atomic<bool> m_storingFile = false;
    std::atomic<int> m_stepsDone = 0;
    std::atomic<int> m_stepsTotal = 0;
    bool m_progressShown = false;
};

// The progress window's Cancel: asks whether to stop, saying whether any
// code has been imported so far, and sets lib.abortRequested to the
// answer. True for Yes.
bool askToStopImport(datastore::Library &lib, bool somethingImported);

} // namespace larkspan::importexport
