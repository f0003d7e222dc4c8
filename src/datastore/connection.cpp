#include "connection.h"

#include "addressspace.h"
#include "passthreads.h"
#include "sqlfunctions.h"
#include "textmatch.h"
#include "text/utf8text.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>

#include <sqlite3.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>

namespace larkspan::datastore {

namespace {

constexpr size_t MaxCachedStatements = 256;

// As much of the file as the engine maps (it takes no more than its own
// limit, just under 2 GiB): a setting of the connection, nothing stored.
constexpr const char *MapSizePragma = "PRAGMA mmap_size = 2147418112";

// The bytes of text that a result that expects its rows takes room for, a
// row.
constexpr size_t ExpectedTextBytes = 16;

// How long a statement that waits for another program's lock sleeps
// between its tries.
constexpr unsigned long BusyPollMicroseconds = 1000;

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether the file lies on a file system of this machine's own disks (or
// memory); false for a network share, and for anything not known here.
bool onLocalDisk(const QByteArray &path)
{
    struct statfs info = {};
    if (statfs(path.constData(), &info) != 0)
        return false;
    // The kernel's numbers of ext2 to ext4, xfs, btrfs, f2fs, tmpfs, ramfs,
    // overlayfs, zfs and jfs.
    static constexpr unsigned long Local[] = {0xEF53, 0x58465342, 0x9123683E, 0xF2F52010, 0x01021994,
                                              0x858458F6, 0x794C7630, 0x2FC12FC1, 0x3153464A};
    return std::find(std::begin(Local), std::end(Local), static_cast<unsigned long>(info.f_type)) != std::end(Local);
}

Error engineError(sqlite3 *db, int rc)
{
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Error{-rc, QString::fromUtf8(msg ? msg : "")};
}

Error unstorableText()
{
    return Error{-SQLITE_MISMATCH, QStringLiteral("The text holds a broken character (a lone UTF-16 surrogate) "
                                                  "that cannot be stored.")};
}

// The first word of a statement's text, in capitals.
QByteArray firstWord(const char *sql)
{
    if (!sql)
        return {};
    while (*sql && QChar::isSpace(static_cast<uchar>(*sql)))
        ++sql;
    const char *end = sql;
    while (*end && (QChar::isLetter(static_cast<uchar>(*end))))
        ++end;
    return QByteArray(sql, end - sql).toUpper();
}

// BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT or RELEASE: statements the engine
// counts as reading, which yet end or nest into an open transaction.
bool controlsTransaction(sqlite3_stmt *st)
{
    const QByteArray word = firstWord(sqlite3_sql(st));
    return word == "BEGIN" || word == "COMMIT" || word == "END" || word == "ROLLBACK" || word == "SAVEPOINT"
           || word == "RELEASE";
}

// A statement of this program's that writes, told by its text alone (for
// one that cannot be prepared).
bool writesByItsFirstWord(const QByteArray &sql)
{
    const QByteArray word = firstWord(sql.constData());
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

// Statements whose text comes from the library file run under the read-only
// authority for as long as the scope lasts (a statement may be prepared
// again while it steps).
class ReadOnlyScope
{
public:
    explicit ReadOnlyScope(Connection::Authority &authority) : m_authority(authority), m_was(authority.readOnly)
    {
        m_authority.readOnly = true;
    }
    ~ReadOnlyScope() { m_authority.readOnly = m_was; }
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

private:
    Connection::Authority &m_authority;
    bool m_was;
};

} // namespace

Result<void> Connection::registerFunctions(sqlite3 *db)
{
    int rc = sqlite3_create_collation(db, "UNOCASE", SQLITE_UTF8, nullptr, collateIgnoringCase);
    for (int argc : {2, 3}) {
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(db, "like", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         likeFunction, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "ufold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction,
                                     nullptr, nullptr);
    if (rc != SQLITE_OK)
        return engineError(db, rc);
    return {};
}

Result<std::unique_ptr<Connection>> Connection::open(const QString &path, Create create, int busyTimeoutMs)
{
    // No statistics of the engine's memory are read, and keeping them takes
    // a lock that every thread's connection shares at each allocation: the
    // index words are read on a thread of their own while start-up reads the
    // tree. Settable only before the engine's first use; later it stays on.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
    fitHeapToAddressSpace();
    sqlite3 *db = nullptr;
    // A connection is used by one thread at a time (a thread that reads
    // beside the program opens its own): the engine need not lock it around
    // every call, which a search of a hundred thousand rows makes a million
    // times.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create == Create::Yes)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray encoded = path.toUtf8();
    int rc = sqlite3_open_v2(encoded.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Error e = engineError(db, rc);
        sqlite3_close_v2(db);
        return e;
    }
    sqlite3_extended_result_codes(db, 1);
    // Savepoints of nested units keep their undo pages in memory, not in a
    // temporary file per statement.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    if (auto r = registerFunctions(db); !r) {
        sqlite3_close_v2(db);
        return r.error();
    }
    std::unique_ptr<Connection> connection(new Connection(db, path));
    connection->setBusyTimeout(busyTimeoutMs);
    // Only on a disk of this machine: over a network the pages of a mapped
    // file may not follow another machine's writes. And not under a limit on
    // the address space: each reader maps the file for itself, eight times
    // a large library's size for a split search, and the rows it finds
    // would find no room left.
    connection->m_mapAllowed = onLocalDisk(encoded) && !addressSpaceLimited();
    sqlite3_set_authorizer(db, authorize, &connection->m_authority);
    sqlite3_update_hook(db, forgetChangedKeys, connection.get());
    sqlite3_rollback_hook(db, countRollback, connection.get());
    // A file that is not a database fails only on its first read: read now.
    if (auto r = connection->query(QStringLiteral("SELECT count(*) FROM sqlite_master")); !r)
        return r.error();
    return connection;
}

Connection::Connection(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}

void Connection::forgetChangedKeys(void *connection, int operation, const char *, const char *table, sqlite3_int64)
{
    // Only search words are kept among the transaction's keys so far.
    if (operation != SQLITE_INSERT && std::strcmp(table, "tblSearchWord") == 0)
        static_cast<Connection *>(connection)->m_transactionKeys.clear();
}

void Connection::countRollback(void *connection)
{
    ++static_cast<Connection *>(connection)->m_rollbacks;
}

Connection::~Connection()
{
    m_readers.clear();
    for (auto &entry : m_cache)
        sqlite3_finalize(entry.second);
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

Error Connection::lastError(int rc) const
{
    return engineError(m_db, rc);
}

Error Connection::unitLostError()
{
    return Error{-SQLITE_ABORT, QStringLiteral("The unit of work was rolled back by an earlier failure.")};
}

Error readOnlyRefusal()
{
    return Error{-SQLITE_READONLY, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY))};
}

void Connection::readOlderLibrary(std::function<QString(const QString &)> olderForm)
{
    m_olderForm = std::move(olderForm);
    // Statements prepared before were prepared in this build's form.
    for (auto &entry : m_cache)
        sqlite3_finalize(entry.second);
    m_cache.clear();
}

Error outOfMemory()
{
    // The engine's own words, from the program's data: no memory is taken.
    return Error{-SQLITE_NOMEM, QStringLiteral("out of memory")};
}

Error longRunRefusal()
{
    return Error{LongRunRefusalNumber, QStringLiteral("Nothing else can be stored while the import stores its files.")};
}

bool isLongRunRefusal(const Error &error)
{
    return error.number == LongRunRefusalNumber;
}

std::optional<Error> Connection::refusedNow(sqlite3_stmt *st) const
{
    if (!writesRefused())
        return std::nullopt;
    // A read may begin and end a transaction of its own while the run holds
    // none; inside the run's, it may neither end it nor nest into it.
    if (!sqlite3_stmt_readonly(st) || (m_openUnits > 0 && controlsTransaction(st)))
        return longRunRefusal();
    return std::nullopt;
}

Result<sqlite3_stmt *> Connection::prepared(const QString &sql)
{
    if (auto it = m_cache.find(sql); it != m_cache.end()) {
        if (m_pauses > 0) {
            if (auto refused = refusedNow(it->second))
                return *refused;
        }
        return it->second;
    }
    // Search statements differ with every expression; keep the cache bounded.
    // No cached statement is in use while another is prepared.
    if (m_cache.size() >= MaxCachedStatements) {
        for (auto &entry : m_cache)
            sqlite3_finalize(entry.second);
        m_cache.clear();
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                &st, &tail);
    QByteArray older;   // the text `tail` points into, when it is prepared
    if (rc != SQLITE_OK && m_olderForm) {
        const Error original = lastError(rc);
        older = m_olderForm(sql).toUtf8();
        if (older != utf8)
            rc = sqlite3_prepare_v3(m_db, older.constData(), static_cast<int>(older.size()),
                                    SQLITE_PREPARE_PERSISTENT, &st, &tail);
        // A write of this build names what the older library lacks.
        if (rc != SQLITE_OK)
            return writesByItsFirstWord(utf8) ? readOnlyRefusal() : original;
    }
    if (rc != SQLITE_OK)
        return lastError(rc);
    if (!st)
        return Error{-SQLITE_MISUSE, QStringLiteral("The statement is empty.")};
    // A pragma that would write fails as it runs; one that only reads (the
    // journal mode, say) counts as writing too, and must run.
    if (m_olderForm && !sqlite3_stmt_readonly(st) && firstWord(utf8.constData()) != "PRAGMA") {
        sqlite3_finalize(st);
        return readOnlyRefusal();
    }
    for (; tail && *tail; ++tail) {
        if (!QChar::isSpace(static_cast<uchar>(*tail)) && *tail != ';') {
            sqlite3_finalize(st);
            return Error{-SQLITE_MISUSE, QStringLiteral("Only one statement may be run at a time.")};
        }
    }
    m_cache.emplace(sql, st);
    if (m_pauses > 0) {
        if (auto refused = refusedNow(st))
            return *refused;
    }
    return st;
}

Result<void> Connection::bind(sqlite3_stmt *st, const Params &params)
{
    const int expected = sqlite3_bind_parameter_count(st);
    if (expected != params.size()) {
        return Error{-SQLITE_RANGE, QStringLiteral("The statement takes %1 parameters, %2 were given.")
                                        .arg(expected).arg(params.size())};
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(st, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, index, v.toDouble());
                break;
            case QMetaType::QDate: {
                const QByteArray iso = v.toDate().toString(Qt::ISODate).toUtf8();
                rc = sqlite3_bind_text(st, index, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob(st, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString plain = v.toString();
                // A lone surrogate has no UTF-8 form: stored, it would become
                // another character, and a word would no longer be itself.
                if (!plain.isValidUtf16())
                    return unstorableText();
                const QByteArray text = plain.toUtf8();
                rc = sqlite3_bind_text(st, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return lastError(rc);
    }
    return {};
}

namespace {

// Hands a cached statement back reset and unbound, whatever road the caller takes.
struct StatementUse
{
    sqlite3_stmt *st;
    ~StatementUse()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

QVariant columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return QVariant(text::textFromUtf8(QByteArrayView(text, sqlite3_column_bytes(st, i))));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(st, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(st, i)));
    }
    default:
        return QVariant();
    }
}

} // namespace

Result<RecordSet> Connection::query(const QString &sql, const Params &params, qint64 expectedRows)
{
    auto st = prepared(sql);
    if (!st)
        return st.error();
    StatementUse use{*st};
    if (auto b = bind(*st, params); !b)
        return b.error();
    // A result that finds no memory for its rows fails this read alone.
    try {
        RecordSet result;
        result.m_columnCount = sqlite3_column_count(*st);
        result.m_columns.reserve(result.m_columnCount);
        for (int i = 0; i < result.m_columnCount; ++i)
            result.m_columns << QString::fromUtf8(sqlite3_column_name(*st, i));
        if (expectedRows > 0) {
            result.m_cells.reserve(static_cast<size_t>(expectedRows) * static_cast<size_t>(result.m_columnCount));
            // A name of a few bytes a row, as the searches give: a large
            // result's texts then start in memory of whole large pages, which
            // the system hands over in a fraction of the time of small ones.
            result.m_bytes.reserve(static_cast<size_t>(expectedRows) * ExpectedTextBytes);
        }
        for (;;) {
            const int rc = sqlite3_step(*st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                return lastError(rc);
            result.appendRow(*st);
        }
        return result;
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    }
}

Result<int> Connection::execute(const QString &sql, const Params &params)
{
    if (unitLost())
        return unitLostError();
    auto st = prepared(sql);
    if (!st)
        return st.error();
    StatementUse use{*st};
    return run(*st, params);
}

Result<int> Connection::executeUncached(const QString &sql, const Params &params)
{
    if (unitLost())
        return unitLostError();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), 0, &st, nullptr);
    if (rc != SQLITE_OK)
        return lastError(rc);
    if (!st)
        return Error{-SQLITE_MISUSE, QStringLiteral("The statement is empty.")};
    // Finalized however it ends: binding a large text may find no memory
    // (std::bad_alloc), and a statement left behind keeps the whole
    // connection from closing.
    const auto finalize = qScopeGuard([st] { sqlite3_finalize(st); });
    if (auto refused = refusedNow(st))
        return *refused;
    return run(st, params);
}

Result<int> Connection::run(sqlite3_stmt *st, const Params &params)
{
    if (auto b = bind(st, params); !b)
        return b.error();
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return lastError(rc);
    }
    return sqlite3_changes(m_db);
}

Result<void> Connection::executeScript(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    if (writesRefused()) {
        // Each statement of the script is looked at before any of it runs.
        for (const char *next = utf8.constData(); next && *next;) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, next, -1, &st, &next) != SQLITE_OK)
                break;   // the run below reports it
            const auto refused = st ? refusedNow(st) : std::nullopt;
            sqlite3_finalize(st);
            if (refused)
                return *refused;
        }
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        Error e{-rc, QString::fromUtf8(message ? message : sqlite3_errstr(rc))};
        sqlite3_free(message);
        return e;
    }
    return {};
}

Result<QString> Connection::savedQueryText(const QString &name)
{
    const QString key = name.toLower();
    if (auto it = m_savedSql.find(key); it != m_savedSql.end())
        return it->second;
    auto rs = query(QStringLiteral("SELECT queryText FROM tblSavedQuery WHERE queryName = ?1 COLLATE NOCASE"),
                    {name});
    if (!rs)
        return rs.error();
    if (rs->isEmpty())
        return Error{-SQLITE_ERROR, QStringLiteral("The saved query '%1' does not exist.").arg(name)};
    const QString sql = rs->value(0, 0).toString();
    m_savedSql.emplace(key, sql);
    return sql;
}

Result<sqlite3_stmt *> Connection::preparedFromFile(const QString &sql)
{
    const Error refused{-SQLITE_AUTH, QStringLiteral("A saved query of the library may only read the library; "
                                                     "this one does more and was not run.")};
    auto st = prepared(sql);
    if (!st)
        return (-st.error().number & 0xff) == SQLITE_AUTH ? refused : st.error();
    if (!sqlite3_stmt_readonly(*st))
        return refused;
    return st;
}

Result<RecordSet> Connection::savedQuery(const QString &name, const Params &params)
{
    auto sql = savedQueryText(name);
    if (!sql)
        return sql.error();
    ReadOnlyScope scope(m_authority);
    if (auto st = preparedFromFile(*sql); !st)
        return st.error();
    return query(*sql, params);
}

Result<sqlite3_stmt *> Connection::preparedSavedQuery(const QString &name)
{
    auto sql = savedQueryText(name);
    if (!sql)
        return sql.error();
    return preparedFromFile(*sql);
}

Result<void> Connection::stepRows(sqlite3_stmt *st, const std::function<void(sqlite3_stmt *)> &onRow)
{
    StatementUse use{st};
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            return {};
        if (rc != SQLITE_ROW)
            return lastError(rc);
        onRow(st);
    }
}

Result<void> Connection::eachRow(const QString &sql, const std::function<void(sqlite3_stmt *)> &onRow)
{
    auto st = prepared(sql);
    if (!st)
        return st.error();
    return stepRows(*st, onRow);
}

Result<void> Connection::eachRowOfSavedQuery(const QString &name, const std::function<void(sqlite3_stmt *)> &onRow)
{
    ReadOnlyScope scope(m_authority);
    auto st = preparedSavedQuery(name);
    if (!st)
        return st.error();
    return stepRows(*st, onRow);
}

Result<void> Connection::savedQueryEachText(const QString &name, const std::function<void(QStringView)> &onText)
{
    // One buffer for every row's text: no string is made for a row. Text of
    // ASCII alone, as most words are, is widened as it is read; the decoder,
    // which costs more than that for a short word, takes the rest.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text;
    return eachRowOfSavedQuery(name, [&](sqlite3_stmt *st) {
        const auto *bytes = sqlite3_column_text(st, 0);
        const int size = sqlite3_column_bytes(st, 0);
        if (text.size() < size)
            text.resize(size);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        int ascii = 0;
        while (ascii < size && bytes[ascii] < 0x80) {
            out[ascii] = bytes[ascii];
            ++ascii;
        }
        if (ascii == size) {
            onText(QStringView(out, size));
            return;
        }
        const QChar *end = utf8.appendToBuffer(text.data(), QByteArrayView(bytes, size));
        onText(QStringView(text.constData(), end - text.constData()));
    });
}

Result<void> Connection::savedQueryEachRow(
    const QString &name, const std::function<void(const QStringList &fields, const QVariantList &values)> &onRow)
{
    QStringList fields;
    QVariantList values;
    return eachRowOfSavedQuery(name, [&](sqlite3_stmt *st) {
        const int columns = sqlite3_column_count(st);
        if (fields.size() != columns) {
            fields.clear();
            for (int i = 0; i < columns; ++i)
                fields << QString::fromUtf8(sqlite3_column_name(st, i));
            values.resize(columns);
        }
        for (int i = 0; i < columns; ++i)
            values[i] = columnValue(st, i);
        onRow(fields, values);
    });
}

Result<int> Connection::savedQueryParameterCount(const QString &name)
{
    ReadOnlyScope scope(m_authority);
    auto st = preparedSavedQuery(name);
    if (!st)
        return st.error();
    return sqlite3_bind_parameter_count(*st);
}

Result<void> Connection::copyInto(const QString &path)
{
    m_authority.copyTarget = path.toUtf8();
    auto copied = execute(QStringLiteral("VACUUM INTO ?1"), {path});
    m_authority.copyTarget.clear();
    if (!copied)
        return copied.error();
    return {};
}

Result<RecordSet> Connection::lastingQuery(const QString &sql)
{
    ReadUnit unit(*this);
    if (!unit.holds())
        return query(sql);
    // Read first: in a unit just begun, it fixes the state its reads see.
    auto st = prepared(QStringLiteral("PRAGMA data_version"));
    if (!st)
        return st.error();
    ContentState now;
    {
        StatementUse use{*st};
        const int rc = sqlite3_step(*st);
        if (rc != SQLITE_ROW)
            return lastError(rc);
        now = {sqlite3_column_int64(*st, 0), sqlite3_total_changes64(m_db), m_rollbacks};
    }
    if (now != m_lastingState) {
        m_lasting.clear();
        m_lastingState = now;
    }
    if (auto it = m_lasting.find(sql); it != m_lasting.end())
        return it->second;
    auto rows = query(sql);
    if (rows)
        m_lasting.emplace(sql, *rows);
    return rows;
}

int Connection::splitWays()
{
    return std::clamp(QThread::idealThreadCount(), 1, MaxSplitReaders);
}

std::optional<std::vector<RecordSet>> Connection::splitQuery(const QString &sql, const std::vector<Params> &parts,
                                                             const std::function<void(RecordSet &)> &finish,
                                                             qint64 expectedRows)
{
    if (parts.size() < 2 || sqlite3_txn_state(m_db, "main") != SQLITE_TXN_READ)
        return std::nullopt;
    auto mode = query(QStringLiteral("PRAGMA journal_mode"));
    if (!mode || mode->rowCount() != 1 || mode->text(0, u"journal_mode").compare(u"wal", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    while (m_readers.size() + 1 < parts.size()) {
        // A writer waiting for this connection's read to end keeps new
        // readers out, from the check read of opening on: a reader that
        // waited for it would keep the writer waiting in turn, until one of
        // them gave up. The caller reads alone then rather than wait.
        auto reader = open(m_path, Create::No, 0);
        if (!reader)
            return std::nullopt;
        (*reader)->setMappedReads(m_mapped);
        if (m_olderForm)
            (*reader)->readOlderLibrary(m_olderForm);
        m_readers.push_back(std::move(*reader));
    }
    std::vector<std::optional<Result<RecordSet>>> read(parts.size());
    onThreads(parts.size(), [&](size_t i) {
        Connection &reader = i == 0 ? *this : *m_readers[i - 1];
        read[i] = reader.query(sql, parts[i], expectedRows);
        try {
            if (finish && *read[i])
                finish(**read[i]);
        } catch (const std::bad_alloc &) {
            read[i] = outOfMemory();
        }
    });
    std::vector<RecordSet> rows;
    rows.reserve(parts.size());
    for (auto &part : read) {
        if (!*part)
            return std::nullopt;
        rows.push_back(std::move(**part));
    }
    return rows;
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void Connection::setCacheKiB(int kib)
{
    // Only a size: nothing to report when it cannot be set.
    const QByteArray sql = "PRAGMA cache_size = -" + QByteArray::number(kib);
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

void Connection::setMappedReads(bool on)
{
    // Only a setting: reads go on unmapped when it cannot be set.
    m_mapped = on;
    if (m_mapAllowed)
        sqlite3_exec(m_db, on ? MapSizePragma : "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
}

void Connection::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    sqlite3_busy_handler(m_db, milliseconds > 0 ? waitForLock : nullptr, this);
}

int Connection::waitForLock(void *connection, int tries)
{
    // The engine's own wait sleeps longer and longer, up to a tenth of a
    // second between tries: it would miss the short moments in which a
    // program that writes in batches lets the lock go.
    auto *self = static_cast<Connection *>(connection);
    const qint64 now = monotonicNs();
    if (tries == 0)
        self->m_busySinceNs = now;
    if (now - self->m_busySinceNs >= qint64(self->m_busyTimeoutMs) * 1000000)
        return 0;
    QThread::usleep(BusyPollMicroseconds);
    return 1;
}

} // namespace larkspan::datastore
