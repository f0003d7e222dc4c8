#pragma once

#include "connection.h"
#include "library.h"
#include "newkey.h"
#include "statements.h"

#include <QString>

#include <optional>

namespace larkspan::datastore {

// Small pieces for writers. Each reports its failure with the writer's code,
// so the writer only returns its empty value.

// A statement that writes, as runStatement, answering the number of rows it
// changed; nothing after a reported failure.
std::optional<int> runCounted(const Library &lib, int code, const QString &sql, const Params &params = {});

// One all-or-nothing unit of a writer's statements: false when the library
// is closed or the transaction could not begin (both reported). Leaving the
// scope without commit() rolls back.
class WriteUnit final
{
public:
    WriteUnit(const Library &lib, int code);
    explicit operator bool() const { return m_tx.has_value(); }

    std::optional<int> run(const QString &sql, const Params &params = {});
    bool commit();
    // Rolls back at once what the unit wrote; it is false afterwards.
    void abandon() { m_tx.reset(); }

private:
    const Library &m_lib;
    int m_code;
    Connection *m_db = nullptr;
    std::optional<Transaction> m_tx;
};

} // namespace larkspan::datastore
