// The supplied library: every table and column with its type and key, the
// reserved and supplied rows, and settings row 1.
#include "templibrary.h"

#include <QTest>

using larkspan::testsupport::TempLibrary;

// Each slot builds its own TempLibrary, so every check reads a library exactly as it is first
// created, with nothing left behind by an earlier slot.
class tst_Schema : public QObject
{
    Q_OBJECT

private slots:
    void tablesAndColumns_data();
    void tablesAndColumns();
    void keysAllocatedByTheDatabase();
    void reservedAndSuppliedRows();
    void settingsRowHasDefaultSides();
    void fileIsPlainSqlite();
};

// One row per table. The expected string lists every column in declaration order as name:type,
// separated by single spaces, with a leading * on each primary-key column. For example, tblKeyword
// must read "*keywordID:INTEGER keyword:TEXT separatorID:INTEGER". Link tables such as tblFavorite
// carry no * at all.
void tst_Schema::tablesAndColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");   // name:type, in order; * marks the key
    QTest::newRow("tblApplication") << u"tblApplication"_qs
        << u"*appID:INTEGER appName:TEXT appPath:TEXT appComment:TEXT appVersion:TEXT keywordID:INTEGER "
           "appNameKey:TEXT"_qs;
    QTest::newRow("tblClass") << u"tblClass"_qs
        << u"*classID:INTEGER className:TEXT appID:INTEGER languageID:INTEGER classPathInApp:TEXT "
           "classComment:TEXT classDI:TEXT keywordID:INTEGER classNameKey:TEXT classFileForm:TEXT"_qs;
    QTest::newRow("tblCode") << u"tblCode"_qs
        << u"*codeID:INTEGER codeName:TEXT code:TEXT codeComment:TEXT classID:INTEGER keywordID:INTEGER "
           "codeNameKey:TEXT"_qs;
    QTest::newRow("tblCode_Link_Language") << u"tblCode_Link_Language"_qs << u"codeID:INTEGER languageID:INTEGER"_qs;
    QTest::newRow("tblFavorite") << u"tblFavorite"_qs << u"appID:INTEGER classID:INTEGER codeID:INTEGER"_qs;
    QTest::newRow("tblKeyword") << u"tblKeyword"_qs << u"*keywordID:INTEGER keyword:TEXT separatorID:INTEGER"_qs;
    QTest::newRow("tblKeyword_link_searchWord") << u"tblKeyword_link_searchWord"_qs
        << u"keywordID:INTEGER searchWordID:INTEGER"_qs;
    QTest::newRow("tblSearchWord") << u"tblSearchWord"_qs << u"*searchWordID:INTEGER searchWord:TEXT searchWordKey:TEXT"_qs;
    QTest::newRow("tblAuthor") << u"tblAuthor"_qs
        << u"*authorID:INTEGER authorFName:TEXT authorMName:TEXT authorLName:TEXT authorFNameKey:TEXT "
           "authorMNameKey:TEXT authorLNameKey:TEXT"_qs;
    QTest::newRow("tbl_Author_Link") << u"tbl_Author_Link"_qs
        << u"ownerID:INTEGER authorID:INTEGER ownerTableID:INTEGER"_qs;
    QTest::newRow("tblDate") << u"tblDate"_qs << u"*dateID:INTEGER dDate:TEXT"_qs;
    QTest::newRow("tbl_date_link") << u"tbl_date_link"_qs << u"ownerID:INTEGER dateID:INTEGER ownerTableID:INTEGER"_qs;
    QTest::newRow("tblLanguage") << u"tblLanguage"_qs << u"*languageID:INTEGER language:TEXT Status:INTEGER languageKey:TEXT"_qs;
    QTest::newRow("tblIDsToDelete") << u"tblIDsToDelete"_qs << u"ID:INTEGER"_qs;
    QTest::newRow("tblCommonWord") << u"tblCommonWord"_qs << u"commonWord:TEXT commonWordKey:TEXT"_qs;
    QTest::newRow("tblSeparator") << u"tblSeparator"_qs
        << u"*separatorID:INTEGER separator:TEXT separatorDescription:TEXT"_qs;
    QTest::newRow("tblWindowSize") << u"tblWindowSize"_qs
        << u"*w_hID:INTEGER tWidth:INTEGER tHeight:INTEGER tLeft:INTEGER tTop:INTEGER leftChildIndex:INTEGER "
           "rightChildIndex:INTEGER wrap:INTEGER leftChildWidth:INTEGER rightChildWidth:INTEGER fContentPos:TEXT "
           "fIndexPos:TEXT fSearchPos:TEXT fBookmarkPos:TEXT"_qs;
}

// Rebuilds the same name:type string from SQLite's own column list and compares it whole. A
// missing, extra, renamed, retyped or reordered column therefore fails, and so does a table that
// does not exist, whose empty list gives an empty string.
void tst_Schema::tablesAndColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TempLibrary t;
    QVERIFY(t.ok());
    auto rs = t.db().query(u"SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"_qs, {table});
    QVERIFY(rs);
    QStringList actual;
    for (int i = 0; i < rs->rowCount(); ++i) {
        // pk is nonzero for every column in the primary key, so any key column gets the * mark,
        // whatever its position in the key.
        actual << (rs->integer(i, u"pk") ? u"*"_qs : QString()) + rs->text(i, u"name") + u':'
                + rs->text(i, u"type");
    }
    QCOMPARE(actual.join(u' '), columns);
}

// Checks the stored CREATE statement of each item table for the AUTOINCREMENT keyword. Only the
// text is searched, so the word anywhere in the statement passes.
void tst_Schema::keysAllocatedByTheDatabase()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Item keys are never reused, as an AutoNumber column's are not.
    for (const QString &table : {u"tblApplication"_qs, u"tblClass"_qs, u"tblCode"_qs, u"tblWindowSize"_qs}) {
        const QString sql = t.scalar(u"SELECT sql FROM sqlite_master WHERE name = ?1"_qs, {table}).toString();
        // The table name is the failure message, so a failing run shows which of the four tables
        // lost the keyword.
        QVERIFY2(sql.contains(u"AUTOINCREMENT"_qs), qPrintable(table));
    }
}

// The reserved placeholder rows are application 1 and class 1, and class 1 must belong to
// application 1. Both checks read as one concatenated value, "Class/Module Undefined|1". The
// counts then show that no other application, class or procedure is supplied.
void tst_Schema::reservedAndSuppliedRows()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QCOMPARE(t.scalar(u"SELECT appName FROM tblApplication WHERE appID = 1"_qs).toString(),
             u"Application Undefined"_qs);
    QCOMPARE(t.scalar(u"SELECT className || '|' || appID FROM tblClass WHERE classID = 1"_qs).toString(),
             u"Class/Module Undefined|1"_qs);
    QCOMPARE(t.count(u"tblApplication"_qs), 1);
    QCOMPARE(t.count(u"tblClass"_qs), 1);
    QCOMPARE(t.count(u"tblCode"_qs), 0);

    // The inner query orders the Status 0 languages by key, and group_concat joins them into one
    // comma-separated string that is compared whole.
    auto langs = t.db().query(u"SELECT group_concat(languageID) FROM (SELECT languageID FROM tblLanguage "
                              "WHERE Status = 0 ORDER BY languageID)"_qs);
    QVERIFY(langs);
    QCOMPARE(langs->value(0, 0).toString(), u"1,2,4,5,6,7,8,9,10,11,15"_qs);
    QCOMPARE(t.scalar(u"SELECT language FROM tblLanguage WHERE languageID = 6"_qs).toString(), u"ASP"_qs);
    QCOMPARE(t.scalar(u"SELECT language FROM tblLanguage WHERE languageID = 9"_qs).toString(), u"HTML"_qs);

    auto seps = t.db().query(u"SELECT separatorID, separator, separatorDescription FROM tblSeparator "
                             "ORDER BY separatorID"_qs);
    QVERIFY(seps);
    // Exactly four separators are supplied. Each row is joined as id|separator|description, so the
    // space separator reads "1| |Space ( )".
    QCOMPARE(seps->rowCount(), 4);
    const QStringList expected{u"1| |Space ( )"_qs, u"2|,|Comma (,)"_qs, u"3|;|Semicolon (;)"_qs,
                               u"4|:|Colon (:)"_qs};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(seps->value(i, 0).toString() + u'|' + seps->value(i, 1).toString() + u'|'
                     + seps->value(i, 2).toString(),
                 expected.at(i));
    }
    // Every other data table starts empty.
    for (const QString &table : {u"tblKeyword"_qs, u"tblSearchWord"_qs, u"tblAuthor"_qs, u"tblDate"_qs,
                                 u"tblIDsToDelete"_qs, u"tblCommonWord"_qs, u"tblFavorite"_qs})
        QCOMPARE(t.count(table), 0);
}

// Settings row 1 must be the only row in tblWindowSize. Its four position columns are concatenated
// in order, so "leftleftrightright" means content and index on the left, and search and bookmark
// on the right.
void tst_Schema::settingsRowHasDefaultSides()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QCOMPARE(t.count(u"tblWindowSize"_qs), 1);
    QCOMPARE(t.scalar(u"SELECT fContentPos || fIndexPos || fSearchPos || fBookmarkPos FROM tblWindowSize "
                      "WHERE w_hID = 1"_qs).toString(),
             u"leftleftrightright"_qs);
    // 32-bit geometry: values past 16 bits round-trip.
    t.exec(u"UPDATE tblWindowSize SET leftChildWidth = 70000, tLeft = -40000 WHERE w_hID = 1"_qs);
    // These reads have no WHERE clause. They rely on the single row checked above. 70000 lies
    // beyond both the signed and unsigned 16-bit ranges, and -40000 lies below -32768.
    QCOMPARE(t.scalar(u"SELECT leftChildWidth FROM tblWindowSize"_qs).toInt(), 70000);
    QCOMPARE(t.scalar(u"SELECT tLeft FROM tblWindowSize"_qs).toInt(), -40000);
}

void tst_Schema::fileIsPlainSqlite()
{
    // The schema names no collation of the program's own, so any SQLite
    // reader (the standard shell included) can open every table.
    TempLibrary t;
    QVERIFY(t.ok());
    // LIKE ignores ASCII case, so this counts every schema entry whose SQL names the collation in
    // any case.
    QCOMPARE(t.scalar(u"SELECT count(*) FROM sqlite_master WHERE sql LIKE '%UNOCASE%'"_qs).toInt(), 0);
    // On a healthy file, integrity_check returns a single row reading "ok". scalar takes that
    // first value.
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
}

// Runs the tests under a non-GUI application object. moc output for the Q_OBJECT class is included
// from this file.
QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"
