// The SQLite layer: case-insensitive comparison and LIKE for every letter,
// bound parameters, client-side result sets and all-or-nothing units.
#include "datastore/connection.h"
#include "datastore/textmatch.h"
#include "templibrary.h"

#include "datastore/statements.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

class tst_Connection : public QObject
{
    Q_OBJECT

private slots:
    void likeMatches_data();
    void likeMatches();
    void sqlComparisonIgnoresCase_data();
    void sqlComparisonIgnoresCase();
    void hostileTextStaysAValue();
    void recordSetFieldsByNameIgnoreCase();
    void errorIsNeverNoRows();
    void wrongParameterCountIsRefused();
    void transactionRollsBackOnEarlyReturn();
    void nestedUnitRollsBackAlone();
    void joiningUnitKeepsOrDropsWhatItsInnerUnitsWrote_data();
    void joiningUnitKeepsOrDropsWhatItsInnerUnitsWrote();
    void transactionKeysLastOnlyAsLongAsTheirRows();
    void unitRolledBackByTheEngineWritesNothingMore();
    void writeUnitGivesItsPageCacheBack();
    void missingFileIsNotCreated();
    void savedQueryOnlyReadsTheLibrary_data();
    void savedQueryOnlyReadsTheLibrary();
    void ownStatementsReachNoOtherFile();
};

void tst_Connection::likeMatches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("non-ASCII case folds") << u"ÉCOLE"_qs << u"école"_qs << true;
    QTest::newRow("percent runs") << u"%ol%"_qs << u"École"_qs << true;
    QTest::newRow("percent matches empty") << u"abc%"_qs << u"abc"_qs << true;
    QTest::newRow("underscore one char") << u"a_c"_qs << u"abc"_qs << true;
    QTest::newRow("underscore not zero chars") << u"a_c"_qs << u"ac"_qs << false;
    QTest::newRow("list") << u"[bc]at"_qs << u"Cat"_qs << true;
    QTest::newRow("list miss") << u"[bc]at"_qs << u"rat"_qs << false;
    QTest::newRow("negated list") << u"[!bc]at"_qs << u"rat"_qs << true;
    QTest::newRow("negated list miss") << u"[!bc]at"_qs << u"bat"_qs << false;
    QTest::newRow("range") << u"v[0-9]"_qs << u"v7"_qs << true;
    QTest::newRow("bracket escapes percent") << u"100[%]"_qs << u"100%"_qs << true;
    QTest::newRow("bracket escapes percent, miss") << u"100[%]"_qs << u"1000"_qs << false;
    QTest::newRow("open bracket alone is literal") << u"a[b"_qs << u"a[b"_qs << true;
    QTest::newRow("backtracking") << u"%ab%ab"_qs << u"xabyabab"_qs << true;
    QTest::newRow("no match") << u"%xyz%"_qs << u"abc"_qs << false;
    QTest::newRow("German sharp s stays") << u"STRASSE"_qs << u"straße"_qs << false;
}

void tst_Connection::likeMatches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(larkspan::datastore::likeMatches(pattern, text), expected);

    // The same through SQLite, with and without the byte-level fast path.
    TempLibrary t;
    QVERIFY(t.ok());
    QCOMPARE(t.scalar(u"SELECT ?2 LIKE ?1"_qs, {pattern, text}).toInt(), expected ? 1 : 0);
}

void tst_Connection::sqlComparisonIgnoresCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("ASCII") << u"Alpha"_qs << u"aLPHA"_qs << true;
    QTest::newRow("accented") << u"ÉCOLE"_qs << u"école"_qs << true;
    QTest::newRow("Greek") << u"ΣΟΦΙΑ"_qs << u"σοφια"_qs << true;
    QTest::newRow("different") << u"école"_qs << u"ecole"_qs << false;
}

void tst_Connection::sqlComparisonIgnoresCase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    TempLibrary t;
    QVERIFY(t.ok());
    QCOMPARE(t.scalar(u"SELECT ?1 = ?2 COLLATE UNOCASE"_qs, {a, b}).toInt(), equal ? 1 : 0);
    QCOMPARE(compareIgnoringCase(a, b) == 0, equal);
}

void tst_Connection::hostileTextStaysAValue()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const QString hostile = u"x' OR 1=1 --"_qs;
    t.exec(u"INSERT INTO tblApplication (appName) VALUES (?1)"_qs, {hostile});
    t.exec(u"INSERT INTO tblApplication (appName) VALUES (?1)"_qs, {u"It's mine"_qs});
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblApplication WHERE appName = ?1 COLLATE UNOCASE"_qs, {hostile}).toInt(),
             1);
    QCOMPARE(t.scalar(u"SELECT appName FROM tblApplication WHERE appName = ?1 COLLATE UNOCASE"_qs,
                      {u"IT'S MINE"_qs}).toString(),
             u"It's mine"_qs);
}

void tst_Connection::recordSetFieldsByNameIgnoreCase()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto rs = t.db().query(u"SELECT appID, appName, appPath FROM tblApplication WHERE appID = 1"_qs);
    QVERIFY(rs);
    QCOMPARE(rs->rowCount(), 1);
    QCOMPARE(rs->integer(0, u"APPID"), 1);
    QCOMPARE(rs->text(0, u"appname"), u"Application Undefined"_qs);
    QVERIFY(rs->isNull(0, u"appPath"));
    QVERIFY(rs->value(0, u"noSuchField").isNull());
    QCOMPARE(rs->columnIndex(u"nosuchfield"), -1);
}

void tst_Connection::errorIsNeverNoRows()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto rs = t.db().query(u"SELECT * FROM tblNoSuchTable"_qs);
    QVERIFY(!rs);
    QVERIFY(rs.error().number < 0);
    QVERIFY(rs.error().description.contains(u"tblNoSuchTable"_qs));
    auto missing = t.db().savedQuery(u"qryNoSuchQuery"_qs);
    QVERIFY(!missing);
    // The connection stays usable after both failures.
    QVERIFY(t.db().savedQuery(u"qryAppNameByID"_qs, {1}));
}

void tst_Connection::wrongParameterCountIsRefused()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QVERIFY(!t.db().savedQuery(u"qryAppNameByID"_qs));
    QVERIFY(!t.db().savedQuery(u"qryAppNameByID"_qs, {1, 2}));
    auto rs = t.db().savedQuery(u"QRYAPPNAMEBYID"_qs, {1});   // names ignore case
    QVERIFY(rs);
    QCOMPARE(rs->value(0, 0).toString(), u"Application Undefined"_qs);
}

void tst_Connection::transactionRollsBackOnEarlyReturn()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const int before = t.count(u"tblApplication"_qs);
    {
        Transaction tx(t.db());
        QVERIFY(tx.begun());
        t.exec(u"INSERT INTO tblApplication (appName) VALUES ('gone')"_qs);
    }
    QCOMPARE(t.count(u"tblApplication"_qs), before);
    {
        Transaction tx(t.db());
        t.exec(u"INSERT INTO tblApplication (appName) VALUES ('kept')"_qs);
        QVERIFY(tx.commit());
    }
    QCOMPARE(t.count(u"tblApplication"_qs), before + 1);
    QVERIFY(!t.db().inTransaction());
}

void tst_Connection::nestedUnitRollsBackAlone()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const int before = t.count(u"tblApplication"_qs);
    {
        Transaction outer(t.db());
        t.exec(u"INSERT INTO tblApplication (appName) VALUES ('outer')"_qs);
        {
            Transaction inner(t.db());
            t.exec(u"INSERT INTO tblApplication (appName) VALUES ('inner')"_qs);
        }
        QVERIFY(outer.commit());
    }
    QCOMPARE(t.count(u"tblApplication"_qs), before + 1);
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblApplication WHERE appName = 'inner'"_qs).toInt(), 0);
}

void tst_Connection::joiningUnitKeepsOrDropsWhatItsInnerUnitsWrote_data()
{
    QTest::addColumn<bool>("innerWrites");
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<int>("rowsKept");
    QTest::newRow("inner committed") << true << true << true << 2;
    QTest::newRow("inner failed before writing") << false << false << true << 1;
    // Without a savepoint of its own the inner unit cannot take back its
    // row alone: the whole outer unit goes.
    QTest::newRow("inner failed after writing") << true << false << false << 0;
}

void tst_Connection::joiningUnitKeepsOrDropsWhatItsInnerUnitsWrote()
{
    QFETCH(bool, innerWrites);
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(int, rowsKept);
    TempLibrary t;
    QVERIFY(t.ok());
    const int before = t.count(u"tblApplication"_qs);
    {
        Transaction batch(t.db());
        {
            Transaction file(t.db(), Transaction::Inner::Join);
            QVERIFY(file.begun());
            t.exec(u"INSERT INTO tblApplication (appName) VALUES ('outer')"_qs);
            {
                Transaction inner(t.db());
                QVERIFY(inner.begun());
                if (innerWrites)
                    t.exec(u"INSERT INTO tblApplication (appName) VALUES ('inner')"_qs);
                if (innerCommits)
                    QVERIFY(inner.commit());
            }
            QCOMPARE(static_cast<bool>(file.commit()), outerCommits);
        }
        // The next unit of the batch starts afresh.
        {
            Transaction next(t.db(), Transaction::Inner::Join);
            t.exec(u"INSERT INTO tblApplication (appName) VALUES ('next')"_qs);
            QVERIFY(next.commit());
        }
        QVERIFY(batch.commit());
    }
    QCOMPARE(t.count(u"tblApplication"_qs), before + rowsKept + 1);
    QVERIFY(!t.db().inTransaction());
}

void tst_Connection::transactionKeysLastOnlyAsLongAsTheirRows()
{
    TempLibrary t;
    QVERIFY(t.ok());
    Transaction batch(t.db());
    t.db().transactionKeys()[u"kept"_qs] = 1;
    {
        Transaction file(t.db());
        t.db().transactionKeys()[u"rolled back"_qs] = 2;
    }
    QVERIFY(t.db().transactionKeys().empty());
    // A search word deleted inside the transaction (an overwritten item's
    // words that nothing links any more) takes the keys with it.
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord, searchWordKey) VALUES (900, 'gone', 'gone')"_qs);
    t.db().transactionKeys()[u"searchWord:gone"_qs] = 900;
    t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (900, 'x', 1)"_qs);
    QCOMPARE(t.db().transactionKeys().size(), size_t(1));
    t.exec(u"DELETE FROM tblSearchWord WHERE searchWordID = 900"_qs);
    QVERIFY(t.db().transactionKeys().empty());
    t.db().transactionKeys()[u"committed"_qs] = 3;
    QVERIFY(batch.commit());
    QVERIFY(t.db().transactionKeys().empty());
}

void tst_Connection::unitRolledBackByTheEngineWritesNothingMore()
{
    // Some failures (a full disk, an I/O error, a trigger's RAISE(ROLLBACK))
    // make the engine roll back the whole transaction, not only the failing
    // statement. The unit's later writes must not then run one by one in
    // autocommit mode and stay, while the unit itself reports failure.
    TempLibrary t;
    QVERIFY(t.ok());
    t.exec(u"CREATE TEMP TRIGGER lostUnit BEFORE INSERT ON main.tblApplication WHEN NEW.appName = 'boom' "
           "BEGIN SELECT RAISE(ROLLBACK, 'lost'); END"_qs);
    const int before = t.count(u"tblApplication"_qs);
    {
        Transaction outer(t.db());
        QVERIFY(outer.begun());
        QVERIFY(t.db().execute(u"INSERT INTO tblApplication (appName) VALUES ('first')"_qs));
        {
            Transaction inner(t.db());
            QVERIFY(inner.begun());
            QVERIFY(!t.db().execute(u"INSERT INTO tblApplication (appName) VALUES ('boom')"_qs));
            QVERIFY(!t.db().inTransaction());
            QVERIFY(!t.db().execute(u"INSERT INTO tblApplication (appName) VALUES ('after')"_qs));
            Transaction innermost(t.db());
            QVERIFY(!innermost.begun());
            QVERIFY(!inner.commit());
        }
        QVERIFY(!t.db().execute(u"INSERT INTO tblApplication (appName) VALUES ('later')"_qs));
        QVERIFY(!outer.commit());
    }
    QCOMPARE(t.count(u"tblApplication"_qs), before);
    // Once the unit is over, the connection writes again.
    QVERIFY(t.db().execute(u"INSERT INTO tblApplication (appName) VALUES ('next')"_qs));
    QCOMPARE(t.count(u"tblApplication"_qs), before + 1);
}

void tst_Connection::writeUnitGivesItsPageCacheBack()
{
    // A unit keeps its pages in a larger cache; the connection must get its
    // small one back whichever way the unit ends, or a long session would
    // hold the memory of its largest write.
    TempLibrary t;
    QVERIFY(t.ok());
    t.exec(u"CREATE TEMP TRIGGER lostUnit BEFORE INSERT ON main.tblApplication WHEN NEW.appName = 'boom' "
           "BEGIN SELECT RAISE(ROLLBACK, 'lost'); END"_qs);
    const auto cacheKiB = [&] { return -t.scalar(u"PRAGMA cache_size"_qs).toLongLong(); };
    const qint64 reading = cacheKiB();
    QVERIFY(reading > 0);
    for (const char *name : {"kept", "gone", "boom"}) {
        {
            Transaction outer(t.db());
            QVERIFY(outer.begun());
            QVERIFY(cacheKiB() > reading);
            {
                Transaction inner(t.db());
                QVERIFY(inner.begun());
                (void)t.db().execute(u"INSERT INTO tblApplication (appName) VALUES (?1)"_qs, {QString::fromLatin1(name)});
                if (qstrcmp(name, "boom") != 0)
                    QVERIFY(inner.commit());
            }
            QVERIFY(cacheKiB() > reading);
            if (qstrcmp(name, "kept") == 0)
                QVERIFY(outer.commit());
        }
        QCOMPARE(cacheKiB(), reading);
    }
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblApplication WHERE appName IN ('kept', 'gone', 'boom')"_qs).toInt(), 1);
}

void tst_Connection::missingFileIsNotCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"none.mde"_qs);
    auto db = Connection::open(path);
    QVERIFY(!db);
    QVERIFY(!QFile::exists(path));
}

namespace {

// Another database of the user's, with three rows.
QString makeOtherDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"other.db"_qs);
    auto db = Connection::open(path, Connection::Create::Yes);
    if (!db || !(*db)->executeScript(u"CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3);"_qs))
        return {};
    return path;
}

int otherRows(const QString &path)
{
    auto db = Connection::open(path);
    if (!db)
        return -1;
    auto rs = (*db)->query(u"SELECT count(*) FROM t"_qs);
    return rs ? rs->value(0, 0).toInt() : -1;
}

} // namespace

// A library received from elsewhere holds saved queries of its maker's
// choice; they are read as SQL. None may reach another file or change the
// library.
void tst_Connection::savedQueryOnlyReadsTheLibrary_data()
{
    QTest::addColumn<QString>("text");   // OTHER stands for the other database's path
    QTest::newRow("attach") << u"ATTACH DATABASE 'OTHER' AS v"_qs;
    QTest::newRow("attach by a value") << u"ATTACH DATABASE ?1 AS v"_qs;
    QTest::newRow("delete returning") << u"DELETE FROM tblCode RETURNING 1"_qs;
    QTest::newRow("delete inside a WITH") << u"WITH x AS (SELECT 1) DELETE FROM tblCode RETURNING 1"_qs;
    QTest::newRow("update returning") << u"UPDATE tblCode SET codeName = 'x' RETURNING codeID"_qs;
    QTest::newRow("copy to a file") << u"VACUUM INTO 'OTHER.copy'"_qs;
    QTest::newRow("pragma") << u"PRAGMA journal_mode = OFF"_qs;
    QTest::newRow("commit") << u"COMMIT"_qs;
    QTest::newRow("savepoint") << u"SAVEPOINT s"_qs;
}

void tst_Connection::savedQueryOnlyReadsTheLibrary()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString other = makeOtherDatabase(dir);
    QVERIFY(!other.isEmpty());
    TempLibrary t;
    QVERIFY(t.ok());
    t.exec(u"INSERT INTO tblCode (codeName, code, classID) VALUES ('kept', '', 1)"_qs);
    const QString sql = QString(text).replace(u"OTHER"_qs, other);
    t.exec(u"INSERT INTO tblSavedQuery (queryName, queryText) VALUES ('qryCrafted', ?1)"_qs, {sql});
    const Params params = sql.contains(u"?1"_qs) ? Params{other} : Params{};

    QVERIFY(!t.db().savedQuery(u"qryCrafted"_qs, params));
    // The road every reader takes tells the user.
    QVERIFY(!runSavedQuery(t.lib(), 10001, u"qryCrafted"_qs, params));
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.last().title, u"Larkspan Error Message"_qs);

    QCOMPARE(otherRows(other), 3);
    QVERIFY(!QFile::exists(other + u".copy"_qs));
    QCOMPARE(t.scalar(u"SELECT codeName FROM tblCode"_qs).toString(), u"kept"_qs);
    QVERIFY(!t.db().inTransaction());
    // The stock queries still run, and the program's own statements still write.
    QVERIFY(t.db().savedQuery(u"qryAppNameByID"_qs, {1}));
    QVERIFY(t.db().execute(u"UPDATE tblCode SET codeName = 'renamed'"_qs));
}

void tst_Connection::ownStatementsReachNoOtherFile()
{
    QTemporaryDir dir;
    const QString other = makeOtherDatabase(dir);
    QVERIFY(!other.isEmpty());
    TempLibrary t;
    QVERIFY(t.ok());
    QVERIFY(!t.db().execute(u"ATTACH DATABASE ?1 AS v"_qs, {other}));
    QVERIFY(!t.db().executeScript(u"ATTACH DATABASE ':memory:' AS m"_qs));
    QVERIFY(!t.db().execute(u"DETACH DATABASE temp"_qs));
    // The compaction's copy is the one exception, and only through copyInto.
    const QString copy = dir.filePath(u"copy.mde"_qs);
    QVERIFY(!t.db().execute(u"VACUUM INTO ?1"_qs, {copy}));
    QVERIFY(!QFile::exists(copy));
    QVERIFY(t.db().copyInto(copy));
    QVERIFY(QFile::exists(copy));
    QVERIFY(!t.db().execute(u"VACUUM INTO ?1"_qs, {dir.filePath(u"again.mde"_qs)}));
    QVERIFY(t.db().executeScript(u"VACUUM"_qs));
    QCOMPARE(otherRows(other), 3);
}

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_connection.moc"
