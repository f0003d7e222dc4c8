// What the user does while an import stores a large file, all of it in the
// middle of the file's batch: every shortcut of the main window's menus, F1,
// F2 with a typed name and Enter, Delete and a double-click, each as input
// from the window system. Whenever a box or a dialog opens, the user's
// thread holds nothing of the library; a dialog left open does not keep the
// library's write lock once the file is in; each action works on the item
// the user chose, or is refused with its box; the import ends with its file
// whole, and the program goes on.
#include "../browser/commandfixture.h"
#include "../browser/panefixture.h"
#include "holdthread.h"
#include "otherprogram.h"

#include "browser/indexpane.h"
#include "editing/editingwindows.h"
#include "importexport/importdialog.h"
#include "importexport/importexportwindows.h"
#include "search/searchwindows.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace larkspan;
using namespace larkspan::testsupport;
using datastore::MessageService;

namespace {

constexpr int BigProcedures = 3000;

// Every window opens as in the program, but a modal one is shown without a
// loop of its own and closed again at once, as by its close box, after
// `onOpen` has looked at it.
class WatchingRegistry final : public browser::WindowRegistry
{
public:
    std::function<void(const QString &name)> onOpen;

    bool open(const browser::WindowRequest &request) override
    {
        if (onOpen)
            onOpen(request.name);
        if (request.modality != browser::Modality::Modal)
            return WindowRegistry::open(request);
        browser::WindowRequest shown = request;
        shown.modality = browser::Modality::Modeless;
        if (!WindowRegistry::open(shown))
            return false;
        if (QWidget *w = loaded(request.name)) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        }
        return true;
    }
};

QStringList selectedWords(const QListView &list)
{
    QStringList words;
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        if (list.selectionModel()->isRowSelected(i))
            words << list.model()->index(i, 0).data().toString();
    }
    return words;
}

QModelIndex wordIndex(const QListView &list, const QString &word)
{
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        if (list.model()->index(i, 0).data().toString() == word)
            return list.model()->index(i, 0);
    }
    return {};
}

// A point of a widget in its top-level window, where the window system
// delivers input.
QPoint inWindow(QWidget *widget, QPoint point)
{
    return widget->mapTo(widget->window(), point);
}

void click(QWidget *widget, QPoint point, bool twice = false)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint at = inWindow(widget, point);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
}

void key(QWidget *anyInWindow, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(anyInWindow->window()->windowHandle(), k, modifiers);
}

void type(QWidget *anyInWindow, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(anyInWindow->window()->windowHandle(), c.toLatin1());
}

QPoint nodePoint(browser::KeyedTree &tree, const QString &key)
{
    QTreeWidgetItem *item = tree.node(key);
    tree.scrollToItem(item);
    return tree.visualItemRect(item).center();
}

} // namespace

class tst_ImportBusy : public QObject
{
    Q_OBJECT

private slots:
    void everythingTheUserDoesDuringALargeFile();
};

void tst_ImportBusy::everythingTheUserDoesDuringALargeFile()
{
    TempLibrary t;
    t.exec(QStringLiteral("UPDATE tblWindowSize SET tWidth = 12000, tHeight = 9000, leftChildIndex = 1, "
                          "rightChildIndex = 3, leftChildWidth = 3600, rightChildWidth = 3600, fContentPos = 'left', "
                          "fIndexPos = 'right', fSearchPos = 'right', fBookmarkPos = 'right', wrap = 0 WHERE w_hID = 1"));
    fillSmallLibrary(t);
    fillSmallKeywords(t);
    WatchingRegistry registry;
    browser::MainWindow w(t.lib(), registry,
                          {editing::registerEditingWindows, search::registerSearchWindows,
                           importexport::registerImportExportWindows});
    QVERIFY(w.startUp());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    browser::KeyedTree &tree = *browser::contentsTree(w.loadedPane(browser::Pane::Contents));
    browser::IndexPane &index = *browser::indexPaneOf(w.loadedPane(browser::Pane::Index));
    QListView &words = index.list();
    // A word selected before the import.
    words.setCurrentIndex(wordIndex(words, QStringLiteral("lexing")));
    clickNode(w, QStringLiteral("a2f2c1"));
    clickNode(w, QStringLiteral("a4f4c4"));

    QTemporaryDir sources;
    {
        QFile big(QDir(sources.path()).filePath(QStringLiteral("Big.bas")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write("Attribute VB_Name = \"Big\"\n");
        for (int i = 0; i < BigProcedures; ++i)
            big.write("' Does step " + QByteArray::number(i) + "\nSub P" + QByteArray::number(i) + "()\nEnd Sub\n");
    }
    registry.open({importexport::ImportDialogName, QString(), browser::Modality::Modeless});
    auto *dialog = qobject_cast<importexport::ImportDialog *>(registry.loaded(importexport::ImportDialogName));
    QVERIFY(dialog);
    dialog->changeFolder(sources.path());
    dialog->findChild<QPushButton *>(QStringLiteral("cmdAddAll"))->click();
    dialog->findChild<QLineEdit *>(QStringLiteral("txtApp"))->setText(QStringLiteral("Imported"));

    // The store waits in the middle of the file until the user is done.
    std::atomic<bool> inTheMiddle = false;
    std::atomic<bool> userDone = false;
    dialog->setStepHook([&](const QString &, int done, int) {
        if (done != BigProcedures / 2 || userDone)
            return;
        inTheMiddle = true;
        holdUntil([&] { return userDone.load(); }, 60000);
    });

    // Whether the user's thread held the library whenever a box or a
    // dialog opened, and what the index list had selected at its question.
    const datastore::Connection &db = *t.lib().connection();
    QStringList heldAt;
    QStringList indexSelectionAsked;
    OtherProgram other(t.path());
    bool lastDialog = false;
    qint64 freeAfterMs = -1;   // the lock, let go while the last dialog stayed open
    QStringList opened;
    registry.onOpen = [&](const QString &name) {
        opened << name;
        if (db.inTransaction())
            heldAt << name;
        if (!lastDialog || name != QStringLiteral("fConfigure"))
            return;
        // This dialog stays open: the store goes on, and lets the library go
        // once the file is in.
        userDone = true;
        QElapsedTimer open;
        open.start();
        while (!other.canWrite(50) && open.elapsed() < 60000) {
        }
        freeAfterMs = other.canWrite(0) ? open.elapsed() : -1;
    };
    t.messages.whileAsking = [&](const QString &prompt) {
        if (db.inTransaction())
            heldAt << prompt;
        if (prompt.contains(QStringLiteral("index word")))
            indexSelectionAsked = selectedWords(words);
    };
    // The index word's delete and the tree's delete are answered Yes, the
    // program's close (its stop question) No; the print dialog is cancelled.
    t.messages.answers = {MessageService::Yes, MessageService::Yes, MessageService::No};
    t.messages.printAnswers = {MessageService::Cancel};

    bool drove = false;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!inTheMiddle || drove)
            return;
        drove = true;
        QWidget *main = &w;
        const auto activate = [](QWidget *window) { QApplication::setActiveWindow(window); };
        // The editors of an application, a class and a procedure, from the tree.
        for (const auto &[node, k] : {std::pair{QStringLiteral("a2"), Qt::Key_A}, std::pair{QStringLiteral("a2f2"), Qt::Key_M},
                                      std::pair{QStringLiteral("a2f2c2"), Qt::Key_O}}) {
            activate(main);
            click(tree.viewport(), nodePoint(tree, node));
            activate(main);
            key(main, k, Qt::ControlModifier);
        }
        // A double-click shows a procedure on the page; the page's and the
        // other menus' shortcuts follow.
        activate(main);
        click(tree.viewport(), nodePoint(tree, QStringLiteral("a2f2c1")), true);
        for (const Qt::Key k : {Qt::Key_F, Qt::Key_C, Qt::Key_S, Qt::Key_P, Qt::Key_L, Qt::Key_W, Qt::Key_T, Qt::Key_R,
                                Qt::Key_I}) {
            activate(main);
            key(main, k, Qt::ControlModifier);
        }
        // Another index word, then the Index menu's edit and delete.
        activate(main);
        click(words.viewport(), words.visualRect(wordIndex(words, QStringLiteral("shared"))).center());
        key(main, Qt::Key_E, Qt::ControlModifier);
        activate(main);
        key(main, Qt::Key_D, Qt::ControlModifier);
        // F1 in the import dialog.
        activate(dialog);
        key(dialog, Qt::Key_F1);
        // A rename in the tree: F2, a name typed, Enter.
        activate(main);
        click(tree.viewport(), nodePoint(tree, QStringLiteral("a2f2c2")));
        key(main, Qt::Key_F2);
        type(main, QStringLiteral("renamed"));
        key(main, Qt::Key_Return);
        // Delete on another procedure: the key, and the tree's Delete.
        activate(main);
        click(tree.viewport(), nodePoint(tree, QStringLiteral("a4f4c4")));
        key(main, Qt::Key_Delete);
        w.menus().action(QStringLiteral("mnuClassHideDelete"))->trigger();
        // The program's close, then a dialog left open.
        activate(main);
        key(main, Qt::Key_X, Qt::ControlModifier);
        lastDialog = true;
        activate(main);
        key(main, Qt::Key_U, Qt::ControlModifier);
        userDone = true;
    });
    user.start();
    dialog->findChild<QPushButton *>(QStringLiteral("cmdImport"))->click();
    user.stop();

    QVERIFY(drove);
    QCOMPARE(heldAt, QStringList());
    QVERIFY2(freeAfterMs >= 0, "the library stayed locked while a dialog was open");
    // The index word chosen during the file is the one the question was about.
    QCOMPARE(indexSelectionAsked, QStringList{QStringLiteral("shared")});
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblSearchWord WHERE searchWord = 'shared'")).toInt(), 1);
    // The rename and the delete were refused with the plain box.
    QCOMPARE(t.scalar(QStringLiteral("SELECT codeName FROM tblCode WHERE codeID = 2")).toString(),
             QStringLiteral("tokenize"));
    QCOMPARE(tree.node(QStringLiteral("a2f2c2"))->text(0), QStringLiteral("tokenize"));
    QVERIFY(!tree.indexWidget(tree.indexFromItem(tree.node(QStringLiteral("a2f2c2")))));   // the edit is over
    QCOMPARE(t.count(QStringLiteral("tblCode WHERE codeID = 4")), 1);
    QVERIFY(t.messages.shownTexts().count(datastore::WriteRefusedText) >= 3);
    // The double-click showed its procedure; the editors and dialogs opened.
    QCOMPARE(w.pageTag(), QStringLiteral("c1"));
    for (const QString &name : {QStringLiteral("fApplication"), QStringLiteral("fClass"), QStringLiteral("fCode"),
                                QStringLiteral("fFind"), QStringLiteral("fLanguage"), QStringLiteral("fCommonWord"),
                                QStringLiteral("fExport"), QStringLiteral("fEditSearchWord"), QStringLiteral("fConfigure")})
        QVERIFY2(opened.contains(name), qPrintable(name));
    QVERIFY(t.messages.shownTitles().contains(QStringLiteral("Print")));
    QVERIFY(!t.messages.helpUrls.isEmpty());
    // The close was declined; the import ran to its end, its file whole.
    QVERIFY(w.isVisible());
    QCOMPARE(t.messages.unexpected, QStringList());
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("The code has been successfully imported."));
    QCOMPARE(t.count(QStringLiteral("tblClass WHERE className = 'Big'")), 1);
    QCOMPARE(t.count(QStringLiteral("tblCode c JOIN tblClass k ON k.classID = c.classID WHERE k.className = 'Big'")),
             BigProcedures);
}

QTEST_MAIN(tst_ImportBusy)
#include "tst_importbusy.moc"
