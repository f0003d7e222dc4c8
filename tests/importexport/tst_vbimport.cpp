// A VB module through the whole import: parser, applier and library rows,
// the overwrite answers, and the class written back by the code file writer.
#include "importfixture.h"

#include "importexport/road/codeexport.h"
#include "text/sourcebytes.h"

#include <QTest>

using namespace larkspan;
using namespace importtest;
using testsupport::TempLibrary;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Ends every line with CR LF, the last one included, which is the form the stored texts are
// compared in.
QString lines(const QStringList &list)
{
    QString text;
    for (const QString &line : list)
        text += line + CrLf;
    return text;
}

// Every procedure's code occurs exactly once in the text of a written file,
// whatever line ends the file keeps.
void verifyEachProcedureOnce(TempLibrary &t, const QString &text)
{
    auto rs = t.db().query(QStringLiteral("SELECT codeName, code FROM tblCode"));
    QVERIFY(rs.ok());
    // Both sides are brought to LF line ends before counting, so a file written with LF still
    // matches code stored with CR LF. A count of exactly one catches both a missing procedure and
    // a duplicated one.
    const QString written = QString(text).replace(CrLf, QStringLiteral("\n"));
    for (const auto &row : rs->rows())
        QCOMPARE(written.count(row.at(1).toString().replace(CrLf, QStringLiteral("\n"))), 1);
}

// Writes the module into the folder (the fixture unless told otherwise) and
// imports it as application "Demo".
importexport::ImportState importFixture(TempLibrary &t, SourceFolder &folder, RecordingFace &face,
                                        const QByteArray &bytes = {})
{
    // The file name is the same each time, so a second call overwrites the first file and imports
    // the same class again. Empty bytes mean the stored fixture.
    folder.write(QStringLiteral("Fixture.bas"), bytes.isEmpty() ? fixtureBytes(QStringLiteral("Fixture.bas")) : bytes);
    importexport::ImportState after;
    // The state passed in receives the import state as it stands at the end of the import.
    importFiles(t, face, folder.path(), {QStringLiteral("Fixture.bas")}, QStringLiteral("Demo"), &after);
    return after;
}

} // namespace

class tst_VBImport : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the default locale so results do not depend on the machine. The dates in the fixture's
    // comments are expected to read month first.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void fixtureImportsAsExactRows();
    void encodingVariantsGiveIdenticalRows();
    void reimportAnsweredNo_changesNoRow();
    void reimportAnsweredNo_addsOnlyTheNewProcedureAndItsMarker();
    void reimportAnsweredYes_keepsCountsAndReplacesKeywords();
    void newWordsReachTheIndexListAtOnce();
    void exportGivesBackTheFile();
    void fileNamedOnlyByExtension_isReportedAndSkipped();
};

void tst_VBImport::fixtureImportsAsExactRows()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("src/Fixture.bas"), fixtureBytes(QStringLiteral("Fixture.bas")));
    RecordingFace face;
    // No answers are queued, because a first import is expected to ask no question.
    t.messages.answers = {};
    // The file is listed with a backslash although it was written under src/; the stored class
    // path checked below uses '/'.
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("src\\Fixture.bas")}, QStringLiteral("Demo"));
    QVERIFY(result.ranToResult);
    // The success text is the only message shown.
    QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(result.classes, 1);
    QCOMPARE(result.procedures, 2);

    // The condition classID > 1 leaves out the class row that a fresh library already holds. The
    // skipped-file test finds one row in tblClass after importing nothing.
    auto cls = t.db().query(QStringLiteral("SELECT className, classPathInApp, classComment, classDI, languageID, appID "
                                           "FROM tblClass WHERE classID > 1"));
    QVERIFY(cls.ok());
    QCOMPARE(cls->rowCount(), 1);
    QCOMPARE(cls->text(0, u"className"), QStringLiteral("Fixture"));
    QCOMPARE(cls->text(0, u"classPathInApp"), QStringLiteral("src/Fixture.bas"));
    // The comment block at the top of the module becomes the class comment, with each line ending
    // in CR LF.
    QCOMPARE(cls->text(0, u"classComment"),
             lines({QStringLiteral("'=========================================="),
                    QStringLiteral("' Class Comment: text helpers of the fixture"),
                    QStringLiteral("' Author: Ana María López"), QStringLiteral("' Date: 03/04/2021"),
                    QStringLiteral("'==========================================")}));
    // The declaration text keeps the module's other lines, with each procedure replaced by a
    // marker line. Trace's marker stays between the #If and #End If lines that enclosed the
    // procedure.
    QCOMPARE(cls->text(0, u"classDI"),
             lines({QStringLiteral("Attribute VB_Name = \"Fixture\""), QStringLiteral("Option Explicit"), QString(),
                    QStringLiteral("Private m_count As Long"), QString(),
                    QStringLiteral("'***Procedure Twice(ByVal n As Long)***"), QString(),
                    QStringLiteral("#If DEBUG_MODE Then"), QStringLiteral("'***Procedure Trace(ByVal text As String)***"),
                    QStringLiteral("#End If")}));
    QCOMPARE(cls->integer(0, u"languageID"), 1);
    QCOMPARE(cls->integer(0, u"appID"),
             t.scalar(QStringLiteral("SELECT appID FROM tblApplication WHERE appName = 'Demo'")).toLongLong());

    auto codes = t.db().query(QStringLiteral("SELECT codeName, code, codeComment FROM tblCode ORDER BY codeID"));
    QVERIFY(codes.ok());
    QCOMPARE(codes->rowCount(), 2);
    // The name is the signature, without the Function keyword and without the return type.
    QCOMPARE(codes->text(0, u"codeName"), QStringLiteral("Twice(ByVal n As Long)"));
    // A comment inside the body stays in the code and does not go to the procedure comment.
    QCOMPARE(codes->text(0, u"code"),
             lines({QStringLiteral("Public Function Twice(ByVal n As Long) As Long"),
                    QStringLiteral("    ' the inner comment stays in the body"), QStringLiteral("    Twice = n * 2"),
                    QStringLiteral("End Function")}));
    QCOMPARE(codes->text(0, u"codeComment"),
             lines({QStringLiteral("' Doubles a number."), QStringLiteral("' Author: John Smith"),
                    QStringLiteral("' Date: 12/01/2000")}));
    QCOMPARE(codes->text(1, u"codeName"), QStringLiteral("Trace(ByVal text As String)"));
    QCOMPARE(codes->text(1, u"code"),
             lines({QStringLiteral("Private Sub Trace(ByVal text As String)"), QStringLiteral("    Debug.Print text"),
                    QStringLiteral("End Sub")}));
    // A procedure with no comment above it gets NULL, not an empty string.
    QVERIFY(codes->isNull(1, u"codeComment"));

    const QString dump = libraryDump(t);
    // The author line of the class comment is split into three name parts, and Twice's author gets
    // an empty middle part. Both dates come out in ISO form.
    QVERIFY2(dump.contains(QStringLiteral("2 | Ana | María | López\n")), qPrintable(dump));
    QVERIFY2(dump.contains(QStringLiteral("3 | John |  | Smith\n")), qPrintable(dump));
    QVERIFY2(dump.contains(QStringLiteral("2 | 2021-03-04\n")), qPrintable(dump));
    QVERIFY2(dump.contains(QStringLiteral("3 | 2000-12-01\n")), qPrintable(dump));
    // There is one tree update for the whole import.
    QCOMPARE(face.treeUpdates, 1);
}

void tst_VBImport::encodingVariantsGiveIdenticalRows()
{
    const QByteArray utf8Lf = fixtureBytes(QStringLiteral("Fixture.bas"));
    QString dumps[2];
    const QByteArray variants[2] = {utf8Lf, asCrLfWindows1252(utf8Lf)};
    // The converted bytes must really differ: they use CR LF line ends, and the check on a byte
    // from the UTF-8 form shows the encoding changed too.
    QVERIFY(variants[1].contains("\r\n") && !variants[1].contains("\xC3"));
    for (int i = 0; i < 2; ++i) {
        TempLibrary t;
        SourceFolder folder;
        folder.write(QStringLiteral("Fixture.bas"), variants[i]);
        RecordingFace face;
        importFiles(t, face, folder.path(), {QStringLiteral("Fixture.bas")}, QStringLiteral("Demo"));
        dumps[i] = libraryDump(t);
    }
    // The UTF-8 dump holds the accented surname, so equal dumps show the Windows-1252 bytes
    // decoded to the same letters.
    QVERIFY(dumps[0].contains(QStringLiteral("López")));
    QCOMPARE(dumps[1], dumps[0]);
}

void tst_VBImport::reimportAnsweredNo_changesNoRow()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    importFixture(t, folder, face);
    const QString before = libraryDump(t);

    // Answering No to the overwrite question must leave every stored row as it was.
    t.messages.answers = {datastore::MessageService::No};
    const importexport::ImportState after = importFixture(t, folder, face);
    QCOMPARE(libraryDump(t), before);
    // The No stays recorded in the state after the import; the Yes test expects 0 there instead.
    QCOMPARE(after.overwriteAnswer, 7);
    // No question came up beyond the one that was answered.
    QVERIFY(t.messages.unexpected.isEmpty());
}

void tst_VBImport::reimportAnsweredNo_addsOnlyTheNewProcedureAndItsMarker()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    importFixture(t, folder, face);
    const QString before = classDI(t, QStringLiteral("Fixture"));

    t.messages.answers = {datastore::MessageService::No};
    // The fixture with one more function appended at the end of the file.
    importFixture(t, folder, face,
                  fixtureBytes(QStringLiteral("Fixture.bas"))
                      + "\nPublic Function Half(ByVal n As Long) As Long\n    Half = n \\ 2\nEnd Function\n");
    // Three rows: the two stored procedures are kept, and only Half is added.
    QCOMPARE(t.count(QStringLiteral("tblCode")), 3);
    // The new function follows the one before it in the file, after the
    // "#End If" that closes that one's block, as in the file.
    const QString endIf = QStringLiteral("#End If") + CrLf;
    QVERIFY(before.contains(endIf));
    QString expected = before;
    // The fixture's declaration text holds a single #End If line, so indexOf finds the one that
    // closes Trace's block.
    expected.insert(before.indexOf(endIf) + endIf.size(),
                    QStringLiteral("'***Procedure Half(ByVal n As Long)***") + CrLf);
    QCOMPARE(classDI(t, QStringLiteral("Fixture")), expected);

    // Written back, the class holds every procedure exactly once.
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Fixture.bas"));
    QVERIFY(importexport::exportStoredClass(t.lib(), path, classIDOf(t, QStringLiteral("Fixture"))));
    verifyEachProcedureOnce(t, readText(path));
}

void tst_VBImport::reimportAnsweredYes_keepsCountsAndReplacesKeywords()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    QStringList listed;
    // Records the words handed to the index list one at a time.
    t.lib().indexWordAdded = [&listed](const QString &word) { listed << word; };
    importFixture(t, folder, face);
    QVERIFY(!listed.isEmpty());
    const QString before = libraryDump(t);
    const QStringList tables{QStringLiteral("tblClass"), QStringLiteral("tblCode"), QStringLiteral("tblKeyword"),
                             QStringLiteral("tblKeyword_link_searchWord"), QStringLiteral("tblSearchWord"),
                             QStringLiteral("tbl_Author_Link"), QStringLiteral("tblAuthor"),
                             QStringLiteral("tbl_date_link"), QStringLiteral("tblDate")};
    QList<int> counts;
    for (const QString &table : tables)
        counts << t.count(table);
    QVERIFY(counts.at(2) == 2);   // a keyword row for the class and one for Twice
    // Kept so the checks below can show that the overwrite gives the class a fresh keyword row.
    const int oldKeyword =
        t.scalar(QStringLiteral("SELECT keywordID FROM tblClass WHERE className = 'Fixture'")).toInt();

    t.messages.answers = {datastore::MessageService::Yes};
    // Words stored again (new rows) reach the index list only through its
    // refresh at the end, not one by one.
    listed.clear();
    const importexport::ImportState after = importFixture(t, folder, face);
    QVERIFY(listed.isEmpty());
    // Equal counts in every table show that Yes replaces rows rather than adding to them.
    for (int i = 0; i < tables.size(); ++i)
        QCOMPARE(t.count(tables.at(i)), counts.at(i));
    QCOMPARE(libraryDump(t), before);
    // The class points at a new keyword row, and the old row is gone.
    QVERIFY(t.scalar(QStringLiteral("SELECT keywordID FROM tblClass WHERE className = 'Fixture'")).toInt() != oldKeyword);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblKeyword WHERE keywordID = ?1"), {oldKeyword}).toInt(), 0);
    // Yes reloads the index list at the end and leaves no answer behind.
    QCOMPARE(face.indexRefreshes, 1);
    QCOMPARE(after.overwriteAnswer, 0);
}

// The words an import stores for the first time reach the index list once
// their batch is in, all of them at once (the list takes them in one pass),
// each once.
void tst_VBImport::newWordsReachTheIndexListAtOnce()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    QStringList oneByOne;
    QList<QStringList> atOnce;
    // Both callbacks are recorded so that single adds can be told apart from a batch.
    t.lib().indexWordAdded = [&oneByOne](const QString &word) { oneByOne << word; };
    t.lib().indexWordsAdded = [&atOnce](const QStringList &words) { atOnce << words; };
    importFixture(t, folder, face);
    QCOMPARE(oneByOne, QStringList());
    QCOMPARE(atOnce.size(), 1);   // one file, one batch
    QStringList listed = atOnce.first();
    QStringList stored;
    // Every stored search word is collected, not only the words of one procedure.
    for (const auto &row : t.db().query(QStringLiteral("SELECT searchWord FROM tblSearchWord"))->rows())
        stored << row.front().toString();
    // Both sides are sorted, so only the set of words is compared, not the order the batch had.
    listed.sort();
    stored.sort();
    QCOMPARE(listed, stored);
}

void tst_VBImport::exportGivesBackTheFile()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    importFixture(t, folder, face);

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Fixture.bas"));
    QVERIFY(importexport::exportStoredClass(t.lib(), path, classIDOf(t, QStringLiteral("Fixture"))));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The module comes back as it stood, in its own form (UTF-8, LF).
    if (bytes != fixtureBytes(QStringLiteral("Fixture.bas"))) {
        // Left for a look with diff; never written into the source tree.
        const QString actual = QDir::temp().filePath(QStringLiteral("Fixture.exported.actual.bas"));
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is
        // removed first.
        QFile::remove(actual);
        QFile::copy(path, actual);
        QFAIL(qPrintable(QStringLiteral("the written class differs from its source; see ") + actual));
    }
    // The text is decoded from the bytes already read rather than read again from disk.
    verifyEachProcedureOnce(t, text::decodeSourceText(bytes));
}

void tst_VBImport::fileNamedOnlyByExtension_isReportedAndSkipped()
{
    TempLibrary t;
    SourceFolder folder;
    // The file's name is only the extension, so its base name is empty.
    folder.write(QStringLiteral(".bas"), "Sub Lost()\nEnd Sub\n");
    RecordingFace face;
    importFiles(t, face, folder.path(), {QStringLiteral(".bas")}, QStringLiteral("Demo"));
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
    // Only the row a fresh library already holds is present: no class was added.
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(face.reports.size(), 1);
    // The problem is reported once, and the file is skipped without any procedure stored.
    QVERIFY(face.reports.first().contains(QStringLiteral("  Class name is missing.\r\n")));
}

QTEST_GUILESS_MAIN(tst_VBImport)
#include "tst_vbimport.moc"
