#include "deferredrows.h"

namespace larkspan::datastore {

namespace {

// One statement writes at most this many rows, and at most this many
// characters of text beyond its first row: the text indexes take about a
// second for ten million characters, so a statement stays short enough for
// the event loop to come in between statements.
constexpr size_t MaxRowsPerStatement = 500;
constexpr qint64 CharactersPerStatement = 192 * 1024;

qint64 charactersOf(const Params &values)
{
    qint64 characters = 0;
    for (const QVariant &value : values) {
        if (value.typeId() == QMetaType::QString)
            characters += value.toString().size();
    }
    return characters;
}

} // namespace

Result<int> DeferredRows::hold(Connection &db, const QString &table, const QString &keyColumn,
                               const QStringList &columns, const Params &values)
{
    size_t index = 0;
    while (index < m_tables.size() && m_tables[index].name != table)
        ++index;
    if (index == m_tables.size())
        m_tables.push_back(Table{table, keyColumn, columns});
    Table &t = m_tables[index];
    // The key is taken at once in the table's own count of keys, as its
    // insert would take it: a row written meanwhile by another writer of
    // this connection (an item an editor saves while an import lets the
    // event loop in) gets a key past it, never this one. A rollback of the
    // transaction or savepoint that took it gives it back, as rollBack and
    // clear forget the row.
    // Two plain statements: a RETURNING clause gathers its rows in a scratch
    // table the engine builds for every statement.
    auto counted = db.execute(QStringLiteral("UPDATE sqlite_sequence"
                                             " SET seq = max(seq, coalesce((SELECT max(%2) FROM %1), 0)) + 1"
                                             " WHERE name = ?1")
                                  .arg(table, keyColumn),
                              {table});
    if (counted && *counted == 0) {
        // A table that never held a row has no count yet.
        counted = db.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) "
                                            "SELECT ?1, coalesce((SELECT max(%2) FROM %1), 0) + 1")
                                 .arg(table, keyColumn),
                             {table});
    }
    if (!counted)
        return counted.error();
    auto next = db.query(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table});
    if (!next)
        return next.error();
    if (next->rowCount() != 1)
        return Error{0, QStringLiteral("The count of keys of %1 could not be read.").arg(table)};
    const qint64 key = next->value(0, 0).toLongLong();
    ++t.held;
    Params row{key};
    row += values;
    m_rows.push_back(Row{index, std::move(row), charactersOf(values)});
    m_characters += m_rows.back().characters;
    return static_cast<int>(key);
}

void DeferredRows::rollBack(size_t mark)
{
    while (m_rows.size() > mark) {
        --m_tables[m_rows.back().table].held;
        m_characters -= m_rows.back().characters;
        m_rows.pop_back();
    }
}

void DeferredRows::clear()
{
    m_rows.clear();
    m_characters = 0;
    for (Table &t : m_tables)
        t.held = 0;
}

Result<void> DeferredRows::write(Connection &db, const std::function<void()> &between)
{
    for (size_t table = 0; table < m_tables.size(); ++table) {
        if (m_tables[table].held == 0)
            continue;
        if (auto r = writeTable(db, table, between); !r)
            return r;
    }
    clear();
    return {};
}

Result<void> DeferredRows::writeTable(Connection &db, size_t table, const std::function<void()> &between)
{
    const Table &t = m_tables[table];
    const QString head = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ").arg(t.name, t.keyColumn,
                                                                               t.columns.join(QStringLiteral(", ")));
    QString marks = QStringLiteral("(?");
    for (qsizetype i = 0; i < t.columns.size(); ++i)
        marks += QStringLiteral(", ?");
    marks += QLatin1Char(')');

    auto row = m_rows.cbegin();
    const auto end = m_rows.cend();
    while (row != end) {
        QString sql = head;
        Params params;
        size_t rows = 0;
        qint64 characters = 0;
        for (; row != end; ++row) {
            if (row->table != table)
                continue;
            if (rows == MaxRowsPerStatement || (rows > 0 && characters + row->characters > CharactersPerStatement))
                break;
            if (rows > 0)
                sql += QLatin1Char(',');
            sql += marks;
            params += row->values;
            characters += row->characters;
            ++rows;
        }
        if (rows == 0)
            break;
        if (between)
            between();
        if (auto r = db.executeUncached(sql, params); !r)
            return r.error();
    }
    return {};
}

} // namespace larkspan::datastore
