#include "library.h"

#include "msgutil.h"
#include "progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace larkspan::datastore {

namespace {

constexpr int CompactDatabaseCode = 11153;

Error systemError(const QString &what)
{
    return Error{errno, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))};
}

// Flushes a file (or a folder's entry list) to the disk.
Result<void> syncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0)
        return systemError(path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        return systemError(path);
    return {};
}

enum class LockState { Free, HeldElsewhere };

// Writes a checked, compacted copy of the library to the temporary file.
Result<LockState> writeCompactedCopy(const Library &lib)
{
    const QString source = lib.databasePath();
    const QString temporary = lib.compactionPath();

    auto guard = Connection::open(source);
    if (!guard)
        return guard.error();
    // Holding the write lock for the whole copy keeps other writers out and
    // tells us when another program is writing the file right now.
    sqlite3_busy_timeout((*guard)->handle(), lib.lockWaitMilliseconds);
    if (auto r = (*guard)->executeScript(QStringLiteral("BEGIN IMMEDIATE")); !r) {
        if ((-r.error().number & 0xff) == SQLITE_BUSY)
            return LockState::HeldElsewhere;
        return r.error();
    }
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
    copy->reset();

    if (auto r = syncPath(temporary, false); !r)
        return r.error();
    // The rename is the one step that replaces the library, and it is atomic:
    // the folder holds either the old file or the new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(source).constData()) != 0)
        return systemError(temporary);
    (void)syncPath(lib.folder(), true);
    return LockState::Free;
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
    return QDir(m_folder).filePath(CompactionFileName);
}

Result<Connection *> Library::db() const
{
    if (!m_connection)
        return Error{-SQLITE_MISUSE, QStringLiteral("The library database is not open.")};
    return m_connection.get();
}

void Library::report(int code, const Error &error) const
{
    reportError(m_messages, code, error);
}

QString connectionFailedText()
{
    return QStringLiteral("Connection to Larkspan database failed.") + CrLf + CrLf
        + QStringLiteral("MS Access database provider cannot be found.  It may not have been installed or may have "
                         "been removed.  Please back up database (BVQ_JQ.mde in program folder) and re-install MS "
                         "Access or Larkspan.")
        + CrLf + CrLf + QStringLiteral("Larkspan will now shut down.");
}

void openDatabase(Library &lib)
{
    lib.m_connection.reset();
    auto opened = Connection::open(lib.databasePath());
    if (opened) {
        // Only a file that holds the library's tables is a library.
        auto tables = (*opened)->query(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('tblApplication', 'tblSavedQuery')"));
        if (tables && tables->value(0, 0).toInt() == 2) {
            lib.m_connection = std::move(*opened);
            return;
        }
    }
    lib.abortRequested = true;
    showCriticalMessage(lib.messages(), connectionFailedText(), PlainTitle);
}

void closeDatabase(Library &lib)
{
    // Lets SQLite refresh the planner's statistics where this session's
    // queries showed they are missing or stale; without them the search-word
    // statements start from every procedure instead of from the word.
    if (lib.m_connection)
        (void)lib.m_connection->executeScript(QStringLiteral("PRAGMA optimize"));
    lib.m_connection.reset();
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
    const QString temporary = lib.compactionPath();
    // A file of that name is left over from a compaction that failed.
    if (QFileInfo::exists(temporary) && !QFile::remove(temporary)) {
        busy.reset();
        lib.report(CompactDatabaseCode, Error{EACCES, QStringLiteral("Cannot remove %1.").arg(temporary)});
        return;
    }
    auto result = writeCompactedCopy(lib);
    if (!result || *result != LockState::Free)
        QFile::remove(temporary);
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
    closeDatabase(lib);
    compactDatabase(lib);
    openDatabase(lib);
}

} // namespace larkspan::datastore
