// The headless import road: its checks, questions, result messages, report
// text and what it leaves behind, with scripted answers.
#include "holdthread.h"
#include "importfixture.h"
#include "planfixture.h"

#include "../datastore/libraryinvariants.h"

#include "datastore/browsequeries.h"
#include "datastore/cascades.h"
#include "datastore/items.h"
#include "datastore/lookups.h"
#include "datastore/noisewords.h"
#include "importexport/core/importreport.h"
#include "importexport/core/languages.h"
#include "importexport/core/parsers.h"

#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

#include <csignal>
#include <sys/resource.h>

using namespace larkspan;
using namespace importtest;
using datastore::MessageService;
using importexport::ImportFocus;
using importexport::ImportRequest;
using importexport::ImportRoad;
using testsupport::danglingReferences;
using testsupport::TempLibrary;
using testsupport::unlinkedSharedRows;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Modules M1.bas to Mn.bas in the folder, each with procedures A and B.
QStringList writeModules(SourceFolder &folder, int n)
{
    QStringList files;
    for (int i = 1; i <= n; ++i) {
        const QString name = QStringLiteral("M%1.bas").arg(i);
        folder.write(name, "Sub A()\nEnd Sub\nSub B()\nEnd Sub\n");
        files << name;
    }
    return files;
}

const QString OverwriteQuestion =
    QStringLiteral("The application 'Demo' exists in the database. If the classes you would like to import now are "
                   "also found in the database, would you like to overwrite the old contents?\r\n\r\nClick Yes to "
                   "overwrite the old contents, click No to import new class contents only, click cancel to stop "
                   "importing.");

const QByteArray Module = "Attribute VB_Name = \"M\"\nSub A()\nEnd Sub\n";

// A module with a class comment, author and date, and two commented
// procedures: rows in every table an import writes.
QByteArray notedModule(int n)
{
    const QByteArray name = "M" + QByteArray::number(n);
    return "Attribute VB_Name = \"" + name + "\"\n' Module " + name + " keeps words\n' Author: Ann Lee\n"
           "' Date: 1/2/2003\nOption Explicit\n' Does A for " + name + "\nSub A()\nEnd Sub\n"
           "' Does B with shared words\nSub B()\nEnd Sub\n";
}

// Files M1.bas ... Mn.bas of notedModule.
QStringList writeNotedModules(importtest::SourceFolder &folder, int count)
{
    QStringList files;
    for (int n = 1; n <= count; ++n) {
        files << QStringLiteral("M%1.bas").arg(n);
        folder.write(files.last(), notedModule(n));
    }
    return files;
}

// Every row of the tables an import writes, keys and row order included.
QString keyedDump(TempLibrary &t)
{
    QString out;
    for (const char *table : {"tblApplication", "tblClass", "tblCode", "tblKeyword", "tblKeyword_link_searchWord",
                              "tblSearchWord", "tblAuthor", "tbl_Author_Link", "tblDate", "tbl_date_link",
                              "sqlite_sequence"}) {
        auto rs = t.db().query(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
        if (!rs)
            return QStringLiteral("FAILED ") + QLatin1String(table);
        out += QLatin1String(table) + u'\n';
        for (const auto &row : rs->rows()) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out += cells.join(QStringLiteral(" | ")) + u'\n';
        }
    }
    return out;
}

// A face that stops the run in the turn of the event loop the road lets in
// after one file, as the progress window's Cancel does.
struct StoppingFace : RecordingFace
{
    larkspan::datastore::Library *lib = nullptr;
    QString stopIn;      // "Importing " & the file
    bool inIt = false;
    void fileStarted(const QString &content) override
    {
        RecordingFace::fileStarted(content);
        inIt = content == stopIn;
    }
    void yieldToEvents() override
    {
        if (inIt)
            lib->abortRequested = true;
    }
};

ImportRequest request(const QString &folder, const QStringList &files, const QString &appName = QStringLiteral("Demo"))
{
    ImportRequest r;
    r.files = files;
    r.appName = appName;
    r.appPath = folder;
    r.languageText = QStringLiteral("Visual Basic");
    return r;
}

// Another copy of the program on the same library file, saving noise words
// (one unit each, as any save is) and keeping count of what it was told.
struct OtherCopy
{
    explicit OtherCopy(const QString &folder) : lib(messages, folder) { datastore::openDatabase(lib); }
    ~OtherCopy() { datastore::closeDatabase(lib); }

    bool save(const QString &word)
    {
        const bool stored = datastore::insertCommonWord(lib, word);
        (stored ? saved : refused) << word;
        return stored;
    }

    testsupport::ScriptedMessages messages;
    datastore::Library lib;
    QStringList saved;
    QStringList refused;
};

// The report of a run that another program's lock kept from storing
// `file`, and the `after` files after it (the engine's words for the lock
// in parentheses).
bool isLockedReport(const QString &report, const QString &file, int after)
{
    return report.startsWith(QStringLiteral("The following error(s) occurred during code import:\r\n\r\n  The file ")
                             + file + QStringLiteral(" could not be stored: another program kept the library locked ("))
        && report.endsWith(QStringLiteral(").\r\n  The import stopped there: the %1 file(s) after it were not "
                                          "imported.\r\n")
                               .arg(after));
}

QStringList storedWords(TempLibrary &t, const QString &pattern)
{
    QStringList words;
    auto rs = t.db().query(
        QStringLiteral("SELECT commonWord FROM tblCommonWord WHERE commonWord LIKE ?1 ORDER BY rowid"), {pattern});
    for (int r = 0; rs && r < rs->rowCount(); ++r)
        words << rs->text(r, u"commonWord");
    return words;
}

} // namespace

class tst_ImportRoad : public QObject
{
    Q_OBJECT

private slots:
    void checksComeInOrder_data();
    void checksComeInOrder();
    void nameQuestion_data();
    void nameQuestion();
    void overwriteCancel_stopsBeforeAnything();
    void resultMessages_data();
    void resultMessages();
    void reportListsProblemsAndImportedFiles();
    void fileThatIsNotTextIsNotStored();
    void emptyFilesAreNamed();
    void blankFilesAreNamed_data();
    void blankFilesAreNamed();
    void utf16ThatCannotComeBackIsNamed();
    void stopDuringARun_keepsWholeFiles();
    void stopInTheMiddleOfAFile_data();
    void stopInTheMiddleOfAFile();
    void stopTellsWhatWasStored_data();
    void stopTellsWhatWasStored();
    void writesDuringARun();
    void compactionDuringAPause_isRefused();
    void failedApplicationInsert_stopsTheRun();
    void anotherProgramsWrite_isWaitedFor_data();
    void anotherProgramsWrite_isWaitedFor();
    void stopWhileAnotherProgramWrites();
    void stopAnsweredBeforeTheNextFile();
    void stopWhileAFileIsRead_data();
    void stopWhileAFileIsRead();
    void readRefusedWhileTheImportWaitsForAnotherProgram();
    void noMemoryWhileAFileIsStored();
    void lostBatchWhileTheNextFileIsRead_isNamed();
    void otherCopySaves_inPausesAndWhileABoxIsOpen();
    void otherCopySaves_whileFilesAreStored();
    void fullDisk_endsTheRunWithOneReport();
    void storeFailureIsAReportLine_data();
    void storeFailureIsAReportLine();
    void refusedHeldRow_storesTheBatchAgain();
    void refusedHeldRow_afterAStop();
    void fileOfAHeldClassPath_findsIt();
    void timeLabelAndStopQuestion();
    void applicationDeletedDuringARun_data();
    void applicationDeletedDuringARun();
    void overwriteAnsweredAfterTheApplicationWasDeleted();
    void anotherProgramsExclusiveLock_data();
    void anotherProgramsExclusiveLock();
};

void tst_ImportRoad::checksComeInOrder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    QTest::newRow("nothing selected") << QStringList{} << QStringLiteral("   ") << QString()
                                      << QStringLiteral("Please select file(s) that you wish to import.")
                                      << int(ImportFocus::SourceList);
    QTest::newRow("blank path first") << QStringList{QStringLiteral("a.bas")} << QStringLiteral(" \t ") << QString()
                                      << QStringLiteral("Please specify an application path.") << int(ImportFocus::AppPath);
    QTest::newRow("blank language") << QStringList{QStringLiteral("a.bas")} << QStringLiteral("/x") << QStringLiteral("\r\n")
                                    << QStringLiteral("Please specify the programming language for your application.")
                                    << int(ImportFocus::Language);
}

void tst_ImportRoad::checksComeInOrder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(QString, language);
    QFETCH(QString, message);
    QFETCH(int, focus);
    TempLibrary t;
    RecordingFace face;
    ImportRoad road(t.lib(), face);
    ImportRequest r = request(path, files);
    r.languageText = language;
    const auto result = road.run(r);
    QCOMPARE(int(result.focus), focus);
    QVERIFY(!result.ranToResult);
    QVERIFY(result.timeLabel.isEmpty());
    QCOMPARE(t.messages.shownTexts(), QStringList{message});
    QCOMPARE(t.messages.shownTitles(), QStringList{QStringLiteral("Larkspan Information")});
    QCOMPARE(t.count(QStringLiteral("tblApplication")), 1);
    QCOMPARE(face.progressShown, 0);
}

void tst_ImportRoad::nameQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("imported");
    QTest::newRow("yes: supply a name") << int(MessageService::Yes) << false;
    QTest::newRow("no: Application Undefined") << int(MessageService::No) << true;
}

void tst_ImportRoad::nameQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, imported);
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M.bas"), Module);
    RecordingFace face;
    t.messages.answers = {answer};
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("M.bas")}, QStringLiteral("  "));
    QCOMPARE(t.messages.shown.first().text,
             QStringLiteral("Please specify an application name.\r\n\r\nIf you do not supply an application name, all "
                            "the classes/code imported will be listed under the category: Application Undefined."
                            "\r\n\r\nWould you like to supply an application name?"));
    QCOMPARE(t.messages.shown.first().title, QStringLiteral("Larkspan Question"));
    QCOMPARE(result.ranToResult, imported);
    QCOMPARE(result.focus, imported ? ImportFocus::None : ImportFocus::AppName);
    QCOMPARE(t.count(QStringLiteral("tblApplication")), 1);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblClass WHERE appID = 1 AND className = 'M'")).toInt(),
             imported ? 1 : 0);
}

void tst_ImportRoad::overwriteCancel_stopsBeforeAnything()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M.bas"), Module);
    RecordingFace face;
    importFiles(t, face, folder.path(), {QStringLiteral("M.bas")}, QStringLiteral("Demo"));
    t.messages.clear();
    t.messages.answers = {MessageService::Cancel};
    importexport::ImportState after;
    const auto result =
        importFiles(t, face, folder.path(), {QStringLiteral("M.bas")}, QStringLiteral("Demo"), &after);
    QCOMPARE(t.messages.shownTexts(), QStringList{OverwriteQuestion});
    QCOMPARE(t.messages.shown.first().style, MessageService::Question | MessageService::YesNoCancel);
    QVERIFY(!result.ranToResult);
    QVERIFY(result.timeLabel.isEmpty());
    QCOMPARE(after.overwriteAnswer, 0);
    QCOMPARE(face.progressShown, 1);   // only the first run's
    QCOMPARE(face.indexRefreshes, 0);
}

void tst_ImportRoad::resultMessages_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("message");

    QTest::newRow("imported") << Module << QStringLiteral("M.bas") << false
                              << QStringLiteral("The code has been successfully imported.");
    // An empty file is named in the report (emptyFilesAreNamed).
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("M.bas") << false << QString();
    // Stop pressed during the only file, which was then dealt with whole.
    QTest::newRow("stopped after the last file") << Module << QStringLiteral("M.txt") << true << QString();
    QTest::newRow("report") << Module << QStringLiteral("M.txt") << false << QString();
}

void tst_ImportRoad::resultMessages()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, file);
    QFETCH(bool, stop);
    QFETCH(QString, message);
    TempLibrary t;
    SourceFolder folder;
    folder.write(file, content);
    RecordingFace face;
    if (stop)
        t.lib().abortRequested = true;
    importexport::ImportState after;
    const auto result = importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo"), &after);
    QVERIFY(result.ranToResult);
    if (message.isEmpty()) {
        QCOMPARE(face.reports.size(), 1);
        QVERIFY(t.messages.shown.isEmpty());
    } else {
        QCOMPARE(t.messages.shownTexts(), QStringList{message});
        QCOMPARE(t.messages.shown.first().title, QStringLiteral("Import Code"));
        QCOMPARE(t.messages.shown.first().style, int(MessageService::Information));
        QVERIFY(face.reports.isEmpty());
    }
    QCOMPARE(face.progressShown, 1);
    QCOMPARE(face.progressClosed, 1);
    QVERIFY(!t.lib().abortRequested);
    QVERIFY(after.importLog.isEmpty());
    QVERIFY(after.importedFiles.isEmpty());
    QVERIFY(!after.somethingImported);
    QVERIFY(result.timeLabel.startsWith(QStringLiteral("Time: 0 :0 :")));
}

void tst_ImportRoad::reportListsProblemsAndImportedFiles()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("a.txt"), "x");
    folder.write(QStringLiteral("sub/M.bas"), Module);
    folder.write(QStringLiteral("b.doc"), "x");
    folder.write(QStringLiteral("Huge.bas"), "Sub Big()\n" + QByteArray(64010, 'x') + "\nEnd Sub\n");
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(),
                                    {QStringLiteral("a.txt"), QStringLiteral("sub\\M.bas"), QStringLiteral("b.doc"),
                                     QStringLiteral("Huge.bas"), QStringLiteral("gone.bas")},
                                    QStringLiteral("Demo"));
    QCOMPARE(face.reports.size(), 1);
    QCOMPARE(face.reports.first(),
             QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                            "  a.txt was not imported as its extension is not supported.\r\n"
                            "  b.doc was not imported as its extension is not supported.\r\n"
                            "  The file gone.bas could not be read, so it was not imported.\r\n"
                            "\r\nThe following files were successfully imported:\r\n\r\n"
                            "  sub\\M.bas\r\n"
                            "  Huge.bas\r\n"));
    QCOMPARE(face.contents, (QStringList{QStringLiteral("Importing sub\\M.bas"), QStringLiteral("Importing Huge.bas"),
                                         QStringLiteral("Importing gone.bas")}));
    QCOMPARE(result.problems, 3);
    // The total bar moves by 99 / 5 after each file and ends at 99.
    QCOMPARE(face.totals.size(), 5);
    QVERIFY(qAbs(face.totals.last() - 99.0f) < 0.001f);
    QCOMPARE(result.classes, 2);
    // A procedure over 64,000 characters is stored whole.
    QCOMPARE(t.scalar(QStringLiteral("SELECT length(code) FROM tblCode WHERE codeName = 'Big()'")).toInt(),
             int(qstrlen("Sub Big()\r\n") + 64010 + qstrlen("\r\nEnd Sub\r\n")));
}

// An executable named like a source file is a report line, not a class;
// a UTF-16 file, whose NULs are half its characters, is text.
void tst_ImportRoad::fileThatIsNotTextIsNotStored()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("bin.c"),
                 QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0", 20) + "int main(void) { return 0; }\n");
    const QString wide = QStringLiteral("int wide(void) { return 1; }\r\n");
    folder.write(QStringLiteral("wide.c"), QByteArray("\xFF\xFE", 2)
                                               + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2));
    folder.write(QStringLiteral("plain.c"), "int plain(void) { return 2; }\n");
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(),
                                    {QStringLiteral("bin.c"), QStringLiteral("wide.c"), QStringLiteral("plain.c")},
                                    QStringLiteral("Demo"));
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                        "  bin.c was not imported as it is not a text file.\r\n"
                                        "\r\nThe following files were successfully imported:\r\n\r\n"
                                        "  wide.c\r\n"
                                        "  plain.c\r\n")});
    QCOMPARE(result.notText, QStringList{QStringLiteral("bin.c")});
    QCOMPARE(result.problems, 1);
    QCOMPARE(t.scalar(QStringLiteral("SELECT group_concat(className, ',') FROM (SELECT className FROM tblClass "
                                     "WHERE classID > 1 ORDER BY className)")).toString(),
             QStringLiteral("plain,wide"));
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE code LIKE '%main%'")).toInt(), 0);
}

// A file without any text (no byte, or a byte-order mark alone) stores
// nothing and would not come back with an export: the report names it,
// whatever its language, and it is not listed as imported.
void tst_ImportRoad::emptyFilesAreNamed()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("Empty.bas"), QByteArray());
    folder.write(QStringLiteral("empty.spec.js"), QByteArray());
    folder.write(QStringLiteral("mark.asp"), QByteArray("\xEF\xBB\xBF"));
    folder.write(QStringLiteral("M.bas"), Module);
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(),
                                    {QStringLiteral("Empty.bas"), QStringLiteral("empty.spec.js"),
                                     QStringLiteral("mark.asp"), QStringLiteral("M.bas")},
                                    QStringLiteral("Demo"));
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                        "  The file Empty.bas is empty, so it was not imported.\r\n"
                                        "  The file empty.spec.js is empty, so it was not imported.\r\n"
                                        "  The file mark.asp is empty, so it was not imported.\r\n"
                                        "\r\nThe following files were successfully imported:\r\n\r\n"
                                        "  M.bas\r\n")});
    QCOMPARE(result.problems, 3);
    QCOMPARE(result.classes, 1);
}

// A file of nothing but blanks, tabs and line ends that its parser would
// not store is named in the report as an empty one, and is not listed as
// imported; the VB family keeps such a file as a class, which the export
// writes back.
void tst_ImportRoad::blankFilesAreNamed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stored");

    for (const char *file : {"blank.c", "blank.h", "blank.cpp", "Blank.java", "Blank.cs", "blank.js", "blank.asp",
                             "blank.inc", "blank.htm", "blank.html"})
        QTest::newRow(file) << QString::fromLatin1(file) << false;
    QTest::newRow("blank.bas") << QStringLiteral("blank.bas") << true;
    QTest::newRow("blank.vbs") << QStringLiteral("blank.vbs") << true;
}

void tst_ImportRoad::blankFilesAreNamed()
{
    QFETCH(QString, file);
    QFETCH(bool, stored);
    const QByteArray blank(" \t\r\n\r\n  \n\t\n");
    const QString suffix = QFileInfo(file).suffix();

    importexport::ParseInput input;
    input.classPath = file;
    input.baseName = QFileInfo(file).completeBaseName();
    input.languageID = importexport::getLanguageIdByExt(suffix);
    const importexport::ImportPlan plan = importexport::parserForLanguage(input.languageID)(blank, input);
    const QString emptyLine = QStringLiteral("  The file ") + file + QStringLiteral(" is empty, so it was not imported.");
    if (stored) {
        QCOMPARE(plantest::stepsOf<importexport::ClassStep>(plan).size(), 1);
        QVERIFY(plantest::stepsOf<importexport::ReportStep>(plan).isEmpty());
    } else {
        QCOMPARE(plan.steps.size(), std::size_t(1));
        QCOMPARE(plantest::stepsOf<importexport::ReportStep>(plan).first().line, emptyLine);
    }

    TempLibrary t;
    SourceFolder folder;
    folder.write(file, blank);
    folder.write(QStringLiteral("M.bas"), Module);
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), {file, QStringLiteral("M.bas")}, QStringLiteral("Demo"));
    if (stored) {
        QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
        QCOMPARE(result.classes, 2);
    } else {
        QCOMPARE(face.reports, QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n")
                                           + emptyLine
                                           + QStringLiteral("\r\n\r\nThe following files were successfully "
                                                            "imported:\r\n\r\n  M.bas\r\n")});
        QVERIFY(t.messages.shown.isEmpty());
        QCOMPARE(result.problems, 1);
        QCOMPARE(result.classes, 1);
    }
}

// UTF-16 with an unpaired surrogate or an odd last byte is stored, and the
// report names it, as its bytes cannot come back.
void tst_ImportRoad::utf16ThatCannotComeBackIsNamed()
{
    TempLibrary t;
    SourceFolder folder;
    const QString wide = QStringLiteral("int wide(void) { return 1; }\r\n");
    const QByteArray text = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    folder.write(QStringLiteral("lone.c"), text + QByteArray("/\0/\0\x3D\xD8\r\0\n\0", 10));
    folder.write(QStringLiteral("odd.c"), text + "x");
    folder.write(QStringLiteral("whole.c"), text);
    RecordingFace face;
    importFiles(t, face, folder.path(), {QStringLiteral("lone.c"), QStringLiteral("odd.c"), QStringLiteral("whole.c")},
                QStringLiteral("Demo"));
    const QString named = QStringLiteral(" holds bytes that are no UTF-16 characters (an unpaired surrogate or an odd "
                                         "last byte): they are stored changed, and the file will not be written back "
                                         "as it was.\r\n");
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                        "  The file lone.c") + named + QStringLiteral("  The file odd.c") + named
                         + QStringLiteral("\r\nThe following files were successfully imported:\r\n\r\n"
                                          "  whole.c\r\n")});
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeName = 'wide(void)'")).toInt(), 3);
}

void tst_ImportRoad::stopDuringARun_keepsWholeFiles()
{
    TempLibrary t;
    SourceFolder folder;
    const QStringList files = writeModules(folder, 5);
    RecordingFace face;
    face.onFileStarted = [&](const QString &content) {
        if (content.endsWith(QStringLiteral("M3.bas")))
            t.lib().abortRequested = true;
    };
    importFiles(t, face, folder.path(), files, QStringLiteral("Demo"));
    QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("Code import was not completed.")});
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 3);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 2 * 3);
}

// Stop pressed in the middle of a long file: the event loop comes in while
// the store's thread stores the file, and the stop question waits: the
// store rolls the file back whole, the files before it are committed, and
// the question is asked with nothing held: another copy saves meanwhile,
// and nobody sees half the file. Going on stores the file again from its
// start; stopping leaves it out, and the report says what was stored and
// what was not.
void tst_ImportRoad::stopInTheMiddleOfAFile_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("go on") << int(MessageService::No);
    QTest::newRow("stop") << int(MessageService::Yes);
}

void tst_ImportRoad::stopInTheMiddleOfAFile()
{
    QFETCH(int, answer);
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("A.bas"), Module);
    QByteArray big = "Attribute VB_Name = \"Big\"\n";
    for (int i = 0; i < 300; ++i)
        big += "' Does step " + QByteArray::number(i) + "\n' Author: Ann Lee\nSub P" + QByteArray::number(i)
               + "()\nEnd Sub\n";
    folder.write(QStringLiteral("Big.bas"), big);
    folder.write(QStringLiteral("C.bas"), "Attribute VB_Name = \"C\"\nSub C()\nEnd Sub\n");
    OtherCopy other(t.folder());
    other.lib.connection()->setBusyTimeout(200);

    struct StoppingInAFile : RecordingFace
    {
        TempLibrary *t = nullptr;
        std::atomic<int> turnsInBig = 0;
        QStringList askedAt;   // the classes stored when Stop was pressed
        int halfSeen = -1;     // Big's procedures the user's thread saw then
        void yieldWhileStoring() override
        {
            if (contents.isEmpty() || contents.last() != QStringLiteral("Importing Big.bas"))
                return;
            // Cancel, pressed once the file is well under way.
            if (++turnsInBig == 3) {
                halfSeen = t->scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeName LIKE 'P%'")).toInt();
                QVERIFY(!importexport::askToStopImport(t->lib(), true));
                askedAt = t->messages.shownTexts();
            }
        }
    } face;
    face.t = &t;
    t.messages.answers = {answer};
    QStringList seenWhileAsking;
    t.messages.whileAsking = [&](const QString &) {
        other.save(QStringLiteral("asked"));
        seenWhileAsking << QString::number(t.count(QStringLiteral("tblClass")) - 1)
                        << QString::number(t.count(QStringLiteral("tblCode")));
    };
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 20; });
    // The store waits half way through Big until Stop was pressed and the
    // turn that took it has ended.
    road.setStepHook([&](const QString &file, int done, int) {
        if (file == QStringLiteral("Big.bas") && done == 150)
            testsupport::holdUntil([&] { return face.turnsInBig >= 4; });
    });
    const auto result = road.run(request(folder.path(), {QStringLiteral("A.bas"), QStringLiteral("Big.bas"),
                                                         QStringLiteral("C.bas")}));

    QVERIFY2(face.turnsInBig >= 3, qPrintable(QString::number(face.turnsInBig)));
    QCOMPARE(face.askedAt, QStringList());   // nothing asked while the file was half stored
    QCOMPARE(face.halfSeen, 0);              // nor shown to the user, a window that reads the library
    // Asked once Big was rolled back and A committed: A alone is in.
    QCOMPARE(seenWhileAsking, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    QCOMPARE(other.saved, QStringList{QStringLiteral("asked")});
    QCOMPARE(t.messages.shownTexts().first(),
             QStringLiteral("Some code has been imported.  Are you sure you want to stop? \r\n\r\n"
                            "           Click Yes to stop.  Click No to continue."));
    if (answer == MessageService::No) {
        QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("The code has been successfully imported."));
        QCOMPARE(result.classes, 3);
        QCOMPARE(t.count(QStringLiteral("tblCode")), 1 + 300 + 1);
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tbl_Author_Link")).toInt(), 300);
        QVERIFY(face.reports.isEmpty());
    } else {
        QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("Code import was not completed."));
        QCOMPARE(result.classes, 1);
        QCOMPARE(t.count(QStringLiteral("tblCode")), 1);
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tbl_Author_Link")).toInt(), 0);
        QCOMPARE(face.reports, QStringList{QStringLiteral(
                                   "The following error(s) occurred during code import:\r\n\r\n"
                                   "  The import was stopped: the 2 file(s) from Big.bas on were not imported.\r\n"
                                   "\r\nThe following files were successfully imported:\r\n\r\n"
                                   "  A.bas\r\n")});
    }
    QVERIFY(!t.lib().abortRequested);
    QVERIFY(!t.lib().stopAsked);
}

// A stop tells what was stored and what was not. One seen after the last
// file was stored whole stopped nothing: the run tells its result as any
// other.
void tst_ImportRoad::stopTellsWhatWasStored_data()
{
    QTest::addColumn<QString>("stopIn");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("message");
    QTest::newRow("files left") << QStringLiteral("Importing M2.bas")
                                << QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                                  "  x.txt was not imported as its extension is not supported.\r\n"
                                                  "  The import was stopped: the 1 file(s) from M3.bas on were not "
                                                  "imported.\r\n"
                                                  "\r\nThe following files were successfully imported:\r\n\r\n"
                                                  "  M1.bas\r\n  M2.bas\r\n")
                                << QStringLiteral("Code import was not completed.");
    QTest::newRow("after the last file") << QStringLiteral("Importing M3.bas")
                                         << QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                                           "  x.txt was not imported as its extension is not "
                                                           "supported.\r\n"
                                                           "\r\nThe following files were successfully imported:"
                                                           "\r\n\r\n  M1.bas\r\n  M2.bas\r\n  M3.bas\r\n")
                                         << QString();
}

void tst_ImportRoad::stopTellsWhatWasStored()
{
    QFETCH(QString, stopIn);
    QFETCH(QString, report);
    QFETCH(QString, message);
    TempLibrary t;
    SourceFolder folder;
    QStringList files = writeModules(folder, 3);
    files.prepend(QStringLiteral("x.txt"));
    folder.write(QStringLiteral("x.txt"), "x");
    StoppingFace face;
    face.lib = &t.lib();
    face.stopIn = stopIn;
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&] { return face.inIt ? now += 300 : now; });   // the event loop comes in only after that file
    road.run(request(folder.path(), files));
    QCOMPARE(face.reports, QStringList{report});
    QCOMPARE(t.messages.shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + (message.isEmpty() ? 3 : 2));
    QVERIFY(!t.lib().abortRequested);
}

// While a run stores its files, the user's own writes are refused with the
// plain box, nothing of them stored, whether the event loop came in between
// files or while the store's thread stored one: the store writes on a
// connection of its own. Another copy of the program saves a class and a
// procedure in a turn between files: each row keeps a key of its own, and
// the run and those rows both stay whole.
void tst_ImportRoad::writesDuringARun()
{
    TempLibrary t;
    SourceFolder folder;
    const QStringList files = writeNotedModules(folder, 4);
    // M3 is large enough to be stored on the store's thread.
    QByteArray m3 = notedModule(3);
    for (int i = 0; i < 300; ++i)
        m3 += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    folder.write(QStringLiteral("M3.bas"), m3);
    OtherCopy other(t.folder());
    struct WritingFace : RecordingFace
    {
        std::function<void(bool storing)> onTurn;
        std::atomic<int> storingTurns = 0;
        void yieldToEvents() override { onTurn(false); }
        void yieldWhileStoring() override
        {
            onTurn(true);
            ++storingTurns;
        }
    } face;
    // What the user's thread was given for a class it saved between files
    // and while a file was stored.
    std::optional<int> userBetween;
    std::optional<int> userStoring;
    int savedClass = 0;
    int savedCode = 0;
    face.onTurn = [&](bool storing) {
        QString className = QStringLiteral("Typed");
        int appID = 1;
        if (std::optional<int> &key = storing ? userStoring : userBetween; !key)
            key = datastore::insertClass(t.lib(), className, {}, appID, {}, {}, {QString()}, 1, 0);
        if (!storing && savedClass == 0) {
            savedClass = datastore::insertClass(other.lib, className, {}, appID, {}, {}, {QString()}, 1, 0);
            QString codeName = QStringLiteral("Typed()");
            int classID = savedClass;
            savedCode = datastore::insertCode(other.lib, codeName, QStringLiteral("x"), {}, {QString()}, classID, 0);
        }
    };
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 60; });
    // The store waits in M3 until the event loop has come in while it stores.
    road.setStepHook([&](const QString &file, int done, int) {
        if (file == QStringLiteral("M3.bas") && done == 1)
            testsupport::holdUntil([&] { return face.storingTurns >= 1; });
    });
    const auto result = road.run(request(folder.path(), files));
    QVERIFY(result.ranToResult);
    QVERIFY(face.storingTurns >= 1);
    QCOMPARE(userBetween, std::optional<int>(0));
    QCOMPARE(userStoring, std::optional<int>(0));
    QVERIFY(savedClass > 1 && savedCode > 0);
    QCOMPARE(t.messages.shownTexts(), (QStringList{datastore::WriteRefusedText, datastore::WriteRefusedText,
                                                   QStringLiteral("The code has been successfully imported.")}));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 4 + 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 2 * 4 + 300 + 1);
    QCOMPARE(t.scalar(QStringLiteral("SELECT className FROM tblClass WHERE classID = ?1"), {savedClass}).toString(),
             QStringLiteral("Typed"));
    QCOMPARE(t.scalar(QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = ?1"), {savedCode}).toString(),
             QStringLiteral("Typed()"));
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblClass WHERE className LIKE 'M_'")).toInt(), 4);
}

// Compaction asked for of the data store while the import lets the event
// loop in between files: the connection the run holds stays open, the run
// stores every file, and the user is told why nothing was compacted.
void tst_ImportRoad::compactionDuringAPause_isRefused()
{
    TempLibrary t;
    SourceFolder folder;
    const QStringList files = writeNotedModules(folder, 5);
    datastore::Connection *db = t.lib().connection();
    // Its turns of the event loop, between files or while a file is
    // stored, run the compaction instead of a stop.
    struct CompactingFace : StoppingFace
    {
        TempLibrary *t = nullptr;
        bool asked = false;
        void yieldToEvents() override { compact(); }
        void yieldWhileStoring() override { compact(); }
        void compact()
        {
            if (inIt && !asked) {
                asked = true;
                datastore::compactAndReopenDatabase(t->lib());
            }
        }
    } compacting;
    compacting.t = &t;
    compacting.stopIn = QStringLiteral("Importing M3.bas");
    ImportRoad road(t.lib(), compacting);
    qint64 now = 0;
    road.setClock([&] { return compacting.inIt ? now += 300 : now; });
    const auto result = road.run(request(folder.path(), files));
    QVERIFY(compacting.asked);
    QCOMPARE(t.lib().connection(), db);
    QCOMPARE(t.messages.shownTexts(), (QStringList{datastore::CompactionRefusedText,
                                                   QStringLiteral("The code has been successfully imported.")}));
    QCOMPARE(result.classes, 5);
    QCOMPARE(result.procedures, 10);
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 5);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 10);
}

void tst_ImportRoad::failedApplicationInsert_stopsTheRun()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M.bas"), Module);
    t.exec(QStringLiteral("CREATE TRIGGER refuseApps BEFORE INSERT ON tblApplication BEGIN SELECT RAISE(ABORT, 'no'); END"));
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("M.bas")}, QStringLiteral("New one"));
    QVERIFY(!result.ranToResult);
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.shown.first().title, QStringLiteral("Larkspan Error Message"));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(face.progressShown, 0);
}

void tst_ImportRoad::anotherProgramsWrite_isWaitedFor_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("stored");
    // Longer than a single statement waits for a lock (2 s).
    QTest::newRow("the write ends in time") << 2600 << 30000 << true;
    QTest::newRow("the write outlasts the wait") << 1500 << 300 << false;
}

void tst_ImportRoad::anotherProgramsWrite_isWaitedFor()
{
    QFETCH(int, holdMs);
    QFETCH(int, waitMs);
    QFETCH(bool, stored);
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M1.bas"), "Attribute VB_Name = \"M1\"\nSub A()\nEnd Sub\n");
    folder.write(QStringLiteral("M2.bas"), "Attribute VB_Name = \"M2\"\nSub B()\nEnd Sub\n");
    t.exec(QStringLiteral("INSERT INTO tblApplication (appName, appNameKey) VALUES ('Demo', 'demo')"));
    t.messages.answers.push_back(MessageService::No);   // the overwrite question
    t.lib().writeWaitMilliseconds = waitMs;
    // The other program: its own connection, in the middle of a write.
    std::promise<void> locked;
    std::thread other([&, path = t.path()] {
        auto db = datastore::Connection::open(path);
        const bool began = db && (*db)->executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        locked.set_value();
        QThread::msleep(static_cast<unsigned long>(holdMs));
        if (began)
            (void)(*db)->executeScript(QStringLiteral("COMMIT"));
    });
    locked.get_future().wait();
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("M1.bas"), QStringLiteral("M2.bas")},
                                    QStringLiteral("Demo"));
    other.join();
    for (const auto &message : std::as_const(t.messages.shown))
        QVERIFY2(message.title != QStringLiteral("Larkspan Error Message"), qPrintable(message.text));
    if (stored) {
        QCOMPARE(result.classes, 2);
        QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("The code has been successfully imported."));
        return;
    }
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(face.reports.size(), 1);
    QVERIFY2(face.reports.first().contains(QStringLiteral("  The file M1.bas could not be stored: another program "
                                                          "kept the library locked")),
             qPrintable(face.reports.first()));
    QVERIFY(face.reports.first().contains(QStringLiteral("the 1 file(s) after it were not imported.")));
    QCOMPARE(result.problems, 1);
}

// Stop pressed while the first file's batch waits for another program's
// write, answered Yes: nothing was stored, so the report names no file as
// imported, and the files from the first on as not imported.
void tst_ImportRoad::stopWhileAnotherProgramWrites()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("A.bas"), "Attribute VB_Name = \"A\"\nSub A()\nEnd Sub\n");
    folder.write(QStringLiteral("B.bas"), "Attribute VB_Name = \"B\"\nSub B()\nEnd Sub\n");
    t.exec(QStringLiteral("INSERT INTO tblApplication (appName, appNameKey) VALUES ('Demo', 'demo')"));
    // The other program holds its write until the import has stopped.
    std::promise<void> locked;
    std::atomic<bool> importDone = false;
    std::thread other([&, path = t.path()] {
        auto db = datastore::Connection::open(path);
        const bool began = db && (*db)->executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        locked.set_value();
        while (!importDone)
            QThread::msleep(5);
        if (began)
            (void)(*db)->executeScript(QStringLiteral("ROLLBACK"));
    });
    locked.get_future().wait();
    struct StopWhileWaiting : RecordingFace
    {
        TempLibrary *t = nullptr;
        int turns = 0;
        void yieldToEvents() override { turn(); }
        void yieldWhileStoring() override { turn(); }
        void turn()
        {
            // Cancel, once the first file waits to be stored.
            if (!contents.isEmpty() && ++turns == 3)
                importexport::askToStopImport(t->lib(), false);
        }
    } face;
    face.t = &t;
    t.messages.answers = {MessageService::No, MessageService::Yes};   // the overwrite question, then Stop
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 60; });
    road.run(request(folder.path(), {QStringLiteral("A.bas"), QStringLiteral("B.bas")}));
    importDone = true;
    other.join();
    QVERIFY(face.turns >= 3);
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("Code import was not completed."));
    QCOMPARE(t.messages.shownTexts().size(), 3);
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(face.reports, QStringList{QStringLiteral(
                               "The following error(s) occurred during code import:\r\n\r\n"
                               "  The import was stopped: the 2 file(s) from A.bas on were not imported.\r\n")});
}

// Stop pressed as a small file is stored whole, answered Yes once nothing
// is held: the large file after it is neither stored nor begun.
void tst_ImportRoad::stopAnsweredBeforeTheNextFile()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("A.bas"), Module);
    QByteArray big = "Attribute VB_Name = \"Big\"\n";
    for (int i = 0; i < 20000; ++i)
        big += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    folder.write(QStringLiteral("Big.bas"), big);
    struct StopAsAIsIn : RecordingFace
    {
        TempLibrary *t = nullptr;
        void fileProgress(int percent) override
        {
            if (percent == 100 && contents.size() == 1)
                importexport::askToStopImport(t->lib(), true);
        }
    } face;
    face.t = &t;
    t.messages.answers = {MessageService::Yes};
    importFiles(t, face, folder.path(), {QStringLiteral("A.bas"), QStringLiteral("Big.bas")}, QStringLiteral("Demo"));
    QCOMPARE(t.messages.shownTexts(),
             (QStringList{QStringLiteral("Some code has been imported.  Are you sure you want to stop? \r\n\r\n"
                                         "           Click Yes to stop.  Click No to continue."),
                          QStringLiteral("Code import was not completed.")}));
    QCOMPARE(face.contents, QStringList{QStringLiteral("Importing A.bas")});
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 1);
    QCOMPARE(face.reports, QStringList{QStringLiteral(
                               "The following error(s) occurred during code import:\r\n\r\n"
                               "  The import was stopped: the 1 file(s) from Big.bas on were not imported.\r\n"
                               "\r\nThe following files were successfully imported:\r\n\r\n  A.bas\r\n")});
}

// Stop, answered Yes, while the reader is in the middle of a file that
// takes it long (each of its notes' dates is looked at slowly), a module
// or a page: the run ends without reading the rest of it, whether it
// waited for that file or stored the one before it. The report names the
// file as not imported, and nothing of it is stored.
void tst_ImportRoad::stopWhileAFileIsRead_data()
{
    QTest::addColumn<QString>("slow");         // the file read slowly
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");      // one procedure, with "%1" for its number
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("bigBefore");       // a large file stored before it
    QTest::addColumn<QString>("report");
    const QByteArray vbUnit = "'Created: Ann, slowly\nSub P%1()\nEnd Sub\n";
    const QString waited = QStringLiteral("  The import was stopped: the 2 file(s) from %1 on were not imported.\r\n");
    QTest::newRow("VB, waited for") << QStringLiteral("Slow.bas") << QByteArray("Attribute VB_Name = \"Slow\"\n")
                                    << vbUnit << QByteArray() << false << waited.arg(QStringLiteral("Slow.bas"));
    QTest::newRow("page, waited for") << QStringLiteral("slow.asp") << QByteArray("<html>\n<%\n") << vbUnit
                                      << QByteArray("%>\n</html>\n") << false << waited.arg(QStringLiteral("slow.asp"));
    QTest::newRow("VB, read ahead") << QStringLiteral("Slow.bas") << QByteArray("Attribute VB_Name = \"Slow\"\n")
                                    << vbUnit << QByteArray() << true
                                    << QStringLiteral("  The import was stopped: the 3 file(s) from Big.bas on were not "
                                                      "imported.\r\n");
}

void tst_ImportRoad::stopWhileAFileIsRead()
{
    QFETCH(QString, slow);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, tail);
    QFETCH(bool, bigBefore);
    QFETCH(QString, report);
    constexpr int Units = 2000;
    TempLibrary t;
    SourceFolder folder;
    QByteArray text = head;
    for (int i = 0; i < Units; ++i)
        text += QString::fromLatin1(unit).arg(i).toLatin1();
    folder.write(slow, text + tail);
    QByteArray big = "Attribute VB_Name = \"Big\"\n";
    for (int i = 0; i < 300; ++i)
        big += "Sub Q" + QByteArray::number(i) + "()\nEnd Sub\n";
    folder.write(QStringLiteral("Big.bas"), big);
    folder.write(QStringLiteral("B.bas"), "Attribute VB_Name = \"B\"\nSub B()\nEnd Sub\n");
    QStringList files{slow, QStringLiteral("B.bas")};
    if (bigBefore)
        files.prepend(QStringLiteral("Big.bas"));

    std::atomic<int> datesLookedAt = 0;
    std::atomic<bool> answered = false;
    std::atomic<bool> pressed = false;
    struct StopWhileReading : RecordingFace
    {
        TempLibrary *t = nullptr;
        std::atomic<int> *reading = nullptr;
        std::atomic<bool> *answered = nullptr;
        std::atomic<bool> *pressed = nullptr;
        void yieldToEvents() override { turn(); }
        void yieldWhileStoring() override { turn(); }
        // Cancel, once the reader is in the slow file.
        void turn()
        {
            if (*reading > 0 && !pressed->exchange(true))
                importexport::askToStopImport(t->lib(), false);
        }
        void stopAnswered(bool stopping) override { *answered = stopping; }
    } face;
    face.t = &t;
    face.reading = &datesLookedAt;
    face.answered = &answered;
    face.pressed = &pressed;
    t.messages.answers = {MessageService::Yes};
    // The first date waits until the question was answered; each one after
    // it takes a millisecond, the whole file two seconds.
    ImportRoad road(t.lib(), face, {}, [&](const QString &text) {
        if (text.contains(QStringLiteral("slowly"))) {
            if (datesLookedAt++ == 0)
                testsupport::holdUntil([&] { return answered.load(); });
            QThread::msleep(1);
        }
        return false;
    });
    qint64 now = 0;
    road.setClock([&now] { return now += 60; });
    // The large file's store waits until the reader is in the slow file and
    // Stop was pressed: the store sees it at its next step and rolls back.
    road.setStepHook([&](const QString &file, int done, int) {
        if (file == QStringLiteral("Big.bas") && done == 1)
            testsupport::holdUntil([&] { return pressed.load(); });
    });
    const auto result = road.run(request(folder.path(), files));

    QVERIFY(pressed);
    QVERIFY(answered);
    QVERIFY2(datesLookedAt < Units / 2, qPrintable(QString::number(datesLookedAt)));
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("Code import was not completed."));
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n") + report});
    QCOMPARE(result.classes, 0);
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
    QVERIFY(!t.lib().abortRequested);
}

// A read of the user's that waits too long while the import itself waits
// for another program's write is told that another program is using the
// library: the import holds nothing then.
void tst_ImportRoad::readRefusedWhileTheImportWaitsForAnotherProgram()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("A.bas"), Module);
    // Another program takes the library whole as the file begins, and lets
    // it go once the user's read was refused.
    std::optional<testsupport::LibraryHeldElsewhere> other;
    struct ReadingFace : RecordingFace
    {
        std::function<void()> onTurn;
        void yieldWhileStoring() override { onTurn(); }
    } face;
    face.onFileStarted = [&](const QString &) { other.emplace(t.path(), t.db()); };
    bool read = false;
    face.onTurn = [&] {
        if (!other || std::exchange(read, true))
            return;
        QVERIFY(other->holds());
        QVERIFY(!datastore::openAppsWithClassCount(t.lib()));
        other.reset();
    };
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 60; });
    road.run(request(folder.path(), {QStringLiteral("A.bas")}));
    QVERIFY(read);
    QCOMPARE(t.messages.shownTexts(),
             (QStringList{datastore::LibraryBusyText + QStringLiteral(" Please try again in a moment."),
                          QStringLiteral("The code has been successfully imported.")}));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 1);
}

// Memory runs out while the store stores a file, small or large (on the
// store's thread), after the file's store wrote a report line of its own:
// the file is rolled back, one report line names it and says why, and the
// files before and after it are stored; nothing is thrown to the window.
void tst_ImportRoad::noMemoryWhileAFileIsStored()
{
    for (const int procedures : {1, 300}) {
        TempLibrary t;
        SourceFolder folder;
        folder.write(QStringLiteral("A.bas"), Module);
        QByteArray big = "Attribute VB_Name = \"Big\"\nSub Twice()\nEnd Sub\nSub Twice()\nEnd Sub\n";
        for (int i = 0; i < procedures; ++i)
            big += "' Does step " + QByteArray::number(i) + "\nSub P" + QByteArray::number(i) + "()\nEnd Sub\n";
        folder.write(QStringLiteral("Big.bas"), big);
        folder.write(QStringLiteral("C.bas"), "Attribute VB_Name = \"C\"\nSub C()\nEnd Sub\n");
        RecordingFace face;
        ImportRoad road(t.lib(), face, [](datastore::Library &, const QString &, const QString &, const QString &comment) {
            if (comment.contains(QStringLiteral("step 0")))
                throw std::bad_alloc();
            return 0;
        });
        const auto result = road.run(request(folder.path(), {QStringLiteral("A.bas"), QStringLiteral("Big.bas"),
                                                             QStringLiteral("C.bas")}));
        QVERIFY(result.ranToResult);
        QCOMPARE(face.reports, QStringList{QStringLiteral(
                                   "The following error(s) occurred during code import:\r\n\r\n"
                                   "  The file Big.bas could not be stored: memory ran out (out of memory).\r\n"
                                   "\r\nThe following files were successfully imported:\r\n\r\n"
                                   "  A.bas\r\n  C.bas\r\n")});
        QCOMPARE(t.scalar(QStringLiteral("SELECT group_concat(className, ',') FROM (SELECT className FROM tblClass "
                                         "WHERE classID > 1 ORDER BY 1)")).toString(),
                 QStringLiteral("C,M"));
        QCOMPARE(t.count(QStringLiteral("tblCode")), 2);
        QCOMPARE(result.problems, 1);
        QVERIFY(t.messages.shown.isEmpty());
    }
}

// The batch that holds the first file is lost while the store waits for
// the reader to parse the second (another program reads the library and
// keeps its commit out): the report names the file it lost and why, before
// the line that says where the run stopped.
void tst_ImportRoad::lostBatchWhileTheNextFileIsRead_isNamed()
{
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("A.bas"), "Attribute VB_Name = \"A\"\nSub A()\nEnd Sub\n");
    folder.write(QStringLiteral("B.bas"),
                 "Attribute VB_Name = \"B\"\n'Created: Ann, slowly\nSub B()\nEnd Sub\n");
    folder.write(QStringLiteral("C.bas"), "Attribute VB_Name = \"C\"\nSub C()\nEnd Sub\n");
    t.exec(QStringLiteral("INSERT INTO tblApplication (appName, appNameKey) VALUES ('Demo', 'demo')"));
    t.messages.answers.push_back(MessageService::No);   // the overwrite question
    t.lib().writeWaitMilliseconds = 300;
    auto other = datastore::Connection::open(t.path());
    QVERIFY(other && (*other)->executeScript(QStringLiteral("BEGIN; SELECT count(*) FROM tblClass;")));
    RecordingFace face;
    // B.bas takes the reader a while: its note's date is looked at slowly.
    ImportRoad road(t.lib(), face, {}, [](const QString &text) {
        if (text.contains(QStringLiteral("slowly")))
            QThread::msleep(300);
        return false;
    });
    road.setClock([] { return qint64(0); });   // no batch ends for the time it took
    const auto result = road.run(request(folder.path(), {QStringLiteral("A.bas"), QStringLiteral("B.bas"),
                                                         QStringLiteral("C.bas")}));
    QVERIFY((*other)->executeScript(QStringLiteral("ROLLBACK")));
    QVERIFY(result.ranToResult);
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(face.reports.size(), 1);
    QVERIFY2(isLockedReport(face.reports.first(), QStringLiteral("A.bas"), 2), qPrintable(face.reports.first()));
    QCOMPARE(result.problems, 1);
}

// Another copy saves in every turn of the event loop that the import lets
// in, and while a box opened in one of them (the stop question) waits for
// its answer: each save goes through at once, the import holding nothing
// of the library then, and the import still stores every file whole.
void tst_ImportRoad::otherCopySaves_inPausesAndWhileABoxIsOpen()
{
    TempLibrary t;
    SourceFolder folder;
    const QStringList files = writeNotedModules(folder, 8);
    OtherCopy other(t.folder());
    QVERIFY(other.lib.connection());
    // A moment, not the two seconds a statement waits by default.
    other.lib.connection()->setBusyTimeout(200);

    struct PausingFace : RecordingFace
    {
        std::function<void()> onPause;
        int pauses = 0;
        void yieldToEvents() override
        {
            ++pauses;
            onPause();
        }
    } face;
    bool asked = false;
    face.onPause = [&] {
        if (face.pauses == 1) {
            // Stop, answered No; the question comes right after this turn.
            t.messages.answers = {MessageService::No};
            t.messages.whileAsking = [&](const QString &) {
                if (!std::exchange(asked, true))
                    other.save(QStringLiteral("asked"));
            };
            importexport::askToStopImport(t.lib(), true);
        } else {
            other.save(QStringLiteral("paused%1").arg(face.pauses));
        }
    };
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 60; });   // turns come often, in the middle of files and between them
    const auto result = road.run(request(folder.path(), files));

    QVERIFY(face.pauses >= 4);
    QCOMPARE(other.refused, QStringList());
    QCOMPARE(other.messages.shownTexts(), QStringList());
    QCOMPARE(storedWords(t, QStringLiteral("asked")), QStringList{QStringLiteral("asked")});
    QCOMPARE(storedWords(t, QStringLiteral("paused%")).size(), face.pauses - 1);
    QCOMPARE(result.classes, 8);
    QCOMPARE(result.procedures, 16);
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("The code has been successfully imported."));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 8);
}

// Another copy saves again and again while a run of a hundred and fifty
// files stores them, each taking a while: every save is stored, none
// waiting even half as long as a statement may.
void tst_ImportRoad::otherCopySaves_whileFilesAreStored()
{
    TempLibrary t;
    SourceFolder folder;
    constexpr int FileCount = 150;
    const QStringList files = writeNotedModules(folder, FileCount);
    std::atomic<bool> importing = true;
    QStringList refused;
    QStringList told;
    int saves = 0;
    std::promise<void> started;
    std::thread saving([&, folderPath = t.folder()] {
        OtherCopy other(folderPath);
        other.lib.connection()->setBusyTimeout(datastore::Connection::BusyTimeoutMs / 2);
        started.set_value();
        while (importing) {
            other.save(QStringLiteral("beside%1").arg(++saves));
            QThread::msleep(10);
        }
        refused = other.refused;
        told = other.messages.shownTexts();
    });
    started.get_future().wait();
    RecordingFace face;
    face.onFileStarted = [](const QString &) { QThread::msleep(10); };
    const auto result = importFiles(t, face, folder.path(), files, QStringLiteral("Demo"));
    importing = false;
    saving.join();

    QVERIFY(saves > 1);
    QCOMPARE(refused, QStringList());
    QCOMPARE(told, QStringList());
    QCOMPARE(storedWords(t, QStringLiteral("beside%")).size(), saves);
    QCOMPARE(result.classes, FileCount);
    QCOMPARE(t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
}

void tst_ImportRoad::fullDisk_endsTheRunWithOneReport()
{
    TempLibrary t;
    SourceFolder folder;
    QStringList files;
    constexpr int FileCount = 40;
    for (int i = 1; i <= FileCount; ++i) {
        QByteArray text = "Attribute VB_Name = \"M" + QByteArray::number(i) + "\"\n";
        for (const char *name : {"A", "B"}) {
            text += QByteArray("Sub ") + name + "()\n";
            for (int line = 0; line < 300; ++line)
                text += "    x = \"" + QByteArray::number(i * 100000 + line * 7) + " some text here\"\n";
            text += "End Sub\n";
        }
        const QString name = QStringLiteral("M%1.bas").arg(i);
        folder.write(name, text);
        files << name;
    }
    RecordingFace face;
    importexport::ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 1000; });   // each file ends its batch
    // A file-size limit stands in for a full disk: writes past it fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(QFileInfo(t.path()).size() + 400 * 1024);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &low) == 0);
    const auto result = road.run(request(folder.path(), files));
    QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);

    QCOMPARE(t.messages.shownTexts(), QStringList());
    QCOMPARE(face.reports.size(), 1);
    const QString report = face.reports.first();
    QCOMPARE(report.count(QStringLiteral("could not be stored: ")), 1);
    QVERIFY2(report.contains(QStringLiteral("file(s) after it were not imported.")), qPrintable(report));
    // The files stored before the failure stay, each whole.
    const int stored = t.count(QStringLiteral("tblClass")) - 1;
    QVERIFY2(stored > 0 && stored < FileCount, qPrintable(QString::number(stored)));
    QCOMPARE(t.count(QStringLiteral("tblCode")), 2 * stored);
    QCOMPARE(result.classes, stored);
    QVERIFY(report.contains(QStringLiteral("  M%1.bas\r\n").arg(stored)));
}

// A file the library fails to store (no illegal characters: the store
// itself failed) is named in the report, and the run never says it
// succeeded or found no code.
void tst_ImportRoad::storeFailureIsAReportLine_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("the only file") << QStringList{QStringLiteral("Bad.bas")};
    QTest::newRow("after a stored file") << QStringList{QStringLiteral("M.bas"), QStringLiteral("Bad.bas")};
    QTest::newRow("before a stored file") << QStringList{QStringLiteral("Bad.bas"), QStringLiteral("M.bas")};
}

void tst_ImportRoad::storeFailureIsAReportLine()
{
    QFETCH(QStringList, files);
    TempLibrary t;
    SourceFolder folder;
    folder.write(QStringLiteral("M.bas"), Module);
    folder.write(QStringLiteral("Bad.bas"), "Attribute VB_Name = \"Bad\"\nSub B()\nEnd Sub\n");
    t.exec(QStringLiteral("CREATE TRIGGER failBad BEFORE INSERT ON tblClass WHEN NEW.className = 'Bad' "
                          "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), files, QStringLiteral("Demo"));
    QVERIFY(result.ranToResult);
    QCOMPARE(t.messages.shownTitles(), QStringList{QStringLiteral("Larkspan Error Message")});
    QCOMPARE(face.reports.size(), 1);
    QString expected = QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                      "  The file Bad.bas could not be stored, so it was not imported.\r\n");
    if (files.contains(QStringLiteral("M.bas")))
        expected += QStringLiteral("\r\nThe following files were successfully imported:\r\n\r\n  M.bas\r\n");
    QCOMPARE(face.reports.first(), expected);
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + int(files.contains(QStringLiteral("M.bas"))));
    QCOMPARE(t.count(QStringLiteral("tblCode")), int(files.contains(QStringLiteral("M.bas"))));
}

// New class and procedure rows wait for the end of their batch and are
// written together. When that write is refused, the batch is stored again
// file by file: the refused file is absent with its report line and its
// error, the files around it are stored exactly as in a run without it.
void tst_ImportRoad::refusedHeldRow_storesTheBatchAgain()
{
    SourceFolder folder;
    const QStringList files = writeNotedModules(folder, 5);
    TempLibrary reference;
    {
        RecordingFace face;
        QStringList without = files;
        without.removeAt(2);
        importFiles(reference, face, folder.path(), without, QStringLiteral("Demo"));
    }
    TempLibrary t;
    t.exec(QStringLiteral("CREATE TRIGGER refuseM3 BEFORE INSERT ON tblClass WHEN NEW.className = 'M3' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), files, QStringLiteral("Demo"));
    QCOMPARE(t.messages.shownTitles(), QStringList{QStringLiteral("Larkspan Error Message")});
    QCOMPARE(face.reports, QStringList{QStringLiteral(
                               "The following error(s) occurred during code import:\r\n\r\n"
                               "  The file M3.bas could not be stored, so it was not imported.\r\n"
                               "\r\nThe following files were successfully imported:\r\n\r\n"
                               "  M1.bas\r\n  M2.bas\r\n  M4.bas\r\n  M5.bas\r\n")});
    QCOMPARE(result.classes, 4);
    QCOMPARE(result.procedures, 8);
    QCOMPARE(result.problems, 1);
    QCOMPARE(face.treeUpdates, 4);
    QCOMPARE(keyedDump(t), keyedDump(reference));
}

// A stop right after a batch that was stored again (a row of it refused)
// keeps the files of that batch whole and ends the run there.
void tst_ImportRoad::refusedHeldRow_afterAStop()
{
    SourceFolder folder;
    const QStringList files = writeNotedModules(folder, 5);
    TempLibrary t;
    t.exec(QStringLiteral("CREATE TRIGGER refuseM2 BEFORE INSERT ON tblClass WHEN NEW.className = 'M2' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    StoppingFace face;
    face.lib = &t.lib();
    face.stopIn = QStringLiteral("Importing M4.bas");
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&] { return face.inIt ? now += 300 : now; });   // the event loop comes in only after M4
    road.run(request(folder.path(), files));
    QCOMPARE(t.messages.shownTitles(),
             (QStringList{QStringLiteral("Larkspan Error Message"), QStringLiteral("Import Code")}));
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("Code import was not completed."));
    const auto classes = t.db().query(QStringLiteral("SELECT className FROM tblClass WHERE classID > 1 ORDER BY classID"));
    QVERIFY(classes);
    QStringList names;
    for (const auto &row : classes->rows())
        names << row.at(0).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("M1"), QStringLiteral("M3"), QStringLiteral("M4")}));
    QCOMPARE(t.count(QStringLiteral("tblCode")), 6);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tbl_Author_Link")).toInt(), 3);   // one for each class
}

// Two files whose paths differ only in letter case would name one class:
// the second finds the class the first stored, though its row was still
// held, and is refused with a report line naming it rather than merged
// into that class.
void tst_ImportRoad::fileOfAHeldClassPath_findsIt()
{
    SourceFolder folder;
    folder.write(QStringLiteral("Same.bas"), "Attribute VB_Name = \"Same\"\nSub A()\nEnd Sub\n");
    folder.write(QStringLiteral("same.bas"), "Attribute VB_Name = \"Same\"\nSub B()\nEnd Sub\n");
    TempLibrary t;
    RecordingFace face;
    const auto result = importFiles(t, face, folder.path(), {QStringLiteral("Same.bas"), QStringLiteral("same.bas")},
                                    QStringLiteral("Demo"));
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 1);
    QCOMPARE(result.classes, 1);
    QCOMPARE(face.reports,
             QStringList{QStringLiteral("The following error(s) occurred during code import:\r\n\r\n"
                                        "  The file same.bas was not imported: its class would be the class of the "
                                        "file Same.bas, whose path differs from its own only in letter case.\r\n"
                                        "\r\nThe following files were successfully imported:\r\n\r\n"
                                        "  Same.bas\r\n")});
    const QString text = classDI(t, QStringLiteral("Same"));
    QVERIFY2(text.contains(QStringLiteral("'***Procedure A()***")) && !text.contains(QStringLiteral("B()")),
             qPrintable(text));
}

void tst_ImportRoad::timeLabelAndStopQuestion()
{
    QCOMPARE(ImportRoad::timeLabel(3725), QStringLiteral("Time: 1 :2 :5"));
    QCOMPARE(ImportRoad::timeLabel(59), QStringLiteral("Time: 0 :0 :59"));
    TempLibrary t;
    t.messages.answers = {MessageService::Yes, MessageService::No};
    QVERIFY(importexport::askToStopImport(t.lib(), true));
    QVERIFY(t.lib().abortRequested);
    // Before anything was stored (or during a listing) it says so.
    QVERIFY(!importexport::askToStopImport(t.lib(), false));
    QVERIFY(!t.lib().abortRequested);
    QCOMPARE(t.messages.shown.first().text,
             QStringLiteral("Some code has been imported.  Are you sure you want to stop? \r\n\r\n"
                            "           Click Yes to stop.  Click No to continue."));
    QCOMPARE(t.messages.shown.last().text,
             QStringLiteral("No code has been imported yet.  Are you sure you want to stop? \r\n\r\n"
                            "           Click Yes to stop.  Click No to continue."));
    QCOMPARE(t.messages.shown.first().title, QStringLiteral("Import Code File"));
    QCOMPARE(t.messages.shown.first().style, MessageService::Question | MessageService::YesNo);
}

// Another copy of the program deletes the run's application while the run
// goes on: between two batches, or while the first file's rows are held in
// the open batch (its delete waits for the batch's commit). Nothing more
// is stored for it: the file the next batch begins with is reported as
// not stored, the application named as deleted, with the files after it;
// its node leaves the tree, and no row is left without its owner.
void tst_ImportRoad::applicationDeletedDuringARun_data()
{
    QTest::addColumn<bool>("whileHeld");
    QTest::newRow("between two batches") << false;
    QTest::newRow("while a file's rows are held") << true;
}

void tst_ImportRoad::applicationDeletedDuringARun()
{
    QFETCH(bool, whileHeld);
    TempLibrary t;
    SourceFolder folder;
    QStringList files = writeNotedModules(folder, 3);
    if (whileHeld) {
        // Stored on the store's thread, its new rows held until the commit.
        QByteArray big = "Attribute VB_Name = \"Big\"\n' Keeps many\n";
        for (int i = 0; i < 300; ++i)
            big += "' Step " + QByteArray::number(i) + " of many\nSub P" + QByteArray::number(i) + "()\nEnd Sub\n";
        folder.write(QStringLiteral("Big.bas"), big);
        files.first() = QStringLiteral("Big.bas");
    }
    // The other copy looks the application up and deletes it; a delete
    // refused while the import holds the library is tried again.
    std::atomic<int> deletedApp = 0;
    std::atomic<bool> deleted = false;
    const auto deleteIt = [&] {
        OtherCopy other(t.folder());
        deletedApp = datastore::getAppIDByName(other.lib, QStringLiteral("Demo"));
        for (int tries = 0; tries < 20 && !deleted; ++tries)
            deleted = datastore::deleteApplication(other.lib, deletedApp);
    };
    std::thread deleting;
    struct DeletingFace : RecordingFace
    {
        std::function<void()> onTurn;
        void yieldToEvents() override { onTurn(); }
    } face;
    face.onTurn = [&] {
        // Between batches: the first file is committed.
        if (deleting.joinable())
            deleting.join();
        else if (!whileHeld && !deletedApp && face.contents == QStringList{QStringLiteral("Importing M1.bas")})
            deleteIt();
    };
    ImportRoad road(t.lib(), face);
    // Each file is a batch of its own.
    qint64 now = 0;
    road.setClock([&now] { return now += 300; });
    // In the middle of the large file (its rows held, its batch open) the
    // other copy begins its delete, which waits for the library.
    road.setStepHook([&](const QString &file, int done, int) {
        if (whileHeld && file == QStringLiteral("Big.bas") && done == 1) {
            deleting = std::thread(deleteIt);
            QThread::msleep(100);
        }
    });
    const auto result = road.run(request(folder.path(), files));
    if (deleting.joinable())
        deleting.join();

    QVERIFY(deleted);
    QCOMPARE(danglingReferences(t.db()), QStringList());
    QCOMPARE(unlinkedSharedRows(t.db()), QStringList());
    QVERIFY(result.ranToResult);
    QCOMPARE(face.reports, QStringList{QStringLiteral(
                               "The following error(s) occurred during code import:\r\n\r\n"
                               "  The file M2.bas could not be stored: the application 'Demo' has been deleted.\r\n"
                               "  The import stopped there: the 1 file(s) after it were not imported.\r\n"
                               "\r\nThe following files were successfully imported:\r\n\r\n  ")
                               + files.first() + CrLf});
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'|')));
    QCOMPARE(face.deletedApplications, QList<int>{deletedApp.load()});
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
}

// The overwrite question is answered after another copy of the program
// deleted the application: nothing is imported, into "Application
// Undefined" least of all; the user is told that the application has been
// deleted, its node leaves the tree, and the run does not reach its result
// (the dialog keeps what was typed).
void tst_ImportRoad::overwriteAnsweredAfterTheApplicationWasDeleted()
{
    for (const int answer : {MessageService::Yes, MessageService::No}) {
        TempLibrary t;
        SourceFolder folder;
        const QStringList files = writeNotedModules(folder, 2);
        t.exec(QStringLiteral("INSERT INTO tblApplication (appName, appNameKey) VALUES ('Demo', 'demo')"));
        const int appID = t.scalar(QStringLiteral("SELECT appID FROM tblApplication WHERE appName = 'Demo'")).toInt();
        OtherCopy other(t.folder());
        t.messages.answers = {answer};
        t.messages.whileAsking = [&](const QString &prompt) {
            if (prompt == OverwriteQuestion)
                QVERIFY(datastore::deleteApplication(other.lib, appID));
        };
        RecordingFace face;
        const auto result = importFiles(t, face, folder.path(), files, QStringLiteral("Demo"));
        QCOMPARE(danglingReferences(t.db()), QStringList());
        QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
        QCOMPARE(t.count(QStringLiteral("tblCode")), 0);
        QVERIFY(!result.ranToResult);
        QCOMPARE(t.messages.shownTexts(),
                 (QStringList{OverwriteQuestion, QStringLiteral("This application has been deleted.")}));
        QCOMPARE(t.messages.last().title, QStringLiteral("Larkspan Information"));
        QCOMPARE(face.deletedApplications, QList<int>{appID});
        QCOMPARE(face.progressShown, 0);
        QVERIFY(face.reports.isEmpty());
    }
}

// Another program keeps the library whole (BEGIN EXCLUSIVE), from before
// Import is pressed, or taken while the run waits behind its BEGIN
// IMMEDIATE: the run waits for it as for any write of another program,
// the progress window (and its Stop) shown, and stores its files once the
// lock goes. Where the lock outlasts the wait, nothing is stored and the
// report names the files not imported and the other program. The run
// never blames itself ("Larkspan is importing code just now.").
void tst_ImportRoad::anotherProgramsExclusiveLock_data()
{
    QTest::addColumn<bool>("afterImmediate");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("letGo");
    QTest::newRow("exclusive, new application") << false << false << true;
    QTest::newRow("exclusive, existing application") << false << true << true;
    QTest::newRow("exclusive, outlasts the wait") << false << false << false;
    QTest::newRow("exclusive after immediate, new application") << true << false << true;
    QTest::newRow("exclusive after immediate, outlasts the wait") << true << false << false;
}

void tst_ImportRoad::anotherProgramsExclusiveLock()
{
    QFETCH(bool, afterImmediate);
    QFETCH(bool, existing);
    QFETCH(bool, letGo);
    TempLibrary t;
    SourceFolder folder;
    const QStringList files = writeModules(folder, 2);
    if (existing)
        t.exec(QStringLiteral("INSERT INTO tblApplication (appName, appNameKey) VALUES ('Demo', 'demo')"));
    const int apps = t.count(QStringLiteral("tblApplication"));
    if (existing)
        t.messages.answers = {MessageService::Yes};
    t.lib().writeWaitMilliseconds = letGo ? 30000 : 300;

    // The other program. Where it takes the library whole only once the
    // run waits, it keeps its locks past its commit, so that the run
    // cannot slip in between.
    auto other = datastore::Connection::open(t.path());
    QVERIFY(other);
    const auto run = [&](const char *sql) { QVERIFY((*other)->executeScript(QString::fromLatin1(sql))); };
    if (afterImmediate)
        run("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE");
    else
        run("BEGIN EXCLUSIVE");
    bool whole = !afterImmediate;
    bool holding = true;
    const auto readable = [&] {
        auto probe = datastore::Connection::open(t.path(), datastore::Connection::Create::No, 0);
        return static_cast<bool>(probe);
    };
    struct WaitingFace : RecordingFace
    {
        std::function<void()> onTurn;
        void yieldWhileStoring() override { onTurn(); }
    } face;
    int turnsWaited = 0;
    bool wasReadable = true;
    face.onTurn = [&] {
        if (!holding || face.progressShown == 0)
            return;
        if (!whole) {
            run("INSERT INTO tblCommonWord (commonWord) VALUES ('held'); COMMIT");
            whole = true;
        }
        wasReadable = readable();
        if (letGo && ++turnsWaited == 3) {
            run(afterImmediate ? "PRAGMA locking_mode = NORMAL; SELECT count(*) FROM tblCommonWord" : "ROLLBACK");
            holding = false;
        }
    };
    ImportRoad road(t.lib(), face);
    qint64 now = 0;
    road.setClock([&now] { return now += 60; });
    const auto result = road.run(request(folder.path(), files));
    if (holding)
        run(afterImmediate ? "PRAGMA locking_mode = NORMAL; SELECT count(*) FROM tblCommonWord" : "ROLLBACK");

    for (const QString &text : t.messages.shownTexts())
        QVERIFY2(!text.startsWith(datastore::ImportBusyText), qPrintable(text));
    QVERIFY(whole);
    QVERIFY(!wasReadable);
    QCOMPARE(face.progressShown, 1);
    QCOMPARE(face.progressClosed, 1);
    QVERIFY(result.ranToResult);
    // The question is asked once the application could be looked up: at
    // once beside a write, once the lock went where the library was kept
    // whole, never where that outlasted the wait.
    QStringList expected;
    if (existing && (afterImmediate || letGo))
        expected << OverwriteQuestion;
    if (letGo) {
        QCOMPARE(t.messages.shownTexts(), expected << QStringLiteral("The code has been successfully imported."));
        QCOMPARE(t.count(QStringLiteral("tblClass")), 1 + 2);
        return;
    }
    QCOMPARE(t.messages.shownTexts(), expected);
    QCOMPARE(face.reports.size(), 1);
    QVERIFY2(isLockedReport(face.reports.first(), QStringLiteral("M1.bas"), 1), qPrintable(face.reports.first()));
    QCOMPARE(result.problems, 1);
    QCOMPARE(t.count(QStringLiteral("tblClass")), 1);
    QCOMPARE(t.count(QStringLiteral("tblApplication")), apps);
}

QTEST_GUILESS_MAIN(tst_ImportRoad)
#include "tst_importroad.moc"
