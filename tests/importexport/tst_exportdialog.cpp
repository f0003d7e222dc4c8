// The export dialog and road: an application to a folder with its
// subfolders, the five-button question, paths that would lead out of the
// folder, write failures, one class and one procedure, the folder picker,
// and export followed by a new import.
#include "dialogfixture.h"
#include "filesizelimit.h"
#include "importfixture.h"

#include "browser/helpviewer.h"
#include "importexport/road/exportroad.h"
#include "importexport/road/importroad.h"

#include <QDirIterator>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <QTemporaryDir>
#include <QTest>

using namespace larkspan;
using namespace importtest;
using datastore::MessageService;
using importexport::ExportDialog;

namespace {

// Top holds two procedures and Mid and Low one each, four in all, which the round trip counts.
// These sources end lines with LF only; the exported text checked in later tests has CRLF.
const QByteArray TopModule = "Attribute VB_Name = \"Top\"\nOption Explicit\n\nSub First(x)\n    x = 1\nEnd Sub\n\n"
                             "Function Second() As Long\n    Second = 2\nEnd Function\n";
const QByteArray MidModule = "Attribute VB_Name = \"Mid\"\n' Middle module\nPublic Sub Work()\nEnd Sub\n";
const QByteArray LowModule = "Attribute VB_Name = \"Low\"\nPrivate Sub Deep()\n    Debug.Print 1\nEnd Sub\n";

// The three modules sit at depths zero, one and two of a temporary folder, so an export has to
// rebuild subfolders. The folder and its files go when the object does.
struct Sources
{
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    Sources()
    {
        writeFile(dir.filePath(QStringLiteral("Top.bas")), TopModule);
        writeFile(dir.filePath(QStringLiteral("lib/Mid.bas")), MidModule);
        writeFile(dir.filePath(QStringLiteral("lib/deep/Low.bas")), LowModule);
    }
};

// Imports through the shared fixture with a face that only records, then clears the messages so
// that a test sees only those of its own export. The new application is then found again by its
// name.
int importFolder(testsupport::TempLibrary &t, const QString &folder, const QStringList &files, const QString &appName)
{
    RecordingFace face;
    importFiles(t, face, folder, files, appName);
    t.messages.clear();
    return t.scalar(QStringLiteral("SELECT appID FROM tblApplication WHERE appName = ?1"), {appName}).toInt();
}

// Relative to the source folder, with "/" between folders; these are also the files that a full
// export must write back.
const QStringList SourceFiles{QStringLiteral("Top.bas"), QStringLiteral("lib/Mid.bas"),
                              QStringLiteral("lib/deep/Low.bas")};

// Paths come back relative and sorted by code unit, so capitals sort before small letters and "/"
// before a backslash. That is why "Top.bas" precedes "lib/Mid.bas", and "lib/Mid.bas" precedes
// "lib/deep/Low.bas".
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// One "class|procedure|code" string per procedure, ordered by class and then by procedure name, so
// the lists of two applications can be compared whole.
QStringList procedures(testsupport::TempLibrary &t, int appID)
{
    QStringList rows;
    auto rs = t.db().query(QStringLiteral("SELECT c.className, d.codeName, d.code FROM tblCode d JOIN tblClass c ON "
                                          "c.classID = d.classID WHERE c.appID = ?1 ORDER BY 1, 2"),
                           {appID});
    for (const auto &row : rs->rows())
        rows << row.at(0).toString() + u'|' + row.at(1).toString() + u'|' + row.at(2).toString();
    return rows;
}

// Looks the class up by name alone, over every application in the library.
int classID(testsupport::TempLibrary &t, const QString &name)
{
    return t.scalar(QStringLiteral("SELECT classID FROM tblClass WHERE className = ?1"), {name}).toInt();
}

} // namespace

class tst_ExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void applicationRoundTrip();
    void fiveButtonSequences_data();
    void fiveButtonSequences();
    void pathsLeadingOutAreRefused();
    void writeFailuresAreReported_data();
    void writeFailuresAreReported();
    void fullDiskKeepsTheUsersFiles();
    void linkNamedLikeTheFileIsRefused_data();
    void linkNamedLikeTheFileIsRefused();
    void classesWithoutPathAreNoSuccess();
    void oneClassAndOneProcedure();
    void pickerAndSameLocation();
    void helpInEveryExportWindow();
    void exportsWhatItWasOpenedFor();
    void backslashInANameStaysInTheName();
    void oneFileNeverTakesTwoClasses_data();
    void oneFileNeverTakesTwoClasses();
    void procedureWithoutMarkerIsReported();
    void cancelReportsTheFilesWritten();
};

void tst_ExportDialog::applicationRoundTrip()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    QTemporaryDir out;
    // Class and code 0 ask for the whole application; other tests pass a class ID for one class,
    // and a class ID with a code ID for one procedure.
    ExportDialog *dialog = win.openExport(appID, 0, 0, QStringLiteral("Export application: Multi"));
    QVERIFY(dialog);
    auto *exportButton = win.child<QPushButton>(importexport::ExportDialogName, QStringLiteral("cmdExport"));
    QVERIFY(!exportButton->isEnabled());
    shoot(dialog, QStringLiteral("export-dialog"));
    // Setting a destination is what enables the export button.
    dialog->setDestination(out.path());
    QVERIFY(exportButton->isEnabled());
    // The second screenshot shows the dialog's layout at a larger size.
    dialog->resize(640, 260);
    shoot(dialog, QStringLiteral("export-dialog-large"));
    exportButton->click();
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The application has been successfully exported.")});
    QCOMPARE(win.t.messages.shownTitles(), QStringList{QStringLiteral("Export application")});
    QCOMPARE(filesUnder(out.path()), (QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/Mid.bas"),
                                                  QStringLiteral("lib/deep/Low.bas")}));
    QVERIFY(win.unscripted.isEmpty());

    // The written files import into a new application as the same procedures.
    const int again = importFolder(win.t, out.path(), SourceFiles, QStringLiteral("Again"));
    // The new application gets a higher ID, so the two procedure lists compared below come from
    // different rows.
    QVERIFY(again > appID);
    QCOMPARE(procedures(win.t, again), procedures(win.t, appID));
    QCOMPARE(procedures(win.t, appID).size(), 4);
}

// questions counts how often the overwrite question came up, written how many of the three old
// files were replaced, and completed is what exportNow returned. "Yes to all" answers once for all
// three files. "No to all" and Cancel end the run with false, while answering each question, even
// No every time, lets it complete.
void tst_ExportDialog::fiveButtonSequences_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("completed");
    QTest::newRow("No each time") << QStringList{u"cmdNo"_qs, u"cmdNo"_qs, u"cmdNo"_qs} << 3 << 0 << true;
    QTest::newRow("No, Yes, No") << QStringList{u"cmdNo"_qs, u"cmdYes"_qs, u"cmdNo"_qs} << 3 << 1 << true;
    QTest::newRow("Yes to all") << QStringList{u"cmdYesToAll"_qs} << 1 << 3 << true;
    QTest::newRow("No, then No to all") << QStringList{u"cmdNo"_qs, u"cmdNoToAll"_qs} << 2 << 0 << false;
    QTest::newRow("Cancel") << QStringList{u"cmdCancel"_qs} << 1 << 0 << false;
}

void tst_ExportDialog::fiveButtonSequences()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, questions);
    QFETCH(int, written);
    QFETCH(bool, completed);
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    // A class without a path is listed in the report, never written.
    win.t.exec(QStringLiteral("INSERT INTO tblClass (className, appID, languageID, classDI) VALUES ('Pathless', ?1, 1, '')"),
               {appID});
    QTemporaryDir out;
    // Every target file exists with "old" in it, so each class file raises the question unless an
    // earlier answer covers the rest.
    for (const QString &file : SourceFiles)
        writeFile(QDir(out.path()).filePath(file), "old");
    win.answerOverwrite(buttons);
    // From here on, each report the export opens is kept as text in win.reports.
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    // The return value tells a run that went to its end from one stopped by the user.
    const bool ran = dialog->exportNow();
    QCOMPARE(win.questions.size(), questions);
    // The question starts with two blanks, so splitting at blanks gives "", "", "The", "file" and
    // the path as part 4. The path is taken from the text itself, and only the wording around it
    // is checked.
    QCOMPARE(win.questions.first(), QStringLiteral("  The file %1 already exists.\n\nWould you like to overwrite the file?")
                                        .arg(win.questions.first().section(u' ', 4, 4)));
    int overwritten = 0;
    for (const QString &file : SourceFiles)
        overwritten += readFile(QDir(out.path()).filePath(file)) != "old";
    QCOMPARE(overwritten, written);
    QCOMPARE(ran, completed);
    // A class left out is no success: the report says so instead.
    QVERIFY(!win.t.messages.shownTexts().contains(QStringLiteral("The application has been successfully exported.")));
    // A completed run reports the pathless class and claims no success. A run stopped by "No to
    // all" or Cancel reports nothing and leaves the dialog loaded.
    if (completed) {
        QCOMPARE(win.reports.size(), 1);
        QVERIFY(win.reports.first().startsWith(QStringLiteral(
            "The classes listed below are not exported, because they do not have path.\r\nPathless\r\n")));
    } else {
        QVERIFY(win.reports.isEmpty());
        QVERIFY(win.registry.loaded(importexport::ExportDialogName));
    }
    QVERIFY(win.unscripted.isEmpty());
}

// Three ways out of the export folder are tried: a parent step, an absolute path into another
// folder, and a path through a link that sits inside the export folder but leads to that other
// folder. The run still returns true, yet writes none of them.
void tst_ExportDialog::pathsLeadingOutAreRefused()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    QTemporaryDir out;
    QTemporaryDir elsewhere;
    const QString absolute = QDir(elsewhere.path()).filePath(QStringLiteral("x.bas"));
    // The link sits inside the export folder, so only following it shows that Low's path leaves
    // the folder.
    QVERIFY(QFile::link(elsewhere.path(), QDir(out.path()).filePath(QStringLiteral("link"))));
    win.t.exec(QStringLiteral("UPDATE tblClass SET classPathInApp = '../x.bas' WHERE className = 'Top'"));
    win.t.exec(QStringLiteral("UPDATE tblClass SET classPathInApp = ?1 WHERE className = 'Mid'"), {absolute});
    // The stored path holds one backslash; the report below still counts it as leading outside.
    win.t.exec(QStringLiteral("UPDATE tblClass SET classPathInApp = 'link\\x.bas' WHERE className = 'Low'"));
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    QVERIFY(dialog->exportNow());
    // No success message: the closing message counts the refused files.
    QCOMPARE(win.t.messages.shownTexts(),
             QStringList{QStringLiteral("3 files could not be written, so the application has not been fully exported.")});
    // Nothing reached the other folder, nor the parent of the export folder.
    QCOMPARE(filesUnder(elsewhere.path()), QStringList{});
    QVERIFY(!QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("../x.bas"))));
    QCOMPARE(win.reports.size(), 1);
    const QString report = win.reports.first();
    for (const QString &line : {QStringLiteral("  The class Top was not exported: its path ../x.bas leads outside the "
                                               "export folder.\r\n"),
                                QStringLiteral("  The class Mid was not exported: its path ") + absolute
                                    + QStringLiteral(" leads outside the export folder.\r\n"),
                                QStringLiteral("  The class Low was not exported: its path link\\x.bas leads outside "
                                               "the export folder.\r\n")})
        QVERIFY2(report.contains(line), qPrintable(report));
    QVERIFY(!report.contains(QStringLiteral("successfully exported")));
}

// A file or folder of the export that cannot be written: one plain
// message counts the files, the report names each with the reason, and no
// error box comes first.
void tst_ExportDialog::writeFailuresAreReported_data()
{
    QTest::addColumn<QString>("blocker");   // a folder (ending in "/") or a file that stands in the way
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("written");
    // A folder named like the file makes strerror(EISDIR) the reason for that one file, while the
    // two files under lib are still written.
    QTest::newRow("a folder where the file would go")
        << QStringLiteral("Top.bas/") << QStringList{QStringLiteral("Top.bas")} << QString::fromLocal8Bit(strerror(EISDIR))
        << QStringList{QStringLiteral("lib/deep/Low.bas"), QStringLiteral("lib/Mid.bas")};
    // A plain file named lib stops both files beneath it with ENOTDIR; only Top.bas is written.
    QTest::newRow("a file where a folder would go")
        << QStringLiteral("lib") << QStringList{QStringLiteral("lib/deep/Low.bas"), QStringLiteral("lib/Mid.bas")}
        << QString::fromLocal8Bit(strerror(ENOTDIR)) << QStringList{QStringLiteral("Top.bas")};
    // The permission row is left out when running as root, because root can write into a folder
    // without write permission and the failure would not come.
    if (geteuid() != 0)
        QTest::newRow("a folder that cannot be written")
            << QStringLiteral("lib/") << QStringList{QStringLiteral("lib/deep/Low.bas"), QStringLiteral("lib/Mid.bas")}
            << QString::fromLocal8Bit(strerror(EACCES)) << QStringList{QStringLiteral("Top.bas")};
}

void tst_ExportDialog::writeFailuresAreReported()
{
    QFETCH(QString, blocker);
    QFETCH(QStringList, failed);
    QFETCH(QString, reason);
    QFETCH(QStringList, written);
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    QTemporaryDir out;
    const QString blocking = QDir(out.path()).filePath(blocker);
    // A trailing "/" makes the blocker a folder; otherwise it is a file with some text in it.
    if (blocker.endsWith(u'/'))
        QVERIFY(QDir().mkpath(blocking));
    else
        writeFile(blocking, "in the way\n");
    // A folder the user may read but not write.
    const bool locked = QTest::currentDataTag() == QByteArray("a folder that cannot be written");
    // Only reading and entering are left to the owner, so creating lib/Mid.bas and lib/deep fails
    // with EACCES.
    if (locked)
        QVERIFY(QFile::setPermissions(blocking, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    win.answerOverwrite({QStringLiteral("cmdYesToAll")});
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    // Failed files do not make exportNow return false; the run still goes to its end.
    QVERIFY(dialog->exportNow());
    // Write permission comes back before the checks, so the temporary folder can still be removed
    // when the test ends.
    if (locked)
        QFile::setPermissions(blocking, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One failed file reads "1 file", two read "2 files".
    const QString count = failed.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(failed.size());
    QCOMPARE(win.t.messages.shownTexts(),
             QStringList{count + QStringLiteral(" could not be written, so the application has not been fully exported.")});
    QCOMPARE(win.t.messages.shownTitles(), QStringList{QStringLiteral("Export application")});
    QCOMPARE(win.reports.size(), 1);
    // The report lists each failed file with the system's error text and a period. Then come a
    // blank line and a heading, followed by the written files, each indented by two blanks and
    // ended by CRLF, in the order the row gives.
    QString expected;
    for (const QString &file : failed)
        expected += QStringLiteral("  The file ") + QDir(out.path()).filePath(file) + QStringLiteral(" could not be written: ")
                    + reason + QStringLiteral(".\r\n");
    expected += QStringLiteral("\r\nThe following files were successfully exported:\r\n\r\n");
    for (const QString &file : written)
        expected += QStringLiteral("  ") + QDir(out.path()).filePath(file) + QStringLiteral("\r\n");
    QCOMPARE(win.reports.first(), expected);
    // The dialog stays open for another try.
    QVERIFY(win.registry.loaded(importexport::ExportDialogName));
}

// An export over the user's files on a disk that fills up: every file keeps
// its old content, each is named in the report with the cause, and one
// plain message counts them.
void tst_ExportDialog::fullDiskKeepsTheUsersFiles()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    QTemporaryDir out;
    // Every module the export writes is longer than the 16-byte limit used below, so no write can
    // finish.
    const QByteArray users = "' the user's own text, longer than what the disk still takes\r\n";
    for (const QString &file : SourceFiles)
        writeFile(QDir(out.path()).filePath(file), users);
    win.answerOverwrite({QStringLiteral("cmdYesToAll")});
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    // underFileSizeLimit runs the export with files capped at 16 bytes, so each write past that
    // fails with EFBIG, as it would on a full disk.
    QVERIFY(underFileSizeLimit(16, [&] { return dialog->exportNow(); }));
    for (const QString &file : SourceFiles)
        QCOMPARE(readFile(QDir(out.path()).filePath(file)), users);
    // The same three files and nothing else remain: no half-written or temporary file is left
    // beside them.
    QCOMPARE(filesUnder(out.path()), (QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/Mid.bas"),
                                                  QStringLiteral("lib/deep/Low.bas")}));
    QCOMPARE(win.t.messages.shownTitles(), QStringList{QStringLiteral("Export application")});
    QCOMPARE(win.t.messages.last().text,
             QStringLiteral("3 files could not be written, so the application has not been fully exported."));
    QCOMPARE(win.reports.size(), 1);
    for (const QString &file : SourceFiles)
        QVERIFY(win.reports.first().contains(QStringLiteral("  The file ") + QDir(out.path()).filePath(file)
                                             + QStringLiteral(" could not be written: ")
                                             + QString::fromLocal8Bit(strerror(EFBIG)) + QStringLiteral(".\r\n")));
}

// A link that bears the class file's name in the chosen folder, leading to
// a file elsewhere (or to none yet): class and procedure export write
// nothing through it, as the application export does not.
void tst_ExportDialog::linkNamedLikeTheFileIsRefused_data()
{
    // procedure chooses procedure export of Work() in class Mid over class export; dangling leaves
    // the link's target missing.
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("class, existing file outside") << false << false;
    QTest::newRow("class, dangling link") << false << true;
    QTest::newRow("procedure, existing file outside") << true << false;
    QTest::newRow("procedure, dangling link") << true << true;
}

void tst_ExportDialog::linkNamedLikeTheFileIsRefused()
{
    QFETCH(bool, procedure);
    QFETCH(bool, dangling);
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    QTemporaryDir out;
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("theirs.bas"));
    if (!dangling)
        writeFile(outside, "theirs");
    // The link is named like Mid's file and sits in the export folder, but it leads to the other
    // folder.
    const QString dest = QDir(out.path()).filePath(QStringLiteral("Mid.bas"));
    QVERIFY(QFile::link(outside, dest));
    const int mid = classID(win.t, QStringLiteral("Mid"));
    const int codeID = win.t.scalar(QStringLiteral("SELECT codeID FROM tblCode WHERE codeName = 'Work()'")).toInt();
    win.answerOverwrite({QStringLiteral("cmdYes")});
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, mid, procedure ? codeID : 0);
    // Class and procedure export take a file, so the destination is the link's own path.
    dialog->setDestination(dest);
    // Yes is queued for any yes-or-no box, so nothing checked below comes from a No answer.
    win.t.messages.answers = {MessageService::Yes, MessageService::Yes};
    dialog->exportNow();
    // readFile gives "<missing>" for a path with no file, so the dangling case shows that no file
    // was made through the link either.
    QCOMPARE(readFile(outside), dangling ? QByteArray("<missing>") : QByteArray("theirs"));
    QVERIFY(QFileInfo(dest).isSymLink());
    // The refusal comes before the overwrite question, which never shows.
    QVERIFY(win.questions.isEmpty());
    // Procedure export calls its item "code" in the closing message.
    const QString kind = procedure ? QStringLiteral("code") : QStringLiteral("class");
    QCOMPARE(win.t.messages.shownTexts(),
             QStringList{QStringLiteral("1 file could not be written, so the ") + kind
                         + QStringLiteral(" has not been fully exported.")});
    QCOMPARE(win.reports.size(), 1);
    QVERIFY2(win.reports.first().startsWith(QStringLiteral("  The file ") + dest
                                            + QStringLiteral(" is a link, which could lead outside the export "
                                                             "folder, so it was not written.\r\n")),
             qPrintable(win.reports.first()));
}

// Classes without a path are not exported: the run says so in its report
// and claims no success.
void tst_ExportDialog::classesWithoutPathAreNoSuccess()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    // With Mid's path set to NULL, the run shows no message box at all. The report begins with the
    // list of pathless classes, and only Top's and Low's files are written.
    win.t.exec(QStringLiteral("UPDATE tblClass SET classPathInApp = NULL WHERE className = 'Mid'"));
    QTemporaryDir out;
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    QVERIFY(dialog->exportNow());
    QCOMPARE(win.t.messages.shownTexts(), QStringList{});
    QCOMPARE(win.reports.size(), 1);
    QVERIFY(win.reports.first().startsWith(
        QStringLiteral("The classes listed below are not exported, because they do not have path.\r\nMid\r\n")));
    QCOMPARE(filesUnder(out.path()), (QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/deep/Low.bas")}));
}

void tst_ExportDialog::oneClassAndOneProcedure()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    const int top = classID(win.t, QStringLiteral("Top"));
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("One.bas"));

    // Class export needs a file name: the folder alone is refused with a message and false, and
    // the same dialog then takes a file path.
    ExportDialog *dialog = win.openExport(appID, top, 0);
    dialog->setDestination(out.path());
    QVERIFY(!dialog->exportNow());
    QCOMPARE(win.t.messages.last().text, QStringLiteral("Please enter a file name with extention."));
    dialog->setDestination(file);
    QVERIFY(dialog->exportNow());
    QCOMPARE(win.t.messages.last().text, QStringLiteral("The class has been successfully exported."));
    QCOMPARE(win.t.messages.last().title, QStringLiteral("Export class"));
    QVERIFY(readFile(file).startsWith("Attribute VB_Name = \"Top\"\n"));   // in its source's form

    // Answered No: nothing is written and nothing claims success.
    writeFile(file, "old");
    QTest::qWait(0);   // the closed dialog goes
    // No to the overwrite question leaves the file as it was, returns false and says the class was
    // not exported.
    win.answerOverwrite({QStringLiteral("cmdNo")});
    dialog = win.openExport(appID, top, 0);
    dialog->setDestination(file);
    QVERIFY(!dialog->exportNow());
    QCOMPARE(readFile(file), QByteArray("old"));
    QCOMPARE(win.t.messages.last().text, QStringLiteral("The class has not been exported."));

    // A procedure to an existing file: Yes appends, No overwrites, Cancel keeps.
    const int codeID = win.t.scalar(QStringLiteral("SELECT codeID FROM tblCode WHERE codeName = 'Work()'")).toInt();
    QVERIFY(codeID > 0);
    const QByteArray work = "Public Sub Work()\r\nEnd Sub\r\n";   // then the file's final line end
    const QString proc = QDir(out.path()).filePath(QStringLiteral("work.bas"));
    // Each answer starts from a file holding "old" with no line end, and from a fresh dialog for
    // Work() of class Mid; only Cancel makes exportNow return false.
    for (const int answer : {MessageService::Yes, MessageService::No, MessageService::Cancel}) {
        writeFile(proc, "old");
        QTest::qWait(0);
        dialog = win.openExport(appID, classID(win.t, QStringLiteral("Mid")), codeID);
        dialog->setDestination(proc);
        win.t.messages.answers = {answer};
        QCOMPARE(dialog->exportNow(), answer != MessageService::Cancel);
        // With Yes the file reads "old", CRLF, Mid's comment line "' Middle module" and then the
        // procedure; with No it no longer starts that way. Both end with Work's text and one more
        // CRLF.
        const QByteArray bytes = readFile(proc);
        // Appended after a last line without a line end, on a line of its own.
        if (answer == MessageService::Cancel)
            QCOMPARE(bytes, QByteArray("old"));
        else
            QVERIFY2(bytes.startsWith("old\r\n' Middle module\r\n") == (answer == MessageService::Yes)
                         && bytes.endsWith(work + "\r\n"),
                     bytes);
    }
    QVERIFY(win.unscripted.isEmpty());
}

void tst_ExportDialog::pickerAndSameLocation()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    ExportDialog *dialog = win.openExport(appID, classID(win.t, QStringLiteral("Mid")), 0);
    // An invented path: the first pick is cancelled and must leave it untouched.
    dialog->setDestination(QStringLiteral("/kept/as/is.bas"));
    // Scripted picker results: none for the first pick, the source folder for the second.
    win.t.messages.texts = {std::nullopt, src.path()};
    dialog->pickDestination();
    QCOMPARE(dialog->destination(), QStringLiteral("/kept/as/is.bas"));
    dialog->pickDestination();
    // For class export, the chosen folder gets the class name and ".bas" added.
    QCOMPARE(dialog->destination(), src.path() + QStringLiteral("/Mid.bas"));
    QCOMPARE(win.t.messages.shownTitles(), (QStringList{QStringLiteral("Specify A Path"), QStringLiteral("Specify A Path")}));
    dialog->close();
    QTest::qWait(0);

    // The source folder reached by another name is the same place.
    QTemporaryDir links;
    const QString alias = QDir(links.path()).filePath(QStringLiteral("alias"));
    // The link gives the source folder a second name; even with a trailing "/", the destination is
    // still taken as the same place.
    QVERIFY(QFile::link(src.path(), alias));
    win.t.messages.clear();
    // No to the same-location question stops the run with false and leaves the source file as
    // imported.
    win.t.messages.answers = {MessageService::No};
    dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(alias + u'/');
    QVERIFY(!dialog->exportNow());
    QCOMPARE(win.t.messages.shownTexts(),
             QStringList{QStringLiteral("Your export destination is the same as original source location.\r\n"
                                        "Are you sure you want to overwrite your existing source files?")});
    QCOMPARE(readFile(QDir(src.path()).filePath(QStringLiteral("Top.bas"))), TopModule);
    // Yes overwrites every class file without the five-button question.
    writeFile(QDir(src.path()).filePath(QStringLiteral("Top.bas")), TopModule + "' Not in the library\n");
    win.t.messages.answers = {MessageService::Yes};
    QVERIFY(dialog->exportNow());
    const QByteArray written = readFile(QDir(src.path()).filePath(QStringLiteral("Top.bas")));
    QVERIFY2(written.startsWith("Attribute VB_Name") && !written.contains("Not in the library"), written);
    QVERIFY(win.questions.isEmpty() && win.unscripted.isEmpty());
}

// F1 in each of the export's three windows opens the export's topic: the
// dialog (its destination box, which has the focus at first, its buttons and
// the window itself), the five-button question and the folder picker.
void tst_ExportDialog::helpInEveryExportWindow()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    const QString topic = browser::helpAddress(win.t.lib().folder(), QStringLiteral("UseReuseExport"));
    QTemporaryDir out;
    writeFile(QDir(out.path()).filePath(QStringLiteral("Top.bas")), "old");
    // The overwrite box is scripted: F1 on its No button, F1 on the box, then No. Only Top.bas
    // exists beforehand, so the box comes up once.
    win.registry.scripts[importexport::OverwriteBoxName] = [](QWidget *w) {
        auto *no = w->findChild<QPushButton *>(QStringLiteral("cmdNo"));
        QTest::keyRelease(no, Qt::Key_F1);
        QTest::keyRelease(w, Qt::Key_F1);
        no->click();
    };
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    const QStringList controls{QStringLiteral("txtPath"), QStringLiteral("cmdPath"), QStringLiteral("cmdCancel")};
    for (const QString &name : controls) {
        auto *control = dialog->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QTest::keyRelease(control, Qt::Key_F1);
        // The list of help addresses grows by exactly one per key press, in order, so each control
        // answers F1 once.
        QVERIFY2(win.t.messages.helpUrls.size() == controls.indexOf(name) + 1, qPrintable(name));
    }
    QTest::keyRelease(dialog, Qt::Key_F1);
    // Three controls and the dialog itself, each giving the same topic.
    QCOMPARE(win.t.messages.helpUrls, QStringList(4, topic));
    win.t.messages.helpUrls.clear();
    dialog->setDestination(out.path());
    QVERIFY(dialog->exportNow());
    // The two presses made inside the overwrite box.
    QCOMPARE(win.t.messages.helpUrls, (QStringList{topic, topic}));

    dialog = win.openExport(appID, classID(win.t, QStringLiteral("Mid")), 0);
    // The picker is cancelled; its help field is still checked below.
    win.t.messages.texts = {std::nullopt};
    dialog->pickDestination();
    QCOMPARE(win.t.messages.last().title, QStringLiteral("Specify A Path"));
    QCOMPARE(win.t.messages.last().help, topic);
}

// Opened from the contents tree, the dialog exports the item its label
// names, even after the tree's selection moved on.
void tst_ExportDialog::exportsWhatItWasOpenedFor()
{
    ImportExportWindow win(testsupport::fillSmallLibrary);
    QVERIFY(win.started);
    // Node a2f2 stands for class Parser in the small library, as the label check below confirms.
    testsupport::clickNode(*win.w, QStringLiteral("a2f2"));
    QAction *exportSelected = win.action(QStringLiteral("mnuFileExportSel"));
    QVERIFY(exportSelected->isEnabled());
    exportSelected->trigger();
    auto *dialog = qobject_cast<ExportDialog *>(win.registry.loaded(importexport::ExportDialogName));
    QVERIFY(dialog);
    QCOMPARE(win.child<QLabel>(importexport::ExportDialogName, QStringLiteral("lblExport"))->text(),
             QStringLiteral("Export class: Parser"));
    // Moving the selection after opening must not change what the open dialog exports.
    testsupport::clickNode(*win.w, QStringLiteral("a2f3"));
    QTemporaryDir out;
    const QString file = QDir(out.path()).filePath(QStringLiteral("parser.bas"));
    dialog->setDestination(file);
    QVERIFY(dialog->exportNow());
    // The exact bytes, with CRLF after each line.
    QCOMPARE(readFile(file), QByteArray("Reads source text\r\nOption Explicit\r\n"));
}

// A file whose name holds a backslash beside a folder and file of the same
// letters: two classes, and two files again, each with its own text.
void tst_ExportDialog::backslashInANameStaysInTheName()
{
    Sources src;
    const QByteArray named = "Attribute VB_Name = \"Named\"\nSub InName()\nEnd Sub\n";
    const QByteArray foldered = "Attribute VB_Name = \"Foldered\"\nSub InFolder()\nEnd Sub\n";
    // Here a backslash is an ordinary file name character, so one file sits in the source folder
    // under a name holding a backslash, and the other sits in a folder named back.
    writeFile(QDir(src.path()).filePath(QStringLiteral("back\\slash.bas")), named);
    writeFile(QDir(src.path()).filePath(QStringLiteral("back/slash.bas")), foldered);
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), {QStringLiteral("back\\slash.bas"), QStringLiteral("back/slash.bas")},
                                   QStringLiteral("Slashes"));
    // The two files import as two classes.
    QCOMPARE(win.t.scalar(QStringLiteral("SELECT count(*) FROM tblClass WHERE appID = ?1"), {appID}).toInt(), 2);
    QTemporaryDir out;
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    QVERIFY(dialog->exportNow());
    // "/" sorts before a backslash, hence this order.
    QCOMPARE(filesUnder(out.path()), (QStringList{QStringLiteral("back/slash.bas"), QStringLiteral("back\\slash.bas")}));
    QVERIFY(readFile(QDir(out.path()).filePath(QStringLiteral("back\\slash.bas"))).contains("Sub InName()"));
    QVERIFY(readFile(QDir(out.path()).filePath(QStringLiteral("back/slash.bas"))).contains("Sub InFolder()"));
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The application has been successfully exported.")});
    QVERIFY(win.questions.isEmpty() && win.unscripted.isEmpty() && win.reports.isEmpty());
}

// Paths stored by a library made elsewhere hold "\" between folders: they
// still make folders. Where two classes still come to one file, the later
// one is a report line, never asked about nor written over the first.
void tst_ExportDialog::oneFileNeverTakesTwoClasses_data()
{
    QTest::addColumn<QString>("midPath");
    QTest::addColumn<QString>("lowPath");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("clash");   // false: both written
    // Mid's "\" could be either: read between folders it would be Low's
    // file, so it is read as part of Mid's name.
    QTest::newRow("either reading: the one that keeps them apart")
        << QStringLiteral("lib\\M.bas") << QStringLiteral("lib/M.bas")
        << QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/M.bas"), QStringLiteral("lib\\M.bas")} << false;
    // Backslashes stand between folders throughout and no name clashes, so both paths are read as
    // folders.
    QTest::newRow("made elsewhere: folders")
        << QStringLiteral("lib\\M.bas") << QStringLiteral("lib\\deep\\L.bas")
        << QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/M.bas"), QStringLiteral("lib/deep/L.bas")}
        << false;
    // Both classes name one file, so only the first one written keeps it.
    QTest::newRow("same path") << QStringLiteral("lib\\M.bas") << QStringLiteral("lib\\M.bas")
                               << QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/M.bas")}
                               << true;
    // The double slash and the "." step both reduce to lib/M.bas, so this is a clash as well.
    QTest::newRow("same file by other steps") << QStringLiteral("lib//M.bas") << QStringLiteral("lib/./M.bas")
                                              << QStringList{QStringLiteral("Top.bas"), QStringLiteral("lib/M.bas")}
                                              << true;
}

void tst_ExportDialog::oneFileNeverTakesTwoClasses()
{
    QFETCH(QString, midPath);
    QFETCH(QString, lowPath);
    QFETCH(QStringList, files);
    QFETCH(bool, clash);
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    // The application's path is set in drive-letter form with backslashes, as a library made
    // elsewhere holds it.
    win.t.exec(QStringLiteral("UPDATE tblApplication SET appPath = 'C:\\Projects\\Multi' WHERE appID = ?1"), {appID});
    win.t.exec(QStringLiteral("UPDATE tblClass SET classPathInApp = ?1 WHERE className = 'Mid'"), {midPath});
    win.t.exec(QStringLiteral("UPDATE tblClass SET classPathInApp = ?1 WHERE className = 'Low'"), {lowPath});
    QTemporaryDir out;
    // No answer is scripted, and the check below requires that no question came up at all.
    win.answerOverwrite({});
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    QVERIFY(dialog->exportNow());
    // filesUnder sorts, so the expected list is sorted too.
    files.sort();
    QCOMPARE(filesUnder(out.path()), files);
    QVERIFY(win.questions.isEmpty() && win.unscripted.isEmpty());
    if (!clash) {
        QCOMPARE(win.t.messages.shownTexts(),
                 QStringList{QStringLiteral("The application has been successfully exported.")});
        QVERIFY(win.reports.isEmpty());
        return;
    }
    // Classes go in name order: Low first, then Mid finds its file taken.
    QVERIFY(readFile(QDir(out.path()).filePath(QStringLiteral("lib/M.bas"))).contains("Sub Deep()"));
    QCOMPARE(win.t.messages.shownTexts(),
             QStringList{QStringLiteral("1 file could not be written, so the application has not been fully exported.")});
    QCOMPARE(win.reports.size(), 1);
    const QString line = QStringLiteral("  The class Mid was not exported: its file ")
                         + QDir(out.path()).filePath(QStringLiteral("lib/M.bas"))
                         + QStringLiteral(" is also the file of the class Low.\r\n");
    QVERIFY2(win.reports.first().startsWith(line), qPrintable(win.reports.first()));
}

// A procedure that its class text has no marker for: the class file is
// written without it, and the report names both instead of a success.
void tst_ExportDialog::procedureWithoutMarkerIsReported()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    win.t.exec(QStringLiteral("UPDATE tblClass SET classDI = replace(classDI, '''***Procedure Second()***', '') "
                              "WHERE className = 'Top'"));
    QTemporaryDir out;
    win.recordReports();
    // First an application export to the folder, then a class export of Top to One.bas; both must
    // report the missing marker in the same way.
    for (const int top : {0, classID(win.t, QStringLiteral("Top"))}) {
        win.t.messages.clear();
        win.reports.clear();
        ExportDialog *dialog = win.openExport(appID, top, 0);
        dialog->setDestination(top ? out.filePath(QStringLiteral("One.bas")) : out.path());
        QVERIFY(dialog->exportNow());
        // No message box at all: the report takes the place of a success message.
        QVERIFY2(win.t.messages.shownTexts().isEmpty(), qPrintable(win.t.messages.shownTexts().join(u'|')));
        QCOMPARE(win.reports.size(), 1);
        const QString file = top ? out.filePath(QStringLiteral("One.bas")) : QDir(out.path()).filePath(QStringLiteral("Top.bas"));
        QVERIFY2(win.reports.first().startsWith(QStringLiteral("  The procedure Second() in the class Top was not "
                                                               "exported: its class text has no marker for it.\r\n"
                                                               "  The file ")
                                                + file + QStringLiteral(" was written without it.\r\n")),
                 qPrintable(win.reports.first()));
        // The file is not also listed among the successfully exported files.
        QVERIFY2(!win.reports.first().contains(QStringLiteral("  ") + file + QStringLiteral("\r\n")),
                 qPrintable(win.reports.first()));
        dialog->close();
        QTest::qWait(0);
    }
    // The class text was still written: it holds First(x).
    QVERIFY(readFile(out.filePath(QStringLiteral("One.bas"))).contains("Sub First(x)"));
}

// Cancel part-way: what was written (and what it replaced) is reported.
void tst_ExportDialog::cancelReportsTheFilesWritten()
{
    Sources src;
    ImportExportWindow win;
    const int appID = importFolder(win.t, src.path(), SourceFiles, QStringLiteral("Multi"));
    QTemporaryDir out;
    // Low's file is new; Mid's and Top's are there already.
    writeFile(QDir(out.path()).filePath(QStringLiteral("lib/Mid.bas")), "old");
    writeFile(QDir(out.path()).filePath(QStringLiteral("Top.bas")), "old");
    // Classes go in name order. Low's file is new and raises no question, Mid's question is
    // answered Yes, and Cancel at Top's stops the run, so two questions come and Top keeps "old".
    win.answerOverwrite({QStringLiteral("cmdYes"), QStringLiteral("cmdCancel")});
    win.recordReports();
    ExportDialog *dialog = win.openExport(appID, 0, 0);
    dialog->setDestination(out.path());
    QVERIFY(!dialog->exportNow());
    QCOMPARE(win.questions.size(), 2);
    QCOMPARE(readFile(QDir(out.path()).filePath(QStringLiteral("Top.bas"))), QByteArray("old"));
    QCOMPARE(win.t.messages.shownTexts(), QStringList{});
    QCOMPARE(win.reports.size(), 1);
    // The report says the run was cancelled and lists only Low's and Mid's files, with Mid's
    // marked as replacing the file that was there.
    QCOMPARE(win.reports.first(),
             QStringLiteral("  The export was cancelled: only the files listed below were written.\r\n"
                            "\r\nThe following files were successfully exported:\r\n\r\n  ")
                 + QDir(out.path()).filePath(QStringLiteral("lib/deep/Low.bas")) + QStringLiteral("\r\n  ")
                 + QDir(out.path()).filePath(QStringLiteral("lib/Mid.bas"))
                 + QStringLiteral(" (replaced the file that was there)\r\n"));
    // A cancelled run leaves the dialog loaded.
    QVERIFY(win.registry.loaded(importexport::ExportDialogName));
}

// The dialog and its boxes are widgets, so a full application object is needed.
QTEST_MAIN(tst_ExportDialog)
#include "tst_exportdialog.moc"
