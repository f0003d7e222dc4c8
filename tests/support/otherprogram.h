#pragma once

#include "datastore/connection.h"
#include "datastore/library.h"
#include "scriptedmessages.h"
#include "templibrary.h"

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

// Another copy of this program on the same library: a connection of its own
// whose writes are the program's (the cascades of a delete, a save).
struct OtherCopy
{
    explicit OtherCopy(const TempLibrary &t) : lib(messages, t.folder()) { datastore::openDatabase(lib); }
    ~OtherCopy() { datastore::closeDatabase(lib); }

    bool exec(const QString &sql, const datastore::Params &params = {})
    {
        return lib.connection() && lib.connection()->execute(sql, params).ok();
    }

    ScriptedMessages messages;
    datastore::Library lib;
};

} // namespace larkspan::testsupport
