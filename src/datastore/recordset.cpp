#include "connection.h"

#include "passthreads.h"
#include "text/utf8text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace larkspan::datastore {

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

} // namespace larkspan::datastore
