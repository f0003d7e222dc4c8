#pragma once

#include "connection.h"
#include "result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace larkspan::datastore {

// New rows held back and written later, many to a statement.
//
// Every statement that writes a row with an indexed text ends with the text
// indexes writing out the terms they gathered: the engine wraps such a
// statement in a savepoint of its own (its triggers write a second table),
// and the full-text index flushes at every savepoint. Written one statement
// per row, each row becomes a small segment of every index it touches, and
// the indexes spend their time merging them; held and written together, the
// rows of a whole batch make a few large segments.
//
// A held row gets its key at once: the key the table would have given it
// (past the largest key the table ever had, as AUTOINCREMENT counts), taken
// in the table's count of keys, so other rows can name it before it is
// written and a row another writer inserts meanwhile gets a key past it. The
// rows must be written, or forgotten, inside the transaction whose keys they
// took.
class DeferredRows final
{
public:
    // Holds one row of `table`; `columns` name `values` and are the same for
    // every row of a table. Answers the row's key (keyColumn), or the error
    // of reading the table's largest key.
    Result<int> hold(Connection &db, const QString &table, const QString &keyColumn, const QStringList &columns,
                     const Params &values);

    bool isEmpty() const { return m_rows.empty(); }
    // The characters of text the held rows hold.
    qint64 characters() const { return m_characters; }

    // A point to come back to: rollBack(mark) forgets the rows held since,
    // and the keys they took are given again.
    size_t mark() const { return m_rows.size(); }
    void rollBack(size_t mark);
    // Forgets every row (their transaction was rolled back).
    void clear();

    // Writes the held rows, table by table in the order each table was first
    // held, each table's rows in the order they were held, and forgets them.
    // `between` is called before each statement (a long write lets the
    // event loop in). After a failure nothing is forgotten: the caller rolls
    // back the transaction, which may hold part of the rows, and clears.
    Result<void> write(Connection &db, const std::function<void()> &between = {});

private:
    struct Table
    {
        QString name;
        QString keyColumn;
        QStringList columns;
        qint64 held = 0;       // rows held
    };
    struct Row
    {
        size_t table;
        Params values;   // the key first
        qint64 characters;
    };

    Result<void> writeTable(Connection &db, size_t table, const std::function<void()> &between);

    std::vector<Table> m_tables;
    std::vector<Row> m_rows;
    qint64 m_characters = 0;
};

} // namespace larkspan::datastore
