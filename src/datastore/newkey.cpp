/*
 * Hands out keys for the tables keyed by largest key + 1 and inserts rows with them. Tables lists
 * those tables with their key columns; any other table gets getMaxID + 1. nextKey takes the larger
 * of the table's current maximum and the key kept in tblLastKey, so a deleted top key is not
 * handed out again. keptKeysScript builds that table and the delete triggers that keep it up to
 * date.
 */
#include "newkey.h"

#include "writeunit.h"

namespace larkspan::datastore {

namespace {

struct KeyedByLargest
{
    KeyTable table;
    const char *name;
    const char *key;
};

constexpr KeyedByLargest Tables[] = {
    {KeyTable::Keyword, "tblKeyword", "keywordID"},
    {KeyTable::SearchWord, "tblSearchWord", "searchWordID"},
    {KeyTable::Author, "tblAuthor", "authorID"},
    {KeyTable::Date, "tblDate", "dateID"},
    {KeyTable::Language, "tblLanguage", "languageID"},
};

const KeyedByLargest *keyedByLargest(KeyTable table)
{
    for (const KeyedByLargest &t : Tables) {
        if (t.table == table)
            return &t;
    }
    return nullptr;
}

} // namespace

std::optional<int> nextKey(const Library &lib, int code, KeyTable table)
{
    const KeyedByLargest *t = keyedByLargest(table);
    if (!t) {
        // The item tables count their keys themselves (AUTOINCREMENT).
        return getMaxID(lib, table) + 1;
    }
    // coalesce turns an empty table or a missing tblLastKey row into 0, so the first key is 1;
    // with a largest key of 7 and a kept key of 9, the answer is 10.
    const QString sql = QStringLiteral("SELECT max(coalesce((SELECT max(%2) FROM %1), 0), "
                                       "coalesce((SELECT lastKey FROM tblLastKey WHERE tableName = '%1'), 0)) + 1")
                            .arg(QLatin1String(t->name), QLatin1String(t->key));
    const auto rs = runQuery(lib, code, sql);
    if (!rs || rs->isEmpty())
        return std::nullopt;
    return rs->value(0, 0).toInt();
}

int insertWithNextID(const Library &lib, int code, KeyTable table, const QString &sql, const Params &values)
{
    WriteUnit unit(lib, code);
    // A unit that fails to open, or a failed key read, leaves the insert unrun and gives 0.
    if (!unit)
        return 0;
    const auto id = nextKey(lib, code, table);
    if (!id)
        return 0;
    Params params{*id};
    params += values;
    if (!unit.run(sql, params) || !unit.commit())
        return 0;
    return *id;
}

QString keptKeysScript()
{
    QStringList script{QStringLiteral("CREATE TABLE IF NOT EXISTS tblLastKey (tableName TEXT PRIMARY KEY, "
                                      "lastKey INTEGER NOT NULL)")};
    // Built-in SQL only, so the file stays the sqlite3 shell's to read and write.
    for (const KeyedByLargest &t : Tables) {
        const QString table = QLatin1String(t.name);
        // table.mid(3) drops the tbl prefix, so tblKeyword gets trgKeywordKeyKept. The WHEN clause
        // records a deleted key only when it is larger than the kept one, so the kept key never
        // goes down.
        script << QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg%1KeyKept AFTER DELETE ON %2 "
                                 "WHEN old.%3 > coalesce((SELECT lastKey FROM tblLastKey WHERE tableName = '%2'), 0) "
                                 "BEGIN INSERT OR REPLACE INTO tblLastKey (tableName, lastKey) VALUES ('%2', old.%3); END")
                      .arg(table.mid(3), table, QLatin1String(t.key));
    }
    // No statement ends in a semicolon; the join puts one between each pair.
    return script.join(QStringLiteral(";\n"));
}

} // namespace larkspan::datastore
