// Application, class and procedure rows: what the writers store, what they
// leave Null, what they report, and that a failed save leaves nothing behind.
#include "datastore/connection.h"
#include "datastore/items.h"
#include "datastore/upgrade.h"
#include "olderlibrary.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// A list holding one null string, the same value splitImportedDates gives for an empty field;
// writers read it as no dates given, so existing date links stay as they are (see
// dateLinksAreReplacedOnlyWhenDatesAreGiven).
const QStringList NoDates{QString()};

// An import's report and overwrite answer, as an import run keeps them.
struct Notes final : ImportNotes
{
    // Collects every report line, each ending in CRLF, so the expected texts in the tests end in
    // "\r\n" too.
    QString log;
    // Set by the first report line, so a test can tell no call apart from a call that added
    // nothing visible.
    bool logged = false;
    // The answer overwrites() gives; importedProcedureOverwritesOnlyOnYes flips it to decide
    // whether an existing procedure is replaced.
    bool yes = false;
    // Appends rather than replaces, so a log that already holds text keeps it;
    // failedInsertsWriteTheirReportLine pre-fills one line to check this.
    void addReportLine(const QString &line) override
    {
        log += line + QStringLiteral("\r\n");
        logged = true;
    }
    bool overwrites() const override { return yes; }
};

// Runs a query with its single ?1 placeholder bound to id and returns the first column of the
// first row.
QVariant field(TempLibrary &t, const QString &sql, int id)
{
    return t.scalar(sql, {id});
}

// One application holding one class holding one procedure, all of one name.
struct Chain
{
    // Identifiers as the insert functions return them; a failed insert returns 0, which the tests
    // check with > 0.
    int appID = 0;
    int classID = 0;
    int codeID = 0;
};

// The inserts take the name and owner by non-const reference and may rewrite them (names cut to
// 255 characters, owner 0 turned into 1), so each call gets its own copy. A keywordID of 0 leaves
// the keyword column Null.
Chain addChain(Library &lib, const QString &name, int keywordID = 0)
{
    Chain c;
    QString appName = name;
    c.appID = insertApplication(lib, appName, {}, {}, {}, NoDates, keywordID);
    QString className = name;
    int appID = c.appID;
    c.classID = insertClass(lib, className, {}, appID, {}, {}, NoDates, 1, keywordID);
    QString codeName = name;
    int classID = c.classID;
    c.codeID = insertCode(lib, codeName, {}, {}, NoDates, classID, keywordID);
    return c;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows its partner runs once
// each. Every test builds its own TempLibrary, so no state passes between tests.
class tst_Items : public QObject
{
    Q_OBJECT

private slots:
    void ownerZeroBecomesTheUndefinedItem();
    void namesAreCutTo255PlainCharacters_data();
    void namesAreCutTo255PlainCharacters();
    void emptyOptionalTextsAreNull();
    void keywordIsWrittenOnlyWhenGiven();
    void dateLinksAreReplacedOnlyWhenDatesAreGiven();
    void dateLinkThatRollsBackTheUnitLeavesNothing();
    void failedInsertsWriteTheirReportLine_data();
    void failedInsertsWriteTheirReportLine();
    void commentThatCannotBeWrittenLeavesNoRow_data();
    void commentThatCannotBeWrittenLeavesNoRow();
    void failedSaveInsideAnImportRollsBackAlone_data();
    void failedSaveInsideAnImportRollsBackAlone();
    void updateOfAMissingRowStoresNothing();
    void importedClassStore();
    void fileFormsInALibraryOfTheBuildBefore();
    void importedProcedureOverwritesOnlyOnYes();
    void importedDateListSplitsAtSemicolons();
    void codeLanguageKeepsOneLink();
    void renamesStoreThePlainNameAndAnswer();
    void nameChecksIgnoreCaseForEveryLetter_data();
    void nameChecksIgnoreCaseForEveryLetter();
};

void tst_Items::ownerZeroBecomesTheUndefinedItem()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();

    QString className = QStringLiteral("Loose");
    int appID = 0;
    const int classID = insertClass(lib, className, {}, appID, {}, {}, NoDates, 1, 0);
    // Identifier 1 is already taken by the row that owner 0 is mapped to, so a new class must get
    // a higher one.
    QVERIFY(classID > 1);
    // The owner argument is a reference: the insert writes the owner it used back into it.
    QCOMPARE(appID, 1);
    QCOMPARE(field(t, QStringLiteral("SELECT appID FROM tblClass WHERE classID = ?1"), classID).toInt(), 1);

    QString codeName = QStringLiteral("Orphan");
    int owner = 0;
    const int codeID = insertCode(lib, codeName, QStringLiteral("x = 1"), {}, NoDates, owner, 0);
    QVERIFY(codeID > 0);
    QCOMPARE(owner, 1);
    QCOMPARE(field(t, QStringLiteral("SELECT classID FROM tblCode WHERE codeID = ?1"), codeID).toInt(), 1);

    // Updates apply the same rule.
    t.exec(QStringLiteral("UPDATE tblClass SET appID = 7 WHERE classID = ?1"), {classID});
    // The owners are set to 7 first, so the checks below prove the updates wrote 1 themselves
    // rather than leaving the insert's value in place.
    t.exec(QStringLiteral("UPDATE tblCode SET classID = 7 WHERE codeID = ?1"), {codeID});
    appID = 0;
    owner = 0;
    QVERIFY(updateClass(lib, classID, className, {}, appID, {}, {}, NoDates, 1, 0));
    QVERIFY(updateCode(lib, codeID, codeName, QStringLiteral("x = 2"), {}, NoDates, owner, 0));
    QCOMPARE(appID, 1);
    QCOMPARE(owner, 1);
    QCOMPARE(field(t, QStringLiteral("SELECT appID FROM tblClass WHERE classID = ?1"), classID).toInt(), 1);
    QCOMPARE(field(t, QStringLiteral("SELECT classID FROM tblCode WHERE codeID = ?1"), codeID).toInt(), 1);
    // Mapping the owner is not a failure: no message box is shown.
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Items::namesAreCutTo255PlainCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    const QString letters = QString(300, u'n');
    // 300 characters in, the first 255 stored and handed back.
    QTest::newRow("300 letters") << letters << letters.left(255);
    // Apostrophes count once each: nothing is doubled on the way in.
    const QString quotes = QString(300, u'\'');
    // Were apostrophes doubled before the cut, the stored text would differ; 255 of them must come
    // back.
    QTest::newRow("300 apostrophes") << quotes << quotes.left(255);
    // "O'" plus 253 letters is exactly 255 characters, so nothing is cut.
    const QString exact = QStringLiteral("O'") + QString(253, u'k');
    QTest::newRow("255 with an apostrophe") << exact << exact;
}

// Checks every name writer twice: the name handed back through the reference and the text in the
// table must both equal the cut name.
void tst_Items::namesAreCutTo255PlainCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();

    QString appName = name;
    const int appID = insertApplication(lib, appName, {}, {}, {}, NoDates, 0);
    QCOMPARE(appName, stored);
    QCOMPARE(field(t, QStringLiteral("SELECT appName FROM tblApplication WHERE appID = ?1"), appID).toString(), stored);

    QString withPath = name;
    // The path writer cuts names the same way as insertApplication.
    const int pathAppID = insertApplicationWithPath(lib, withPath, QStringLiteral("C:\\src"));
    QCOMPARE(withPath, stored);
    QCOMPARE(field(t, QStringLiteral("SELECT appName FROM tblApplication WHERE appID = ?1"), pathAppID).toString(),
             stored);

    QString className = name;
    int owner = appID;
    const int classID = insertClass(lib, className, {}, owner, {}, {}, NoDates, 1, 0);
    QCOMPARE(className, stored);
    QCOMPARE(field(t, QStringLiteral("SELECT className FROM tblClass WHERE classID = ?1"), classID).toString(), stored);

    QString codeName = name;
    int classOwner = classID;
    const int codeID = insertCode(lib, codeName, {}, {}, NoDates, classOwner, 0);
    QCOMPARE(codeName, stored);
    QCOMPARE(field(t, QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = ?1"), codeID).toString(), stored);

    // An update cuts the same way.
    QString updated = name;
    QVERIFY(updateCode(lib, codeID, updated, {}, {}, NoDates, classOwner, 0));
    QCOMPARE(updated, stored);
    QCOMPARE(field(t, QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = ?1"), codeID).toString(), stored);
}

void tst_Items::emptyOptionalTextsAreNull()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();

    QString appName = QStringLiteral("Bare");
    const int appID = insertApplication(lib, appName, {}, {}, {}, NoDates, 0);
    QVERIFY(appID > 1);
    // The ANDed IS NULL tests give 1 only when all four columns are Null; an empty string in any
    // one would give 0.
    const QString appRow = QStringLiteral("SELECT appPath IS NULL AND appComment IS NULL AND appVersion IS NULL "
                                          "AND keywordID IS NULL FROM tblApplication WHERE appID = ?1");
    QCOMPARE(field(t, appRow, appID).toInt(), 1);

    QString className = QStringLiteral("Bare");
    int owner = appID;
    const int classID = insertClass(lib, className, {}, owner, {}, {}, NoDates, 4, 0);
    const QString classRow = QStringLiteral("SELECT classPathInApp IS NULL AND classComment IS NULL AND classDI IS NULL "
                                            "AND keywordID IS NULL FROM tblClass WHERE classID = ?1");
    QCOMPARE(field(t, classRow, classID).toInt(), 1);

    // The code text is no optional column: an empty procedure holds the empty text.
    QString codeName = QStringLiteral("Bare");
    int classOwner = classID;
    const int codeID = insertCode(lib, codeName, QString(), {}, NoDates, classOwner, 0);
    // code = '' is true for an empty text and Null for a Null one, so 1 proves the empty text was
    // stored.
    QCOMPARE(field(t, QStringLiteral("SELECT code = '' AND codeComment IS NULL AND keywordID IS NULL "
                                     "FROM tblCode WHERE codeID = ?1"),
                   codeID).toInt(), 1);

    // Filled, then updated back to empty: every optional text becomes Null.
    QVERIFY(updateApplication(lib, appID, appName, QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("1.0"),
                              NoDates, 0));
    // In SQL, concatenating with Null gives Null, so "pc1.0" proves all three columns were filled.
    QCOMPARE(field(t, QStringLiteral("SELECT appPath || appComment || appVersion FROM tblApplication WHERE appID = ?1"),
                   appID).toString(), QStringLiteral("pc1.0"));
    // Back to empty: the same all-Null check must pass again, so updates turn empty texts into
    // Null as inserts do.
    QVERIFY(updateApplication(lib, appID, appName, {}, {}, {}, NoDates, 0));
    QCOMPARE(field(t, appRow, appID).toInt(), 1);

    QVERIFY(updateClass(lib, classID, className, QStringLiteral("a.cls"), owner, QStringLiteral("c"),
                        QStringLiteral("Option Explicit"), NoDates, 4, 0));
    QCOMPARE(field(t, QStringLiteral("SELECT classPathInApp || classComment || classDI FROM tblClass WHERE classID = ?1"),
                   classID).toString(), QStringLiteral("a.clscOption Explicit"));
    QVERIFY(updateClass(lib, classID, className, {}, owner, {}, {}, NoDates, 4, 0));
    QCOMPARE(field(t, classRow, classID).toInt(), 1);

    QVERIFY(updateCode(lib, codeID, codeName, {}, QStringLiteral("c"), NoDates, classOwner, 0));
    // The comment set one call before is cleared by passing an empty one.
    QVERIFY(updateCode(lib, codeID, codeName, {}, {}, NoDates, classOwner, 0));
    QCOMPARE(field(t, QStringLiteral("SELECT code = '' AND codeComment IS NULL FROM tblCode WHERE codeID = ?1"),
                   codeID).toInt(), 1);

    // The apostrophe is stored as given, not doubled.
    QVERIFY(setCodeComment(lib, QStringLiteral("It's done"), codeID));
    QCOMPARE(field(t, QStringLiteral("SELECT codeComment FROM tblCode WHERE codeID = ?1"), codeID).toString(),
             QStringLiteral("It's done"));
    // An empty comment stores Null, not the empty text.
    QVERIFY(setCodeComment(lib, {}, codeID));
    QVERIFY(field(t, QStringLiteral("SELECT codeComment FROM tblCode WHERE codeID = ?1"), codeID).isNull());
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Items::keywordIsWrittenOnlyWhenGiven()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    // Keyword 5 on all three rows of the chain.
    const Chain c = addChain(lib, QStringLiteral("Keyed"), 5);
    QVERIFY(c.codeID > 0);

    // Reads the three keywordIDs in application, class, procedure order; a Null one reads as 0.
    const auto keywords = [&] {
        return QList<int>{field(t, QStringLiteral("SELECT keywordID FROM tblApplication WHERE appID = ?1"), c.appID).toInt(),
                          field(t, QStringLiteral("SELECT keywordID FROM tblClass WHERE classID = ?1"), c.classID).toInt(),
                          field(t, QStringLiteral("SELECT keywordID FROM tblCode WHERE codeID = ?1"), c.codeID).toInt()};
    };
    // The owner arguments are copies because the update functions write the owner back through the
    // reference.
    const auto update = [&](int keywordID) {
        QString name = QStringLiteral("Keyed");
        int appID = c.appID;
        int classID = c.classID;
        QVERIFY(updateApplication(lib, c.appID, name, {}, {}, {}, NoDates, keywordID));
        QVERIFY(updateClass(lib, c.classID, name, {}, appID, {}, {}, NoDates, 1, keywordID));
        QVERIFY(updateCode(lib, c.codeID, name, {}, {}, NoDates, classID, keywordID));
    };
    QCOMPARE(keywords(), (QList<int>{5, 5, 5}));

    // 0 and negative identifiers keep the stored keyword.
    update(0);
    update(-1);
    QCOMPARE(keywords(), (QList<int>{5, 5, 5}));
    // A positive identifier replaces the stored keyword on all three rows.
    update(8);
    QCOMPARE(keywords(), (QList<int>{8, 8, 8}));
}

void tst_Items::dateLinksAreReplacedOnlyWhenDatesAreGiven()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    // Counts the date links of one row; ownerTableID 3 is the value the procedure writers use, as
    // these counts show (classes use 2 in importedClassStore).
    const QString links = QStringLiteral("SELECT count(*) FROM tbl_date_link WHERE ownerID = ?1 AND ownerTableID = 3");

    QString codeName = QStringLiteral("Dated");
    // Class 1 exists in a new library, so the procedure has a valid owner.
    int classID = 1;
    const int codeID = insertCode(lib, codeName, {}, {}, {QStringLiteral("2024-03-05"), QStringLiteral("2024-04-01")},
                                  classID, 0);
    QCOMPARE(field(t, links, codeID).toInt(), 2);

    // NoDates keeps both links although the code text changes.
    QVERIFY(updateCode(lib, codeID, codeName, QStringLiteral("changed"), {}, NoDates, classID, 0));
    QCOMPARE(field(t, links, codeID).toInt(), 2);

    // One given date replaces the whole set: two links become one.
    QVERIFY(updateCode(lib, codeID, codeName, QStringLiteral("changed"), {}, {QStringLiteral("2024-05-06")}, classID, 0));
    QCOMPARE(field(t, links, codeID).toInt(), 1);
}

void tst_Items::dateLinkThatRollsBackTheUnitLeavesNothing()
{
    // The first date's link fails in a way that rolls the whole save back.
    // The second date must not be stored on its own afterwards, linked to a
    // procedure identifier that the next insert is given again.
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    // RAISE(ROLLBACK) in SQLite ends the whole transaction, not only the statement, so the
    // procedure row and the dates written before are undone too.
    t.exec(QStringLiteral("CREATE TEMP TRIGGER lostSave BEFORE INSERT ON main.tbl_date_link "
                          "WHEN NEW.dateID IN (SELECT dateID FROM main.tblDate WHERE dDate = '2024-03-05') "
                          "BEGIN SELECT RAISE(ROLLBACK, 'lost'); END"));
    QString codeName = QStringLiteral("Dated");
    int classID = 1;
    // The save reports failure with 0.
    QCOMPARE(insertCode(lib, codeName, {}, {}, {QStringLiteral("2024-03-05"), QStringLiteral("2024-04-01")}, classID, 0),
             0);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
    // Date rows written before the failing link are gone as well, not only the links.
    QCOMPARE(t.count(QStringLiteral("tblDate")), 0);
    QCOMPARE(t.count(QStringLiteral("tbl_date_link")), 0);
    // No transaction is left open for the next save to run inside.
    QVERIFY(!t.db().inTransaction());
}

void tst_Items::failedInsertsWriteTheirReportLine_data()
{
    QTest::addColumn<QString>("triggerBody");
    QTest::addColumn<QString>("codeLine");
    QTest::addColumn<QString>("classLine");
    QTest::addColumn<int>("classBoxes");

    // A statement the engine cannot read and a refusal of another kind.
    QTest::newRow("statement rejected")
        << QStringLiteral("SELECT * FROM tblNoSuchTable;")
        << QStringLiteral("The Sub O'Load() procedure in Class/Module Undefined class was not imported. "
                          "There are some illegal characters in Sub O'Load() procedure.\r\n")
        << QStringLiteral("There are some illegal characters in src\\O'Form.frm file, so it can not be imported.\r\n")
        << 0;
    // RAISE(ABORT) undoes only the failing statement; the code gives it a shorter report line, no
    // report line for a class, and one message box for the class instead.
    QTest::newRow("row refused")
        << QStringLiteral("SELECT RAISE(ABORT, 'refused');")
        << QStringLiteral("The Sub O'Load() procedure in Class/Module Undefined class was not imported.\r\n")
        << QString()
        << 1;
}

// The same trigger body is put on both tables, so one row of data drives a procedure insert and a
// class insert into the same kind of failure.
void tst_Items::failedInsertsWriteTheirReportLine()
{
    QFETCH(QString, triggerBody);
    QFETCH(QString, codeLine);
    QFETCH(QString, classLine);
    QFETCH(int, classBoxes);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseCode BEFORE INSERT ON main.tblCode BEGIN %1 END").arg(triggerBody));
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseClass BEFORE INSERT ON main.tblClass BEGIN %1 END").arg(triggerBody));
    Notes notes;
    // A line already in the log shows that insertCode appends its line after it.
    notes.log = QStringLiteral("File: a.frm\r\n");

    QString codeName = QStringLiteral("Sub O'Load()");
    // Owner 0 is mapped to class 1, so the report line names that class.
    int classID = 0;
    QCOMPARE(insertCode(lib, codeName, QStringLiteral("x"), QStringLiteral("c"), NoDates, classID, 0, &notes), 0);
    QCOMPARE(notes.log, QStringLiteral("File: a.frm\r\n") + codeLine);
    QVERIFY(notes.logged);
    QVERIFY2(t.messages.shown.isEmpty(), "a procedure insert never shows a box");

    // A fresh Notes, so the class insert's log is compared on its own.
    notes = Notes();
    QString className = QStringLiteral("O'Form");
    int appID = 1;
    QCOMPARE(insertClass(lib, className, QStringLiteral("src\\O'Form.frm"), appID, {}, {}, NoDates, 1, 0, &notes), 0);
    QCOMPARE(notes.log, classLine);
    QCOMPARE(notes.logged, !classLine.isEmpty());
    // Only the refused row gives a box; the rejected statement is reported in the log instead.
    QCOMPARE(t.messages.shown.size(), classBoxes);
    if (classBoxes)
        QVERIFY(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: 11158")));

    // Outside an import (an editor's save) there is no report to write to:
    // every refusal is a box, and the procedure's caller tells its own.
    t.messages.clear();
    QCOMPARE(insertClass(lib, className, QStringLiteral("src\\O'Form.frm"), appID, {}, {}, NoDates, 1, 0), 0);
    QCOMPARE(t.messages.shown.size(), 1);
    QVERIFY(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: 11158")));
    // A procedure insert without notes shows no box of its own: the count stays at the one from
    // the class insert.
    QCOMPARE(insertCode(lib, codeName, QStringLiteral("x"), QStringLiteral("c"), NoDates, classID, 0), 0);
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
    // The class insert failed, so only the row present before remains.
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
}

void tst_Items::commentThatCannotBeWrittenLeavesNoRow_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::newRow("procedure") << true;
    QTest::newRow("class") << false;
}

void tst_Items::commentThatCannotBeWrittenLeavesNoRow()
{
    QFETCH(bool, procedure);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    // Each trigger refuses a row only when its comment is not Null, so the same name saved without
    // a comment succeeds at the end.
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseComment BEFORE INSERT ON main.tblCode "
                          "WHEN new.codeComment IS NOT NULL BEGIN SELECT RAISE(ABORT, 'x'); END"));
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseClassComment BEFORE INSERT ON main.tblClass "
                          "WHEN new.classComment IS NOT NULL BEGIN SELECT RAISE(ABORT, 'x'); END"));
    // Counted after setup, so the check below compares with whatever rows a new library holds.
    const int classesBefore = t.count(QStringLiteral("tblClass"));
    const QStringList dates{QStringLiteral("2024-03-05")};

    QString name = QStringLiteral("Commented");
    int owner = 1;
    // The procedure path reports through notes and shows no box; the class path has no notes here
    // and shows a box with error code 11158.
    if (procedure) {
        Notes notes;
        QCOMPARE(insertCode(lib, name, QStringLiteral("x"), QStringLiteral("a comment"), dates, owner, 0, &notes), 0);
        QCOMPARE(notes.log,
                 QStringLiteral("The Commented procedure in Class/Module Undefined class was not imported.\r\n"));
        QVERIFY(t.messages.shown.isEmpty());
    } else {
        QCOMPARE(insertClass(lib, name, {}, owner, QStringLiteral("a comment"), {}, dates, 1, 0), 0);
        QCOMPARE(t.messages.shown.size(), 1);
        QVERIFY(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: 11158")));
    }
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
    QCOMPARE(t.count(QStringLiteral("tblClass")), classesBefore);
    // The date given with the refused row must not stay linked.
    QCOMPARE(t.count(QStringLiteral("tbl_date_link")), 0);
    QVERIFY(!t.db().inTransaction());

    // Without a comment the row is stored.
    QVERIFY(procedure ? insertCode(lib, name, QStringLiteral("x"), {}, dates, owner, 0) > 0
                      : insertClass(lib, name, {}, owner, {}, {}, dates, 1, 0) > 0);
}

void tst_Items::failedSaveInsideAnImportRollsBackAlone_data()
{
    // Both modes of Transaction::Inner must give the same result.
    QTest::addColumn<bool>("joining");
    QTest::newRow("inner units are savepoints") << false;
    QTest::newRow("inner units join the file's unit") << true;
}

void tst_Items::failedSaveInsideAnImportRollsBackAlone()
{
    QFETCH(bool, joining);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseComment BEFORE INSERT ON main.tblCode "
                          "WHEN new.codeComment IS NOT NULL BEGIN SELECT RAISE(ABORT, 'x'); END"));
    {
        // The outer transaction stands for one import file's unit that several saves run inside.
        Transaction file(t.db(), joining ? Transaction::Inner::Join : Transaction::Inner::Savepoints);
        QVERIFY(file.begun().ok());
        QString kept = QStringLiteral("Kept");
        QString lost = QStringLiteral("Lost");
        int classID = 1;
        QVERIFY(insertCode(lib, kept, QStringLiteral("x"), {}, NoDates, classID, 0) > 0);
        // This save is refused by the comment trigger; it has to undo only its own work, not the
        // "Kept" row before it.
        QCOMPARE(insertCode(lib, lost, QStringLiteral("x"), QStringLiteral("c"), NoDates, classID, 0), 0);
        // The outer unit must still commit after an inner failure.
        QVERIFY(file.commit().ok());
    }
    // group_concat joins every codeName; only "Kept" may be there.
    QCOMPARE(t.scalar(QStringLiteral("SELECT group_concat(codeName) FROM tblCode")).toString(), QStringLiteral("Kept"));
}

void tst_Items::updateOfAMissingRowStoresNothing()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    QString name = QStringLiteral("Ghost");
    int owner = 1;
    // Identifier 999 does not exist: each update returns false instead of creating anything.
    QVERIFY(!updateApplication(lib, 999, name, {}, {}, {}, {QStringLiteral("2024-03-05")}, 0));
    QVERIFY(!updateClass(lib, 999, name, {}, owner, QStringLiteral("c"), {}, {QStringLiteral("2024-03-05")}, 1, 0));
    QVERIFY(!updateCode(lib, 999, name, {}, QStringLiteral("c"), {QStringLiteral("2024-03-05")}, owner, 0));
    QVERIFY(!renameCode(lib, 999, name));
    // The dates given to the failed updates are neither stored nor linked.
    QCOMPARE(t.count(QStringLiteral("tbl_date_link")), 0);
    QCOMPARE(t.count(QStringLiteral("tblDate")), 0);
    // A missing row gives a false return, not a message box.
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Items::importedClassStore()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const int classesBefore = t.count(QStringLiteral("tblClass"));
    Notes notes;

    int classID = 0;
    // With 1 as the third argument and an empty name, the call stores no row and hands back class
    // 1.
    saveImportedClass(lib, notes, 1, classID, {}, QStringLiteral("a.cls"), QStringLiteral("c"), {}, {}, 1, 0);
    QCOMPARE(classID, 1);
    QCOMPARE(t.count(QStringLiteral("tblClass")), classesBefore);

    classID = 0;
    // With 0 as the third argument a new class row is created and its identifier written into
    // classID.
    saveImportedClass(lib, notes, 0, classID, QStringLiteral("Form1"), QStringLiteral("a.frm"),
                      QStringLiteral("comment"), QStringLiteral("Option Explicit"),
                      QStringLiteral("2024-03-05; 2024-04-01; "), 1, 0);
    QVERIFY(classID > 1);
    QCOMPARE(t.scalar(QStringLiteral("SELECT appID || '|' || className || '|' || classComment FROM tblClass "
                                     "WHERE classID = ?1"), {classID}).toString(),
             QStringLiteral("1|Form1|comment"));
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tbl_date_link WHERE ownerID = ?1 AND ownerTableID = 2"),
                      {classID}).toInt(), 2);

    const int stored = classID;
    // Same name with 1 again updates the stored row in place, and does so while notes.yes is still
    // false.
    saveImportedClass(lib, notes, 1, classID, QStringLiteral("Form1"), QStringLiteral("a.frm"), {},
                      QStringLiteral("New"), {}, 1, 0);
    QCOMPARE(classID, stored);
    // The empty comment is stored as Null, as with the other writers.
    QVERIFY(t.scalar(QStringLiteral("SELECT classComment FROM tblClass WHERE classID = ?1"), {classID}).isNull());
    QCOMPARE(t.scalar(QStringLiteral("SELECT classDI FROM tblClass WHERE classID = ?1"), {classID}).toString(),
             QStringLiteral("New"));
    // An empty date text becomes NoDates, so the two links stay.
    QCOMPARE(t.count(QStringLiteral("tbl_date_link")), 2);
}

// A library of the build before has no place for the forms of files: its
// classes read as having none, without a failure, until it is opened
// (and so upgraded); then its classes still have none, and an import keeps
// each file's form with its class.
void tst_Items::fileFormsInALibraryOfTheBuildBefore()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    // Turns the new library back into the schema of one build before the current one.
    QVERIFY(larkspan::testsupport::makeOlderLibrary(t.db(), LibraryVersion - 1));
    // A class inserted by hand, the way the older build stored it.
    t.exec(QStringLiteral("INSERT INTO tblClass (classID, className, appID, languageID) VALUES (2, 'Old', 1, 1)"));
    // Reading the form from the older schema gives no value and no failure box.
    QCOMPARE(getClassFileForm(lib, 2), std::nullopt);
    QVERIFY(t.messages.shown.isEmpty());

    closeDatabase(lib);
    // Reopening upgrades the library to LibraryVersion, as the next check shows.
    openDatabase(lib);
    QVERIFY(lib.connection());
    QCOMPARE(t.scalar(QStringLiteral("PRAGMA user_version")).toInt(), LibraryVersion);
    // The upgrade adds the place for forms but gives the old class none.
    QCOMPARE(getClassFileForm(lib, 2), std::nullopt);
    Notes notes;
    int classID = 0;
    const auto form = larkspan::text::sourceFormFromText(QStringLiteral("utf-16le bom lf"));
    // The form goes in the last argument; the one before it is left null.
    saveImportedClass(lib, notes, 1, classID, QStringLiteral("New"), QStringLiteral("New.bas"), {}, {}, {}, 1, 0,
                      nullptr, form);
    QVERIFY(classID > 2);
    // The form read back equals the one passed in.
    QCOMPARE(getClassFileForm(lib, classID), form);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Items::importedProcedureOverwritesOnlyOnYes()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();

    int codeID = 0;
    // 300 characters; saveImportedCode cuts the name in place to 255.
    QString name = QString(300, u'p');
    Notes notes;
    // With 0 as the fourth argument the procedure is new, and codeID receives its identifier.
    saveImportedCode(lib, notes, codeID, 0, name, {}, {}, QStringLiteral("first"), 0);
    QVERIFY(codeID > 0);
    QCOMPARE(name.size(), 255);
    const QString code = QStringLiteral("SELECT code FROM tblCode WHERE codeID = ?1");

    // With 1 the procedure exists; notes.yes is false, so its code stays "first".
    saveImportedCode(lib, notes, codeID, 1, name, {}, {}, QStringLiteral("second"), 0);
    QCOMPARE(t.scalar(code, {codeID}).toString(), QStringLiteral("first"));
    notes.yes = true;
    // Now the answer is yes and the code is replaced.
    saveImportedCode(lib, notes, codeID, 1, name, QStringLiteral("c"), {}, QStringLiteral("second"), 0);
    QCOMPARE(t.scalar(code, {codeID}).toString(), QStringLiteral("second"));
    // Overwriting replaces the one row rather than adding a second.
    QCOMPARE(t.count(QStringLiteral("tblCode")), 1);
}

void tst_Items::importedDateListSplitsAtSemicolons()
{
    // An empty text gives one null string, the NoDates form.
    QCOMPARE(splitImportedDates(QString()), QStringList{QString()});
    // The piece after the last semicolon is dropped: "3/5/2024; " splits into "3/5/2024" and " ",
    // and only the first is kept.
    QCOMPARE(splitImportedDates(QStringLiteral("3/5/2024; ")), QStringList{QStringLiteral("3/5/2024")});
    // Pieces are not trimmed: the second date keeps its leading space.
    QCOMPARE(splitImportedDates(QStringLiteral("3/5/2024; 4/1/2024; ")),
             (QStringList{QStringLiteral("3/5/2024"), QStringLiteral(" 4/1/2024")}));
}

void tst_Items::codeLanguageKeepsOneLink()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    QString name = QStringLiteral("Page_Load");
    int classID = 1;
    const int codeID = insertCode(lib, name, {}, {}, NoDates, classID, 0);
    // Gives "count:max", e.g. "1:7" for one link to language 7.
    const QString links = QStringLiteral("SELECT count(*) || ':' || max(languageID) FROM tblCode_Link_Language "
                                         "WHERE codeID = ?1");

    // The name is found ignoring case, as the importer may spell it.
    QVERIFY(setCodeLanguage(lib, QStringLiteral("PAGE_LOAD"), 1, 7));
    QCOMPARE(t.scalar(links, {codeID}).toString(), QStringLiteral("1:7"));
    // A second call replaces the link: still one, now language 8.
    QVERIFY(setCodeLanguage(lib, QStringLiteral("Page_Load"), 1, 8));
    QCOMPARE(t.scalar(links, {codeID}).toString(), QStringLiteral("1:8"));
    // insertCodeLanguage replaces as well, moving the single link to language 1.
    QVERIFY(insertCodeLanguage(lib, codeID, 1));
    QCOMPARE(t.scalar(links, {codeID}).toString(), QStringLiteral("1:1"));

    // A procedure that is not there gets no link, least of all one to procedure 0.
    QVERIFY(!setCodeLanguage(lib, QStringLiteral("Missing"), 1, 7));
    QVERIFY(!insertCodeLanguage(lib, 0, 7));
    // The one link from above is all there is.
    QCOMPARE(t.count(QStringLiteral("tblCode_Link_Language")), 1);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Items::renamesStoreThePlainNameAndAnswer()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const Chain c = addChain(lib, QStringLiteral("Item"));

    // Apostrophes, double quotes and a non-ASCII letter must be stored exactly, with no escaping
    // left in the text.
    const QString name = QStringLiteral("O'Brien's \"Ärger\"");
    QVERIFY(renameApplication(lib, c.appID, name));
    QVERIFY(renameClass(lib, c.classID, name));
    QVERIFY(renameCode(lib, c.codeID, name));
    QCOMPARE(t.scalar(QStringLiteral("SELECT appName FROM tblApplication WHERE appID = ?1"), {c.appID}).toString(), name);
    QCOMPARE(t.scalar(QStringLiteral("SELECT className FROM tblClass WHERE classID = ?1"), {c.classID}).toString(), name);
    QCOMPARE(t.scalar(QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = ?1"), {c.codeID}).toString(), name);
    QVERIFY(t.messages.shown.isEmpty());

    // Refuses any change of className, so renameClass fails while the other names stay.
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuseRename BEFORE UPDATE OF className ON main.tblClass "
                          "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    QVERIFY(!renameClass(lib, c.classID, QStringLiteral("Other")));
    // A failed rename keeps the stored name.
    QCOMPARE(t.scalar(QStringLiteral("SELECT className FROM tblClass WHERE classID = ?1"), {c.classID}).toString(), name);
    QCOMPARE(t.messages.shown.size(), 1);
    // The refusal shows one box carrying error code 10972.
    QVERIFY(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: 10972")));
}

void tst_Items::nameChecksIgnoreCaseForEveryLetter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("sameOwner");
    QTest::addColumn<bool>("taken");

    QTest::newRow("same name") << u"Form1"_qs << u"Form1"_qs << true << true;
    QTest::newRow("ASCII case") << u"Form1"_qs << u"fORM1"_qs << true << true;
    QTest::newRow("apostrophe") << u"O'Brien"_qs << u"o'brien"_qs << true << true;
    // The check compares the name as given, so a doubled apostrophe is another name.
    QTest::newRow("doubled apostrophe is another name") << u"O'Brien"_qs << u"O''Brien"_qs << true << false;
    QTest::newRow("non-ASCII case") << u"Ärger_Überall"_qs << u"äRGER_üBERALL"_qs << true << true;
    QTest::newRow("Greek case") << u"Σύνολο"_qs << u"σύνολο"_qs << true << true;
    // Case is ignored but accents are not: "e" and "é" differ.
    QTest::newRow("accent is no case") << u"Resume"_qs << u"Résumé"_qs << true << false;
    // "%" is compared as a character, never as a pattern.
    QTest::newRow("wildcards are literal") << u"Form1"_qs << u"Form%"_qs << true << false;
    QTest::newRow("other owner") << u"Form1"_qs << u"Form1"_qs << false << false;
    // Names are stored cut to 255 characters: the check looks for the cut name.
    const QString long255 = QString(255, u'x');
    // The asked 256 characters are cut to 255 before the compare, which then matches the stored
    // 255.
    QTest::newRow("256 characters, stored cut") << long255 << long255 + u"Y"_qs << true << true;
    // Stored 258 characters become 255 "x"; asked 255 "X" plus "q" is cut to 255 "X", equal once
    // case is ignored.
    QTest::newRow("longer, stored cut, other case") << long255 + u"abc"_qs << QString(255, u'X') + u"q"_qs << true
                                                    << true;
    // A shorter name is not taken: no prefix match.
    QTest::newRow("one character short") << long255 << QString(254, u'x') << true << false;
}

void tst_Items::nameChecksIgnoreCaseForEveryLetter()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, sameOwner);
    QFETCH(bool, taken);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();

    // The stored name is cut on insert, as in namesAreCutTo255PlainCharacters.
    const Chain mine = addChain(lib, stored);
    QVERIFY(mine.codeID > 0);
    // A second chain gives owners that do not hold the stored name.
    const Chain other = addChain(lib, QStringLiteral("Other"));

    // With sameOwner false, the checks look in the other chain's class and application, where the
    // name is absent.
    const Chain &owner = sameOwner ? mine : other;
    QCOMPARE(codeExistsInClass(lib, owner.classID, asked), taken);
    QCOMPARE(classExistsInApp(lib, owner.appID, asked), taken);
    // applicationExists has no owner argument; under the other owner it would still find the
    // stored application, so it is checked only for the same owner.
    if (sameOwner)
        QCOMPARE(applicationExists(lib, asked), taken);
    QVERIFY(t.messages.shown.isEmpty());
}

// Builds a main that runs tst_Items without a GUI application; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Items)
#include "tst_items.moc"
