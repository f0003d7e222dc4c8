#pragma once

#include "connection.h"
#include "librarylock.h"
#include "messageservice.h"
#include "result.h"
#include "text/wordfilters.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace larkspan::datastore {

inline const QString LibraryFileName = QStringLiteral("BVQ_JQ.mde");
inline const QString CompactionFileName = QStringLiteral("B1V1Q_JQ1.mde");

// What the user is told instead of an error report when a write, or a
// compaction, is refused because an import owns the library's writing.
inline const QString WriteRefusedText =
    QStringLiteral("Larkspan is importing code, and nothing else can be stored until the import has finished.  "
                   "Your change has not been saved: please save it again when the import has finished.");
inline const QString CompactionRefusedText =
    QStringLiteral("Larkspan is importing code.  The database can be compacted when the import has finished.");
// The cause told when another program keeps the library longer than a
// statement waits for it: no fault of this program.
inline const QString LibraryBusyText = QStringLiteral("Another program is using the library just now.");
// The same wait while this program's own import stores a file: its store
// holds the library while it writes the file's pages out.
inline const QString ImportBusyText = QStringLiteral("Larkspan is importing code just now.");
// What a write, or a compaction, is told where the library's file or its
// folder cannot be written (a read-only share, a CD, mode 0444).
inline const QString LibraryReadOnlyText =
    QStringLiteral("The library cannot be changed here: its file, or the folder that holds it, is read-only.");

// The program's folder: the executable's folder, or LARKSPAN_HOME when set.
QString programFolder();

// The data store's program-wide state: the one connection to the library,
// the message service it reports through and the hooks the browser fills in.
class Library final
{
public:
    explicit Library(MessageService &messages, QString folder = programFolder());
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    MessageService &messages() const { return m_messages; }
    QString folder() const { return m_folder; }
    QString databasePath() const;
    // Beside the file the library's path leads to (through a symbolic link).
    QString compactionPath() const;

    // Null while the library is closed.
    Connection *connection() const { return m_connection.get(); }
    // The connection, or the error that says it is closed.
    Result<Connection *> db() const;

    // Shows the error report with a full code (10828, not 828); a write
    // refused while a long run owns the writing (isLongRunRefusal), a
    // statement that another program kept waiting too long (isBusy), and a
    // write to a library that cannot be written here (cannotBeWritten), are
    // told in an information box instead.
    void report(int code, const Error &error) const;
    // How many such refusals report() has told: a road that says more after
    // a failed write says nothing more after a refusal (compare the count
    // before and after the write).
    int refusalsTold() const { return m_refusalsTold; }
    // Who keeps a statement waiting too long: this program's own import
    // while one owns the writing and its store holds the library; else
    // another program.
    QString busyText() const;

    // The program's own readers of the library file on threads of their own
    // (ReadAhead) tell when they start and end; a compaction waits for them,
    // since their read locks would keep its copy-back out.
    void readerStarted() const;
    void readerEnded() const;
    void waitForReaders() const;

    bool abortRequested = false;
    // Stop was pressed while a long run held the library's write lock (in
    // the middle of a file): a question waiting for its answer then would
    // keep every other program waiting, so the run asks it once it has let
    // the lock go.
    bool stopAsked = false;
    // While set (an import stores its files), a failure of the disk or of
    // the library file (isStoreFailure) shows no box: the first one is kept
    // in storeFailure, and every report after it is dropped, since it only
    // follows from the first. The run that set it ends and tells it once.
    bool holdStoreFailures = false;
    mutable std::optional<Error> storeFailure;
    // Read once at start-up; noise words changed later count from the next start.
    text::NoiseWordList commonWords;

    // Hourglass pointer on (true) and off (false); the browser fills it in.
    std::function<void(bool)> busyPointer;
    // A search word that was just stored for the first time, as the user
    // wrote it; the index pane adds it to its sorted word list.
    std::function<void(const QString &)> indexWordAdded;
    // Many such words at once, as a unit of writes that stored them is
    // committed (a keyword save, an import's batch): the index pane takes
    // them into its list in one pass. Where it is empty, each word goes to
    // indexWordAdded (announceIndexWords, keywords.h).
    std::function<void(const QStringList &)> indexWordsAdded;
    // The progress bar of long writes (cascading deletes, orphan clean-ups):
    // called with the bar's new value, 0 to 100, each time it moves (see
    // progress.h for how it moves). Empty when nobody watches; the browser
    // fills it in and shows its progress window around the operation, since
    // the data store opens no window. progressValue is the last value given.
    std::function<void(int percent)> progress;
    int progressValue = 0;
    // Shows (true, with its title) and removes (false) the progress window
    // around a long write that no window started: the one-time upgrade of
    // a library while it is opened. Empty when nobody watches.
    std::function<void(bool shown, const QString &title)> progressWindow;
    // The library holds the trigram indexes of the code and comment
    // searches (textindex.h); without them those searches read every text.
    bool textIndexed = false;
    // A code or comment search that reads at least this many procedures is
    // split over several readers of the library at once, in up to
    // splitParts parts (0: as many as the machine is worth,
    // Connection::splitWays; 1: never split).
    int splitFromProcedures = 2000;
    int splitParts = 0;
    // The connection and the readers of split searches read through a map
    // of the file for as long as it is open (Connection::setMappedReads);
    // off, every read copies its pages. Set before the library is opened.
    bool mappedReads = true;
    // How long a compaction waits for another program to let the library go.
    int lockWaitMilliseconds = 1000;
    // How long an import waits for another program's write to end before
    // it gives up storing (as long as opening the library waits).
    int writeWaitMilliseconds = 30000;
    // Called by a compaction between the check of its copy and the copy-back
    // into the library; tests write from elsewhere at that moment.
    std::function<void()> beforeCopyBack;

private:
    friend void openDatabase(Library &);
    friend void closeDatabase(Library &);
    friend Result<void> openAlongside(Library &, const Library &, const std::function<bool()> &);

    MessageService &m_messages;
    QString m_folder;
    // Held shared while the connection is open; declared first, so that it
    // outlives the connection.
    LibraryLock m_lock;
    std::unique_ptr<Connection> m_connection;
    mutable std::mutex m_readersMutex;
    mutable std::condition_variable m_readersEnded;
    mutable int m_readers = 0;
    mutable int m_refusalsTold = 0;
};

// True while every write is refused: a long run owns the library's writing
// and has let the event loop in (LongRun).
bool writesRefused(const Library &lib);

// True for a failure of the disk or of the library file itself (full, an
// I/O error, read-only, damaged, locked by another program): nothing after
// it can be stored either.
bool isStoreFailure(const Error &error);
// True when another program held the library longer than a statement waits.
bool isBusy(const Error &error);
// True for a write refused because the library's file, or its folder,
// cannot be written: no write to this library can get past it.
bool cannotBeWritten(const Error &error);

// Opening, closing and compaction of the library file.
void openDatabase(Library &lib);
void closeDatabase(Library &lib);
void releaseConnection(Library &lib);
// Opens `second` on the library that `first` has open, with a connection
// of its own for a writer on a thread of its own (an import's store): the
// same file, the same noise words, the same way of reading an older
// library. Its reads copy pages rather than map the file; `second` reports
// through its own message service. The failure is returned, not told.
// While another program keeps the library from being read, it waits as
// openDatabase does; with `keepWaiting` it tries again, briefly each time,
// for as long as that answers true instead (a wait its caller can end at
// once).
Result<void> openAlongside(Library &second, const Library &first, const std::function<bool()> &keepWaiting = {});
void releaseSharedRecordset(Library &lib);
void compactAndReopenDatabase(Library &lib);
void compactDatabase(Library &lib);

} // namespace larkspan::datastore
