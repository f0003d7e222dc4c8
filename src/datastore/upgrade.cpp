#include "upgrade.h"

#include "newkey.h"
#include "progress.h"
#include "savedqueries_sql.h"
#include "textindex.h"

#include <QRegularExpression>

#include <vector>

namespace larkspan::datastore {

namespace {

// A name column and the key column(s) that stand for it in look-ups. The
// marker is the key column whose Null says "this row has no keys yet": rows
// added by other tools, or renamed by them (a trigger clears the marker then,
// with built-in SQL only, so those tools keep working on the file).
struct KeyedNames
{
    const char *table;
    const char *marker;
    const char *addColumns;   // ALTER TABLE ... ADD COLUMN, ';'-separated
    const char *setKeys;      // the SET list that fills the keys
    const char *hasName;      // rows whose keys can be filled
    const char *nameColumns;  // the columns whose change clears the marker
    const char *index;
    const char *indexColumns;
    // For an index whose first column is not the marker: a partial index of
    // the rows without keys, so that finding them at open is no scan.
    const char *unkeyedIndex = nullptr;
    const char *rowKey = nullptr;
};

constexpr KeyedNames Keyed[] = {
    {"tblApplication", "appNameKey", "appNameKey TEXT", "appNameKey = ufold(appName)", "appName IS NOT NULL",
     "appName", "idxApplicationNameKey", "appNameKey"},
    {"tblClass", "classNameKey", "classNameKey TEXT", "classNameKey = ufold(className)", "className IS NOT NULL",
     "className", "idxClassNameKey", "appID, classNameKey", "idxClassWithoutKey", "classID"},
    {"tblCode", "codeNameKey", "codeNameKey TEXT", "codeNameKey = ufold(codeName)", "codeName IS NOT NULL",
     "codeName", "idxCodeNameKey", "classID, codeNameKey", "idxCodeWithoutKey", "codeID"},
    {"tblSearchWord", "searchWordKey", "searchWordKey TEXT", "searchWordKey = ufold(searchWord)",
     "searchWord IS NOT NULL", "searchWord", "idxSearchWordKey", "searchWordKey, searchWord"},
    {"tblAuthor", "authorLNameKey", "authorFNameKey TEXT;authorMNameKey TEXT;authorLNameKey TEXT",
     "authorFNameKey = ufold(COALESCE(authorFName, '')), authorMNameKey = ufold(COALESCE(authorMName, '')), "
     "authorLNameKey = ufold(COALESCE(authorLName, ''))",
     "1", "authorFName, authorMName, authorLName", "idxAuthorNameKey", "authorLNameKey, authorFNameKey"},
    {"tblLanguage", "languageKey", "languageKey TEXT", "languageKey = ufold(language)", "language IS NOT NULL",
     "language", "idxLanguageKey", "languageKey"},
    {"tblCommonWord", "commonWordKey", "commonWordKey TEXT", "commonWordKey = ufold(commonWord)",
     "commonWord IS NOT NULL", "commonWord", "idxCommonWordKey", "commonWordKey"},
};

// The table, named so that the rows without keys are found through their
// own partial index where there is one. Left to itself, the planner may
// prefer a skip-scan of the key index, which reads the whole index of a
// large library at every open.
QString unkeyedRowsOf(const KeyedNames &k)
{
    const QString table = QLatin1String(k.table);
    return k.unkeyedIndex ? table + QStringLiteral(" INDEXED BY ") + QLatin1String(k.unkeyedIndex) : table;
}

QString fillKeys(const KeyedNames &k)
{
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 IS NULL AND %4")
        .arg(unkeyedRowsOf(k), QLatin1String(k.setKeys), QLatin1String(k.marker), QLatin1String(k.hasName));
}

// Version 2: case-insensitive name look-ups served by ordinary indexes over
// stored keys. The index on the stock NOCASE served no statement.
Result<void> addNameKeys(Connection &db)
{
    QStringList script{QStringLiteral("DROP INDEX IF EXISTS idxSearchWordNoCase")};
    for (const KeyedNames &k : Keyed) {
        const QString table = QLatin1String(k.table);
        for (const QString &column : QString::fromLatin1(k.addColumns).split(QLatin1Char(';')))
            script << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column);
        script << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                      .arg(QLatin1String(k.index), table, QLatin1String(k.indexColumns));
        if (k.unkeyedIndex)
            script << QStringLiteral("CREATE INDEX %1 ON %2 (%3) WHERE %4 IS NULL")
                          .arg(QLatin1String(k.unkeyedIndex), table, QLatin1String(k.rowKey), QLatin1String(k.marker));
        // A rename that kept the old key is one made by a tool that knows
        // nothing of keys. lower() knows ASCII only, which is enough to let
        // this program's own renames of letter case alone keep their keys.
        QStringList renamed;
        for (const QString &column : QString::fromLatin1(k.nameColumns).split(QStringLiteral(", ")))
            renamed << QStringLiteral("lower(new.%1) IS NOT lower(old.%1)").arg(column);
        script << QStringLiteral("CREATE TRIGGER trg%1KeyCleared AFTER UPDATE OF %2 ON %3 "
                                 "WHEN new.%4 IS old.%4 AND (%5) "
                                 "BEGIN UPDATE %3 SET %4 = NULL WHERE rowid = new.rowid; END")
                      .arg(table.mid(3), QLatin1String(k.nameColumns), table, QLatin1String(k.marker),
                           renamed.join(QStringLiteral(" OR ")));
        script << fillKeys(k);
    }
    return db.executeScript(script.join(QStringLiteral(";\n")));
}

// Version 3: the application key index holds the names too, so that the
// contents tree's top level is read in order from the index alone, with no
// sort at start-up.
Result<void> coverApplicationNames(Connection &db)
{
    return db.executeScript(QStringLiteral("DROP INDEX IF EXISTS idxApplicationNameKey;\n"
                                           "CREATE INDEX idxApplicationNameKey ON tblApplication (appNameKey, appName)"));
}

// Version 4: the tables keyed by largest key + 1 keep the largest key a
// deleted row had, so no key is handed out twice.
Result<void> keepDeletedKeys(Connection &db)
{
    return db.executeScript(keptKeysScript());
}

// The small index of the classes, with each class's comment (version 6).
constexpr QLatin1StringView ClassSearchIndex(
    "CREATE INDEX IF NOT EXISTS idxClassSearch ON tblClass (classID, appID, languageID, className, classComment)");

// Version 5: the comment searches read each procedure's class, key, name
// and comment from an index of their own, never the code that stands before
// the comment in the row; the procedures of a class stand together in it,
// so that a search that reads every comment meets each class once, and
// each class's application, language and name from a small index of their
// own. search.cpp names both.
Result<void> indexComments(Connection &db)
{
    return db.executeScript(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxCodeComment ON tblCode (classID, codeID, codeName, codeComment);\n")
        + ClassSearchIndex);
}

// Version 6: a search that reads every comment reads the classes' comments
// from the small index of the classes, not from their rows, where each
// class's declarations stand beside its comment.
Result<void> coverClassComments(Connection &db)
{
    auto made = db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index'"
                                        " AND name = 'idxClassSearch'"));
    if (!made)
        return made.error();
    if (made->rowCount() == 1 && made->text(0, u"sql").contains(u"classComment"))
        return {};
    return db.executeScript(QStringLiteral("DROP INDEX IF EXISTS idxClassSearch;\n") + ClassSearchIndex);
}

// Version 7: each imported file's form (its encoding, byte-order mark and
// line ends) is kept with its class, so the export writes the file back in
// it. Classes stored before keep Null there, as classes made by hand do.
Result<void> keepFileForms(Connection &db)
{
    auto present = db.query(QStringLiteral("SELECT count(*) FROM pragma_table_info('tblClass')"
                                           " WHERE name = 'classFileForm'"));
    if (!present)
        return present.error();
    if (present->value(0, 0).toInt() > 0)
        return {};
    return db.executeScript(QStringLiteral("ALTER TABLE tblClass ADD COLUMN classFileForm TEXT"));
}

// This build's saved queries replace those of the file, by name.
Result<void> storeSavedQueries(Connection &db)
{
    for (const auto &[name, sql] : savedQueriesOfScript(QString::fromUtf8(SavedQueriesScript))) {
        if (auto r = db.execute(QStringLiteral("INSERT OR REPLACE INTO tblSavedQuery (queryName, queryText) "
                                               "VALUES (?1, ?2)"),
                                {name, sql});
            !r)
            return r.error();
    }
    return {};
}

Result<int> fileVersion(Connection &db)
{
    auto rs = db.query(QStringLiteral("PRAGMA user_version"));
    if (!rs)
        return rs.error();
    return rs->value(0, 0).toInt();
}

struct Step
{
    Result<void> (*run)(Connection &);
    const char *what;   // what it adds, as a failure names it
};

// Step i brings a file of version i + 1 to version i + 2.
constexpr Step Steps[] = {
    {addNameKeys, "the name keys"},
    {coverApplicationNames, "the names in the application key index"},
    {keepDeletedKeys, "the kept keys of deleted rows"},
    {indexComments, "the indexes of the comment searches"},
    {coverClassComments, "the class comments in the class index"},
    {keepFileForms, "the forms of the imported files"},
};
static_assert(std::size(Steps) + 1 == LibraryVersion);

// A failure of the upgrade from `from`, saying what failed.
Error upgradeFailure(int from, const QString &what, const Error &error)
{
    return Error{error.number, QStringLiteral("The upgrade from version %1 to version %2 failed at %3: %4")
                                   .arg(from)
                                   .arg(LibraryVersion)
                                   .arg(what, error.description)};
}

Result<bool> rowsWithoutKeys(Connection &db)
{
    auto rs = db.query(rowsWithoutKeysStatement());
    if (!rs)
        return rs.error();
    return rs->value(0, 0).toBool();
}

// The comment searches name their indexes: one that another tool dropped is
// made again at open.
void restoreCommentIndexes(Connection &db)
{
    auto present = db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'"
                                           " AND name IN ('idxCodeComment', 'idxClassSearch')"));
    if (present && present->value(0, 0).toInt() < 2)
        (void)indexComments(db);
}

// Keys for rows that other tools wrote. The look-ups find such rows without
// them too, so a library that cannot be written now is no failure.
void fillMissingKeys(Connection &db)
{
    auto missing = rowsWithoutKeys(db);
    if (!missing || !*missing)
        return;
    Transaction tx(db);
    if (!tx.begun())
        return;
    for (const KeyedNames &k : Keyed) {
        if (!db.execute(fillKeys(k)))
            return;
    }
    (void)tx.commit();
}

} // namespace

QString rowsWithoutKeysStatement()
{
    QStringList probes;
    for (const KeyedNames &k : Keyed)
        probes << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 IS NULL AND %3)")
                      .arg(unkeyedRowsOf(k), QLatin1String(k.marker), QLatin1String(k.hasName));
    return QStringLiteral("SELECT ") + probes.join(QStringLiteral(" OR "));
}

QString olderLibraryForm(const QString &sql)
{
    static const auto rewrites = [] {
        std::vector<std::pair<QRegularExpression, QString>> list;
        // An index of a later version: the engine plans without it.
        list.emplace_back(QRegularExpression(QStringLiteral("\\s+INDEXED\\s+BY\\s+\\w+"),
                                             QRegularExpression::CaseInsensitiveOption),
                          QString());
        // A key column (version 2) stands for what the key holds, made from
        // the name itself, under the same table alias.
        static const QRegularExpression nextKey(QStringLiteral(", (?=\\w+ = )"));
        for (const KeyedNames &k : Keyed) {
            for (const QString &assignment : QString::fromLatin1(k.setKeys).split(nextKey)) {
                const qsizetype is = assignment.indexOf(QLatin1String(" = "));
                QString value = assignment.mid(is + 3);
                for (const QString &name : QString::fromLatin1(k.nameColumns).split(QStringLiteral(", ")))
                    value.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)), QStringLiteral("\\1") + name);
                list.emplace_back(QRegularExpression(QStringLiteral("\\b(\\w+\\.)?%1\\b").arg(assignment.left(is))),
                                  value);
            }
        }
        return list;
    }();
    QString form = sql;
    for (const auto &[pattern, replacement] : rewrites)
        form.replace(pattern, replacement);
    return form;
}

QList<std::pair<QString, QString>> savedQueriesOfScript(const QString &script)
{
    static const QRegularExpression marker(QStringLiteral("^-- query: (\\w+)\\s*$"),
                                           QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> matches;
    for (auto it = marker.globalMatch(script); it.hasNext();)
        matches << it.next();
    QList<std::pair<QString, QString>> queries;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const auto &m = matches.at(i);
        const qsizetype end = i + 1 < matches.size() ? matches.at(i + 1).capturedStart() : script.size();
        queries.append({m.captured(1), script.mid(m.capturedEnd(), end - m.capturedEnd()).trimmed()});
    }
    return queries;
}

QString savedQueryOfThisBuild(QStringView name)
{
    // Asked at every start: the one query is found without reading the
    // whole script into queries. Each marker starts a line.
    static const QString script = u'\n' + QString::fromUtf8(SavedQueriesScript);
    static const QString marker = QStringLiteral("\n-- query: ");
    const QStringView text(script);
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        const qsizetype nameAt = at + marker.size();
        qsizetype lineEnd = text.indexOf(u'\n', nameAt);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (text.mid(nameAt, lineEnd - nameAt).trimmed() != name)
            continue;
        const qsizetype next = text.indexOf(marker, lineEnd);
        return text.mid(lineEnd, next < 0 ? -1 : next - lineEnd).trimmed().toString();
    }
    return QString();
}

Result<void> upgradeLibrary(Connection &db)
{
    auto version = fileVersion(db);
    if (!version)
        return version.error();
    if (*version < LibraryVersion) {
        Transaction tx(db);
        if (!tx.begun())
            return tx.begun().error();
        // Read again under the write lock: another program may have just
        // upgraded the file.
        version = fileVersion(db);
        if (!version)
            return version.error();
        const int from = *version;
        if (from < LibraryVersion) {
            for (int v = std::max(from, 1); v < LibraryVersion; ++v) {
                const Step &step = Steps[v - 1];
                if (auto r = step.run(db); !r)
                    return upgradeFailure(from, QStringLiteral("%1 (version %2)").arg(QLatin1String(step.what)).arg(v + 1),
                                          r.error());
            }
            if (auto r = storeSavedQueries(db); !r)
                return upgradeFailure(from, QStringLiteral("the saved queries"), r.error());
            if (auto r = db.executeScript(QStringLiteral("PRAGMA user_version = %1").arg(LibraryVersion)); !r)
                return upgradeFailure(from, QStringLiteral("the version number"), r.error());
        }
        if (auto r = tx.commit(); !r)
            return from < LibraryVersion ? upgradeFailure(from, QStringLiteral("its commit"), r.error()) : r;
    }
    fillMissingKeys(db);
    restoreCommentIndexes(db);
    return {};
}

namespace {

// Reported as part of opening the library.
constexpr int UpgradeLibraryCode = 11151;

} // namespace

void buildMissingTextIndexes(Library &lib)
{
    Connection *db = lib.connection();
    if (!db)
        return;
    lib.textIndexed = textIndexesPresent(*db);
    // An older library read as it is cannot take them; its searches read
    // every text.
    if (lib.textIndexed || db->readsOlderLibrary())
        return;
    if (lib.progressWindow)
        lib.progressWindow(true, QStringLiteral("Building the search index"));
    auto built = buildTextIndexes(*db, [&lib](int percent) { setProgress(lib, percent); });
    if (lib.progressWindow)
        lib.progressWindow(false, QString());
    if (!built) {
        lib.report(UpgradeLibraryCode, built.error());
        return;
    }
    lib.textIndexed = true;
}

} // namespace larkspan::datastore
