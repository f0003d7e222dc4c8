#pragma once

#include "result.h"
#include "resultmemory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace larkspan::datastore {

// Values bound by position: ?1 takes the first, ?2 the second, and so on.
// A null QVariant binds NULL; QDate binds ISO text; bool binds 0 or 1.
using Params = QVariantList;

// A result read fully into memory: it stays readable after its statement is
// reused, and it knows its number of rows. Field names ignore case.
//
// Its values are kept compactly (numbers as they are, texts and blobs side by
// side in one buffer, as the engine handed them over) and become QVariants
// only when they are read: a search of a hundred thousand rows builds no
// string for a row that is never shown.
class RecordSet
{
public:
    RecordSet() = default;
    RecordSet(QStringList columns, const std::vector<QVariantList> &rows);

    int rowCount() const
    {
        if (m_parts)
            return static_cast<int>(m_partRows.size());
        if (m_ordered)
            return static_cast<int>(m_order.size());
        return m_columnCount ? static_cast<int>(m_cells.size() / m_columnCount) : 0;
    }
    int columnCount() const { return m_columnCount; }
    bool isEmpty() const { return rowCount() == 0; }
    const QStringList &columns() const { return m_columns; }

    // -1 when there is no such field.
    int columnIndex(QStringView name) const;

    // A null value when the row or the field does not exist.
    QVariant value(int row, int column) const;
    QVariant value(int row, QStringView name) const;
    bool isNull(int row, QStringView name) const { return value(row, name).isNull(); }
    qint64 integer(int row, QStringView name) const { return integer(row, columnIndex(name)); }
    // As value(row, column).toLongLong(), without a QVariant for a number.
    qint64 integer(int row, int column) const;
    QString text(int row, QStringView name) const { return value(row, name).toString(); }
    // The fields `columns` of every row as integer() reads them, row after
    // row: for a pass over every row of a large result.
    std::vector<qint64, ResultAllocator<qint64>> integers(const std::vector<int> &columns) const;
    QVariantList row(int row) const;
    // Every row as values, made at the call: for results of a few rows.
    std::vector<QVariantList> rows() const;

    // Orders the rows by their first field, then the second, and so on, as
    // the engine orders values without a collation (NULL, then numbers, then
    // texts by their UTF-8 bytes, then blobs), and keeps one of rows that are
    // equal in every field: the rows a UNION of the statements would give.
    void sortDistinct();
    // The same rows as sortDistinct gives, in that order, without moving
    // what is stored: the result then reads its rows through their order.
    void orderDistinct();
    // Completes rows from others of the same result that only lend fields
    // (a join done here rather than by the engine, which would look the
    // lender up again for each row). A row whose field `lender` is NULL
    // lends its `fields`, and goes. A row whose field `borrower` is NULL
    // takes them from the lender with its value of the integer field `key`,
    // and goes when there is none. Other rows stay as they are, and all in
    // their order. For a result read from one statement, not yet ordered.
    void lendFields(int key, int lender, int borrower, const std::vector<int> &fields);
    // The rows of results of the same fields, one after the other. They are
    // read as they come: sortDistinct and orderDistinct leave them so.
    static RecordSet joined(std::vector<RecordSet> parts);
    // The rows of results of the same fields that are each in order and
    // distinct (sortDistinct, orderDistinct), merged: what sortDistinct
    // gives for all of them. Neither this nor joined copies the parts' rows:
    // the result holds the parts and reads its rows from them.
    static RecordSet mergedDistinct(std::vector<RecordSet> parts);

private:
    friend class Connection;

    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Other };
    struct Cell
    {
        union {
            qint64 integer = 0;
            double real;
            qint64 offset;   // Text and Blob: where the bytes start in m_bytes; Other: index in m_others
        };
        quint32 size = 0;    // Text and Blob: the number of bytes
        Kind kind = Kind::Null;
    };

    // Appends the statement's current row (columnCount fields).
    void appendRow(sqlite3_stmt *st);
    static int compare(const RecordSet &set, const Cell &a, const Cell &b) { return compare(set, a, set, b); }
    // Cells of two results.
    static int compare(const RecordSet &setA, const Cell &a, const RecordSet &setB, const Cell &b);
    using Rows = std::vector<int, ResultAllocator<int>>;
    // The stored rows in sortDistinct's order, one of each run of equal rows.
    Rows distinctRows() const;
    // The cells of a row, and the result that stores them; nothing when
    // there is no such row.
    const Cell *rowCells(int row, const RecordSet *&holder) const;
    // The same for a row that exists, without the checks.
    const Cell *cellsAt(int row, const RecordSet *&holder) const
    {
        if (m_parts) {
            const quint64 at = m_partRows[static_cast<size_t>(row)];
            return (*m_parts)[static_cast<size_t>(at >> 32)].cellsAt(static_cast<int>(at & 0xffffffffu), holder);
        }
        holder = this;
        const int stored = m_ordered ? m_order[static_cast<size_t>(row)] : row;
        return m_cells.data() + static_cast<size_t>(stored) * static_cast<size_t>(m_columnCount);
    }
    QVariant valueOf(const Cell &cell) const;
    QByteArrayView bytes(const Cell &cell) const
    {
        return QByteArrayView(m_bytes.data() + cell.offset, cell.size);
    }

    QStringList m_columns;
    int m_columnCount = 0;
    using Cells = std::vector<Cell, ResultAllocator<Cell>>;
    void appendBytes(const char *data, size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }

    Cells m_cells;   // row after row
    std::vector<char, ResultAllocator<char>> m_bytes;
    std::vector<QVariant> m_others;   // values given to the constructor that are none of the above
    // Rows read in another order than stored (orderDistinct): their places.
    bool m_ordered = false;
    Rows m_order;
    // A result of parts (joined, mergedDistinct): each row a part's row, its
    // part in the upper half and its row in the lower.
    std::shared_ptr<const std::vector<RecordSet>> m_parts;
    std::vector<quint64, ResultAllocator<quint64>> m_partRows;
};

// The one connection to a library file, with a cache of prepared statements
// (keyed by SQL text) and the saved queries stored inside the file.
class Connection final
{
public:
    enum class Create { No, Yes };

    // Opens an existing file read-write. With Create::No a missing file is an
    // error, never a new empty database. `busyTimeoutMs` is how long its
    // statements wait for another program's lock, the check read that opening
    // makes included (setBusyTimeout).
    static Result<std::unique_ptr<Connection>> open(const QString &path, Create create = Create::No,
                                                    int busyTimeoutMs = BusyTimeoutMs);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // With `expectedRows`, room for that many rows is taken at once (for a
    // caller that knows about how many the statement gives), so that a
    // large result is not copied again and again as it grows.
    Result<RecordSet> query(const QString &sql, const Params &params = {}, qint64 expectedRows = 0);
    // Every row of a statement, handed over one at a time as the engine
    // holds it and valid only during the call: a read of thousands of rows
    // that builds no record for each.
    Result<void> eachRow(const QString &sql, const std::function<void(sqlite3_stmt *)> &onRow);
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
    // Transactions begun and not yet ended.
    int openUnits() const { return m_openUnits; }
    // A long run owns the writing (LongRun); while it lets the event loop
    // in, every write is refused.
    bool ownedByLongRun() const { return m_longRuns > 0; }
    bool writesRefused() const { return m_longRuns > 0 && m_pauses > 0; }
    // The long run's store holds the library (LongRun::holdsTheLibrary).
    bool longRunHoldsTheLibrary() const { return m_longRunHolds; }
    // How long a statement waits for another program's lock before it
    // answers "database is locked": BusyTimeoutMs unless set otherwise.
    // It tries again every millisecond meanwhile, so that it takes the lock
    // in the moment another program lets it go between two of its units
    // (an import gives such moments between its batches).
    static constexpr int BusyTimeoutMs = 2000;
    void setBusyTimeout(int milliseconds);
    // Reads take the file's pages where the system keeps them, through a
    // map of the file, without a read call and a copy each. The map is set
    // up once and kept: setting it up again for a read faults every page the
    // read touches in again. The pages it holds are the system's file cache,
    // shared, not the program's own memory. Off by default; the split
    // readers of a mapped connection read mapped too. Only on a local disk,
    // and not under a limit on the address space; set with no read or write
    // open.
    void setMappedReads(bool on);

    // Keys that statements of the open write transaction found or stored
    // (search words by their folded text), so that a long unit asks for
    // each only once. Forgotten whenever a unit rolls back, a search word
    // row is deleted or changed, and when the transaction ends, so a key
    // never outlives the row it names; another program cannot change the
    // rows meanwhile, since the transaction holds the library's write lock.
    std::unordered_map<QString, int> &transactionKeys() { return m_transactionKeys; }

    // The rows of a read whose answer lasts as long as the library's
    // contents do: read again only after something changed them since, a
    // write of this connection (its uncommitted writes count, as they are
    // what its reads see), a rollback of it (a whole transaction, or a
    // Transaction's savepoint), or a commit of another connection;
    // meanwhile the rows are kept. The read and the check of the contents
    // see one state (ReadUnit). Fixed text only: no values, no user text.
    Result<RecordSet> lastingQuery(const QString &sql);

    // One statement read in parts at once, each part with its own values:
    // the first by this connection, each other by a reader of its own (a
    // connection to the same file, kept for the next split read) on a
    // thread of its own. Every part reads the state of the library that
    // this connection's read transaction holds, which keeps other programs'
    // commits out until the parts are read. The rows of each part, in
    // order; nothing when the read cannot be split so (no read transaction
    // of this connection holds the file, a write of its own is open, or the
    // file keeps a write-ahead log, under which a reader keeps no commit
    // out) or a part failed: the caller then reads alone. `finish`, when
    // given, works on each part's rows on the thread that read them.
    std::optional<std::vector<RecordSet>> splitQuery(const QString &sql, const std::vector<Params> &parts,
                                                     const std::function<void(RecordSet &)> &finish = {},
                                                     qint64 expectedRows = 0);
    // How many parts a split read is worth on this machine; 1: none.
    static int splitWays();
    // The readers that split reads keep open.
    int splitReaders() const { return static_cast<int>(m_readers.size()); }
    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // A library of an older build that cannot be written is read as that
    // build left it, without its upgrade. A statement of this build that
    // names what a later version added (a key column, an index) is read in
    // `olderForm`, which names only what every version holds; nothing is
    // written: a unit, or a statement that writes, is refused as the engine
    // refuses a write to a read-only file. The readers of split reads read
    // the same way.
    void readOlderLibrary(std::function<QString(const QString &)> olderForm);
    bool readsOlderLibrary() const { return static_cast<bool>(m_olderForm); }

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
    Result<void> stepRows(sqlite3_stmt *st, const std::function<void(sqlite3_stmt *)> &onRow);
    Connection(sqlite3 *db, QString path);
    Result<sqlite3_stmt *> preparedFromFile(const QString &sql);
    // A saved query's statement, by name; prepared under a ReadOnlyScope.
    Result<sqlite3_stmt *> preparedSavedQuery(const QString &name);
    Result<sqlite3_stmt *> prepared(const QString &sql);
    Result<void> bind(sqlite3_stmt *st, const Params &params);
    // Binds and steps a statement to its end; the rows changed.
    Result<int> run(sqlite3_stmt *st, const Params &params);
    Error lastError(int rc) const;
    // The refusal of a statement while writes are refused: one that writes,
    // or one that ends or begins a transaction (it would end the long run's).
    std::optional<Error> refusedNow(sqlite3_stmt *st) const;
    // Some failures (a full disk, an I/O error) make the engine roll back the
    // whole transaction under a unit that is still open; from then on the
    // unit writes nothing, or its later statements would each commit alone.
    bool unitLost() const { return m_openUnits > 0 && !inTransaction(); }
    // The most page cache the engine keeps, in KiB; see Transaction.
    void setCacheKiB(int kib);
    static Error unitLostError();
    static void forgetChangedKeys(void *connection, int operation, const char *database, const char *table,
                                  long long rowid);
    static void countRollback(void *connection);
    static int waitForLock(void *connection, int tries);

    // What the lasting reads were read under: the file's data version,
    // which another connection's commit changes, the rows this connection
    // changed, and the rollbacks it made, which bring rows back without
    // counting a change.
    struct ContentState
    {
        qint64 dataVersion = -1;
        qint64 changes = -1;
        qint64 rollbacks = -1;
        bool operator==(const ContentState &) const = default;
    };

    friend class Transaction;
    friend class ReadUnit;
    friend class LongRun;

    sqlite3 *m_db = nullptr;
    Authority m_authority;
    int m_openUnits = 0;   // Transactions begun and not yet ended
    int m_joining = 0;     // open units whose inner units join them (Transaction::Inner::Join)
    bool m_joinBroken = false;   // an inner unit that had written failed; see Transaction::Inner::Join
    int m_longRuns = 0;    // LongRuns that own the writing
    int m_pauses = 0;      // their pauses under way
    std::atomic<bool> m_longRunHolds = false;   // told from the run's own threads
    std::unordered_map<QString, int> m_transactionKeys;
    QString m_path;
    std::unordered_map<QString, sqlite3_stmt *> m_cache;
    std::unordered_map<QString, QString> m_savedSql;   // keyed by the lower-cased name
    qint64 m_rollbacks = 0;   // transactions and savepoints rolled back
    ContentState m_lastingState;
    std::unordered_map<QString, RecordSet> m_lasting;   // lastingQuery's rows, by SQL text
    std::vector<std::unique_ptr<Connection>> m_readers;   // splitQuery's other readers
    std::function<QString(const QString &)> m_olderForm;  // readOlderLibrary
    bool m_mapAllowed = false;                             // local disk, address space not limited
    bool m_mapped = false;                                 // setMappedReads(true) is in force
    int m_busyTimeoutMs = BusyTimeoutMs;
    qint64 m_busySinceNs = 0;                              // when the current wait for a lock began
};

// What a read answers when its rows found no memory (std::bad_alloc): the
// engine's own error for it, so that it reads as the engine's would.
Error outOfMemory();

// A write to a library that cannot be written, as the engine words it.
Error readOnlyRefusal();

// The error of a write refused because a long run owns the writing: not a
// failure of the library, and not to be reported as one.
inline constexpr int LongRunRefusalNumber = 30030;
Error longRunRefusal();
bool isLongRunRefusal(const Error &error);

// A long run (an import) writes in many units and lets the event loop in
// between them. It owns the writing for as long as it runs: while it lets
// the event loop in (a Pause), whatever that starts may read, but every
// statement that writes, every unit begun and every end of a transaction is
// refused with longRunRefusal(), since it would be stored, and rolled back,
// with a unit the run holds open, or change what the run is filling (its
// application) under it; and the library is not closed or opened again
// under it. Nothing the program reported stored is ever taken back, and a
// key is handed out only by a write that stays.
class LongRun final
{
public:
    // The library's connection; nullptr while it is closed (nothing to own).
    explicit LongRun(Connection *db);
    ~LongRun();
    LongRun(const LongRun &) = delete;
    LongRun &operator=(const LongRun &) = delete;

    // The run holds the library (true: a unit of its writes is open, on a
    // connection of its own) and no longer (false); any thread of the run
    // may tell. A statement of this connection kept waiting too long while
    // the run holds it is kept by the run; at any other time it is kept by
    // another program, the run waiting for it or not.
    void holdsTheLibrary(bool holding) const;

    // The run lets the event loop in for as long as this lasts.
    class Pause final
    {
    public:
        explicit Pause(const LongRun &run);
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        Connection *m_db;
    };

private:
    Connection *m_db;
};

// Reads that must see one state of the library, such as a check and the
// statement it shapes, run inside one ReadUnit: a transaction that only
// reads, begun when none is open. Inside an open one it adds nothing; no
// other connection can commit while that one lasts.
class ReadUnit final
{
public:
    explicit ReadUnit(Connection &db);
    ~ReadUnit();
    ReadUnit(const ReadUnit &) = delete;
    ReadUnit &operator=(const ReadUnit &) = delete;

    // False when the reads may each see another state: no transaction was
    // open and none could be begun, or a unit of writes lost its own.
    bool holds() const { return m_holds; }

private:
    Connection &m_db;
    bool m_begun = false;
    bool m_holds = false;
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
