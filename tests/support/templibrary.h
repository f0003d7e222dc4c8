#pragma once

#include "datastore/library.h"
#include "scriptedmessages.h"

#include <QTemporaryDir>

#include <memory>

struct sqlite3;

namespace larkspan::testsupport {

// A copy of the supplied library in a temporary program folder, opened, with
// scripted messages. Nothing is ever written into the source tree.
class TempLibrary
{
public:
    enum class Open { Yes, No };
    explicit TempLibrary(Open open = Open::Yes);

    QString folder() const { return m_dir.path(); }
    QString path() const { return m_lib->databasePath(); }
    datastore::Library &lib() { return *m_lib; }
    datastore::Connection &db() { return *m_lib->connection(); }
    ScriptedMessages messages;

    // A scalar read straight from the file, for assertions.
    QVariant scalar(const QString &sql, const datastore::Params &params = {});
    int count(const QString &table);
    // Runs a statement for setting up a fixture; fails the test on error.
    void exec(const QString &sql, const datastore::Params &params = {});
    bool ok() const { return m_ok; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<datastore::Library> m_lib;
    bool m_ok = false;
};

// The path of the supplied library that the build wrote.
QString suppliedLibraryPath();

// The SHA-256 of a file's bytes, for telling that a file is unchanged;
// empty when it cannot be read.
QByteArray fileDigest(const QString &path);

// Another program holding the library whole while the object lives, as
// "BEGIN EXCLUSIVE;" in the sqlite3 shell does, or only its writing, as
// "BEGIN IMMEDIATE;" does (reads go on). Meanwhile each wait that
// `waiting` starts for it is counted and given up at once: a test counts
// the waits instead of sitting through them. Afterwards `waiting` waits as
// a connection does.
class LibraryHeldElsewhere
{
public:
    enum class Hold { Whole, Writing };
    LibraryHeldElsewhere(const QString &path, datastore::Connection &waiting, Hold hold = Hold::Whole);
    ~LibraryHeldElsewhere();
    LibraryHeldElsewhere(const LibraryHeldElsewhere &) = delete;
    LibraryHeldElsewhere &operator=(const LibraryHeldElsewhere &) = delete;

    bool holds() const { return m_holds; }
    int waits() const { return m_waits; }
    void countAgain() { m_waits = 0; }

private:
    datastore::Connection &m_waiting;
    sqlite3 *m_other = nullptr;
    bool m_holds = false;
    int m_waits = 0;
};

} // namespace larkspan::testsupport
