#pragma once

#include "datastore/connection.h"

#include <QString>

#include <memory>

namespace larkspan::testsupport {

// Another program on the same library file: whether it can take the
// library's write lock, waiting for it at most `waitMs`.
struct OtherProgram
{
    explicit OtherProgram(const QString &path)
    {
        if (auto opened = datastore::Connection::open(path))
            db = std::move(*opened);
    }
    bool canWrite(int waitMs = 1000)
    {
        if (!db)
            return false;
        db->setBusyTimeout(waitMs);
        if (!db->executeScript(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        (void)db->executeScript(QStringLiteral("ROLLBACK"));
        return true;
    }
    std::unique_ptr<datastore::Connection> db;
};

} // namespace larkspan::testsupport
