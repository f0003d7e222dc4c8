// The rows behind the contents tree, the index, the page, the favorites and
// the item dialogs, read from a small library built here.
#include "datastore/browsequeries.h"
#include "datastore/dates.h"
#include "templibrary.h"

#include <QDate>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Names chosen so that stored order, byte order and case-blind order differ.
void buildFixture(TempLibrary &t)
{
    // Stored order (beta, Alpha, Gamma by appID) differs from byte order (Alpha, Gamma, beta) and
    // from case-blind order (Alpha, beta, Gamma). Application 2 fills every column, so the dialog
    // reads real values. Applications 3 and 4 fill only the name, so the same reads must give
    // Nulls. Ids start at 2 because the tests also see an application 1, named "Application
    // Undefined".
    t.exec(u"INSERT INTO tblApplication (appID, appName, appPath, appComment, appVersion, keywordID) VALUES "
           "(2, 'beta', 'C:\\Apps\\beta', 'beta comment', '1.2', 1), "
           "(3, 'Alpha', NULL, NULL, NULL, NULL), "
           "(4, 'Gamma', NULL, NULL, NULL, NULL)"_qs);
    // Application 2 gets three classes whose case-blind order (alpha, Mid, Zeta) runs against
    // their ids (3, 4, 2). Class 5 is application 3's only class. Class 3's keywordID is Null and
    // class 4's is 0, so both "no keyword" forms occur. The paths mix backslash and forward slash,
    // and the reads return both unchanged.
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classPathInApp, classComment, classDI, "
           "keywordID) VALUES "
           "(2, 'Zeta', 2, 1, 'src\\zeta.cls', NULL, 'DI zeta', 2), "
           "(3, 'alpha', 2, 4, 'src/alpha.cpp', 'alpha comment', 'DI alpha', NULL), "
           "(4, 'Mid', 2, 1, NULL, NULL, NULL, 0), "
           "(5, 'Only', 3, 6, 'index.asp', NULL, NULL, NULL)"_qs);
    // Class 2's procedures are stored as run, Begin, apply. Byte order would give Begin, apply,
    // run, and case-blind order gives apply, Begin, run. Tests tell the three orders apart by
    // these names. Procedure 4 sits in class 5 so a second language is reachable.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID, keywordID) VALUES "
           "(1, 'run', 'Sub run', 'does run', 2, 3), "
           "(2, 'Begin', 'Sub Begin', NULL, 2, NULL), "
           "(3, 'apply', 'Sub apply', 'applies', 2, NULL), "
           "(4, 'vbsub', 'Sub vbsub', NULL, 5, NULL)"_qs);
    // Procedure 4 is also linked to language 8. The procedure dialog must still report class 5's
    // language, which the test expects to be ASP.
    t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (4, 8)"_qs);
    // Each keyword uses its own separatorID (1, 2, 3), so each keyword read can be checked against
    // a different separator description.
    t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES "
           "(1, 'alpha beta', 1), (2, 'one,two', 2), (3, 'run;fast', 3)"_qs);
    // Stored order zeta, Alpha, beta is neither the expected case-blind order nor byte order.
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'zeta'), (2, 'Alpha'), (3, 'beta')"_qs);
    // Authors 1 and 3 differ only in letter case and in an empty versus Null middle name. Author 2
    // adds a middle name. Author 4 starts with a non-ASCII letter, so name search has to fold case
    // beyond ASCII.
    t.exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES "
           "(1, 'Ann', '', 'Lee'), (2, 'Ann', 'B', 'Lee'), (3, 'ann', NULL, 'LEE'), (4, 'Émile', '', 'Zola')"_qs);
    // Owner 2 is application 2 for kind 1 and class 2 for kind 2.
    t.exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES "
           "(2, 1, 1), (2, 2, 1), (1, 1, 3), (2, 4, 2)"_qs);
    // The later date gets the lower dateID, so output ordered by id would not look sorted by day.
    t.exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (1, '2024-03-05'), (2, '2023-12-31')"_qs);
    // Owner 2 of kind 1 gets both dates and owner 2 of kind 2 gets only the first. The same owner
    // number must be kept apart by kind.
    t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (2, 1, 1), (2, 2, 1), (2, 1, 2)"_qs);
    // The first row has no codeID, so it is a class favorite. The second names procedure 1 of that
    // same class. The favorites test expects the procedure row first.
    t.exec(u"INSERT INTO tblFavorite (appID, classID, codeID) VALUES (2, 2, NULL), (2, 2, 1)"_qs);
    // Rows written without their name keys, as by another tool, get them
    // when the library is next opened: read what the program reads then.
    closeDatabase(t.lib());
    // Every later read in a test goes through this reopened library, so it sees whatever opening
    // adds.
    openDatabase(t.lib());
}

// Gathers one named column as text across all rows in result order, so comparing the whole list
// checks ordering as well as content.
QStringList column(const RecordSet &rs, QStringView name)
{
    QStringList values;
    for (int row = 0; row < rs.rowCount(); ++row)
        values << rs.text(row, name);
    return values;
}

// Reads by position instead of by name, for record sets that pages index by column number. A Null
// comes out as an empty string here.
QStringList columnAt(const RecordSet &rs, int position)
{
    QStringList values;
    for (int row = 0; row < rs.rowCount(); ++row)
        values << rs.value(row, position).toString();
    return values;
}

// Integer form of column(), for ids and counts. The list keeps result order.
QList<qint64> integers(const RecordSet &rs, QStringView name)
{
    QList<qint64> values;
    for (int row = 0; row < rs.rowCount(); ++row)
        values << rs.integer(row, name);
    return values;
}

// Stops at the first row whose countChild is positive. A record set with no rows gives false.
bool anyCountAboveZero(const RecordSet &rs)
{
    for (int row = 0; row < rs.rowCount(); ++row) {
        if (rs.integer(row, u"countChild") > 0)
            return true;
    }
    return false;
}

} // namespace

// init and cleanup wrap every test function and every data row, so each one starts from a freshly
// built fixture. No state carries over between them.
class tst_BrowseQueries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void treeLevelsOrderedByNameIgnoringCase();
    void applicationRowsForTheTree_data();
    void applicationRowsForTheTree();
    void applicationOneIsNeverAnApplicationRow();
    void undefinedNodeCounts_data();
    void undefinedNodeCounts();
    void pageRecordsByPosition();
    void favoritesOfClassAndProcedureSideBySide();
    void dialogRecords();
    void applicationLists();
    void languagesByPositionAndName();
    void keywordRowsOnlyForRealKeywords();
    void authorsOfAnOwnerKind();
    void findAuthorsByName_data();
    void findAuthorsByName();
    void exportRows();
    void searchWordsInOrder();
    void datesText_data();
    void datesText();
    void datesTextFollowsLocale();
    void missingSavedQueryReportsWrapperCode_data();
    void missingSavedQueryReportsWrapperCode();

private:
    // Owned per run and dropped in cleanup, so rows a test inserts never reach the next run.
    std::unique_ptr<TempLibrary> m_t;
};

void tst_BrowseQueries::init()
{
    // ok() is checked before the fixture is written, so a library that failed to open stops the
    // run early instead of failing later inside buildFixture.
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
    buildFixture(*m_t);
}

void tst_BrowseQueries::cleanup()
{
    // Any message shown to the user counts as a failure, and its texts are printed. The
    // deleted-query test is exempt because it expects exactly one message. The guard skips the
    // check if init never made a library.
    if (m_t)
        QVERIFY2(m_t->messages.shown.isEmpty() || QTest::currentTestFunction() == QByteArray("missingSavedQueryReportsWrapperCode"),
                 qPrintable(m_t->messages.shownTexts().join(u'\n')));
    // Resetting here discards the temporary library before the next init builds a new one.
    m_t.reset();
}

void tst_BrowseQueries::treeLevelsOrderedByNameIgnoringCase()
{
    const auto apps = openAppsWithClassCount(m_t->lib());
    QVERIFY(apps);
    // Case-blind order, so "beta" falls between "Alpha" and "Gamma" even though its lowercase
    // first letter sorts after both in byte order.
    QCOMPARE(column(*apps, u"appName"), QStringList({u"Alpha"_qs, u"beta"_qs, u"Gamma"_qs}));
    // The ids come out as 3, 2, 4, which shows the rows are not in appID order either.
    QCOMPARE(integers(*apps, u"appID"), QList<qint64>({3, 2, 4}));
    // An application without classes is still a root node.
    QCOMPARE(integers(*apps, u"classCount"), QList<qint64>({1, 3, 0}));

    const auto classes = openClassesWithCodeCount(m_t->lib(), 2);
    QVERIFY(classes);
    // alpha, Mid, Zeta matches neither stored order (Zeta, alpha, Mid) nor byte order (Mid, Zeta,
    // alpha).
    QCOMPARE(column(*classes, u"className"), QStringList({u"alpha"_qs, u"Mid"_qs, u"Zeta"_qs}));
    QCOMPARE(integers(*classes, u"classID"), QList<qint64>({3, 4, 2}));
    // Only Zeta (class 2) owns procedures, and it owns all three.
    QCOMPARE(integers(*classes, u"codeCount"), QList<qint64>({0, 0, 3}));

    const auto codes = openClassCodeIDsNames(m_t->lib(), 2);
    QVERIFY(codes);
    // apply, Begin, run is case-blind. Stored order would begin with run, byte order with Begin.
    QCOMPARE(column(*codes, u"codeName"), QStringList({u"apply"_qs, u"Begin"_qs, u"run"_qs}));
    QCOMPARE(integers(*codes, u"codeID"), QList<qint64>({3, 2, 1}));

    // An unknown class id still gives a record set, just one with no rows, so callers can tell
    // "nothing there" apart from a failed read.
    const auto empty = openClassCodeIDsNames(m_t->lib(), 999);
    QVERIFY(empty);
    QCOMPARE(empty->rowCount(), 0);
}

void tst_BrowseQueries::applicationRowsForTheTree_data()
{
    // An empty libraryQuery leaves the library's saved query as it is.
    QTest::addColumn<QString>("libraryQuery");
    QTest::addColumn<QStringList>("rows");

    // An application without classes is still a root node.
    QTest::newRow("this build's query") << QString()
                                        << QStringList{u"3 Alpha 1"_qs, u"2 beta 1"_qs, u"4 Gamma 0"_qs};
    // A library's own query is what runs, its fields read by name wherever it puts them.
    QTest::newRow("the library's own") << u"SELECT classCount, appName, appID FROM (' || queryText || ') "
                                          "ORDER BY appID DESC"_qs
                                       << QStringList{u"4 Gamma 0"_qs, u"3 Alpha 1"_qs, u"2 beta 1"_qs};
}

void tst_BrowseQueries::applicationRowsForTheTree()
{
    QFETCH(QString, libraryQuery);
    QFETCH(QStringList, rows);
    // The text is spliced inside single quotes. The quotes in the second data row close that
    // literal around "|| queryText ||". The stored query therefore becomes a wrapper around its
    // own old text: columns in another order, sorted by appID descending, giving 4, 3, 2.
    if (!libraryQuery.isEmpty())
        m_t->exec(u"UPDATE tblSavedQuery SET queryText = '"_qs + libraryQuery
                  + u"' WHERE queryName = 'qryAppWithClassCount'"_qs);
    const auto apps = readAppsWithClasses(m_t->lib());
    QVERIFY(apps);
    // Each application becomes "id name flag". Application 2 has three classes yet shows 1,
    // because hasClasses is a yes/no flag, not the count.
    QStringList got;
    for (const AppWithClasses &app : *apps)
        got << u"%1 %2 %3"_qs.arg(app.appID).arg(app.appName).arg(app.hasClasses ? 1 : 0);
    QCOMPARE(got, rows);
}

void tst_BrowseQueries::applicationOneIsNeverAnApplicationRow()
{
    // Even when the reserved application holds classes of its own.
    m_t->exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (9, 'Loose', 1, 1)"_qs);
    const auto apps = openAppsWithClassCount(m_t->lib());
    QVERIFY(apps);
    // Even with class 9 placed under it, application 1 stays out of the root rows. The row count
    // stays at the three fixture applications.
    QVERIFY(!integers(*apps, u"appID").contains(1));
    QCOMPARE(apps->rowCount(), 3);
}

void tst_BrowseQueries::undefinedNodeCounts_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("shown");

    QTest::newRow("only class 1, no procedure") << QString() << false;
    // Either kind of stray content has to give the undefined node a child count above zero.
    QTest::newRow("a class under application 1")
        << u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (9, 'Loose', 1, 1)"_qs << true;
    QTest::newRow("a procedure in class 1")
        << u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (9, 'stray', '', 1)"_qs << true;
}

void tst_BrowseQueries::undefinedNodeCounts()
{
    QFETCH(QString, setup);
    QFETCH(bool, shown);
    if (!setup.isEmpty())
        m_t->exec(setup);

    const auto rs = openUnAppsWithCount(m_t->lib());
    QVERIFY(rs);
    // The undefined node always yields at least one row with a countChild column, even when there
    // is nothing under it. Only the count tells whether it has children.
    QVERIFY(rs->rowCount() >= 1);
    QVERIFY(rs->columnIndex(u"countChild") >= 0);
    QCOMPARE(anyCountAboveZero(*rs), shown);
}

void tst_BrowseQueries::pageRecordsByPosition()
{
    const auto cls = openMiniClass(m_t->lib(), 2);
    QVERIFY(cls);
    QCOMPARE(cls->rowCount(), 1);
    // Columns are read by position: 0 is the class name, 1 its DI text, 2 its comment, which is
    // Null for Zeta.
    QCOMPARE(cls->value(0, 0).toString(), u"Zeta"_qs);
    QCOMPARE(cls->value(0, 1).toString(), u"DI zeta"_qs);
    QVERIFY(cls->value(0, 2).isNull());

    const auto code = openMiniCode(m_t->lib(), 1);
    QVERIFY(code);
    QCOMPARE(code->rowCount(), 1);
    QCOMPARE(code->value(0, 0).toString(), u"run"_qs);
    QCOMPARE(code->value(0, 1).toString(), u"Sub run"_qs);
    QCOMPARE(code->value(0, 2).toString(), u"does run"_qs);

    // An item deleted meanwhile is no row, not a failure.
    const auto gone = openMiniClass(m_t->lib(), 999);
    // Both page reads treat an unknown id the same way: a valid, empty record set.
    QVERIFY(gone);
    QCOMPARE(gone->rowCount(), 0);
    const auto goneCode = openMiniCode(m_t->lib(), 999);
    QVERIFY(goneCode);
    QCOMPARE(goneCode->rowCount(), 0);
}

void tst_BrowseQueries::favoritesOfClassAndProcedureSideBySide()
{
    const auto rs = openFavorites(m_t->lib());
    QVERIFY(rs);
    QCOMPARE(rs->rowCount(), 2);
    // The procedure favorite sorts before the class favorite. Each row's name comes from its own
    // item: procedure run, then class Zeta.
    QCOMPARE(column(*rs, u"name"), QStringList({u"run"_qs, u"Zeta"_qs}));
    QCOMPARE(column(*rs, u"keyName"), QStringList({u"c"_qs, u"f"_qs}));
    // Id holds the procedure's id for the procedure row and the class's id for the class row.
    QCOMPARE(integers(*rs, u"Id"), QList<qint64>({1, 2}));
    QCOMPARE(column(*rs, u"appName"), QStringList({u"beta"_qs, u"beta"_qs}));
    // The procedure favorite shows its class's path, so both rows carry class 2's path.
    QCOMPARE(column(*rs, u"Path"), QStringList({u"src\\zeta.cls"_qs, u"src\\zeta.cls"_qs}));
}

void tst_BrowseQueries::dialogRecords()
{
    const auto app = openApplication(m_t->lib(), 2);
    QVERIFY(app);
    QCOMPARE(app->rowCount(), 1);
    // Compared as text so the integer id and keywordID match whatever type the column returns. The
    // order gives the positions the dialog reads: id, name, path, comment, version, keywordID.
    const QVariantList expected{2, u"beta"_qs, u"C:\\Apps\\beta"_qs, u"beta comment"_qs, u"1.2"_qs, 1};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(app->value(0, i).toString(), expected.at(i).toString());
    const auto bare = openApplication(m_t->lib(), 3);
    QVERIFY(bare);
    // Path, comment, version and keywordID are all Null for a name-only application. The failure
    // message gives the column position.
    for (int i = 2; i <= 5; ++i)
        QVERIFY2(bare->value(0, i).isNull(), qPrintable(QString::number(i)));

    // Application 2's classes use languages 1, 4 and 1. The repeated language appears only once,
    // so there are two rows for three classes.
    const auto langs = openAppLanguages(m_t->lib(), 2);
    QVERIFY(langs);
    QCOMPARE(columnAt(*langs, 0), QStringList({u"C++"_qs, u"Visual Basic"_qs}));

    // One row joins the class to its language name and its application's name.
    const auto cls = openClassLanguageApp(m_t->lib(), 2);
    QVERIFY(cls);
    QCOMPARE(cls->rowCount(), 1);
    QCOMPARE(cls->text(0, u"className"), u"Zeta"_qs);
    QCOMPARE(cls->text(0, u"classPathInApp"), u"src\\zeta.cls"_qs);
    QVERIFY(cls->isNull(0, u"classComment"));
    QCOMPARE(cls->text(0, u"classDI"), u"DI zeta"_qs);
    QCOMPARE(cls->integer(0, u"keywordID"), 2);
    QCOMPARE(cls->text(0, u"language"), u"Visual Basic"_qs);
    QCOMPARE(cls->text(0, u"appName"), u"beta"_qs);

    const auto code = openCodeClassAppLanguage(m_t->lib(), 1);
    QVERIFY(code);
    QCOMPARE(code->rowCount(), 1);
    QCOMPARE(code->text(0, u"codeName"), u"run"_qs);
    QCOMPARE(code->text(0, u"code"), u"Sub run"_qs);
    QCOMPARE(code->text(0, u"codeComment"), u"does run"_qs);
    QCOMPARE(code->integer(0, u"keywordID"), 3);
    // The column is looked up here as "ClassPathInApp", spelled as the procedure query returns it.
    QCOMPARE(code->text(0, u"ClassPathInApp"), u"src\\zeta.cls"_qs);
    QCOMPARE(code->text(0, u"className"), u"Zeta"_qs);
    QCOMPARE(code->text(0, u"appName"), u"beta"_qs);
    QCOMPARE(code->text(0, u"language"), u"Visual Basic"_qs);

    // The class's language, not the procedure's own script language.
    const auto script = openCodeClassAppLanguage(m_t->lib(), 4);
    // Class 5's language wins over procedure 4's own link to language 8.
    QVERIFY(script);
    QCOMPARE(script->text(0, u"language"), u"ASP"_qs);
}

void tst_BrowseQueries::applicationLists()
{
    const auto names = openApplicationNames(m_t->lib());
    QVERIFY(names);
    // Application 1 appears among the names, in case-blind place between Alpha and beta.
    QCOMPARE(column(*names, u"appName"),
             QStringList({u"Alpha"_qs, u"Application Undefined"_qs, u"beta"_qs, u"Gamma"_qs}));

    const auto withClasses = openApplicationsWithClasses(m_t->lib());
    QVERIFY(withClasses);
    // Gamma has no classes and drops out, while application 1 stays in this list.
    QCOMPARE(column(*withClasses, u"appName"),
             QStringList({u"Alpha"_qs, u"Application Undefined"_qs, u"beta"_qs}));

    const auto classes = openAppClassIDsNames(m_t->lib(), 2);
    QVERIFY(classes);
    QCOMPARE(classes->rowCount(), 3);
    QCOMPARE(column(*classes, u"className"), QStringList({u"alpha"_qs, u"Mid"_qs, u"Zeta"_qs}));
    QCOMPARE(integers(*classes, u"classID"), QList<qint64>({3, 4, 2}));
}

void tst_BrowseQueries::languagesByPositionAndName()
{
    // "awk" is added in lowercase. In byte order it would sort after every capitalised name, but
    // the test expects it second.
    m_t->exec(u"INSERT INTO tblLanguage (languageID, language, Status) VALUES (16, 'awk', 1)"_qs);
    const auto rs = openLanguages(m_t->lib());
    QVERIFY(rs);
    QCOMPARE(rs->rowCount(), m_t->count(u"tblLanguage"_qs));
    // Column 1 is the language name by position. Column 0 is the id, read below for HTML.
    QCOMPARE(columnAt(*rs, 1), column(*rs, u"language"));
    const QStringList names = column(*rs, u"language");
    QCOMPARE(names.first(), u"ASP"_qs);
    QCOMPARE(names.at(1), u"awk"_qs);
    QCOMPARE(names.last(), u"Visual Basic"_qs);
    const int html = names.indexOf(u"HTML"_qs);
    // The row found by name gives HTML's id from column 0.
    QCOMPARE(rs->value(html, 0).toInt(), 9);
}

void tst_BrowseQueries::keywordRowsOnlyForRealKeywords()
{
    const auto app = openAppKeywords(m_t->lib(), 2);
    QVERIFY(app);
    QCOMPARE(app->rowCount(), 1);
    QCOMPARE(app->text(0, u"keyword"), u"alpha beta"_qs);
    QCOMPARE(app->integer(0, u"keywordID"), 1);
    // The separator description is looked up from the keyword's separatorID.
    QCOMPARE(app->text(0, u"separatorDescription"), u"Space ( )"_qs);

    const auto cls = openClassKeywords(m_t->lib(), 2);
    QVERIFY(cls);
    QCOMPARE(cls->text(0, u"separatorDescription"), u"Comma (,)"_qs);

    const auto code = openCodeKeywords(m_t->lib(), 1);
    QVERIFY(code);
    QCOMPARE(code->text(0, u"keyword"), u"run;fast"_qs);
    QCOMPARE(code->text(0, u"separatorDescription"), u"Semicolon (;)"_qs);

    // Null and 0 both mean "no keyword".
    const auto nullKeyword = openClassKeywords(m_t->lib(), 3);
    // An empty result is still a valid record set.
    QVERIFY(nullKeyword);
    QCOMPARE(nullKeyword->rowCount(), 0);
    const auto zeroKeyword = openClassKeywords(m_t->lib(), 4);
    QVERIFY(zeroKeyword);
    QCOMPARE(zeroKeyword->rowCount(), 0);
}

void tst_BrowseQueries::authorsOfAnOwnerKind()
{
    const auto app = openOwnerAuthors(m_t->lib(), 2, 1);
    QVERIFY(app);
    QCOMPARE(app->rowCount(), 2);
    auto ids = integers(*app, u"authorID");
    // The order of authors is not part of what this read promises, so the ids are sorted before
    // comparing.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, QList<qint64>({1, 2}));
    // Only the presence of the name columns is checked; their values come from openAuthor below.
    QVERIFY(app->columnIndex(u"authorFName") >= 0);
    QVERIFY(app->columnIndex(u"authorMName") >= 0);
    QVERIFY(app->columnIndex(u"authorLName") >= 0);

    // Same owner number, other kind: the class's author only.
    const auto cls = openOwnerAuthors(m_t->lib(), 2, 2);
    // Links carry both owner and kind, so owner 2 under kind 2 reaches only the class link to
    // author 4.
    QVERIFY(cls);
    QCOMPARE(integers(*cls, u"authorID"), QList<qint64>({4}));
    QCOMPARE(cls->text(0, u"authorFName"), u"Émile"_qs);

    const auto author = openAuthor(m_t->lib(), 2);
    QVERIFY(author);
    QCOMPARE(author->rowCount(), 1);
    QCOMPARE(author->text(0, u"authorFName"), u"Ann"_qs);
    QCOMPARE(author->text(0, u"authorMName"), u"B"_qs);
    QCOMPARE(author->text(0, u"authorLName"), u"Lee"_qs);

    // Author 1 is linked twice, to application 2 (kind 1) and to owner 1 of kind 3, and each link
    // is one row.
    const auto links = openAuthorLinks(m_t->lib(), 1);
    QVERIFY(links);
    QCOMPARE(links->rowCount(), 2);
    // Author 3 exists but has no link, so the result is empty.
    const auto none = openAuthorLinks(m_t->lib(), 3);
    QVERIFY(none);
    QCOMPARE(none->rowCount(), 0);
}

void tst_BrowseQueries::findAuthorsByName_data()
{
    // A null QString in the middle column means no middle name was given.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QList<qint64>>("ids");

    // Author 3 has a Null middle name; it counts as empty.
    QTest::newRow("empty middle finds only empty middles") << u"Ann"_qs << QString() << u"Lee"_qs
                                                           << QList<qint64>({1, 3});
    // All three parts match without regard to case.
    QTest::newRow("middle name given") << u"ann"_qs << u"b"_qs << u"LEE"_qs << QList<qint64>({2});
    // Case folding reaches beyond ASCII: "ÉMILE" matches "Émile".
    QTest::newRow("non-ASCII in other case") << u"ÉMILE"_qs << QString() << u"zola"_qs << QList<qint64>({4});
    QTest::newRow("middle name nobody has") << u"Ann"_qs << u"C"_qs << u"Lee"_qs << QList<qint64>();
    // Each part is matched only against its own field, so swapped first and last names match
    // nobody.
    QTest::newRow("first and last swapped") << u"Lee"_qs << QString() << u"Ann"_qs << QList<qint64>();
}

void tst_BrowseQueries::findAuthorsByName()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QList<qint64>, ids);

    // The leading :: reaches the datastore function through the using-directive. An unqualified
    // call here would find the slot of the same name.
    const auto rs = ::findAuthorsByName(m_t->lib(), first, middle, last);
    QVERIFY(rs);
    auto found = integers(*rs, u"authorID");
    // Sorted for the same reason as in authorsOfAnOwnerKind: the test checks which authors are
    // found, not their order.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, ids);
}

void tst_BrowseQueries::exportRows()
{
    // Procedures for export and comment reformatting come in stored order.
    const auto named = openClassCodeNamesComments(m_t->lib(), 2);
    // Unlike the tree reads, export keeps stored order: run, Begin, apply.
    QVERIFY(named);
    QCOMPARE(column(*named, u"codeName"), QStringList({u"run"_qs, u"Begin"_qs, u"apply"_qs}));
    QCOMPARE(column(*named, u"code"), QStringList({u"Sub run"_qs, u"Sub Begin"_qs, u"Sub apply"_qs}));
    // Row 1 is Begin, whose comment is Null, so the Null reaches the caller as a Null.
    QVERIFY(named->isNull(1, u"codeComment"));

    const auto comments = openClassCodeComments(m_t->lib(), 2);
    QVERIFY(comments);
    // Ordered by codeID, which for this fixture is also the stored order.
    QCOMPARE(integers(*comments, u"codeID"), QList<qint64>({1, 2, 3}));
    QCOMPARE(comments->text(2, u"codeComment"), u"applies"_qs);

    const auto one = openCodeCommentCode(m_t->lib(), 3);
    QVERIFY(one);
    QCOMPARE(one->rowCount(), 1);
    QCOMPARE(one->text(0, u"code"), u"Sub apply"_qs);
    QCOMPARE(one->text(0, u"codeComment"), u"applies"_qs);

    // Classes for export follow the tree's case-blind order, not stored order.
    const auto classes = openAppClasses(m_t->lib(), 2);
    QVERIFY(classes);
    QCOMPARE(classes->rowCount(), 3);
    QCOMPARE(column(*classes, u"className"), QStringList({u"alpha"_qs, u"Mid"_qs, u"Zeta"_qs}));
    // The forward-slash path of class 3 is returned as stored.
    QCOMPARE(classes->text(0, u"ClassPathInApp"), u"src/alpha.cpp"_qs);
    QCOMPARE(classes->text(0, u"classComment"), u"alpha comment"_qs);
    QCOMPARE(classes->text(0, u"classDI"), u"DI alpha"_qs);
    QCOMPARE(classes->integer(0, u"languageID"), 4);
    QCOMPARE(integers(*classes, u"classID"), QList<qint64>({3, 4, 2}));

    const auto di = openClassDICommentLanguage(m_t->lib(), 3);
    QVERIFY(di);
    QCOMPARE(di->rowCount(), 1);
    QCOMPARE(di->text(0, u"classDI"), u"DI alpha"_qs);
    QCOMPARE(di->text(0, u"classComment"), u"alpha comment"_qs);
    QCOMPARE(di->integer(0, u"languageID"), 4);
}

void tst_BrowseQueries::searchWordsInOrder()
{
    // Words of other scripts among them, a short one after a long one and
    // ASCII after them: each read whole, and nothing of the one before.
    m_t->exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord, searchWordKey) "
              "SELECT id, word, ufold(word) FROM (SELECT 4 AS id, 'beta-reduction' AS word "
              "UNION ALL SELECT 5, 'na\u00efve' UNION ALL SELECT 6, '\u03a9mega')"_qs);
    // The fixture rows got their searchWordKey when the library was reopened. These rows are added
    // afterwards, so ufold supplies the key in the INSERT. The expected order follows that folded
    // key: case-blind ASCII first, then "naïve", then the Greek word.
    const QStringList expected{u"Alpha"_qs, u"beta"_qs, u"beta-reduction"_qs, u"na\u00efve"_qs, u"zeta"_qs,
                               u"\u03a9mega"_qs};
    QStringList words;
    // The callback copies each word into the list.
    const auto count = openAllSearchWords(m_t->lib(), [&words](QStringView word) { words << word.toString(); });
    // The returned count must equal the number of words passed to the callback. A failed read
    // shows as -1 through value_or.
    QCOMPARE(count.value_or(-1), qsizetype(expected.size()));
    QCOMPARE(words, expected);

    // Read ahead on a thread of its own, over its own connection: the same words.
    // The count comes before the first word.
    QStringList ahead;
    qsizetype counted = -1;
    // A word is recorded only if counted already equals the expected total. Otherwise an empty
    // string is recorded. If the count callback ran late or gave another number, ahead would stop
    // matching words.
    SearchWordsAhead reader(
        m_t->lib(), [&](QStringView word) { ahead << (counted == expected.size() ? word.toString() : QString()); },
        [&counted](qsizetype count) { counted = count; });
    // finish() returns the same count as the first read.
    QCOMPARE(reader.finish().value_or(-1), qsizetype(expected.size()));
    QCOMPARE(ahead, words);

    // A library's own query is not counted apart.
    m_t->exec(u"UPDATE tblSavedQuery SET queryText = 'SELECT searchWord FROM tblSearchWord ORDER BY searchWord' "
              "WHERE queryName = 'qryAllSearchWords'"_qs);
    counted = -1;
    // The replaced query is byte-ordered and runs unchanged.
    SearchWordsAhead own(m_t->lib(), [](QStringView) {}, [&counted](qsizetype count) { counted = count; });
    QVERIFY(own.finish());
    // The read succeeds, but the count callback never runs, so counted stays -1.
    QCOMPARE(counted, -1);
}

void tst_BrowseQueries::datesText_data()
{
    QTest::addColumn<int>("ownerID");
    QTest::addColumn<int>("ownerTableID");
    QTest::addColumn<QList<QDate>>("dates");

    // Owner 1 of kind 3 has an author link but no date link, so its text is empty.
    QTest::newRow("no dates") << 1 << 3 << QList<QDate>();
    QTest::newRow("one date") << 2 << 2 << QList<QDate>({QDate(2024, 3, 5)});
    QTest::newRow("two dates, oldest first") << 2 << 1 << QList<QDate>({QDate(2023, 12, 31), QDate(2024, 3, 5)});
    // Owner 3 of kind 3 gets its date from the rows each data row inserts below. It must read back
    // as 1925, not as a year in another century.
    QTest::newRow("a date of another century") << 3 << 3 << QList<QDate>({QDate(1925, 7, 1)});
}

void tst_BrowseQueries::datesText()
{
    QFETCH(int, ownerID);
    QFETCH(int, ownerTableID);
    QFETCH(QList<QDate>, dates);
    // Inserted in every data row, since init rebuilds the fixture before each one.
    m_t->exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (3, '1925-07-01')"_qs);
    m_t->exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (3, 3, 3)"_qs);

    // What the dialog shows reads back as the same days.
    const QString text = getDatesText(m_t->lib(), ownerID, ownerTableID);
    QList<QDate> readBack;
    // Splitting an empty string would give one empty part, which parseDate could not read. No text
    // therefore means no dates.
    if (!text.isEmpty()) {
        // "; " separates the dates, as the expected texts in datesTextFollowsLocale show.
        for (const QString &part : text.split(u"; "_qs)) {
            const auto date = parseDate(part);
            QVERIFY2(date, qPrintable(part));
            readBack << *date;
        }
    }
    QCOMPARE(readBack, dates);
}

void tst_BrowseQueries::datesTextFollowsLocale()
{
    // The default locale is saved here so it can be restored afterwards.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString one = getDatesText(m_t->lib(), 2, 2);
    const QString two = getDatesText(m_t->lib(), 2, 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString us = getDatesText(m_t->lib(), 2, 2);
    // Restored before any comparison, so a failing QCOMPARE cannot leave the German or US default
    // set for later tests.
    QLocale::setDefault(saved);
    // With the German default, a day is written as day.month.year.
    QCOMPARE(one, u"05.03.2024"_qs);
    QCOMPARE(two, u"31.12.2023; 05.03.2024"_qs);
    // With the US default, the same day is written month first, without leading zeros, and with a
    // four-digit year.
    QCOMPARE(us, u"3/5/2024"_qs);
}

namespace {

// Links one wrapper to the saved query it runs, the number its error message must carry, and a
// call that reports whether the wrapper gave nothing back.
struct WrapperCall
{
    // Name of the tblSavedQuery row the wrapper reads.
    QString query;
    // Number expected after "BVQ Error Code: " in the message.
    int code;
    // Calls the wrapper with fixture ids and returns true when it produced no result.
    std::function<bool(const Library &)> callGivesEmpty;
};

// Adapts any wrapper whose result has has_value(): empty means no value came back.
template <class F>
std::function<bool(const Library &)> optionalEmpty(F f)
{
    return [f](const Library &lib) { return !f(lib).has_value(); };
}

// Built once and kept. std::map sorts the keys, so the data rows of the deleted-query test follow
// key order. Several wrappers share one query and number, for example the three that use
// qryAppWithClassCount. findAuthorsByName uses a different query depending on whether a middle
// name is given.
const std::map<QString, WrapperCall> &wrapperCalls()
{
    // AppsWithClassesAhead and getDatesText have their own checks: the first tests finish() as a
    // truth value, and the second treats empty text as no result.
    static const std::map<QString, WrapperCall> calls{
        {u"openAppsWithClassCount"_qs, {u"qryAppWithClassCount"_qs, 10960, optionalEmpty([](const Library &l) { return openAppsWithClassCount(l); })}},
        {u"readAppsWithClasses"_qs, {u"qryAppWithClassCount"_qs, 10960, optionalEmpty([](const Library &l) { return readAppsWithClasses(l); })}},
        {u"openUnAppsWithCount"_qs, {u"qryUnAppWithCount"_qs, 10974, optionalEmpty([](const Library &l) { return openUnAppsWithCount(l); })}},
        {u"openClassesWithCodeCount"_qs, {u"qryClassWithCodeCountByAppID"_qs, 10975, optionalEmpty([](const Library &l) { return openClassesWithCodeCount(l, 2); })}},
        {u"openClassCodeIDsNames"_qs, {u"qryCodeIDCodeNameByClassID"_qs, 10952, optionalEmpty([](const Library &l) { return openClassCodeIDsNames(l, 2); })}},
        {u"openAllSearchWords"_qs, {u"qryAllSearchWords"_qs, 10830, optionalEmpty([](const Library &l) { return openAllSearchWords(l, [](QStringView) {}); })}},
        {u"SearchWordsAhead"_qs, {u"qryAllSearchWords"_qs, 10830, optionalEmpty([](const Library &l) { return SearchWordsAhead(l, [](QStringView) {}).finish(); })}},
        {u"AppsWithClassesAhead"_qs, {u"qryAppWithClassCount"_qs, 10960, [](const Library &l) { return !AppsWithClassesAhead(l, [](AppWithClasses) {}).finish(); }}},
        {u"openMiniClass"_qs, {u"qryMiniClassRSByClassID"_qs, 10837, optionalEmpty([](const Library &l) { return openMiniClass(l, 2); })}},
        {u"openMiniCode"_qs, {u"qryMiniCodeRSByCodeID"_qs, 10837, optionalEmpty([](const Library &l) { return openMiniCode(l, 1); })}},
        {u"openFavorites"_qs, {u"qryFavorite"_qs, 10877, optionalEmpty([](const Library &l) { return openFavorites(l); })}},
        {u"openApplication"_qs, {u"qryApplicationRSByID"_qs, 10859, optionalEmpty([](const Library &l) { return openApplication(l, 2); })}},
        {u"openAppLanguages"_qs, {u"qryLanguageRSByAppID"_qs, 10888, optionalEmpty([](const Library &l) { return openAppLanguages(l, 2); })}},
        {u"openClassLanguageApp"_qs, {u"qryClassLanguageAppByClassID"_qs, 10831, optionalEmpty([](const Library &l) { return openClassLanguageApp(l, 2); })}},
        {u"openCodeClassAppLanguage"_qs, {u"qryCodeClassAppLanRSByCodeID"_qs, 10835, optionalEmpty([](const Library &l) { return openCodeClassAppLanguage(l, 1); })}},
        {u"openApplicationNames"_qs, {u"qryAppNameRS"_qs, 10860, optionalEmpty([](const Library &l) { return openApplicationNames(l); })}},
        {u"openApplicationsWithClasses"_qs, {u"qryAppRSContainClass"_qs, 10861, optionalEmpty([](const Library &l) { return openApplicationsWithClasses(l); })}},
        {u"openAppClassIDsNames"_qs, {u"qryClassIDNameRSByAppID"_qs, 10954, optionalEmpty([](const Library &l) { return openAppClassIDsNames(l, 2); })}},
        {u"openLanguages"_qs, {u"qryLanguage"_qs, 10885, optionalEmpty([](const Library &l) { return openLanguages(l); })}},
        {u"openAppKeywords"_qs, {u"qryKeywordRSWithAppID"_qs, 10880, optionalEmpty([](const Library &l) { return openAppKeywords(l, 2); })}},
        {u"openClassKeywords"_qs, {u"qryKeywordRSWithClassID"_qs, 10881, optionalEmpty([](const Library &l) { return openClassKeywords(l, 2); })}},
        {u"openCodeKeywords"_qs, {u"qryKeywordRSWithCodeID"_qs, 10882, optionalEmpty([](const Library &l) { return openCodeKeywords(l, 1); })}},
        {u"openOwnerAuthors"_qs, {u"qryAuthorsRSByOwner"_qs, 10891, optionalEmpty([](const Library &l) { return openOwnerAuthors(l, 2, 1); })}},
        {u"openAuthor"_qs, {u"qryAuthorRSByID"_qs, 10892, optionalEmpty([](const Library &l) { return openAuthor(l, 1); })}},
        {u"findAuthorsByName, no middle name"_qs, {u"qryAuthorRSByName"_qs, 10893, optionalEmpty([](const Library &l) { return findAuthorsByName(l, u"Ann"_qs, QString(), u"Lee"_qs); })}},
        {u"findAuthorsByName, middle name"_qs, {u"qryAuthorRSByFullName"_qs, 10893, optionalEmpty([](const Library &l) { return findAuthorsByName(l, u"Ann"_qs, u"B"_qs, u"Lee"_qs); })}},
        {u"openAuthorLinks"_qs, {u"qryAuthorsLinkRSByAuthorID"_qs, 10894, optionalEmpty([](const Library &l) { return openAuthorLinks(l, 1); })}},
        {u"openClassCodeComments"_qs, {u"qryCodeCommentCodeByClassID"_qs, 10833, optionalEmpty([](const Library &l) { return openClassCodeComments(l, 2); })}},
        {u"openCodeCommentCode"_qs, {u"qryCodeCommentCodeByID"_qs, 10832, optionalEmpty([](const Library &l) { return openCodeCommentCode(l, 1); })}},
        {u"openClassCodeNamesComments"_qs, {u"qryCodeNameCommentCodeByClassID"_qs, 10834, optionalEmpty([](const Library &l) { return openClassCodeNamesComments(l, 2); })}},
        {u"openAppClasses"_qs, {u"qryClassRSByAppID"_qs, 10953, optionalEmpty([](const Library &l) { return openAppClasses(l, 2); })}},
        {u"openClassDICommentLanguage"_qs, {u"qryClassDICommentLanIDByID"_qs, 10867, optionalEmpty([](const Library &l) { return openClassDICommentLanguage(l, 2); })}},
        {u"getDatesText"_qs, {u"qryDateRSByOwner"_qs, 10857, [](const Library &l) { return getDatesText(l, 2, 1).isEmpty(); }}},
    };
    return calls;
}

} // namespace

void tst_BrowseQueries::missingSavedQueryReportsWrapperCode_data()
{
    QTest::addColumn<QString>("wrapper");
    // One data row per map entry, named by its key.
    for (const auto &[name, call] : wrapperCalls())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_BrowseQueries::missingSavedQueryReportsWrapperCode()
{
    QFETCH(QString, wrapper);
    // at() throws on an unknown key, and every row name comes from the same map.
    const WrapperCall &call = wrapperCalls().at(wrapper);
    // The saved text is kept so the query can be put back unchanged afterwards. The name is bound
    // as a parameter rather than spliced into the SQL.
    const QString sql = m_t->scalar(u"SELECT queryText FROM tblSavedQuery WHERE queryName = ?1"_qs, {call.query}).toString();
    QVERIFY(!sql.isEmpty());
    // After this delete, the wrapper's saved query is gone for the rest of the run.
    m_t->exec(u"DELETE FROM tblSavedQuery WHERE queryName = ?1"_qs, {call.query});

    // The wrapper must give nothing back instead of a partial or stale result.
    QVERIFY(call.callGivesEmpty(m_t->lib()));
    // Exactly one message. cleanup exempts this test from its no-message rule.
    QCOMPARE(m_t->messages.shown.size(), 1);
    QCOMPARE(m_t->messages.last().title, u"Larkspan Error Message"_qs);
    // The message text must contain the wrapper's own number, followed by CRLF.
    QVERIFY2(m_t->messages.last().text.contains(u"BVQ Error Code: %1\r\n"_qs.arg(call.code)),
             qPrintable(m_t->messages.last().text));

    // Nothing is left behind: another wrapper works at once, and this one
    // works again as soon as its query is back.
    const bool pageOfCode = call.query == u"qryMiniCodeRSByCodeID"_qs;
    // A check wrapper is chosen whose query was not deleted: openMiniCode normally, openMiniClass
    // when openMiniCode's query is the deleted one.
    const auto other = pageOfCode ? openMiniClass(m_t->lib(), 2) : openMiniCode(m_t->lib(), 1);
    QVERIFY(other);
    QCOMPARE(other->value(0, 0).toString(), pageOfCode ? u"Zeta"_qs : u"run"_qs);
    // Reinserts the query under its name with the text read before the delete.
    m_t->exec(u"INSERT INTO tblSavedQuery (queryName, queryText) VALUES (?1, ?2)"_qs, {call.query, sql});
    // With the query back, the same call gives a result again.
    QVERIFY(!call.callGivesEmpty(m_t->lib()));
    // Still one message: the successful call shows nothing new.
    QCOMPARE(m_t->messages.shown.size(), 1);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_BrowseQueries)
#include "tst_browsequeries.moc"
