/*
 * Runs the program's own SQL statements and saved queries on a library's connection and turns each
 * result into one plain value. runQuery and runSavedQuery get the connection from the library and
 * run the statement. On any failure they report it with the caller's code and give nothing. Each
 * reader above them turns that nothing into its empty value: false, 0 or empty text. Table and
 * column names come only from fixed switches over KeyTable and CountQuery, while ids and other
 * values go in as bound parameters.
 */
#include "statements.h"

#include "writeunit.h"

#include <utility>

namespace larkspan::datastore {

namespace {

// Each reader reports failures with its own code, so a report shows which reader failed.
constexpr int RecordExistsCode = 10791;
constexpr int GetSqlLongCode = 10825;
constexpr int GetCommandLongCode = 10823;
constexpr int GetCommandStringCode = 10827;
constexpr int CountByIdCode = 10824;
constexpr int GetMaxIdCode = 10829;
constexpr int GetSeparatorByIdCode = 10826;
constexpr int OpenWindowSizeCode = 10828;

// The table of a key and its key column.
std::pair<QLatin1StringView, QLatin1StringView> keyColumn(KeyTable table)
{
    switch (table) {
    case KeyTable::Application: return {QLatin1StringView("tblApplication"), QLatin1StringView("appID")};
    case KeyTable::Class: return {QLatin1StringView("tblClass"), QLatin1StringView("classID")};
    case KeyTable::Code: return {QLatin1StringView("tblCode"), QLatin1StringView("codeID")};
    case KeyTable::Keyword: return {QLatin1StringView("tblKeyword"), QLatin1StringView("keywordID")};
    case KeyTable::SearchWord: return {QLatin1StringView("tblSearchWord"), QLatin1StringView("searchWordID")};
    case KeyTable::Author: return {QLatin1StringView("tblAuthor"), QLatin1StringView("authorID")};
    case KeyTable::Date: return {QLatin1StringView("tblDate"), QLatin1StringView("dateID")};
    case KeyTable::Language: return {QLatin1StringView("tblLanguage"), QLatin1StringView("languageID")};
    }
    // Reached only for a value outside the enum; both names are then empty.
    return {};
}

QString maxStatement(KeyTable table)
{
    const auto [name, key] = keyColumn(table);
    // Example: KeyTable::Class gives "SELECT max(classID) FROM tblClass". An empty table gives a
    // NULL max, which the reader's toInt turns into 0.
    return QStringLiteral("SELECT max(%1) FROM %2").arg(key, name);
}

// Field 0 of row 0, or a null value when there is no row.
QVariant firstField(const RecordSet &rs)
{
    // Guards value(0, 0) against a query that found no row, so callers get a null QVariant instead
    // of reading past the end.
    return rs.isEmpty() ? QVariant() : rs.value(0, 0);
}

} // namespace

QString countQueryName(CountQuery query)
{
    switch (query) {
    case CountQuery::CodeKeywordLinksByAppID: return QStringLiteral("qryCountCodeKeywordLinksByAppID");
    case CountQuery::CodeKeywordsByAppID: return QStringLiteral("qryCountCodeKeywordsByAppID");
    case CountQuery::ClassKeywordLinksByAppID: return QStringLiteral("qryCountClassKeywordLinksByAppID");
    case CountQuery::ClassKeywordsByAppID: return QStringLiteral("qryCountClassKeywordsByAppID");
    case CountQuery::CodeKeywordLinksByClassID: return QStringLiteral("qryCountCodeKeywordLinksByClassID");
    case CountQuery::CodeKeywordsByClassID: return QStringLiteral("qryCountCodeKeywordsByClassID");
    case CountQuery::CodeByAppID: return QStringLiteral("qryCountCodeByAppID");
    }
    return {};
}

std::optional<RecordSet> runQuery(const Library &lib, int code, const QString &sql, const Params &params)
{
    auto db = lib.db();
    if (!db) {
        // A connection that cannot be had is reported with the same code as a failed statement, so
        // the caller sees one kind of failure.
        lib.report(code, db.error());
        return std::nullopt;
    }
    auto rs = (*db)->query(sql, params);
    if (!rs) {
        lib.report(code, rs.error());
        return std::nullopt;
    }
    return std::move(*rs);
}

bool runStatement(const Library &lib, int code, const QString &sql, const Params &params)
{
    // Success is only whether runCounted gave a value; the count it carries is dropped.
    return runCounted(lib, code, sql, params).has_value();
}

std::optional<RecordSet> runSavedQuery(const Library &lib, int code, const QString &queryName, const Params &params)
{
    auto db = lib.db();
    if (!db) {
        lib.report(code, db.error());
        return std::nullopt;
    }
    auto rs = (*db)->savedQuery(queryName, params);
    if (!rs) {
        lib.report(code, rs.error());
        return std::nullopt;
    }
    return std::move(*rs);
}

bool recordExists(const Library &lib, const QString &sql, const Params &params)
{
    const auto rs = runQuery(lib, RecordExistsCode, sql, params);
    // A failed query and a query with no rows both give false. Only the failure is reported.
    return rs && !rs->isEmpty();
}

int getSqlLong(const Library &lib, const QString &sql, const Params &params)
{
    const auto rs = runQuery(lib, GetSqlLongCode, sql, params);
    // A result of 0 can mean a failure, no row, a NULL field or a stored 0.
    return rs ? firstField(*rs).toInt() : 0;
}

int getCommandLong(const Library &lib, const QString &queryName, const Params &params)
{
    const auto rs = runSavedQuery(lib, GetCommandLongCode, queryName, params);
    return rs ? firstField(*rs).toInt() : 0;
}

QString getCommandString(const Library &lib, const QString &queryName, const Params &params)
{
    const auto rs = runSavedQuery(lib, GetCommandStringCode, queryName, params);
    return rs ? firstField(*rs).toString() : QString();
}

int countByID(const Library &lib, CountQuery query, int id)
{
    const auto rs = runSavedQuery(lib, CountByIdCode, countQueryName(query), {id});
    return rs ? firstField(*rs).toInt() : 0;
}

int getMaxID(const Library &lib, KeyTable table)
{
    const auto rs = runQuery(lib, GetMaxIdCode, maxStatement(table));
    return rs ? firstField(*rs).toInt() : 0;
}

KeyTable itemKeyTable(int ownerTableID)
{
    // Any id other than 1 or 2, including 3 and unknown ids, maps to KeyTable::Code.
    switch (ownerTableID) {
    case 1: return KeyTable::Application;
    case 2: return KeyTable::Class;
    default: return KeyTable::Code;
    }
}

std::optional<bool> keyStored(const Library &lib, int code, KeyTable table, int id)
{
    const auto [name, key] = keyColumn(table);
    // Only the fixed table and key names from keyColumn enter the text; the id is bound to ?1.
    const auto rs = runQuery(lib, code, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1").arg(name, key), {id});
    if (!rs)
        return std::nullopt;
    // nullopt means the query failed and was reported; false means no row has that key.
    return !rs->isEmpty();
}

std::optional<bool> itemStored(const Library &lib, int code, int ownerTableID, int id)
{
    return keyStored(lib, code, itemKeyTable(ownerTableID), id);
}

QString getSeparatorByID(const Library &lib, int separatorID)
{
    const auto rs = runSavedQuery(lib, GetSeparatorByIdCode, QStringLiteral("qrySeparatorByID"), {separatorID});
    return rs ? firstField(*rs).toString() : QString();
}

std::optional<RecordSet> openWindowSizeRS(const Library &lib)
{
    return runSavedQuery(lib, OpenWindowSizeCode, QStringLiteral("qryWindowSizeRS"));
}

} // namespace larkspan::datastore
