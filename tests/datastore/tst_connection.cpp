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
    void comparisonOrderIsThatOfTheFoldedTexts_data();
    void comparisonOrderIsThatOfTheFoldedTexts();
    void hostileTextStaysAValue();
    void recordSetFieldsByNameIgnoreCase();
    void recordSetKeepsEveryValueAsRead();
    void sortDistinctGivesTheRowsOfAUnion();
    void largeMergeGivesTheRowsOfAUnion();
    void lentFieldsCompleteTheirBorrowers();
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

// The order of texts letter case aside is that of their folded forms, also
// where ASCII and other letters meet, or where folding is not a change of
// ASCII letters only.
void tst_Connection::comparisonOrderIsThatOfTheFoldedTexts_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("ASCII") << u"abc"_qs << u"ABD"_qs;
    QTest::newRow("beginning") << u"Ab"_qs << u"abc"_qs;
    QTest::newRow("same") << u"aBc"_qs << u"AbC"_qs;
    QTest::newRow("between the capitals and the small letters") << u"a["_qs << u"AZ"_qs;
    QTest::newRow("underscore") << u"a_b"_qs << u"AB"_qs;
    QTest::newRow("accented after a common beginning") << u"abÉ"_qs << u"ABe"_qs;
    QTest::newRow("accented against ASCII") << u"é"_qs << u"z"_qs;
    QTest::newRow("Kelvin sign") << u"\u212A1"_qs << u"k2"_qs;
    QTest::newRow("sharp s") << u"ß"_qs << u"ss"_qs;
    QTest::newRow("empty") << QString() << u"a"_qs;
}

void tst_Connection::comparisonOrderIsThatOfTheFoldedTexts()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    const int expected = sign(QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive));
    QCOMPARE(sign(compareIgnoringCase(a, b)), expected);
    QCOMPARE(sign(compareIgnoringCase(b, a)), -expected);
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

// A value with its type, so that the number 1 and the text "1" differ.
QString typed(const QVariant &v)
{
    if (v.isNull())
        return u"null"_qs;
    const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                             : v.toString();
    return QString::fromLatin1(v.typeName()) + u':' + text;
}

QStringList typedRows(const RecordSet &rs)
{
    QStringList rows;
    for (const QVariantList &row : rs.rows()) {
        QStringList fields;
        for (const QVariant &v : row)
            fields << typed(v);
        rows << fields.join(u'|');
    }
    return rows;
}

void tst_Connection::recordSetKeepsEveryValueAsRead()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Every storage class; a text repeated in the row below it (kept once)
    // and texts that begin as it does.
    t.exec(u"CREATE TEMP TABLE v (k INTEGER, x)"_qs);
    t.exec(u"INSERT INTO v VALUES (1, NULL), (2, 9007199254740993), (3, -2.5), (4, 'Zoë'), (5, 'Zoë'), "
           "(6, 'Zo'), (7, x'00ff41'), (8, ''), (9, 'a' || char(0) || 'b'), (10, 'Zoë!')"_qs);
    const auto rs = t.db().query(u"SELECT k, x FROM v ORDER BY k"_qs);
    QVERIFY(rs);
    QCOMPARE(rs->rowCount(), 10);
    const QString withNul = u"a"_qs + QChar(0) + u"b"_qs;
    QCOMPARE(typedRows(*rs), (QStringList{u"qlonglong:1|null"_qs, u"qlonglong:2|qlonglong:9007199254740993"_qs,
                                          u"qlonglong:3|double:-2.5"_qs, u"qlonglong:4|QString:Zoë"_qs,
                                          u"qlonglong:5|QString:Zoë"_qs, u"qlonglong:6|QString:Zo"_qs,
                                          u"qlonglong:7|QByteArray:00ff41"_qs,
                                          u"qlonglong:8|QString:"_qs, u"qlonglong:9|QString:"_qs + withNul,
                                          u"qlonglong:10|QString:Zoë!"_qs}));
    QCOMPARE(rs->value(8, 1).toString(), withNul);
    // Numbers without a QVariant, and as toLongLong reads everything else.
    QCOMPARE(rs->integer(1, 1), 9007199254740993LL);
    for (int row : {0, 2, 3})
        QCOMPARE(rs->integer(row, 1), rs->value(row, 1).toLongLong());
    // Outside the rows or fields: null, never a neighbour's value.
    QVERIFY(rs->value(10, 0).isNull());
    QVERIFY(rs->value(-1, 0).isNull());
    QVERIFY(rs->value(0, 2).isNull());
    QCOMPARE(rs->integer(10, 0), 0);
    QVERIFY(rs->row(10).at(0).isNull());
}

void tst_Connection::sortDistinctGivesTheRowsOfAUnion()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Rows that come in runs already in order and runs that overlap them,
    // every storage class in one field, texts that begin as others do or
    // differ only in letter case or in a byte past ASCII, and repeated rows.
    t.exec(u"CREATE TEMP TABLE u (n INTEGER PRIMARY KEY, a, b, c)"_qs);
    const QVariantList names = {u"Beta"_qs, u"alpha"_qs, u"Alpha"_qs, u"Alp"_qs, u"Ärger"_qs, u"Arger"_qs,
                                u""_qs, QVariant(), 3, -7, 2.5, QByteArray("A"), u"N/A"_qs};
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    Transaction fill(t.db());
    for (int n = 0; n < 600; ++n) {
        // Every fourth stretch of rows is a run of one name with rising numbers.
        const bool run = (n / 25) % 4 == 0;
        const QVariant a = names.at(run ? (n / 25) % names.size() : next(names.size()));
        t.exec(u"INSERT INTO u (n, a, b, c) VALUES (?1, ?2, ?3, ?4)"_qs,
               {n, a, run ? n : static_cast<int>(next(6)), next(3) == 0 ? QVariant(u"N/A"_qs) : QVariant(next(4))});
    }
    QVERIFY(fill.commit());
    const QString select = u"SELECT a, b, c FROM u"_qs;
    auto both = t.db().query(select + u" UNION ALL "_qs + select + u" WHERE b < 3 UNION ALL SELECT 'Beta', 0, 0"_qs);
    QVERIFY(both);
    both->sortDistinct();
    const auto expected = t.db().query(select + u" UNION "_qs + select + u" WHERE b < 3 UNION SELECT 'Beta', 0, 0"_qs);
    QVERIFY(expected);
    QVERIFY(expected->rowCount() > 300);
    QCOMPARE(typedRows(*both), typedRows(*expected));
    // Sorting again changes nothing, nor does an empty result.
    both->sortDistinct();
    QCOMPARE(typedRows(*both), typedRows(*expected));
    RecordSet none;
    none.sortDistinct();
    QCOMPARE(none.rowCount(), 0);

    // Parts put in order on their own, each read through its order or moved
    // into it, some rows in more than one part, an empty part: merged, they
    // give the same rows; joined, the parts' rows one after the other.
    const QString parted = u" WHERE n %3 = ?1 OR n %7 = ?1"_qs;
    std::vector<RecordSet> parts;
    QStringList partRows;
    for (int p = 0; p < 3; ++p) {
        auto part = t.db().query(select + parted + u" UNION ALL "_qs + select + parted, {p});
        QVERIFY(part);
        partRows << typedRows(*part);
        p == 1 ? part->sortDistinct() : part->orderDistinct();
        parts.push_back(std::move(*part));
    }
    parts.insert(parts.begin() + 1, RecordSet());
    QCOMPARE(typedRows(RecordSet::mergedDistinct(parts)), typedRows(*t.db().query(select + u" UNION "_qs + select)));
    std::vector<RecordSet> unsorted;
    for (int p = 0; p < 3; ++p)
        unsorted.push_back(*t.db().query(select + parted + u" UNION ALL "_qs + select + parted, {p}));
    QCOMPARE(typedRows(RecordSet::joined(unsorted)), partRows);
}

void tst_Connection::largeMergeGivesTheRowsOfAUnion()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Enough rows for the merge to be cut into ranges merged at once, with
    // rows in several parts and runs of one name across the ranges' bounds.
    t.exec(u"CREATE TEMP TABLE v (n INTEGER PRIMARY KEY, a, b)"_qs);
    t.exec(u"WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 100000) "
           "INSERT INTO v SELECT n, 'name' || (n % 97), n % 1000 FROM k"_qs);
    const QString select = u"SELECT a, b FROM v WHERE n % 4 = ?1 OR n % 9 = ?1"_qs;
    std::vector<RecordSet> parts;
    for (int p = 0; p < 4; ++p) {
        auto part = t.db().query(select, {p});
        QVERIFY(part);
        part->orderDistinct();
        parts.push_back(std::move(*part));
    }
    const RecordSet merged = RecordSet::mergedDistinct(parts);
    const auto expected = t.db().query(u"SELECT a, b FROM v WHERE n % 4 < 4 UNION SELECT a, b FROM v"_qs);
    QVERIFY(expected);
    QVERIFY(expected->rowCount() > 90000);
    QCOMPARE(typedRows(merged), typedRows(*expected));
    // The numbers of every row, read in slices at once, as each row gives
    // them; a text that is no number and a field that is not there read 0.
    const auto keys = merged.integers({1, 0, 5});
    QCOMPARE(keys.size(), static_cast<size_t>(merged.rowCount()) * 3);
    for (int r = 0; r < merged.rowCount(); ++r) {
        const qint64 *row = keys.data() + static_cast<size_t>(r) * 3;
        if (row[0] != merged.integer(r, 1) || row[1] != 0 || row[2] != 0)
            QFAIL(qPrintable(u"row %1"_qs.arg(r)));
    }
    // No parts, and parts without rows.
    QCOMPARE(RecordSet::mergedDistinct({}).rowCount(), 0);
    QCOMPARE(RecordSet::mergedDistinct(std::vector<RecordSet>(2)).rowCount(), 0);
}

void tst_Connection::lentFieldsCompleteTheirBorrowers()
{
    // Lenders (no codeID) out of key order, borrowers (no appID) of each,
    // one without a lender and one without a key, and rows of neither kind.
    const QStringList columns{u"appName"_qs, u"appID"_qs, u"classID"_qs, u"className"_qs, u"codeID"_qs,
                              u"codeName"_qs};
    const QVariant none;
    const auto n = [](qlonglong v) { return QVariant(v); };
    RecordSet rows(columns, {{u"A"_qs, n(1), n(5), u"C5"_qs, none, none},
                             {none, none, n(5), none, n(51), u"p51"_qs},
                             {none, none, n(3), none, n(31), u"p31"_qs},
                             {u"A"_qs, n(1), n(0), u"N/A"_qs, n(0), u"N/A"_qs},
                             {u"B"_qs, n(2), n(3), u"C3"_qs, none, none},
                             {none, none, n(9), none, n(91), u"p91"_qs},
                             {none, none, none, none, n(99), u"p99"_qs},
                             {none, none, n(5), none, n(52), none}});
    rows.lendFields(2, 4, 1, {0, 1, 3});
    QCOMPARE(typedRows(rows), (QStringList{u"QString:A|qlonglong:1|qlonglong:5|QString:C5|qlonglong:51|QString:p51"_qs,
                                           u"QString:B|qlonglong:2|qlonglong:3|QString:C3|qlonglong:31|QString:p31"_qs,
                                           u"QString:A|qlonglong:1|qlonglong:0|QString:N/A|qlonglong:0|QString:N/A"_qs,
                                           u"QString:A|qlonglong:1|qlonglong:5|QString:C5|qlonglong:52|null"_qs}));
    // Then put in order as any result.
    rows.sortDistinct();
    QCOMPARE(rows.rowCount(), 4);
    QCOMPARE(rows.text(0, u"codeName"_qs), u"N/A"_qs);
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
