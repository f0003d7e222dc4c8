// The import dialog driven as a user would: folder, lists, Import, the
// progress window's Cancel, the report window and its Save As, with
// scripted answers and an injected clock.
#include "dialogfixture.h"
#include "holdthread.h"

#include "importexport/road/importroad.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace larkspan;
using namespace importtest;
using datastore::MessageService;
using importexport::ImportDialog;
using importexport::ImportProgressWindow;

namespace {

const QByteArray TwoProcedures = "Sub A()\nEnd Sub\nSub B()\nEnd Sub\n";

QStringList classNames(testsupport::TempLibrary &t)
{
    QStringList names;
    auto rs = t.db().query(QStringLiteral("SELECT className FROM tblClass WHERE classID > 1 ORDER BY className"));
    for (const auto &row : rs->rows())
        names << row.at(0).toString();
    return names;
}

// Modules M1.bas to Mn.bas of two procedures in the folder, and the dialog
// opened on it with all of them on the list to import.
ImportDialog *importingModules(ImportExportWindow &win, const QString &folder, int n)
{
    for (int i = 1; i <= n; ++i)
        writeFile(QDir(folder).filePath(QStringLiteral("M%1.bas").arg(i)), TwoProcedures);
    ImportDialog *dialog = win.openImport(folder);
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    return dialog;
}

// A clock that moves on by `step` ms each time it is read and runs `onRead`
// first.
struct FakeClock
{
    qint64 now = 0;
    qint64 step = 60;
    std::function<void()> onRead;
    std::function<qint64()> reader()
    {
        return [this] {
            if (onRead)
                onRead();
            now += step;
            return now;
        };
    }
};

// In the road's next turn of the event loop the user opens a box over
// `window`; `look` is called every 10 ms while it is open, with how long it
// has been open, and closes it by answering true.
void openBoxInTheNextTurn(QWidget *window, const std::function<bool(qint64 openMs)> &look)
{
    QMetaObject::invokeMethod(
        window,
        [look] {
            QDialog box;
            QTimer timer;
            timer.setInterval(10);
            QElapsedTimer open;
            open.start();
            QObject::connect(&timer, &QTimer::timeout, [&] {
                if (look(open.elapsed()))
                    box.accept();
            });
            timer.start();
            box.exec();
        },
        Qt::QueuedConnection);
}

} // namespace

class tst_ImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void folderListsAndMoves();
    void folderChangeQuestion();
    void whatTheListingCouldNotReadIsReported();
    void importsAndClearsTheSelection();
    void stopAtTheThirdOfFiveFiles();
    void reportWindowAndSaveAs();
    void timeLabelFollowsTheClock();
    void reentryIsBlocked();
    void progressPacingInALongFile();
    void inputWhileAFileIsStored();
    void boxOpenedDuringARun_holdsItAndIsNamed();
    void boxOpenedWhileAFileIsStored_namesItUntilItIsIn();
    void overwriteAnsweredAfterTheApplicationWasDeleted();
    void closingTheMainWindowDuringARun_data();
    void closingTheMainWindowDuringARun();
    void closingWhileTheNewApplicationWaits_data();
    void closingWhileTheNewApplicationWaits();
    void closingAfterTheLastFileIsStored();
    void compactionDuringWork_data();
    void compactionDuringWork();
};

void tst_ImportDialog::folderListsAndMoves()
{
    QTemporaryDir tmp;
    for (const char *name : {"a.bas", "b.htm", "c.cs", "sub/d.bas", "sub/e.hpp", "_vti_cnf/f.bas"})
        writeFile(QDir(tmp.path()).filePath(QString::fromLatin1(name)), TwoProcedures);
    ImportExportWindow win;
    QVERIFY(win.started);
    QVERIFY(win.action(QStringLiteral("mnuFileImport"))->isEnabled());
    ImportDialog *dialog = win.openImport(tmp.path());
    QVERIFY(dialog);
    QCOMPARE(dialog->sourceItems(), (QStringList{QStringLiteral("a.bas"), QStringLiteral("c.cs")}));
    auto *path = win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtAppPath"));
    QCOMPARE(path->text(), QDir(tmp.path()).absolutePath());

    auto *subfolders = win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"));
    subfolders->click();
    QCOMPARE(dialog->sourceItems(), (QStringList{QStringLiteral("a.bas"), QStringLiteral("c.cs"),
                                                 QStringLiteral("sub/d.bas"), QStringLiteral("sub/e.hpp")}));
    QVERIFY(!win.registry.loaded(importexport::ImportProgressName));

    auto *addOne = win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddOne"));
    auto *removeOne = win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdRmvOne"));
    QVERIFY(!addOne->isEnabled());
    dialog->selectSource({QStringLiteral("sub/e.hpp"), QStringLiteral("a.bas")});
    QVERIFY(addOne->isEnabled());
    addOne->click();
    QCOMPARE(dialog->selectedItems(), (QStringList{QStringLiteral("a.bas"), QStringLiteral("sub/e.hpp")}));
    QCOMPARE(dialog->sourceItems(), (QStringList{QStringLiteral("c.cs"), QStringLiteral("sub/d.bas")}));
    auto *app = win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtApp"));
    auto *language = win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtLanguage"));
    QCOMPARE(app->text(), QFileInfo(tmp.path()).fileName());
    QCOMPARE(language->text(), QStringLiteral("Visual Basic"));   // .hpp has no name of its own
    QVERIFY(removeOne->isEnabled());

    // A click in one list clears the selection of the other.
    dialog->selectSource({QStringLiteral("c.cs")});
    QVERIFY(!removeOne->isEnabled());
    dialog->selectSelected({QStringLiteral("a.bas")});
    QVERIFY(!addOne->isEnabled());
    removeOne->click();
    QCOMPARE(dialog->selectedItems(), QStringList{QStringLiteral("sub/e.hpp")});
    QCOMPARE(dialog->sourceItems().constLast(), QStringLiteral("a.bas"));

    // Unchecking keeps the typed path and drops the subfolder items of the source list only.
    path->setText(QStringLiteral("/typed"));
    subfolders->click();
    QCOMPARE(dialog->sourceItems(), (QStringList{QStringLiteral("c.cs"), QStringLiteral("a.bas")}));
    QCOMPARE(dialog->selectedItems(), QStringList{QStringLiteral("sub/e.hpp")});
    QCOMPARE(path->text(), QStringLiteral("/typed"));

    // A stored application of the folder gives its name.
    win.t.exec(QStringLiteral("INSERT INTO tblApplication (appID, appName, appPath) VALUES (7, 'Stored', ?1)"),
               {QDir(tmp.path()).absolutePath()});
    path->setText(QDir(tmp.path()).absolutePath());
    dialog->selectSource({QStringLiteral("c.cs")});
    addOne->click();
    QCOMPARE(app->text(), QStringLiteral("Stored"));
    QCOMPARE(language->text(), QStringLiteral(", C#"));
    shoot(dialog, QStringLiteral("import-dialog"));
    dialog->resize(900, 600);
    shoot(dialog, QStringLiteral("import-dialog-large"));
    QVERIFY(win.t.messages.unexpected.isEmpty());
}

void tst_ImportDialog::folderChangeQuestion()
{
    QTemporaryDir first;
    QTemporaryDir second;
    for (const char *name : {"a.bas", "sub/b.bas", "sub/c.bas"})
        writeFile(QDir(first.path()).filePath(QString::fromLatin1(name)), TwoProcedures);
    writeFile(QDir(second.path()).filePath(QStringLiteral("z.bas")), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(first.path());
    win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"))->click();
    dialog->selectSource({QStringLiteral("a.bas"), QStringLiteral("sub/b.bas")});
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddOne"))->click();

    // No: the folder, the selection and the boxes stay; the source list is
    // built once more, without the selected files and without repeats.
    win.t.messages.answers = {MessageService::No};
    dialog->changeFolder(second.path());
    QCOMPARE(win.t.messages.shown.size(), 1);
    QVERIFY(win.t.messages.last().text.startsWith(QStringLiteral("Larkspan must store application name")));
    QCOMPARE(dialog->folder(), QDir(first.path()).absolutePath());
    QCOMPARE(dialog->selectedItems(), (QStringList{QStringLiteral("a.bas"), QStringLiteral("sub/b.bas")}));
    QCOMPARE(dialog->sourceItems(), QStringList{QStringLiteral("sub/c.bas")});

    // Yes: everything starts again in the new folder.
    win.t.messages.answers = {MessageService::Yes};
    dialog->changeFolder(second.path());
    QCOMPARE(dialog->folder(), QDir(second.path()).absolutePath());
    QVERIFY(dialog->selectedItems().isEmpty());
    QCOMPARE(dialog->sourceItems(), QStringList{QStringLiteral("z.bas")});
    QVERIFY(win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtApp"))->text().isEmpty());

    // With nothing selected a change asks nothing.
    dialog->changeFolder(first.path());
    QCOMPARE(win.t.messages.shown.size(), 2);
}

// What the subfolder listing could not look at stops nothing and shows no
// error box: each is one line of the next import's report.
void tst_ImportDialog::whatTheListingCouldNotReadIsReported()
{
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    writeFile(root.filePath(QStringLiteral("sub/Good.bas")), TwoProcedures);
    // A link that leads to itself, named like a source file, and a link back up.
    QVERIFY(QFile::link(QStringLiteral("Self.bas"), root.filePath(QStringLiteral("sub/Self.bas"))));
    QVERIFY(QFile::link(root.path(), root.filePath(QStringLiteral("sub/up"))));
    ImportExportWindow win;
    win.recordReports();
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"))->click();
    QCOMPARE(dialog->sourceItems(), QStringList{QStringLiteral("sub/Good.bas")});
    QCOMPARE(win.t.messages.shownTitles(), QStringList{});

    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtApp"))->setText(QStringLiteral("Linked"));
    dialog->import();
    QCOMPARE(win.reports.size(), 1);
    const QString line = QStringLiteral("  The file ") + root.filePath(QStringLiteral("sub/Self.bas"))
                         + QStringLiteral(" could not be listed: Too many levels of symbolic links.\r\n");
    QCOMPARE(win.reports.first(), QStringLiteral("The following error(s) occurred during code import:\r\n\r\n") + line
                                      + QStringLiteral("\r\nThe following files were successfully imported:\r\n\r\n"
                                                       "  sub/Good.bas\r\n"));
    QCOMPARE(classNames(win.t), QStringList{QStringLiteral("Good")});
    QVERIFY(win.t.messages.unexpected.isEmpty());
}

void tst_ImportDialog::importsAndClearsTheSelection()
{
    QTemporaryDir tmp;
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("One.bas")), TwoProcedures);
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("lib/Two.bas")), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"))->click();
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(classNames(win.t), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    QCOMPARE(win.t.scalar(QStringLiteral("SELECT classPathInApp FROM tblClass WHERE className = 'Two'")).toString(),
             QStringLiteral("lib/Two.bas"));
    QVERIFY(dialog->selectedItems().isEmpty());
    QVERIFY(win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtLanguage"))->text().isEmpty());
    QVERIFY(!win.child<QLabel>(importexport::ImportDialogName, QStringLiteral("lblTime"))->isHidden());
    QVERIFY(!win.registry.loaded(importexport::ImportProgressName));
    // The classes are on the contents tree under their application.
    const int appID = win.t.scalar(QStringLiteral("SELECT appID FROM tblApplication WHERE appName = ?1"),
                                   {QFileInfo(tmp.path()).fileName()})
                          .toInt();
    QVERIFY(win.tree().node(QStringLiteral("a%1").arg(appID)));
}

void tst_ImportDialog::stopAtTheThirdOfFiveFiles()
{
    QTemporaryDir tmp;
    for (int i = 1; i <= 5; ++i)
        writeFile(QDir(tmp.path()).filePath(QStringLiteral("M%1.bas").arg(i)), TwoProcedures);
    // The third is large enough to be stored on the store's thread.
    QByteArray third = TwoProcedures;
    for (int i = 0; i < 300; ++i)
        third += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("M3.bas")), third);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();

    win.recordReports();
    // The user presses Cancel while the third file is stored and answers Yes.
    FakeClock clock;
    bool pressed = false;
    clock.onRead = [&] {
        auto *progress = qobject_cast<ImportProgressWindow *>(win.registry.loaded(importexport::ImportProgressName));
        if (!pressed && progress && progress->content() == QStringLiteral("Importing M3.bas")) {
            pressed = true;
            shoot(progress, QStringLiteral("import-progress"));
            QMetaObject::invokeMethod(progress->findChild<QPushButton *>(QStringLiteral("cmdCancel")), "click",
                                      Qt::QueuedConnection);
        }
    };
    dialog->setClock(clock.reader());
    // The store waits in the third file until the turn that took the click
    // has ended.
    std::atomic<int> readsSincePressed = 0;
    const auto countRead = clock.onRead;
    clock.onRead = [&] {
        countRead();
        if (pressed)
            ++readsSincePressed;
    };
    dialog->setStepHook([&](const QString &file, int done, int) {
        if (file == QStringLiteral("M3.bas") && done == 1)
            testsupport::holdUntil([&] { return readsSincePressed >= 2; });
    });
    win.t.messages.answers = {MessageService::Yes};
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    QVERIFY(pressed);
    QCOMPARE(win.t.messages.shownTexts(),
             (QStringList{QStringLiteral("Some code has been imported.  Are you sure you want to stop? \r\n\r\n"
                                         "           Click Yes to stop.  Click No to continue."),
                          QStringLiteral("Code import was not completed.")}));
    // The click came in the middle of the third file, which was rolled back
    // whole before the question; the fourth and fifth were never stored.
    // The report says so.
    QCOMPARE(classNames(win.t), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    QCOMPARE(win.t.count(QStringLiteral("tblCode")), 4);
    QVERIFY(!win.t.lib().abortRequested);
    QCOMPARE(win.reports, QStringList{QStringLiteral(
                              "The following error(s) occurred during code import:\r\n\r\n"
                              "  The import was stopped: the 3 file(s) from M3.bas on were not imported.\r\n"
                              "\r\nThe following files were successfully imported:\r\n\r\n"
                              "  M1.bas\r\n  M2.bas\r\n")});
    QVERIFY(win.unscripted.isEmpty());
    QVERIFY(!win.registry.loaded(importexport::ImportProgressName));
}

void tst_ImportDialog::reportWindowAndSaveAs()
{
    QTemporaryDir tmp;
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("good.bas")), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    // Two files of types that are not imported reach the list of files to import.
    auto *selected = win.child<QListWidget>(importexport::ImportDialogName, QStringLiteral("lstSelFiles"));
    selected->insertItem(0, QStringLiteral("notes.txt"));
    selected->addItem(QStringLiteral("sub/res.rc"));

    const QString saved = QDir(tmp.path()).filePath(QStringLiteral("report.txt"));
    QString label;
    QList<bool> saves;
    win.registry.scripts[importexport::ReportWindowName] = [&](QWidget *w) {
        auto *report = qobject_cast<importexport::ReportWindow *>(w);
        win.reports << report->text();
        label = report->label();
        shoot(report, QStringLiteral("report-window"));
        win.t.messages.texts = {saved, QDir(tmp.path()).filePath(QStringLiteral("missing/report.txt"))};
        saves << report->saveAs() << report->saveAs();
    };
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    const QString expected = QStringLiteral(
        "The following error(s) occurred during code import:\r\n\r\n"
        "  notes.txt was not imported as its extension is not supported.\r\n"
        "  sub/res.rc was not imported as its extension is not supported.\r\n"
        "\r\nThe following files were successfully imported:\r\n\r\n"
        "  good.bas\r\n");
    QCOMPARE(win.reports, QStringList{expected});
    QCOMPARE(label, QStringLiteral("Import Report:"));
    QCOMPARE(saves, (QList<bool>{true, false}));
    QCOMPARE(readFile(saved), (expected + QStringLiteral("\r\n")).toUtf8());
    // One success message for the good save; the failed one is reported as an error only.
    QCOMPARE(win.t.messages.shownTitles(),
             (QStringList{QStringLiteral("Save As"), QStringLiteral("Import Report"), QStringLiteral("Save As"),
                          QStringLiteral("Larkspan Error Message")}));
    QVERIFY(win.t.messages.shown.constLast().text.contains(QStringLiteral("10432")));
    QVERIFY(dialog->selectedItems().isEmpty());
}

void tst_ImportDialog::timeLabelFollowsTheClock()
{
    QTemporaryDir tmp;
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("M.bas")), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    int reads = 0;
    dialog->setClock([&reads] { return reads++ == 0 ? qint64(0) : qint64(3725 * 1000 + 999); });
    dialog->import();
    auto *time = win.child<QLabel>(importexport::ImportDialogName, QStringLiteral("lblTime"));
    QCOMPARE(time->text(), QStringLiteral("Time: 1 :2 :5"));
    QVERIFY(!time->isHidden());
    // A refused import hides it again.
    dialog->import();
    QVERIFY(time->isHidden());
    QCOMPARE(win.t.messages.last().text, QStringLiteral("Please select file(s) that you wish to import."));
}

void tst_ImportDialog::reentryIsBlocked()
{
    QTemporaryDir tmp;
    QTemporaryDir other;
    for (int i = 1; i <= 3; ++i)
        writeFile(QDir(tmp.path()).filePath(QStringLiteral("sub/M%1.bas").arg(i)), TwoProcedures);
    writeFile(QDir(other.path()).filePath(QStringLiteral("X.bas")), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    auto *subfolders = win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"));
    subfolders->click();
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    const QStringList selection = dialog->selectedItems();

    FakeClock clock;
    int tries = 0;
    clock.onRead = [&] {
        if (!win.registry.loaded(importexport::ImportProgressName) || tries++ != 3)
            return;
        // In the middle of the run: a second Import, the moves, a folder
        // change and Include Subfolder change nothing.
        QVERIFY(dialog->isBusy());
        dialog->import();
        win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdRmvAll"))->click();
        dialog->changeFolder(other.path());
        subfolders->click();
        QCOMPARE(dialog->selectedItems(), selection);
        QCOMPARE(dialog->folder(), QDir(tmp.path()).absolutePath());
        QVERIFY(win.registry.loaded(importexport::ImportProgressName));
    };
    dialog->setClock(clock.reader());
    dialog->import();
    QVERIFY(tries > 3);
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(classNames(win.t), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}));
    QVERIFY(!dialog->isBusy());
}

// One long file: while the store's thread stores it, the road lets the
// event loop in (and sets the file bar) at least every 100 ms of its clock;
// the user's thread holds nothing of the library in any turn. A stop asked
// for once the file is in finds nothing left to stop, and the run tells its
// result.
void tst_ImportDialog::progressPacingInALongFile()
{
    QTemporaryDir tmp;
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("Long.bas")), text);

    struct PacedFace : importexport::ImportFace
    {
        FakeClock *clock = nullptr;
        QList<qint64> pauses;   // turns of the event loop
        std::atomic<int> pauseCount = 0;
        QList<int> bars;
        int turns = 0;
        int turnsHoldingTheLibrary = 0;
        bool stop = false;
        datastore::Library *lib = nullptr;
        bool shown = false;   // the pace is that of a file being stored
        void showProgress() override { shown = true; }
        void pause()
        {
            if (!shown)
                return;
            pauses << clock->now;
            ++pauseCount;
            if (lib->connection()->inTransaction())
                ++turnsHoldingTheLibrary;
        }
        void yieldToEvents() override
        {
            pause();
            ++turns;
            if (stop && bars.contains(100))   // the file is in
                lib->abortRequested = true;
        }
        void yieldWhileStoring() override { pause(); }
        void fileProgress(int percent) override { bars << percent; }
    };

    for (const bool stop : {false, true}) {
        testsupport::TempLibrary t;
        FakeClock clock;
        clock.step = 7;
        PacedFace face;
        face.clock = &clock;
        face.lib = &t.lib();
        face.stop = stop;
        importexport::ImportRoad road(t.lib(), face);
        road.setClock(clock.reader());
        // The store waits half way through until the event loop came in
        // often enough to show its pace.
        road.setStepHook([&](const QString &, int done, int) {
            if (done == 200)
                testsupport::holdUntil([&] { return face.pauseCount > 10; });
        });
        importexport::ImportRequest request;
        request.files = {QStringLiteral("Long.bas")};
        request.appName = QStringLiteral("Paced");
        request.appPath = tmp.path();
        request.languageText = QStringLiteral("Visual Basic");
        road.run(request);
        QVERIFY2(face.pauses.size() > 10, qPrintable(QString::number(face.pauses.size())));
        for (qsizetype i = 1; i < face.pauses.size(); ++i)
            QVERIFY2(face.pauses.at(i) - face.pauses.at(i - 1) <= 100,
                     qPrintable(QString::number(i) + u' ' + QString::number(face.pauses.at(i - 1)) + u' '
                                + QString::number(face.pauses.at(i))));
        QVERIFY(std::is_sorted(face.bars.begin() + 1, face.bars.end() - 1));
        QVERIFY(std::any_of(face.bars.begin(), face.bars.end(), [](int bar) { return bar > 50 && bar < 100; }));
        QVERIFY(face.turns >= 1);
        QCOMPARE(face.turnsHoldingTheLibrary, 0);
        QCOMPARE(t.count(QStringLiteral("tblCode")), 400);
        QCOMPARE(t.messages.last().text, QStringLiteral("The code has been successfully imported."));
    }
}

// While a long file is stored the event loop comes in: a click in another
// window is taken at once, the user's thread holding nothing of the
// library; the stop question waits for the store to roll the file back
// and let the library go, and going on stores the file again, whole.
void tst_ImportDialog::inputWhileAFileIsStored()
{
    QTemporaryDir tmp;
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("Long.bas")), text);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    const datastore::Connection &db = *win.t.lib().connection();

    // Another window, and whether the user's thread held the library at
    // each of its clicks.
    QPushButton other(QStringLiteral("Other"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QList<bool> otherClicks;
    QObject::connect(&other, &QPushButton::clicked, [&] { otherClicks << db.inTransaction(); });

    FakeClock clock;
    clock.step = 7;
    std::atomic<bool> inTheFile = false;   // the store waits in the middle of Long.bas
    std::atomic<bool> clicked = false;
    std::atomic<int> askedMeanwhile = -1;
    clock.onRead = [&] {
        auto *progress = qobject_cast<ImportProgressWindow *>(win.registry.loaded(importexport::ImportProgressName));
        if (clicked || !inTheFile || !progress)
            return;
        clicked = true;
        // Both clicks come from the window system in the road's next turn.
        QMetaObject::invokeMethod(
            progress,
            [&, progress] {
                QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());
                auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
                QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {},
                                  cancel->mapTo(progress, cancel->rect().center()));
                askedMeanwhile = int(win.t.messages.shown.size());
            },
            Qt::QueuedConnection);
    };
    dialog->setClock(clock.reader());
    dialog->setStepHook([&](const QString &, int done, int) {
        if (done != 200 || clicked)
            return;
        inTheFile = true;
        testsupport::holdUntil([&] { return askedMeanwhile >= 0; });
    });
    win.t.messages.answers = {MessageService::No};
    QList<bool> heldWhileAsking;
    OtherProgram another(win.t.path());
    win.t.messages.whileAsking = [&](const QString &) {
        heldWhileAsking << db.inTransaction() << (win.t.count(QStringLiteral("tblCode")) > 0) << another.canWrite();
    };
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();

    QVERIFY(clicked);
    QCOMPARE(otherClicks, QList<bool>{false});
    QCOMPARE(askedMeanwhile.load(), 0);
    // Nothing held, nothing of the file in, another program writes.
    QCOMPARE(heldWhileAsking, (QList<bool>{false, false, true}));
    QCOMPARE(win.t.messages.shownTexts(),
             (QStringList{QStringLiteral("No code has been imported yet.  Are you sure you want to stop? \r\n\r\n"
                                         "           Click Yes to stop.  Click No to continue."),
                          QStringLiteral("The code has been successfully imported.")}));
    QCOMPARE(win.t.count(QStringLiteral("tblCode")), 400);
}

// A box the user opens while an import runs (an editor's question, a
// refusal) runs a loop of its own inside the road's turn of the event
// loop: no further file is begun until it is closed, and meanwhile the
// progress window says so (alone: the file it named is stored). Once it is
// closed the note goes and the import goes on.
void tst_ImportDialog::boxOpenedDuringARun_holdsItAndIsNamed()
{
    QTemporaryDir tmp;
    ImportExportWindow win;
    ImportDialog *dialog = importingModules(win, tmp.path(), 3);

    FakeClock clock;
    clock.step = 300;   // the event loop comes in after each file
    bool opened = false;
    bool closed = false;
    QString contentWhileOpen;
    QStringList storedWhileOpen;
    QStringList contentsAfter;
    clock.onRead = [&] {
        auto *progress = qobject_cast<ImportProgressWindow *>(win.registry.loaded(importexport::ImportProgressName));
        if (!progress)
            return;
        if (closed)
            contentsAfter << progress->content();
        if (opened || progress->content() != QStringLiteral("Importing M1.bas"))
            return;
        opened = true;
        // The box is closed once the progress window has said that the
        // import waits for it (or after five seconds).
        openBoxInTheNextTurn(progress, [&, progress](qint64 openMs) {
            if (!progress->content().contains(importexport::ImportHeldNote) && openMs < 5000)
                return false;
            contentWhileOpen = progress->content();
            storedWhileOpen = classNames(win.t);
            shoot(progress, QStringLiteral("import-progress-held"));
            closed = true;
            return true;
        });
    };
    dialog->setClock(clock.reader());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();

    QVERIFY(closed);
    // M1.bas is stored: the window no longer names it.
    QCOMPARE(contentWhileOpen, QStringLiteral("The import waits for the open window to be closed."));
    QCOMPARE(storedWhileOpen, QStringList{QStringLiteral("M1")});
    QVERIFY(!contentsAfter.isEmpty());
    QVERIFY2(!contentsAfter.join(u'|').contains(importexport::ImportHeldNote), qPrintable(contentsAfter.join(u'|')));
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(classNames(win.t), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}));
}

// A box opened while a large file is stored: the progress window names
// the file, the note below it, while the file's store goes on under the
// box, and says the note alone once the file is in; the next file waits
// for the box to be closed.
void tst_ImportDialog::boxOpenedWhileAFileIsStored_namesItUntilItIsIn()
{
    QTemporaryDir tmp;
    QByteArray big = "Attribute VB_Name = \"Big\"\n";
    for (int i = 0; i < 400; ++i)
        big += "Sub P" + QByteArray::number(i) + "()\nEnd Sub\n";
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("Big.bas")), big);
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("M2.bas")), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();

    // The store waits in the middle of the file until the window has named
    // it under the open box.
    std::atomic<bool> named = false;
    dialog->setStepHook([&](const QString &file, int done, int) {
        if (file == QStringLiteral("Big.bas") && done == 1)
            testsupport::holdUntil([&] { return named.load(); });
    });
    FakeClock clock;
    bool opened = false;
    QStringList contentsWhileOpen;
    clock.onRead = [&] {
        auto *progress = qobject_cast<ImportProgressWindow *>(win.registry.loaded(importexport::ImportProgressName));
        if (opened || !progress || progress->content() != QStringLiteral("Importing Big.bas"))
            return;
        opened = true;
        // The box is closed once the file is in and the window no longer
        // names it (or after ten seconds).
        openBoxInTheNextTurn(progress, [&, progress](qint64 openMs) {
            const QString content = progress->content();
            if (contentsWhileOpen.isEmpty() || contentsWhileOpen.last() != content)
                contentsWhileOpen << content;
            if (content.contains(importexport::ImportHeldNote))
                named = true;
            if ((content == importexport::ImportHeldNote && classNames(win.t).contains(QStringLiteral("Big")))
                || openMs > 10000) {
                named = true;
                return true;
            }
            return false;
        });
    };
    dialog->setClock(clock.reader());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();

    QVERIFY(opened);
    QCOMPARE(contentsWhileOpen, (QStringList{QStringLiteral("Importing Big.bas"),
                                             QStringLiteral("Importing Big.bas\n") + importexport::ImportHeldNote,
                                             importexport::ImportHeldNote}));
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QCOMPARE(classNames(win.t), (QStringList{QStringLiteral("Big"), QStringLiteral("M2")}));
}

// The overwrite question is answered after another copy of the program
// deleted the application: the user is told that it has been deleted,
// nothing is imported, its node leaves the tree, and the dialog keeps what
// was typed.
void tst_ImportDialog::overwriteAnsweredAfterTheApplicationWasDeleted()
{
    QTemporaryDir tmp;
    ImportExportWindow win([](testsupport::TempLibrary &t) {
        t.exec(QStringLiteral("INSERT INTO tblApplication (appName, appNameKey) VALUES ('Demo', 'demo')"));
    });
    const int appID = win.t.scalar(QStringLiteral("SELECT appID FROM tblApplication WHERE appName = 'Demo'")).toInt();
    const QString appKey = QStringLiteral("a%1").arg(appID);
    QVERIFY(win.tree().node(appKey));
    ImportDialog *dialog = importingModules(win, tmp.path(), 2);
    auto *app = win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtApp"));
    app->setText(QStringLiteral("Demo"));
    const QString language = win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtLanguage"))->text();
    OtherProgram other(win.t.path());
    win.t.messages.answers = {MessageService::Yes};
    win.t.messages.whileAsking = [&](const QString &) {
        QVERIFY(other.db->executeScript(QStringLiteral("DELETE FROM tblApplication WHERE appName = 'Demo'")));
    };
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();

    QCOMPARE(win.t.messages.shownTexts().size(), 2);
    QCOMPARE(win.t.messages.shownTexts().last(), QStringLiteral("This application has been deleted."));
    QVERIFY(!win.tree().node(appKey));
    QCOMPARE(classNames(win.t), QStringList());
    QCOMPARE(dialog->selectedItems(), (QStringList{QStringLiteral("M1.bas"), QStringLiteral("M2.bas")}));
    QCOMPARE(app->text(), QStringLiteral("Demo"));
    QCOMPARE(win.child<QLineEdit>(importexport::ImportDialogName, QStringLiteral("txtLanguage"))->text(), language);
    QVERIFY(win.unscripted.isEmpty());
}

// The main window is closed (its close box, File Exit) while an import or
// a subfolder listing runs: the stop question is asked; No lets the run go
// on and keeps the program; Yes stops the run, which ends cleanly, and then
// the program's windows go.
void tst_ImportDialog::closingTheMainWindowDuringARun_data()
{
    QTest::addColumn<bool>("listing");
    QTest::addColumn<int>("answer");
    QTest::newRow("import, stop") << false << int(MessageService::Yes);
    QTest::newRow("import, go on") << false << int(MessageService::No);
    QTest::newRow("listing, stop") << true << int(MessageService::Yes);
    QTest::newRow("listing, go on") << true << int(MessageService::No);
}

void tst_ImportDialog::closingTheMainWindowDuringARun()
{
    QFETCH(bool, listing);
    QFETCH(int, answer);
    QTemporaryDir tmp;
    for (int i = 1; i <= 5; ++i)
        writeFile(QDir(tmp.path()).filePath(QStringLiteral("sub%1/M%1.bas").arg(i)), TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    QPointer<QWidget> guard(dialog);
    auto *subfolders = win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"));
    FakeClock clock;
    int reads = 0;
    clock.onRead = [&] {
        // The close arrives while the run lets the event loop in.
        if (++reads == 3)
            QMetaObject::invokeMethod(win.w.get(), "close", Qt::QueuedConnection);
    };
    if (!listing) {
        subfolders->click();
        win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    }
    dialog->setClock(clock.reader());
    win.t.messages.answers = {answer};
    if (listing)
        subfolders->click();
    else
        win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    QVERIFY(reads >= 3);
    QVERIFY(guard);   // the run's own window outlived it
    QTest::qWait(0);
    const QStringList texts = win.t.messages.shownTexts();
    QVERIFY(!texts.isEmpty());
    QVERIFY2(texts.first().contains(QStringLiteral("Are you sure you want to stop?")), qPrintable(texts.first()));
    if (answer == MessageService::Yes) {
        // The run stopped, then the program closed its windows.
        QVERIFY(!win.w->isVisible());
        QVERIFY(!win.registry.loaded(importexport::ImportDialogName));
        QVERIFY(!win.registry.loaded(importexport::ImportProgressName));
        QVERIFY(!win.t.lib().abortRequested);
        if (!listing)
            QCOMPARE(texts.last(), QStringLiteral("Code import was not completed."));
    } else {
        QVERIFY(win.w->isVisible());
        QVERIFY(win.registry.loaded(importexport::ImportDialogName));
        if (listing)
            QCOMPARE(dialog->sourceItems().size(), 5);
        else
            QCOMPARE(texts.last(), QStringLiteral("The code has been successfully imported."));
    }
}

// The run's new application waits for another program's write (BEGIN
// IMMEDIATE), or for another program that keeps the library whole (BEGIN
// EXCLUSIVE, so that not even whether the application is stored can be
// read): the progress window shows meanwhile, and closing the main window
// asks whether to stop. Yes ends the run with nothing stored, then the
// program, without a word though the other program still writes; No goes
// on waiting, and the run stores its file once the other program is done.
void tst_ImportDialog::closingWhileTheNewApplicationWaits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("lock");
    for (const char *lock : {"IMMEDIATE", "EXCLUSIVE"}) {
        QTest::addRow("stop, %s", lock) << int(MessageService::Yes) << QString::fromLatin1(lock);
        QTest::addRow("go on, %s", lock) << int(MessageService::No) << QString::fromLatin1(lock);
    }
}

void tst_ImportDialog::closingWhileTheNewApplicationWaits()
{
    QFETCH(int, answer);
    QFETCH(QString, lock);
    QTemporaryDir tmp;
    writeFile(QDir(tmp.path()).filePath(QStringLiteral("M1.bas")), TwoProcedures);
    ImportExportWindow win;
    win.t.lib().writeWaitMilliseconds = 5000;
    ImportDialog *dialog = win.openImport(tmp.path());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    win.recordReports();
    const int apps = win.t.count(QStringLiteral("tblApplication"));
    auto other = datastore::Connection::open(win.t.path());
    QVERIFY(other && (*other)->executeScript(QStringLiteral("BEGIN ") + lock));
    bool holding = true;
    const auto letGo = [&] {
        if (std::exchange(holding, false))
            QVERIFY((*other)->executeScript(QStringLiteral("ROLLBACK")));
    };
    FakeClock clock;
    bool closed = false;
    clock.onRead = [&] {
        if (!closed && win.registry.loaded(importexport::ImportProgressName)) {
            closed = true;
            QMetaObject::invokeMethod(win.w.get(), "close", Qt::QueuedConnection);
        }
        // A program that keeps the library whole lets it go once the stop
        // question is answered: the program's own close after a stop does
        // not wait for it.
        if ((answer == MessageService::No || lock == QStringLiteral("EXCLUSIVE")) && !win.t.messages.shown.isEmpty())
            letGo();
    };
    dialog->setClock(clock.reader());
    win.t.messages.answers = {answer};
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    QVERIFY(closed);
    QTest::qWait(0);
    letGo();
    const QStringList texts = win.t.messages.shownTexts();
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first(), QStringLiteral("No code has been imported yet.  Are you sure you want to stop? \r\n\r\n"
                                           "           Click Yes to stop.  Click No to continue."));
    if (answer == MessageService::Yes) {
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.last(), QStringLiteral("Code import was not completed."));
        QCOMPARE(win.reports, QStringList{QStringLiteral(
                                  "The following error(s) occurred during code import:\r\n\r\n"
                                  "  The import was stopped: the 1 file(s) from M1.bas on were not imported.\r\n")});
        // The program has closed the library: the other program looks.
        auto rs = (*other)->query(QStringLiteral("SELECT count(*) FROM tblApplication"));
        QVERIFY(rs && rs->rowCount() == 1);
        QCOMPARE(rs->rows().front().first().toInt(), apps);
        QVERIFY(!win.w->isVisible());
    } else {
        QCOMPARE(texts.last(), QStringLiteral("The code has been successfully imported."));
        QCOMPARE(classNames(win.t), QStringList{QStringLiteral("M1")});
        QVERIFY(win.w->isVisible());
    }
}

// The program's close comes once the last file is stored, before the run
// has ended: nothing is left to stop, so nothing is asked; the run tells
// its result and the program closes.
void tst_ImportDialog::closingAfterTheLastFileIsStored()
{
    QTemporaryDir tmp;
    ImportExportWindow win;
    ImportDialog *dialog = importingModules(win, tmp.path(), 3);
    FakeClock clock;
    bool closed = false;
    clock.onRead = [&] {
        auto *progress = qobject_cast<ImportProgressWindow *>(win.registry.loaded(importexport::ImportProgressName));
        if (!closed && progress && progress->total() >= 99) {
            closed = true;
            QMetaObject::invokeMethod(win.w.get(), "close", Qt::QueuedConnection);
        }
    };
    dialog->setClock(clock.reader());
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    QVERIFY(closed);
    QCOMPARE(win.t.count(QStringLiteral("tblCode")), 6);
    QTest::qWait(0);
    QCOMPARE(win.t.messages.shownTexts(), QStringList{QStringLiteral("The code has been successfully imported.")});
    QVERIFY(!win.w->isVisible());
}

// Utilities > Compact and Repair Database while the import dialog lets the
// event loop in. An import holds the library: the command says why it does
// not compact, and the run stores every file over the connection it holds.
// A listing of subfolders reads folders only: the library is compacted, and
// the listing goes on to its end.
void tst_ImportDialog::compactionDuringWork_data()
{
    QTest::addColumn<bool>("listing");
    QTest::newRow("import") << false;
    QTest::newRow("subfolder listing") << true;
}

void tst_ImportDialog::compactionDuringWork()
{
    QFETCH(bool, listing);
    const QString compacted =
        QStringLiteral("The database has been successfully compacted (and repaired if there were any errors).");
    QTemporaryDir tmp;
    for (int i = 1; i <= 5; ++i)
        writeFile(QDir(tmp.path()).filePath((listing ? QStringLiteral("sub%1/M%1.bas") : QStringLiteral("M%1.bas")).arg(i)),
                  TwoProcedures);
    ImportExportWindow win;
    ImportDialog *dialog = win.openImport(tmp.path());
    if (!listing)
        win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdAddAll"))->click();
    QAction *compact = win.action(QStringLiteral("mnuUtilityCompactDB"));
    QVERIFY(compact && compact->isEnabled());
    FakeClock clock;
    int reads = 0;
    clock.onRead = [&] {
        if (++reads == 3)
            QMetaObject::invokeMethod(compact, "trigger", Qt::QueuedConnection);
    };
    dialog->setClock(clock.reader());
    datastore::Connection *db = win.t.lib().connection();
    if (listing) {
        win.child<QCheckBox>(importexport::ImportDialogName, QStringLiteral("chkSubfolder"))->click();
        QVERIFY(reads >= 3);
        QCOMPARE(win.t.messages.shownTexts(), QStringList{compacted});
        QVERIFY(win.t.lib().connection());
        QCOMPARE(dialog->sourceItems().size(), 5);
        return;
    }
    win.child<QPushButton>(importexport::ImportDialogName, QStringLiteral("cmdImport"))->click();
    QVERIFY(reads >= 3);
    QCOMPARE(win.t.lib().connection(), db);
    QCOMPARE(win.t.messages.shownTexts(), (QStringList{datastore::CompactionRefusedText,
                                                       QStringLiteral("The code has been successfully imported.")}));
    QCOMPARE(classNames(win.t), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"),
                                             QStringLiteral("M4"), QStringLiteral("M5")}));
    QCOMPARE(win.t.count(QStringLiteral("tblCode")), 10);
    // Once the run is over, the command compacts.
    win.t.messages.clear();
    compact->trigger();
    QCOMPARE(win.t.messages.shownTexts(), QStringList{compacted});
}

QTEST_MAIN(tst_ImportDialog)
#include "tst_importdialog.moc"
