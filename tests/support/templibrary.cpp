/*
 * Gives tests throwaway library copies and lock situations. TempLibrary copies the built library
 * file into a temporary folder, optionally opens it, and offers direct SQL helpers.
 * LibraryHeldElsewhere locks a library file from a second raw SQLite connection. While it lives,
 * it makes a given connection give up each wait at once and counts those waits.
 */
#include "templibrary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace larkspan::testsupport {

QString suppliedLibraryPath()
{
    return QStringLiteral(LARKSPAN_SUPPLIED_LIBRARY);
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TempLibrary::TempLibrary(Open open)
{
    m_lib = std::make_unique<datastore::Library>(messages, m_dir.path());
    // Short-circuits, so nothing is copied without a valid folder; QFile::copy does not overwrite
    // an existing file.
    m_ok = m_dir.isValid() && QFile::copy(suppliedLibraryPath(), m_lib->databasePath())
        && QFile::setPermissions(m_lib->databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (m_ok && open == Open::Yes) {
        datastore::openDatabase(*m_lib);
        m_ok = m_lib->connection() != nullptr;
    }
}

QVariant TempLibrary::scalar(const QString &sql, const datastore::Params &params)
{
    auto rs = m_lib->connection()->query(sql, params);
    if (!rs) {
        qWarning("scalar failed: %s", qPrintable(rs.error().description));
        return {};
    }
    // A failed query and an empty result both give a null QVariant, which count turns into 0.
    return rs->isEmpty() ? QVariant() : rs->value(0, 0);
}

int TempLibrary::count(const QString &table)
{
    return scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

void TempLibrary::exec(const QString &sql, const datastore::Params &params)
{
    auto r = m_lib->connection()->execute(sql, params);
    if (!r)
        qWarning("exec failed: %s: %s", qPrintable(sql), qPrintable(r.error().description));
    QVERIFY2(r.ok(), qPrintable(sql));
}

LibraryHeldElsewhere::LibraryHeldElsewhere(const QString &path, datastore::Connection &waiting, Hold hold)
    : m_waiting(waiting)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        const char *begin = hold == Hold::Whole ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
        m_holds = sqlite3_exec(m_other, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // This is installed even when the hold failed. SQLite calls the handler with attempt 0 at the
    // start of each wait, so each wait is counted once. Returning 0 ends the wait with
    // SQLITE_BUSY.
    sqlite3_busy_handler(
        waiting.handle(),
        [](void *counted, int attempt) {
            if (attempt == 0)
                ++*static_cast<int *>(counted);
            return 0;
        },
        &m_waits);
}

LibraryHeldElsewhere::~LibraryHeldElsewhere()
{
    sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_other);
    // In SQLite, setting a busy timeout replaces the counting handler, which points into this
    // object.
    m_waiting.setBusyTimeout(datastore::Connection::BusyTimeoutMs);
}

} // namespace larkspan::testsupport
