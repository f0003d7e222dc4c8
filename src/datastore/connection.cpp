#include "connection.h"

#include "passthreads.h"
#include "textmatch.h"
#include "text/utf8text.h"

#include <QDate>
#include <QDateTime>
#include <QList>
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

// Pages the engine keeps in memory, in KiB. Reads keep the engine's own
// default. A write unit may touch thousands of pages scattered over the
// indexes that lead from a shared row to its owners (search words, authors,
// dates); with the small cache it would write them out and sync the journal
// again and again before its commit, and read them back for the next
// statement. Its pages stay in memory until the unit ends, and are given
// back then.
constexpr int ReadCacheKiB = 2000;
constexpr int WriteCacheKiB = 32768;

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

int collateIgnoringCase(void *, int aLength, const void *a, int bLength, const void *b)
{
    return compareIgnoringCaseUtf8(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

void dropPattern(void *pattern)
{
    delete static_cast<LikePattern *>(pattern);
}

// The one character of an ESCAPE clause, or nothing when it is not one.
std::optional<char32_t> escapeCharacter(sqlite3_value *value)
{
    const QString e = text::textFromUtf8(
        QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value)));
    const QList<uint> characters = e.toUcs4();
    if (characters.size() != 1)
        return std::nullopt;
    return static_cast<char32_t>(characters.at(0));
}

void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // like(pattern, text [, escape]); NULL in, NULL out, as SQL has it.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int patternLength = sqlite3_value_bytes(argv[0]);
    if (patternLength > LikePatternLimit) {
        const QByteArray message = likePatternTooLongText().toUtf8();
        sqlite3_result_error(context, message.constData(), static_cast<int>(message.size()));
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const auto e = escapeCharacter(argv[2]);
        if (!e) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = *e;
    }
    // The pattern is parsed once per statement while it stays the same
    // (SQLite keeps it with the pattern's value), not once per row.
    const auto *cached = static_cast<const LikePattern *>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!cached || cached->escape() != escape)
        fresh = std::make_unique<LikePattern>(pattern ? pattern : "", patternLength, escape);
    const LikePattern &parsed = fresh ? *fresh : *cached;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const bool matched = parsed.matches(text ? text : "", sqlite3_value_bytes(argv[1]));
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), dropPattern);
    sqlite3_result_int(context, matched ? 1 : 0);
}

void foldFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        text::textFromUtf8(QByteArrayView(text, sqlite3_value_bytes(argv[0]))).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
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

// Keeps every statement inside the library file; see Connection::Authority.
int authorize(void *data, int action, const char *first, const char *, const char *, const char *)
{
    const auto *authority = static_cast<const Connection::Authority *>(data);
    if (action == SQLITE_ATTACH) {
        // VACUUM attaches a scratch database without a file name; VACUUM
        // INTO attaches the copy it writes. No text of the file attaches.
        const bool scratch = first && first[0] == '\0';
        const bool copy = first && !authority->copyTarget.isEmpty() && authority->copyTarget == first;
        return (scratch || copy) && !authority->readOnly ? SQLITE_OK : SQLITE_DENY;
    }
    if (action == SQLITE_DETACH)
        return SQLITE_DENY;
    if (!authority->readOnly)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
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


RecordSet::RecordSet(QStringList columns, const std::vector<QVariantList> &rows)
    : m_columns(std::move(columns)), m_columnCount(static_cast<int>(m_columns.size()))
{
    m_cells.reserve(rows.size() * static_cast<size_t>(m_columnCount));
    for (const QVariantList &row : rows) {
        for (int c = 0; c < m_columnCount; ++c) {
            // Kept as a value the engine could have given, where it is one.
            const QVariant v = row.value(c);
            Cell cell;
            if (v.isNull()) {
                cell.kind = Kind::Null;
            } else if (v.typeId() == QMetaType::LongLong) {
                cell.kind = Kind::Integer;
                cell.integer = v.toLongLong();
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                cell.kind = Kind::Text;
                cell.offset = static_cast<qint64>(m_bytes.size());
                cell.size = static_cast<quint32>(text.size());
                appendBytes(text.constData(), static_cast<size_t>(text.size()));
            } else {
                cell.kind = Kind::Other;
                cell.offset = static_cast<qint64>(m_others.size());
                m_others.push_back(v);
            }
            m_cells.push_back(cell);
        }
    }
}

int RecordSet::columnIndex(QStringView name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (QStringView(m_columns.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const RecordSet::Cell *RecordSet::rowCells(int row, const RecordSet *&holder) const
{
    return row >= 0 && row < rowCount() ? cellsAt(row, holder) : nullptr;
}

std::vector<qint64, ResultAllocator<qint64>> RecordSet::integers(const std::vector<int> &columns) const
{
    const size_t rows = static_cast<size_t>(rowCount());
    const size_t width = columns.size();
    std::vector<qint64, ResultAllocator<qint64>> values(rows * width);
    // The rows of a merged result lie scattered over its parts' memory: a
    // large one is read in slices at once.
    const size_t slices = passThreads(rows);
    onThreads(slices, [&](size_t slice) {
        qint64 *out = values.data() + rows * slice / slices * width;
        for (size_t r = rows * slice / slices; r < rows * (slice + 1) / slices; ++r) {
            const RecordSet *holder = nullptr;
            const Cell *cells = cellsAt(static_cast<int>(r), holder);
            for (const int c : columns) {
                if (c < 0 || c >= m_columnCount)
                    *out++ = 0;
                else if (cells[c].kind == Kind::Integer)
                    *out++ = cells[c].integer;
                else
                    *out++ = holder->valueOf(cells[c]).toLongLong();
            }
        }
    });
    return values;
}

QVariant RecordSet::valueOf(const Cell &cell) const
{
    switch (cell.kind) {
    case Kind::Null: return {};
    case Kind::Integer: return QVariant(static_cast<qlonglong>(cell.integer));
    case Kind::Real: return QVariant(cell.real);
    case Kind::Text: return QVariant(text::textFromUtf8(bytes(cell)));
    case Kind::Blob: return QVariant(bytes(cell).toByteArray());
    case Kind::Other: return m_others[static_cast<size_t>(cell.offset)];
    }
    return {};
}

QVariant RecordSet::value(int row, int column) const
{
    const RecordSet *holder = nullptr;
    const Cell *cells = column >= 0 && column < columnCount() ? rowCells(row, holder) : nullptr;
    return cells ? holder->valueOf(cells[column]) : QVariant();
}

qint64 RecordSet::integer(int row, int column) const
{
    const RecordSet *holder = nullptr;
    const Cell *cells = column >= 0 && column < columnCount() ? rowCells(row, holder) : nullptr;
    if (!cells)
        return 0;
    return cells[column].kind == Kind::Integer ? cells[column].integer : holder->valueOf(cells[column]).toLongLong();
}

QVariantList RecordSet::row(int row) const
{
    QVariantList values;
    values.reserve(m_columnCount);
    for (int c = 0; c < m_columnCount; ++c)
        values << value(row, c);
    return values;
}

std::vector<QVariantList> RecordSet::rows() const
{
    std::vector<QVariantList> all;
    all.reserve(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r)
        all.push_back(row(r));
    return all;
}

void RecordSet::appendRow(sqlite3_stmt *st)
{
    // Where the row above starts, when there is one.
    const bool first = m_cells.empty();
    const size_t above = first ? 0 : m_cells.size() - static_cast<size_t>(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i) {
        // One call into the engine per field; the value's own calls read it
        // as it stands. The statement is this thread's while the row is read.
        sqlite3_value *v = sqlite3_column_value(st, i);
        Cell cell;
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            cell.kind = Kind::Integer;
            cell.integer = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            cell.kind = Kind::Real;
            cell.real = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The pointer before the size, as the engine asks.
            const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
            const char *data = text ? reinterpret_cast<const char *>(sqlite3_value_text(v))
                                    : static_cast<const char *>(sqlite3_value_blob(v));
            cell.kind = text ? Kind::Text : Kind::Blob;
            cell.size = static_cast<quint32>(sqlite3_value_bytes(v));
            // A name the row before held in the same field (the class and
            // application of a run of procedures) is kept once.
            if (!first) {
                const Cell &same = m_cells[above + static_cast<size_t>(i)];
                if (same.kind == cell.kind && same.size == cell.size
                    && (cell.size == 0 || std::memcmp(m_bytes.data() + same.offset, data, cell.size) == 0)) {
                    cell.offset = same.offset;
                    break;
                }
            }
            cell.offset = static_cast<qint64>(m_bytes.size());
            appendBytes(data, cell.size);
            break;
        }
        default:
            cell.kind = Kind::Null;
            break;
        }
        m_cells.push_back(cell);
    }
}

namespace {

// The storage classes in the engine's order: NULL, numbers, texts, blobs.
int storageRank(int kind)
{
    constexpr int Ranks[] = {0, 1, 1, 2, 3, 4};   // Null, Integer, Real, Text, Blob, Other
    return Ranks[kind];
}

} // namespace

int RecordSet::compare(const RecordSet &setA, const Cell &a, const RecordSet &setB, const Cell &b)
{
    if (a.kind == Kind::Integer && b.kind == Kind::Integer)
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    const int ra = storageRank(static_cast<int>(a.kind));
    const int rb = storageRank(static_cast<int>(b.kind));
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;   // NULL and NULL
    case 1: {
        const long double x = a.kind == Kind::Integer ? static_cast<long double>(a.integer) : a.real;
        const long double y = b.kind == Kind::Integer ? static_cast<long double>(b.integer) : b.real;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2:
    case 3: {
        if (&setA == &setB && a.offset == b.offset && a.size == b.size)
            return 0;   // the same bytes
        const int c = std::memcmp(setA.m_bytes.data() + a.offset, setB.m_bytes.data() + b.offset,
                                  std::min(a.size, b.size));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }
    default: {
        const QPartialOrdering o = QVariant::compare(setA.m_others[static_cast<size_t>(a.offset)],
                                                     setB.m_others[static_cast<size_t>(b.offset)]);
        return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
    }
    }
}

RecordSet::Rows RecordSet::distinctRows() const
{
    const int rows = m_columnCount ? static_cast<int>(m_cells.size() / m_columnCount) : 0;
    const size_t columns = static_cast<size_t>(m_columnCount);
    const auto order = [&](int x, int y) {
        const Cell *a = m_cells.data() + static_cast<size_t>(x) * columns;
        const Cell *b = m_cells.data() + static_cast<size_t>(y) * columns;
        for (size_t c = 0; c < columns; ++c) {
            if (const int d = compare(*this, a[c], b[c]); d != 0)
                return d;
        }
        return 0;
    };
    // The rows mostly come in runs that are in order already (the
    // procedures of one application, by key), and few runs overlap: the
    // runs are ordered by their first rows and merged, holding only the runs
    // that overlap the row being placed. That costs a fraction of ordering
    // every row on its own. A run keeps to one value of the first field, so
    // that runs seldom overlap.
    struct Run
    {
        int at;    // the run's next row
        int end;
    };
    std::vector<Run> runs;
    for (int r = 0; r < rows; ++r) {
        if (r == 0 || compare(*this, m_cells[(r - 1) * columns], m_cells[r * columns]) != 0 || order(r - 1, r) > 0)
            runs.push_back({r, r});
        runs.back().end = r + 1;
    }
    std::sort(runs.begin(), runs.end(), [&](const Run &x, const Run &y) { return order(x.at, y.at) < 0; });
    const auto later = [&](const Run &x, const Run &y) { return order(x.at, y.at) > 0; };
    std::vector<Run> open;   // a heap, the run with the least next row in front
    Rows kept;
    kept.reserve(static_cast<size_t>(rows));
    const auto place = [&](int r) {
        if (!kept.empty() && order(kept.back(), r) == 0)
            return;   // a row equal to the one before
        kept.push_back(r);
    };
    for (size_t next = 0; next < runs.size() || !open.empty();) {
        if (open.empty() || (next < runs.size() && order(runs[next].at, open.front().at) < 0)) {
            open.push_back(runs[next++]);
            std::push_heap(open.begin(), open.end(), later);
            continue;
        }
        // A run alone that ends before the next one begins goes whole.
        if (open.size() == 1 && (next == runs.size() || order(open.front().end - 1, runs[next].at) < 0)) {
            for (int r = open.front().at; r < open.front().end; ++r)
                place(r);
            open.clear();
            continue;
        }
        std::pop_heap(open.begin(), open.end(), later);
        Run &run = open.back();
        place(run.at);
        if (++run.at < run.end)
            std::push_heap(open.begin(), open.end(), later);
        else
            open.pop_back();
    }
    return kept;
}

void RecordSet::sortDistinct()
{
    if (m_parts)
        return;   // read through its parts: see orderDistinct
    orderDistinct();
    Cells cells;
    cells.reserve(m_order.size() * static_cast<size_t>(m_columnCount));
    for (const int r : m_order) {
        const auto row = m_cells.begin() + static_cast<qsizetype>(static_cast<size_t>(r) * m_columnCount);
        cells.insert(cells.end(), row, row + m_columnCount);
    }
    m_cells = std::move(cells);
    m_order.clear();
    m_ordered = false;
}

void RecordSet::orderDistinct()
{
    // Ordered already; and a result of parts is read as its parts give it
    // (mergedDistinct's are in order and distinct, joined's as they came).
    if (m_parts || m_ordered)
        return;
    m_order = distinctRows();
    m_ordered = true;
}

void RecordSet::lendFields(int key, int lender, int borrower, const std::vector<int> &fields)
{
    const auto known = [this](int column) { return column >= 0 && column < m_columnCount; };
    if (m_parts || m_ordered || !known(key) || !known(lender) || !known(borrower)
        || !std::all_of(fields.begin(), fields.end(), known))
        return;
    const size_t columns = static_cast<size_t>(m_columnCount);
    const size_t rows = columns ? m_cells.size() / columns : 0;
    const auto cell = [&](size_t row, int column) -> Cell & { return m_cells[row * columns + static_cast<size_t>(column)]; };
    std::vector<int> lenders;
    for (size_t r = 0; r < rows; ++r) {
        if (cell(r, lender).kind == Kind::Null && cell(r, key).kind == Kind::Integer)
            lenders.push_back(static_cast<int>(r));
    }
    const auto keyOf = [&](int row) { return cell(static_cast<size_t>(row), key).integer; };
    // In key order as the engine gives them, mostly: then each borrower's
    // lender is found by stepping on from the last one's.
    const auto before = [&](int x, int y) { return keyOf(x) < keyOf(y); };
    if (!std::is_sorted(lenders.begin(), lenders.end(), before))
        std::stable_sort(lenders.begin(), lenders.end(), before);
    size_t near = 0;
    const auto find = [&](qint64 wanted) -> std::optional<size_t> {
        if (near == lenders.size() || keyOf(lenders[near]) > wanted)
            near = static_cast<size_t>(std::partition_point(lenders.begin(), lenders.end(),
                                                            [&](int row) { return keyOf(row) < wanted; })
                                       - lenders.begin());
        while (near < lenders.size() && keyOf(lenders[near]) < wanted)
            ++near;
        if (near < lenders.size() && keyOf(lenders[near]) == wanted)
            return static_cast<size_t>(lenders[near]);
        return std::nullopt;
    };
    // The borrowers filled in where they stand; one without a lender is
    // marked as a lender, to go with them.
    for (size_t r = 0; r < rows; ++r) {
        if (cell(r, lender).kind == Kind::Null || cell(r, borrower).kind != Kind::Null)
            continue;
        const auto from = cell(r, key).kind == Kind::Integer ? find(cell(r, key).integer) : std::nullopt;
        if (!from) {
            cell(r, lender) = Cell();
            continue;
        }
        for (const int f : fields)
            cell(r, f) = cell(*from, f);
    }
    size_t kept = 0;
    for (size_t r = 0; r < rows; ++r) {
        if (cell(r, lender).kind == Kind::Null)
            continue;
        if (kept != r)
            std::copy_n(m_cells.begin() + static_cast<qsizetype>(r * columns), columns,
                        m_cells.begin() + static_cast<qsizetype>(kept * columns));
        ++kept;
    }
    m_cells.resize(kept * columns);
}

RecordSet RecordSet::joined(std::vector<RecordSet> parts)
{
    RecordSet result;
    for (size_t p = 0; p < parts.size(); ++p) {
        if (result.m_columnCount == 0) {
            result.m_columns = parts[p].m_columns;
            result.m_columnCount = parts[p].m_columnCount;
        }
        for (int r = 0; r < parts[p].rowCount(); ++r)
            result.m_partRows.push_back(quint64(p) << 32 | quint32(r));
    }
    result.m_parts = std::make_shared<const std::vector<RecordSet>>(std::move(parts));
    return result;
}

RecordSet RecordSet::mergedDistinct(std::vector<RecordSet> parts)
{
    RecordSet result;
    size_t rows = 0;
    size_t largest = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        if (result.m_columnCount == 0) {
            result.m_columns = parts[p].m_columns;
            result.m_columnCount = parts[p].m_columnCount;
        }
        rows += static_cast<size_t>(parts[p].rowCount());
        if (parts[p].rowCount() > parts[largest].rowCount())
            largest = p;
    }
    if (rows == 0) {
        result.m_parts = std::make_shared<const std::vector<RecordSet>>(std::move(parts));
        return result;
    }
    const size_t columns = static_cast<size_t>(result.m_columnCount);
    struct Head
    {
        size_t part;
        int row;      // its next row
        int end;
        const RecordSet *holder;
        const Cell *cells;   // of its next row
    };
    const auto read = [&](Head &head) { head.cells = parts[head.part].cellsAt(head.row, head.holder); };
    const auto order = [&](const Head &x, const Head &y) {
        for (size_t c = 0; c < columns; ++c) {
            if (const int d = compare(*x.holder, x.cells[c], *y.holder, y.cells[c]); d != 0)
                return d;
        }
        return 0;
    };
    const auto least = [&](const Head &x, const Head &y) { return order(x, y) < 0; };
    const auto next = [&](Head &head) {
        if (++head.row < head.end)
            read(head);
    };
    const auto ended = [](const Head &head) { return head.row >= head.end; };
    using Bounds = std::vector<int>;   // a row of each part
    // Merges the rows of each part from its row in `from` to the one before
    // its row in `to` into `out`; answers where it stopped writing.
    const auto merge = [&](const Bounds &from, const Bounds &to, quint64 *out) {
        std::vector<Head> heads;
        for (size_t p = 0; p < parts.size(); ++p) {
            Head head{p, from[p], to[p], nullptr, nullptr};
            if (head.row < head.end) {
                read(head);
                heads.push_back(head);
            }
        }
        const auto place = [&](Head &head) {
            *out++ = quint64(head.part) << 32 | quint32(head.row);
            next(head);
        };
        // The heads in order, the least first. The part in front gives its
        // rows for as long as they come before the second's next row: in
        // runs, with one comparison a row. Then it takes its place among the
        // others.
        std::sort(heads.begin(), heads.end(), least);
        while (heads.size() > 1) {
            Head &front = heads.front();
            int d = -1;
            while (!ended(front) && (d = order(front, heads[1])) < 0)
                place(front);
            if (ended(front)) {
                heads.erase(heads.begin());
                continue;
            }
            if (d == 0) {
                // The same row in several parts: placed once.
                for (size_t h = 1; h < heads.size() && order(front, heads[h]) == 0; ++h)
                    next(heads[h]);
                place(front);
                std::erase_if(heads, ended);
                std::sort(heads.begin(), heads.end(), least);
                continue;
            }
            auto after = std::upper_bound(heads.begin() + 1, heads.end(), front, least);
            std::rotate(heads.begin(), heads.begin() + 1, after);
        }
        if (!heads.empty()) {
            for (Head &last = heads.front(); !ended(last);)
                place(last);
        }
        return out;
    };
    // A large merge is cut into ranges of rows that are merged at once. The
    // ranges are bounded by rows of the largest part: a range takes, of each
    // part, the rows from the first that is not less than its bound on.
    // Equal rows of several parts thus fall into one range.
    const size_t ranges = std::min(passThreads(rows), static_cast<size_t>(parts[largest].rowCount()));
    std::vector<Bounds> bounds(ranges + 1, Bounds(parts.size(), 0));
    for (size_t p = 0; p < parts.size(); ++p)
        bounds[ranges][p] = parts[p].rowCount();
    for (size_t k = 1; k < ranges; ++k) {
        Head bound{largest, static_cast<int>(static_cast<size_t>(parts[largest].rowCount()) * k / ranges), 0,
                   nullptr, nullptr};
        read(bound);
        for (size_t p = 0; p < parts.size(); ++p) {
            int low = bounds[k - 1][p];
            int high = parts[p].rowCount();
            while (low < high) {
                Head probe{p, low + (high - low) / 2, 0, nullptr, nullptr};
                read(probe);
                if (order(probe, bound) < 0)
                    low = probe.row + 1;
                else
                    high = probe.row;
            }
            bounds[k][p] = low;
        }
    }
    // Each range written where it would start if no row of it were left
    // out as the same as another; then moved up to the range before it.
    std::vector<size_t> at(ranges + 1, 0);
    std::vector<size_t> kept(ranges, 0);
    for (size_t range = 0; range < ranges; ++range) {
        at[range + 1] = at[range];
        for (size_t p = 0; p < parts.size(); ++p)
            at[range + 1] += static_cast<size_t>(bounds[range + 1][p] - bounds[range][p]);
    }
    result.m_partRows.resize(rows);
    onThreads(ranges, [&](size_t range) {
        quint64 *start = result.m_partRows.data() + at[range];
        kept[range] = static_cast<size_t>(merge(bounds[range], bounds[range + 1], start) - start);
    });
    size_t end = kept[0];
    for (size_t range = 1; range < ranges; ++range) {
        if (end != at[range])
            std::memmove(result.m_partRows.data() + end, result.m_partRows.data() + at[range],
                         kept[range] * sizeof(quint64));
        end += kept[range];
    }
    result.m_partRows.resize(end);
    result.m_parts = std::make_shared<const std::vector<RecordSet>>(std::move(parts));
    return result;
}

QVariant RecordSet::value(int row, QStringView name) const
{
    return value(row, columnIndex(name));
}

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
    // file may not follow another machine's writes.
    connection->m_mapAllowed = onLocalDisk(encoded);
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
    return Error{-SQLITE_NOMEM, QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM))};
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
    if (auto refused = refusedNow(st)) {
        sqlite3_finalize(st);
        return *refused;
    }
    auto changed = run(st, params);
    sqlite3_finalize(st);
    return changed;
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

LongRun::LongRun(Connection *db) : m_db(db)
{
    if (m_db)
        ++m_db->m_longRuns;
}

LongRun::~LongRun()
{
    if (m_db)
        --m_db->m_longRuns;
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
