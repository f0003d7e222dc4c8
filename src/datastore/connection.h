#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace larkspan::datastore {

// Values bound by position: ?1 takes the first, ?2 the second, and so on.
// A null QVariant binds NULL; QDate binds ISO text; bool binds 0 or 1.
using Params = QVariantList;

// A result read fully into memory: it stays readable after its statement is
// reused, and it knows its number of rows. Field names ignore case.
class RecordSet
{
public:
    RecordSet() = default;
    RecordSet(QStringList columns, std::vector<QVariantList> rows);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const QStringList &columns() const { return m_columns; }

    // -1 when there is no such field.
    int columnIndex(QStringView name) const;

    QVariant value(int row, int column) const;
    QVariant value(int row, QStringView name) const;
    bool isNull(int row, QStringView name) const { return value(row, name).isNull(); }
    qint64 integer(int row, QStringView name) const { return value(row, name).toLongLong(); }
    QString text(int row, QStringView name) const { return value(row, name).toString(); }

    const std::vector<QVariantList> &rows() const { return m_rows; }

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
};

// The one connection to a library file, with a cache of prepared statements
// (keyed by SQL text) and the saved queries stored inside the file.
class Connection final
{
public:
    enum class Create { No, Yes };

    // Opens an existing file read-write. With Create::No a missing file is an
    // error, never a new empty database.
    static Result<std::unique_ptr<Connection>> open(const QString &path, Create create = Create::No);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Result<RecordSet> query(const QString &sql, const Params &params = {});
    // Runs a statement that returns no rows; answers the number of rows changed.
    Result<int> execute(const QString &sql, const Params &params = {});
    // The same for a statement that is not run again (one whose text is
    // made for its values, such as an insert of many rows): it is not kept,
    // so it pushes no other statement out of the cache.
    Result<int> executeUncached(const QString &sql, const Params &params = {});
    // Several statements without parameters (schema scripts, pragmas). Never user text.
    Result<void> executeScript(const QString &sql);

    // A saved query of the library file, called by name. Its text comes from
    // the file, which may have been made elsewhere: it runs only when it
    // reads, and may do nothing but read the library (no pragma, no
    // transaction control, no write, no other file).
    Result<RecordSet> savedQuery(const QString &name, const Params &params = {});
    Result<QString> savedQueryText(const QString &name);
    // The first column of every row of a saved query, handed over one row at
    // a time and valid only during the call: a read of hundreds of thousands
    // of rows builds no record for each. The same rules as savedQuery.
    Result<void> savedQueryEachText(const QString &name, const std::function<void(QStringView)> &onText);
    // Every row of a saved query, handed over one at a time with the
    // result's field names: values is reused from row to row and valid only
    // during the call. The same rules as savedQuery.
    Result<void> savedQueryEachRow(const QString &name,
                                   const std::function<void(const QStringList &fields, const QVariantList &values)> &onRow);
    // The number of parameters the saved query takes.
    Result<int> savedQueryParameterCount(const QString &name);

    // Writes a compacted copy of the library to path (VACUUM INTO). The one
    // file outside the library that a statement may reach, and only here.
    Result<void> copyInto(const QString &path);

    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    // How long a statement waits for another program's lock before it
    // answers "database is locked": BusyTimeoutMs unless set otherwise.
    static constexpr int BusyTimeoutMs = 2000;
    void setBusyTimeout(int milliseconds);

    // Keys that statements of the open write transaction found or stored
    // (search words by their folded text), so that a long unit asks for
    // each only once. Forgotten whenever a unit rolls back, a search word
    // row is deleted or changed, and when the transaction ends, so a key
    // never outlives the row it names; another program cannot change the
    // rows meanwhile, since the transaction holds the library's write lock.
    std::unordered_map<QString, int> &transactionKeys() { return m_transactionKeys; }
    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // What every connection registers: the UNOCASE collation, a LIKE that
    // ignores case for all letters, and ufold(text), the case-folded text.
    static Result<void> registerFunctions(sqlite3 *db);

    // What the connection's authorizer lets statements do. Every statement
    // stays inside the library: ATTACH and DETACH are refused, except the
    // scratch database of VACUUM and the copy of copyInto.
    struct Authority
    {
        bool readOnly = false;   // statements whose text comes from the file
        QByteArray copyTarget;   // the file copyInto is writing, while it runs
    };

private:
    // Steps through a saved query's rows under the saved-query rules.
    Result<void> eachRowOfSavedQuery(const QString &name, const std::function<void(sqlite3_stmt *)> &onRow);
    Connection(sqlite3 *db, QString path);
    Result<sqlite3_stmt *> preparedFromFile(const QString &sql);
    // A saved query's statement, by name; prepared under a ReadOnlyScope.
    Result<sqlite3_stmt *> preparedSavedQuery(const QString &name);
    Result<sqlite3_stmt *> prepared(const QString &sql);
    Result<void> bind(sqlite3_stmt *st, const Params &params);
    // Binds and steps a statement to its end; the rows changed.
    Result<int> run(sqlite3_stmt *st, const Params &params);
    Error lastError(int rc) const;
    // Some failures (a full disk, an I/O error) make the engine roll back the
    // whole transaction under a unit that is still open; from then on the
    // unit writes nothing, or its later statements would each commit alone.
    bool unitLost() const { return m_openUnits > 0 && !inTransaction(); }
    // The most page cache the engine keeps, in KiB; see Transaction.
    void setCacheKiB(int kib);
    static Error unitLostError();
    static void forgetChangedKeys(void *connection, int operation, const char *database, const char *table,
                                  long long rowid);

    friend class Transaction;

    sqlite3 *m_db = nullptr;
    Authority m_authority;
    int m_openUnits = 0;   // Transactions begun and not yet ended
    int m_joining = 0;     // open units whose inner units join them (Transaction::Inner::Join)
    bool m_joinBroken = false;   // an inner unit that had written failed; see Transaction::Inner::Join
    std::unordered_map<QString, int> m_transactionKeys;
    QString m_path;
    std::unordered_map<QString, sqlite3_stmt *> m_cache;
    std::unordered_map<QString, QString> m_savedSql;   // keyed by the lower-cased name
};

// One all-or-nothing unit of writes. Nested units become savepoints, so a
// cascade may run inside the import of a file and still roll back alone.
//
// A unit begun with Inner::Join takes its inner units into itself instead:
// they cost no savepoint each (every savepoint makes the text index flush
// its pending terms, and an imported file has thousands of small units). A
// single statement is all-or-nothing by itself, so an inner unit that fails
// before anything of it was written leaves nothing behind and the outer
// unit goes on; one that fails after it wrote makes the outer unit's
// commit fail, and the outer unit rolls back whole.
class Transaction final
{
public:
    enum class Inner { Savepoints, Join };
    explicit Transaction(Connection &db, Inner inner = Inner::Savepoints);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    const Result<void> &begun() const { return m_begun; }
    Result<void> commit();

private:
    void leaveJoining();

    Connection &m_db;
    Result<void> m_begun;
    QString m_savepoint;   // empty for an outer transaction
    bool m_done = false;
    bool m_open = false;   // counted in the connection's open units
    bool m_joined = false;    // an inner unit taken into a joining unit: no SQL of its own
    bool m_joining = false;   // begun with Inner::Join
    qint64 m_changesAtBegin = 0;
};

} // namespace larkspan::datastore
