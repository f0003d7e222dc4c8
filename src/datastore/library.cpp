#include "library.h"

#include "msgutil.h"
#include "progress.h"
#include "upgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspan::datastore {

namespace {

constexpr int CloseDatabaseCode = 10785;
constexpr int OpenDatabaseCode = 11151;
constexpr int CompactDatabaseCode = 11153;
constexpr int OpenWaitMilliseconds = 30000;
constexpr int BusyPollMilliseconds = 20;
// How long each try of a wait that its caller can end waits for the lock.
constexpr int ShortTryMilliseconds = 50;

Error engineError(sqlite3 *db, int rc)
{
    return Error{-rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
}

enum class LockState { Free, HeldElsewhere };

// The file change counter of a library's header, read past the engine's
// cache; every commit by anybody changes it.
Result<quint32> changeCounter(sqlite3_file *file)
{
    unsigned char bytes[4] = {};
    const int rc = file->pMethods->xRead(file, bytes, sizeof bytes, 24);
    if (rc != SQLITE_OK)
        return Error{-rc, QString::fromUtf8(sqlite3_errstr(rc))};
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

// Compacts the library through the temporary file. The caller holds the
// library's lock exclusive, so no other program has the file open; the
// write lock below also keeps out anything else that opens it (the sqlite3
// shell, say).
Result<LockState> compactThroughCopy(const Library &lib, const QString &temporary)
{
    const QString source = lib.databasePath();
    auto guard = Connection::open(source);
    if (!guard)
        return isBusy(guard.error()) ? Result<LockState>(LockState::HeldElsewhere) : guard.error();
    sqlite3 *library = (*guard)->handle();
    sqlite3_busy_timeout(library, lib.lockWaitMilliseconds);
    if (auto r = (*guard)->executeScript(QStringLiteral("BEGIN IMMEDIATE")); !r)
        return isBusy(r.error()) ? Result<LockState>(LockState::HeldElsewhere) : r.error();
    auto reader = Connection::open(source);
    if (!reader)
        return reader.error();
    if (auto r = (*reader)->copyInto(temporary); !r)
        return r.error();
    reader->reset();

    auto copy = Connection::open(temporary);
    if (!copy)
        return copy.error();
    // A repaired library also gets fresh statistics for the query planner.
    if (auto r = (*copy)->executeScript(QStringLiteral("ANALYZE")); !r)
        return r.error();
    auto check = (*copy)->query(QStringLiteral("PRAGMA integrity_check"));
    if (!check)
        return check.error();
    if (check->rowCount() != 1 || check->value(0, 0).toString() != QStringLiteral("ok"))
        return Error{-SQLITE_CORRUPT, QStringLiteral("The compacted copy failed its integrity check.")};
    // The copy holds the library as it is now: the write lock kept every
    // commit out since the copy began. The change counter in the file's
    // header tells whether one slips in before the copy-back locks the file.
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(library, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file)
        return engineError(library, SQLITE_ERROR);
    const auto copied = changeCounter(file);
    if (!copied)
        return copied.error();
    if (auto r = (*guard)->executeScript(QStringLiteral("ROLLBACK")); !r)
        return r.error();
    if (lib.beforeCopyBack)
        lib.beforeCopyBack();

    // The checked copy goes back into the library file itself, page by page,
    // in one unit under the library's own rollback journal: a crash at any
    // point leaves the old library or the new one, and the file keeps its
    // place, owner, permissions and links, since it is never replaced.
    sqlite3_backup *backup = sqlite3_backup_init(library, "main", (*copy)->handle(), "main");
    if (!backup)
        return engineError(library, sqlite3_errcode(library));
    // A first step of no pages only locks the library for the copy-back.
    int rc = sqlite3_backup_step(backup, 0);
    bool changed = false;
    if (rc == SQLITE_OK) {
        const auto now = changeCounter(file);
        changed = now && *now != *copied;
        if (now && !changed)
            rc = sqlite3_backup_step(backup, -1);
        else if (!now)
            rc = -now.error().number;
    }
    // Ending a copy-back that has not run to its end leaves the library as it was.
    const int finished = sqlite3_backup_finish(backup);
    if (changed || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return LockState::HeldElsewhere;
    if (rc == SQLITE_DONE)
        rc = finished;
    if (rc != SQLITE_OK)
        return engineError(library, rc);
    return LockState::Free;
}

// Opens a library file and checks that it is one. Another program that
// writes without pause can keep a reader out for longer than a statement
// waits; opening waits longer for it rather than give up a sound library.
// `upgradeFailed` tells a failure of the upgrade from one of the opening.
// With `keepWaiting` each try waits briefly, and the tries go on while it
// answers true.
Result<std::unique_ptr<Connection>> openLibraryFile(const QString &path, bool &upgradeFailed,
                                                    const std::function<bool()> &keepWaiting = {})
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        Error error;
        auto opened = Connection::open(path, Connection::Create::No,
                                       keepWaiting ? ShortTryMilliseconds : Connection::BusyTimeoutMs);
        if (opened) {
            // Only a file that holds the library's tables is a library.
            auto tables = (*opened)->query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                                          "AND name IN ('tblApplication', 'tblSavedQuery')"));
            if (tables && tables->value(0, 0).toInt() == 2) {
                // A library of an older build is brought up to this one first;
                // one that cannot be written is read as that build left it.
                auto upgraded = upgradeLibrary(**opened);
                if (upgraded || cannotBeWritten(upgraded.error())) {
                    if (!upgraded)
                        (*opened)->readOlderLibrary(olderLibraryForm);
                    (*opened)->setBusyTimeout(Connection::BusyTimeoutMs);
                    return std::move(*opened);
                }
                error = upgraded.error();
                upgradeFailed = true;
            } else if (tables) {
                return Error{-SQLITE_NOTADB, QStringLiteral("The file holds no library.")};
            } else {
                error = tables.error();
            }
        } else {
            error = opened.error();
        }
        if (!isBusy(error) || (keepWaiting ? !keepWaiting() : clock.elapsed() >= OpenWaitMilliseconds))
            return error;
        upgradeFailed = false;
        QThread::msleep(BusyPollMilliseconds);
    }
}

// True for a file that could not be made because its folder, or the
// medium, cannot be written.
bool refusedByTheFolder(int number)
{
    return number == EACCES || number == EPERM || number == EROFS;
}

// False when the folder of `path` takes no new file; the file made to see
// is removed again.
bool folderTakesFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return !refusedByTheFolder(errno);
    ::close(fd);
    ::unlink(encoded.constData());
    return true;
}

// Takes the library's lock exclusive, then compacts. The temporary file is
// touched only under that lock, so two programs compacting at once never
// meet in it. A library whose folder cannot be written is refused as the
// engine refuses a write to it: it cannot be changed here.
Result<LockState> writeCompactedCopy(const Library &lib)
{
    auto lock = LibraryLock::exclusive(lib.databasePath(), lib.lockWaitMilliseconds);
    if (!lock)
        return refusedByTheFolder(lock.error().number) ? readOnlyRefusal() : lock.error();
    if (!lock->held())
        return LockState::HeldElsewhere;
    const QString temporary = lib.compactionPath();
    // A file of that name is left over from a compaction that failed.
    if (QFileInfo::exists(temporary) && !QFile::remove(temporary))
        return Error{EACCES, QStringLiteral("Cannot remove %1.").arg(temporary)};
    if (!folderTakesFile(temporary))
        return readOnlyRefusal();
    auto result = compactThroughCopy(lib, temporary);
    QFile::remove(temporary);
    return result;
}

} // namespace

QString programFolder()
{
    const QString home = qEnvironmentVariable("LARKSPAN_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

Library::Library(MessageService &messages, QString folder) : m_messages(messages), m_folder(std::move(folder)) {}

Library::~Library() = default;

QString Library::databasePath() const
{
    return QDir(m_folder).filePath(LibraryFileName);
}

QString Library::compactionPath() const
{
    const QString target = QFileInfo(databasePath()).canonicalFilePath();
    return QDir(target.isEmpty() ? m_folder : QFileInfo(target).absolutePath()).filePath(CompactionFileName);
}

Result<Connection *> Library::db() const
{
    if (!m_connection)
        return Error{-SQLITE_MISUSE, QStringLiteral("The library database is not open.")};
    return m_connection.get();
}

void Library::report(int code, const Error &error) const
{
    if (isLongRunRefusal(error)) {
        ++m_refusalsTold;
        showInfoMessage(m_messages, WriteRefusedText, InfoTitle);
        return;
    }
    if (holdStoreFailures && (storeFailure || isStoreFailure(error))) {
        if (!storeFailure)
            storeFailure = error;
        return;
    }
    if (isBusy(error)) {
        ++m_refusalsTold;
        showInfoMessage(m_messages, busyText() + QStringLiteral(" Please try again in a moment."), InfoTitle);
        return;
    }
    if (cannotBeWritten(error)) {
        ++m_refusalsTold;
        showInfoMessage(m_messages, LibraryReadOnlyText, InfoTitle);
        return;
    }
    reportError(m_messages, code, error);
}

QString Library::busyText() const
{
    // Only while the import's store holds the library can the import keep
    // a statement waiting: at any other moment of the run (between its
    // batches, or while it waits for another program's write itself) what
    // keeps it waiting is another program.
    return m_connection && m_connection->ownedByLongRun() && m_connection->longRunHoldsTheLibrary()
        ? ImportBusyText
        : LibraryBusyText;
}

bool isBusy(const Error &error)
{
    const int code = -error.number & 0xff;
    return error.number < 0 && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

bool cannotBeWritten(const Error &error)
{
    return error.number < 0 && (-error.number & 0xff) == SQLITE_READONLY;
}

void Library::readerStarted() const
{
    const std::lock_guard lock(m_readersMutex);
    ++m_readers;
}

void Library::readerEnded() const
{
    const std::lock_guard lock(m_readersMutex);
    --m_readers;
    m_readersEnded.notify_all();
}

void Library::waitForReaders() const
{
    std::unique_lock lock(m_readersMutex);
    m_readersEnded.wait(lock, [this] { return m_readers == 0; });
}

bool writesRefused(const Library &lib)
{
    const Connection *db = lib.connection();
    return db && db->writesRefused();
}

bool isStoreFailure(const Error &error)
{
    if (error.number >= 0)
        return false;   // not the engine's
    switch (-error.number & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

namespace {

// Why an existing library file could not be opened, naming the file: it
// is no library, it cannot be read, or it could not be upgraded.
Error openFailure(const QString &path, const Error &engine, bool upgradeFailed)
{
    if (upgradeFailed)
        return Error{engine.number, QStringLiteral("The library file %1 could not be upgraded. %2").arg(path, engine.description)};
    if ((-engine.number & 0xff) == SQLITE_NOTADB)
        return Error{engine.number, QStringLiteral("The file %1 is not a Larkspan library.").arg(path)};
    return Error{engine.number, QStringLiteral("The library file %1 cannot be read: %2").arg(path, engine.description)};
}

// The connection may not go while a unit is open on it or a long run owns
// it: what they hold would go with it, and they would go on with a
// connection that is gone.
bool connectionHeld(const Library &lib)
{
    const Connection *db = lib.connection();
    return db && (db->openUnits() > 0 || db->ownedByLongRun());
}

} // namespace

void openDatabase(Library &lib)
{
    if (connectionHeld(lib)) {
        lib.report(OpenDatabaseCode, longRunRefusal());
        return;
    }
    lib.m_connection.reset();
    lib.m_lock.release();
    lib.textIndexed = false;
    const QString path = lib.databasePath();
    Error failure{ENOENT, QStringLiteral("The library file %1 does not exist.").arg(path)};
    if (QFileInfo::exists(path)) {
        // Taken before the file is opened and held while it is open: no other
        // program compacts the library while this one has it.
        lib.m_lock = LibraryLock::shared(path);
        bool upgradeFailed = false;
        auto opened = openLibraryFile(path, upgradeFailed);
        if (opened) {
            lib.m_connection = std::move(*opened);
            lib.m_connection->setMappedReads(lib.mappedReads);
            buildMissingTextIndexes(lib);
            return;
        }
        failure = openFailure(path, opened.error(), upgradeFailed);
    }
    lib.m_lock.release();
    lib.abortRequested = true;
    failure.description = QStringLiteral("Connection to Larkspan database failed. ") + failure.description
        + QStringLiteral(" Larkspan will now shut down.");
    lib.report(OpenDatabaseCode, failure);
}

Result<void> openAlongside(Library &second, const Library &first, const std::function<bool()> &keepWaiting)
{
    if (!first.connection())
        return first.db().error();
    second.m_connection.reset();
    second.m_lock.release();
    const QString path = first.databasePath();
    second.m_lock = LibraryLock::shared(path);
    bool upgradeFailed = false;
    auto opened = openLibraryFile(path, upgradeFailed, keepWaiting);
    if (!opened) {
        second.m_lock.release();
        return openFailure(path, opened.error(), upgradeFailed);
    }
    second.m_connection = std::move(*opened);
    second.mappedReads = false;
    second.textIndexed = first.textIndexed;
    second.commonWords = first.commonWords;
    second.writeWaitMilliseconds = first.writeWaitMilliseconds;
    return {};
}

void closeDatabase(Library &lib)
{
    if (connectionHeld(lib)) {
        lib.report(CloseDatabaseCode, longRunRefusal());
        return;
    }
    // Lets SQLite refresh the planner's statistics where this session's
    // queries showed they are missing or stale; without them the search-word
    // statements start from every procedure instead of from the word. The
    // limit keeps each refresh to a sample: a full ANALYZE of a large library
    // took most of a second at every close (an index that is empty, like
    // that of the rows without keys, never has statistics, so its table was
    // analysed again each time).
    if (lib.m_connection)
        (void)lib.m_connection->executeScript(QStringLiteral("PRAGMA analysis_limit = 1000; PRAGMA optimize"));
    lib.m_connection.reset();
    lib.textIndexed = false;
    lib.m_lock.release();
}

void releaseConnection(Library &)
{
    // The connection object goes with closeDatabase; nothing is left to release.
}

void releaseSharedRecordset(Library &)
{
    // Result sets are plain values owned by their readers; nothing is shared.
}

void compactDatabase(Library &lib)
{
    std::optional<BusyPointer> busy;
    busy.emplace(lib);
    // Only another program is what the lock below may wait for.
    lib.waitForReaders();
    auto result = writeCompactedCopy(lib);
    busy.reset();
    if (!result) {
        lib.report(CompactDatabaseCode, result.error());
        return;
    }
    if (*result == LockState::HeldElsewhere) {
        showInfoMessage(lib.messages(),
                        QStringLiteral("Larkspan has detected that the database is currently opened by another "
                                       "application.  Please close the database before compacting the database."),
                        InfoTitle);
        return;
    }
    showInfoMessage(lib.messages(),
                    QStringLiteral("The database has been successfully compacted (and repaired if there were any "
                                   "errors)."),
                    InfoTitle);
}

void compactAndReopenDatabase(Library &lib)
{
    if (connectionHeld(lib)) {
        showInfoMessage(lib.messages(), CompactionRefusedText, InfoTitle);
        return;
    }
    // The program's own readers (the index list's, read ahead at start-up)
    // end by themselves; they are waited for before the close, whose
    // refresh of the planner's statistics would wait for their reads too.
    lib.waitForReaders();
    closeDatabase(lib);
    compactDatabase(lib);
    openDatabase(lib);
}

} // namespace larkspan::datastore
