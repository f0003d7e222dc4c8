// Name look-ups through stored keys: every look-up by name that import and
// the editors use is served by an index (no full scan in its plan), the
// writers keep the keys in step, rows written by other tools are still found
// and get their keys at the next open, and a library of an older build is
// upgraded once when it is opened.
#include "datastore/authorsdates.h"
#include "datastore/browsequeries.h"
#include "datastore/items.h"
#include "datastore/keywords.h"
#include "datastore/languages.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/noisewords.h"
#include "datastore/search.h"
#include "datastore/upgrade.h"
#include "templibrary.h"

#include <QFile>
#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Enough rows that a scan and an index search plan differently once the
// statistics are in.
void fillLibrary(TempLibrary &t)
{
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
           "INSERT INTO tblSearchWord (searchWordID, searchWord, searchWordKey) SELECT i, 'Word' || i, 'word' || i FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
           "INSERT INTO tblApplication (appID, appName, appNameKey, keywordID) SELECT i, 'App' || i, 'app' || i, i FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
           "INSERT INTO tblClass (classID, className, classNameKey, appID, languageID, keywordID) "
           "SELECT i, 'Class' || i, 'class' || i, 2 + i % 299, 1 + i % 9, i FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
           "INSERT INTO tblCode (codeID, codeName, codeNameKey, code, classID, keywordID) "
           "SELECT i, 'Proc' || i, 'proc' || i, '', 2 + i % 999, i FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
           "INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) SELECT i, 1 + i % 2000 FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
           "INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName, authorFNameKey, authorMNameKey, "
           "authorLNameKey) SELECT i, 'F' || i, '', 'L' || i, 'f' || i, '', 'l' || i FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
           "INSERT INTO tblCommonWord (commonWord, commonWordKey) SELECT 'Noise' || i, 'noise' || i FROM n"_qs);
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
           "INSERT INTO tblLanguage (languageID, language, Status, languageKey) SELECT i, 'Lang' || i, 1, 'lang' || i "
           "FROM n"_qs);
    t.exec(u"ANALYZE"_qs);
}

// The plan's lines that read a whole table of the library (or, for a
// statement that reads one whole, that sort it or visit every row).
QStringList fullScans(Connection &db, const QString &sql, const Params &params, bool wholeTable = false)
{
    auto plan = db.query(u"EXPLAIN QUERY PLAN "_qs + sql, params);
    if (!plan)
        return {u"not planned: "_qs + plan.error().description};
    QStringList scans;
    for (const auto &row : plan->rows()) {
        const QString detail = row.last().toString();
        // A scan of a partial index of the rows without keys reads only those.
        // A skip-scan (ANY) reads the whole index as well.
        const bool scan = (detail.startsWith(u"SCAN tbl"_qs) && !detail.contains(u"WithoutKey"_qs))
            || detail.contains(u"ANY("_qs);
        // A whole list is read in the order of an index that holds it all:
        // no sort, and no look-up of every row in the table.
        const bool unordered = (detail.contains(u"TEMP B-TREE"_qs) && detail.contains(u"ORDER BY"_qs))
            || (detail.startsWith(u"SCAN tbl"_qs) && !detail.contains(u"COVERING INDEX"_qs));
        if (wholeTable ? unordered : scan)
            scans << detail;
    }
    return scans;
}

QString savedText(TempLibrary &t, const QString &name)
{
    return t.scalar(u"SELECT queryText FROM tblSavedQuery WHERE queryName = ?1"_qs, {name}).toString();
}

} // namespace

class tst_NameKeys : public QObject
{
    Q_OBJECT

private slots:
    void lookUpsByNameUseAnIndex_data();
    void lookUpsByNameUseAnIndex();
    void writersKeepTheKeysInStep();
    void rowsOfOtherToolsFoundAndKeyedAtOpen();
    void olderLibraryUpgradedOnceAtOpen();
    void openFindsRowsWithoutKeysWhateverTheStatistics();
};

void tst_NameKeys::lookUpsByNameUseAnIndex_data()
{
    QTest::addColumn<QString>("query");   // a saved query, or empty for the statement
    QTest::addColumn<QString>("statement");
    QTest::addColumn<Params>("params");

    const auto saved = [](const char *name, const Params &params) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString() << params;
    };
    saved("qrySearchWordIDBySearchWord", {u"word7"_qs});
    saved("qrySeparatorKeywordSearchWordsBySearchWords", {u"word7','WORD8"_qs});
    saved("qryCodeClassAppRSWithSearchWordCodeName", {QString(), u"word7"_qs});
    // Read whole at start-up: the index pane's words, the tree's top level.
    saved("qryAllSearchWords", {});
    saved("qryAppWithClassCount", {});
    saved("qryAppIDUsingAppName", {u"APP7"_qs});
    saved("qryClassIDByClassNameClassPathAppID", {u"class7"_qs, QString(), 9});
    saved("qryClassIDByAppNameClassName", {u"app9"_qs, u"class7"_qs});
    saved("qryClassIDByClassNameAppID", {u"class7"_qs, 9});
    saved("qryCodeIDByCodeNameClassID", {u"proc7"_qs, 9});
    saved("qryAuthorIDByName", {u"f7"_qs, QString(), u"l7"_qs});
    saved("qryAuthorRSByName", {u"f7"_qs, u"l7"_qs});
    saved("qryAuthorRSByFullName", {u"f7"_qs, u"l7"_qs, u"m"_qs});
    saved("qryLanguageID", {u"c++"_qs});
    saved("qryStatusRSByLanguage", {u"c++"_qs});
    saved("qryClassIDCodeIDRSByLanguage", {u"c++"_qs});
    saved("qryCommonWordRSByWord", {u"noise7"_qs});

    const auto statement = [](const char *name, const SearchStatement &s) {
        QTest::newRow(name) << QString() << s.sql << s.values;
    };
    // What every open asks: are there rows another tool wrote without keys?
    statement("rows without keys", {rowsWithoutKeysStatement(), {}});
    statement("tree's top level", {appsWithClassesStatement(), {}});
    statement("search by one word", searchWordStatement(u"WORD7"_qs));
    statement("search by word condition",
              searchWordWhereStatement(SqlCondition::equals(SearchColumn::SearchWord, u"WORD7"_qs)));
    statement("search by word and language",
              searchWordWhereLanguageStatement(SqlCondition::equals(SearchColumn::SearchWord, u"WORD7"_qs), 4));
}

void tst_NameKeys::lookUpsByNameUseAnIndex()
{
    QFETCH(QString, query);
    QFETCH(QString, statement);
    QFETCH(Params, params);
    TempLibrary t;
    QVERIFY(t.ok());
    fillLibrary(t);
    const QString sql = query.isEmpty() ? statement : savedText(t, query);
    QVERIFY(!sql.isEmpty());
    const bool wholeList = query == u"qryAllSearchWords"_qs || query == u"qryAppWithClassCount"_qs
        || statement == appsWithClassesStatement();
    const QStringList scans = fullScans(t.db(), sql, params, wholeList);
    QVERIFY2(scans.isEmpty(), qPrintable(scans.join(u"; "_qs)));
}

void tst_NameKeys::writersKeepTheKeysInStep()
{
    TempLibrary t;
    QVERIFY(t.ok());
    Library &lib = t.lib();
    QString app = u"Ärger"_qs;
    const int appID = insertApplication(lib, app, {}, {}, {}, {}, 0);
    QString cls = u"ΣΥΝΟΛΟ"_qs;
    int owner = appID;
    const int classID = insertClass(lib, cls, {}, owner, {}, {}, {}, 4, 0);
    QString code = u"Straße"_qs;
    int codeClass = classID;
    const int codeID = insertCode(lib, code, u"x"_qs, {}, {}, codeClass, 0);
    QVERIFY(appID > 0 && classID > 0 && codeID > 0);
    const int keywordID = insertKeyword(lib, u"Größe"_qs, 1);
    QVERIFY(linkSearchWord(lib, u"Größe"_qs, keywordID));
    QVERIFY(getOrAddAuthor(lib, u"Zoë"_qs, u"Q"_qs, u"Ó Briain"_qs) > 0);
    QVERIFY(saveLanguage(lib, u"Élan"_qs) > 0);
    QVERIFY(insertCommonWord(lib, u"Über"_qs));
    QVERIFY(renameClass(lib, classID, u"Ωmega"_qs));

    // Every key is the folded name, as ufold() gives it.
    const QString unkept = u"SELECT "
                           "(SELECT count(*) FROM tblApplication WHERE appNameKey IS NOT ufold(appName)) + "
                           "(SELECT count(*) FROM tblClass WHERE classNameKey IS NOT ufold(className)) + "
                           "(SELECT count(*) FROM tblCode WHERE codeNameKey IS NOT ufold(codeName)) + "
                           "(SELECT count(*) FROM tblSearchWord WHERE searchWordKey IS NOT ufold(searchWord)) + "
                           "(SELECT count(*) FROM tblAuthor WHERE authorFNameKey IS NOT ufold(authorFName) "
                           "  OR authorMNameKey IS NOT ufold(authorMName) OR authorLNameKey IS NOT ufold(authorLName)) + "
                           "(SELECT count(*) FROM tblLanguage WHERE languageKey IS NOT ufold(language)) + "
                           "(SELECT count(*) FROM tblCommonWord WHERE commonWordKey IS NOT ufold(commonWord))"_qs;
    QCOMPARE(t.scalar(unkept).toInt(), 0);
    QCOMPARE(t.scalar(u"SELECT classNameKey FROM tblClass WHERE classID = ?1"_qs, {classID}).toString(),
             u"Ωmega"_qs.toCaseFolded());
    // And they find the rows, letter case aside.
    QCOMPARE(getAppIDByName(lib, u"äRGER"_qs), appID);
    QVERIFY(classExistsInApp(lib, appID, u"ωMEGA"_qs));
    QVERIFY(codeExistsInClass(lib, classID, u"STRAßE"_qs));
    QVERIFY(getSearchWordID(lib, u"GRÖßE"_qs) > 0);
    QVERIFY(getLanguageID(lib, u"éLAN"_qs) > 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_NameKeys::rowsOfOtherToolsFoundAndKeyedAtOpen()
{
    TempLibrary t;
    QVERIFY(t.ok());
    Library &lib = t.lib();
    // Written as the sqlite3 shell would: names only, no keys.
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (5, 'Shell App')"_qs);
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (9, 'ShellWord')"_qs);
    t.exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES (4, 'Ada', '', 'Byron')"_qs);
    t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('Shellnoise')"_qs);
    QVERIFY(applicationExists(lib, u"SHELL APP"_qs));
    QCOMPARE(getSearchWordID(lib, u"shellword"_qs), 9);
    QCOMPARE(getOrAddAuthor(lib, u"ADA"_qs, QString(), u"byron"_qs), 4);
    QVERIFY(!insertCommonWord(lib, u"SHELLNOISE"_qs));
    QCOMPARE(t.count(u"tblCommonWord"_qs), 1);

    // A rename by such a tool leaves the old key behind: the row loses it.
    t.exec(u"UPDATE tblSearchWord SET searchWord = 'Renamed' WHERE searchWordID = 9"_qs);
    QCOMPARE(getSearchWordID(lib, u"shellword"_qs), 0);
    QCOMPARE(getSearchWordID(lib, u"RENAMED"_qs), 9);
    // This program's own rename of the letter case alone keeps the key.
    QVERIFY(renameSearchWord(lib, 9, u"RENAMED"_qs));
    QCOMPARE(t.scalar(u"SELECT searchWordKey FROM tblSearchWord WHERE searchWordID = 9"_qs).toString(), u"renamed"_qs);

    closeDatabase(lib);
    openDatabase(lib);
    QVERIFY(lib.connection());
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblApplication WHERE appNameKey IS NULL"_qs).toInt(), 0);
    QCOMPARE(t.scalar(u"SELECT authorLNameKey || authorFNameKey FROM tblAuthor WHERE authorID = 4"_qs).toString(),
             u"byronada"_qs);
    QCOMPARE(t.scalar(u"SELECT commonWordKey FROM tblCommonWord"_qs).toString(), u"shellnoise"_qs);
    // Found through the key alone now, as the search pane looks.
    auto hits = findBySearchWord(lib, u"renamed"_qs);
    QVERIFY(hits);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_NameKeys::olderLibraryUpgradedOnceAtOpen()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const QString oldLookUp = u"SELECT searchWordID FROM tblSearchWord WHERE searchWord = ?1 COLLATE UNOCASE"_qs;
    // The library as an older build left it: no keys, no key indexes, its
    // own saved queries, version 1.
    QStringList script;
    const QStringList tables{u"Application"_qs, u"Class"_qs, u"Code"_qs, u"SearchWord"_qs, u"Author"_qs,
                             u"Language"_qs, u"CommonWord"_qs};
    for (const QString &table : tables)
        script << u"DROP TRIGGER IF EXISTS trg%1KeyCleared"_qs.arg(table);
    for (const char *index : {"idxApplicationNameKey", "idxClassNameKey", "idxCodeNameKey", "idxSearchWordKey",
                              "idxAuthorNameKey", "idxLanguageKey", "idxCommonWordKey", "idxClassWithoutKey",
                              "idxCodeWithoutKey"})
        script << u"DROP INDEX "_qs + QLatin1String(index);
    for (const char *column : {"tblApplication.appNameKey", "tblClass.classNameKey", "tblCode.codeNameKey",
                               "tblSearchWord.searchWordKey", "tblAuthor.authorFNameKey", "tblAuthor.authorMNameKey",
                               "tblAuthor.authorLNameKey", "tblLanguage.languageKey", "tblCommonWord.commonWordKey"}) {
        const QStringList parts = QString::fromLatin1(column).split(u'.');
        script << u"ALTER TABLE %1 DROP COLUMN %2"_qs.arg(parts.at(0), parts.at(1));
    }
    script << u"CREATE INDEX idxSearchWordNoCase ON tblSearchWord (searchWord COLLATE NOCASE)"_qs
           << u"PRAGMA user_version = 1"_qs;
    QVERIFY(t.db().executeScript(script.join(u";\n"_qs)));
    t.exec(u"UPDATE tblSavedQuery SET queryText = ?1 WHERE queryName = 'qrySearchWordIDBySearchWord'"_qs,
           {oldLookUp});
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'Größe')"_qs);
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'Älter')"_qs);
    closeDatabase(t.lib());

    openDatabase(t.lib());
    QVERIFY(t.lib().connection());
    QCOMPARE(t.scalar(u"PRAGMA user_version"_qs).toInt(), LibraryVersion);
    QCOMPARE(t.scalar(u"SELECT searchWordKey FROM tblSearchWord WHERE searchWordID = 1"_qs).toString(),
             u"Größe"_qs.toCaseFolded());
    QCOMPARE(t.scalar(u"SELECT count(*) FROM sqlite_master WHERE name = 'idxSearchWordNoCase'"_qs).toInt(), 0);
    QVERIFY(savedText(t, u"qrySearchWordIDBySearchWord"_qs) != oldLookUp);
    QCOMPARE(getSearchWordID(t.lib(), u"GRÖßE"_qs), 1);
    QCOMPARE(getAppIDByName(t.lib(), u"äLTER"_qs), 2);
    QVERIFY(fullScans(t.db(), savedText(t, u"qrySearchWordIDBySearchWord"_qs), {u"x"_qs}).isEmpty());

    // Once: a library that is up to date keeps what it holds.
    t.exec(u"UPDATE tblSavedQuery SET queryText = ?1 WHERE queryName = 'qrySearchWordIDBySearchWord'"_qs,
           {oldLookUp});
    closeDatabase(t.lib());
    openDatabase(t.lib());
    QCOMPARE(savedText(t, u"qrySearchWordIDBySearchWord"_qs), oldLookUp);
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_NameKeys::openFindsRowsWithoutKeysWhateverTheStatistics()
{
    // Statistics as a large library gets them (a million procedures, fifty
    // to a class) tempt the planner into a skip-scan of the whole key index
    // for the question every open asks; the rows without keys have their
    // own index for it.
    TempLibrary t;
    QVERIFY(t.ok());
    fillLibrary(t);
    t.exec(u"DELETE FROM sqlite_stat1 WHERE tbl IN ('tblCode', 'tblClass')"_qs);
    t.exec(u"INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES "
           "('tblCode', 'idxCodeNameKey', '1000000 50 1'), ('tblCode', 'idxCodeClassID', '1000000 50'), "
           "('tblCode', 'idxCodeKeywordID', '1000000 1'), "
           "('tblClass', 'idxClassNameKey', '100000 50 1'), ('tblClass', 'idxClassAppID', '100000 50')"_qs);
    closeDatabase(t.lib());
    openDatabase(t.lib());
    QVERIFY(t.lib().connection());
    const QStringList scans = fullScans(t.db(), rowsWithoutKeysStatement(), {});
    QVERIFY2(scans.isEmpty(), qPrintable(scans.join(u"; "_qs)));
}

QTEST_GUILESS_MAIN(tst_NameKeys)
#include "tst_namekeys.moc"
