/*
 * Lets a writer run statements and have each failure reported under the writer's own code, so the
 * writer only has to return an empty result. runCounted opens the connection and runs one
 * statement in a single call. WriteUnit opens the connection and a transaction in its constructor,
 * and tests false when either step fails. run() then executes statements on that connection, and
 * commit() finishes the unit.
 */
#include "writeunit.h"

namespace larkspan::datastore {

namespace {

// The open connection, or nullptr after reporting that the library is closed.
Connection *connectionFor(const Library &lib, int code)
{
    auto db = lib.db();
    if (!db) {
        lib.report(code, db.error());
        return nullptr;
    }
    return *db;
}

std::optional<int> changedRows(Connection &db, const Library &lib, int code, const QString &sql, const Params &params)
{
    auto changed = db.execute(sql, params);
    if (!changed) {
        lib.report(code, changed.error());
        return std::nullopt;
    }
    return *changed;
}

} // namespace

std::optional<int> runCounted(const Library &lib, int code, const QString &sql, const Params &params)
{
    Connection *db = connectionFor(lib, code);
    if (!db)
        return std::nullopt;
    return changedRows(*db, lib, code, sql, params);
}

WriteUnit::WriteUnit(const Library &lib, int code) : m_lib(lib), m_code(code), m_db(connectionFor(lib, code))
{
    if (!m_db)
        return;
    // The transaction begins on the same connection that run() uses later.
    m_tx.emplace(*m_db);
    if (!m_tx->begun()) {
        m_lib.report(m_code, m_tx->begun().error());
        // Dropping the transaction that failed to begin makes the unit test false, so its caller
        // stops before any run().
        m_tx.reset();
    }
}

std::optional<int> WriteUnit::run(const QString &sql, const Params &params)
{
    return changedRows(*m_db, m_lib, m_code, sql, params);
}

bool WriteUnit::commit()
{
    if (auto r = m_tx->commit(); !r) {
        m_lib.report(m_code, r.error());
        return false;
    }
    return true;
}

} // namespace larkspan::datastore
