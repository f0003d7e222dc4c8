#include "connection.h"

#include <sqlite3.h>

namespace larkspan::datastore {

namespace {

// Pages the engine keeps in memory, in KiB. Reads keep the engine's own
// default. A write unit may touch thousands of pages scattered over the
// indexes that lead from a shared row to its owners (search words, authors,
// dates); with the small cache it would write them out and sync the journal
// again and again before its commit, and read them back for the next
// statement. Its pages stay in memory until the unit ends, and are given
// back then.
constexpr int ReadCacheKiB = 2000;
constexpr int WriteCacheKiB = 32768;

} // namespace

LongRun::LongRun(Connection *db) : m_db(db)
{
    if (m_db)
        ++m_db->m_longRuns;
}

LongRun::~LongRun()
{
    if (!m_db)
        return;
    --m_db->m_longRuns;
    m_db->m_longRunHolds = false;
}

void LongRun::holdsTheLibrary(bool holding) const
{
    if (m_db)
        m_db->m_longRunHolds = holding;
}

LongRun::Pause::Pause(const LongRun &run) : m_db(run.m_db)
{
    if (m_db)
        ++m_db->m_pauses;
}

LongRun::Pause::~Pause()
{
    if (m_db)
        --m_db->m_pauses;
}

Transaction::Transaction(Connection &db, Inner inner) : m_db(db)
{
    static int counter = 0;
    if (db.readsOlderLibrary()) {
        // Its first statement may read what only a later version holds.
        m_begun = readOnlyRefusal();
        return;
    }
    if (db.writesRefused()) {
        // It would be a savepoint of the long run's open unit.
        m_begun = longRunRefusal();
        return;
    }
    if (db.unitLost()) {
        m_begun = Connection::unitLostError();
        return;
    }
    m_changesAtBegin = sqlite3_total_changes64(db.m_db);
    if (db.m_joining > 0 && db.inTransaction()) {
        m_joined = true;
    } else if (db.inTransaction()) {
        m_savepoint = QStringLiteral("unit%1").arg(++counter);
        m_begun = db.executeScript(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_begun = db.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        if (m_begun)
            db.setCacheKiB(WriteCacheKiB);
    }
    if (!m_begun)
        return;
    m_open = true;
    ++db.m_openUnits;
    if (inner == Inner::Join && !m_joined) {
        m_joining = true;
        ++db.m_joining;
        db.m_joinBroken = false;
    }
}

void Transaction::leaveJoining()
{
    if (!m_joining)
        return;
    m_joining = false;
    --m_db.m_joining;
    m_db.m_joinBroken = false;
}

Transaction::~Transaction()
{
    if (m_open)
        --m_db.m_openUnits;
    leaveJoining();
    if (!m_begun || m_done)
        return;
    if (m_joined) {
        // Left without commit: harmless unless something of it was written.
        if (sqlite3_total_changes64(m_db.m_db) != m_changesAtBegin)
            m_db.m_joinBroken = true;
        return;
    }
    m_db.m_transactionKeys.clear();
    if (m_savepoint.isEmpty()) {
        (void)m_db.executeScript(QStringLiteral("ROLLBACK"));
        m_db.setCacheKiB(ReadCacheKiB);
    } else {
        (void)m_db.executeScript(QStringLiteral("ROLLBACK TO ") + m_savepoint + QStringLiteral("; RELEASE ")
                                 + m_savepoint);
        // The engine tells of whole transactions rolled back only.
        ++m_db.m_rollbacks;
    }
}

ReadUnit::ReadUnit(Connection &db) : m_db(db)
{
    if (db.inTransaction()) {
        m_holds = true;
        return;
    }
    // A unit that is still open without its transaction, which the engine
    // rolled back, must not find one of ours in its place.
    if (db.m_openUnits > 0)
        return;
    m_begun = m_holds = db.execute(QStringLiteral("BEGIN")).ok();
}

ReadUnit::~ReadUnit()
{
    if (m_begun && !m_db.execute(QStringLiteral("COMMIT")))
        (void)m_db.executeScript(QStringLiteral("ROLLBACK"));
}

Result<void> Transaction::commit()
{
    if (!m_begun)
        return m_begun;
    if (m_joined) {
        m_done = true;
        m_open = false;
        --m_db.m_openUnits;
        return {};
    }
    if (m_joining && m_db.m_joinBroken) {
        return Error{-SQLITE_ABORT, QStringLiteral("A write inside the unit failed after part of it was stored; "
                                                   "the unit was rolled back.")};
    }
    // A failed COMMIT (a busy file) leaves the transaction open; the
    // destructor then rolls it back.
    auto r = m_db.executeScript((m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE "))
                                + m_savepoint);
    if (r) {
        m_done = true;
        m_open = false;
        --m_db.m_openUnits;
        leaveJoining();
        if (m_savepoint.isEmpty()) {
            m_db.m_transactionKeys.clear();
            m_db.setCacheKiB(ReadCacheKiB);
        }
    }
    return r;
}

} // namespace larkspan::datastore
