// The Qt message service: a box belongs to the window that asked for it,
// so that window keeps its place in front when the box closes.
#include "app/qtmessageservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace larkspan;

// Checks which window `QtMessageService` makes the parent of a message box, and that F1 in its
// folder picker reaches the help viewer. The window tree is the main window, an editor that is a
// top-level window of its own but owned by main, and a modal dialog under the editor. Each row may
// first open and answer a box to set up what the service last saw. It then sets the active window,
// or clears it, and asks a box. A zero-delay timer, queued before each blocking `messageBox` call,
// records the box's parent and clicks Yes from inside the box's own loop.
class tst_MessageService : public QObject
{
    Q_OBJECT

private slots:
    void boxBelongsToTheAskingWindow_data()
    {
        QTest::addColumn<QString>("asking");   // the window active when the box is asked
        QTest::addColumn<QString>("before");   // what has just closed: "editor box", "dialog box"
        QTest::addColumn<QString>("owner");
        QTest::newRow("an editor") << "editor" << "" << "editor";
        QTest::newRow("the main window") << "main" << "" << "main";
        QTest::newRow("a modal dialog over the editor") << "modal" << "" << "modal";
        QTest::newRow("none active, right after the editor's box") << "" << "editor box" << "editor";
        // The keywords dialog asked a box, then closed: the editor asks next.
        QTest::newRow("none active, right after a dialog of the editor") << "" << "dialog box" << "editor";
        // With no window of the program ever active, the test expects the window given to
        // `setParentWindow` as the owner.
        QTest::newRow("no window of the program") << "" << "" << "main";
    }

    void boxBelongsToTheAskingWindow()
    {
        QFETCH(QString, asking);
        QFETCH(QString, before);
        QFETCH(QString, owner);
        QMainWindow main;
        main.setObjectName(u"main"_qs);
        // `Qt::Window` keeps the editor a separate top-level window although main owns it.
        QDialog editor(&main, Qt::Window);
        editor.setObjectName(u"editor"_qs);
        QDialog modal(&editor);
        modal.setObjectName(u"modal"_qs);
        app::QtMessageService messages;
        messages.setParentWindow(&main);
        main.show();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QString seen;
        const auto answer = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // An empty name here means the box had no parent, and no row expects that.
            seen = box->parentWidget() ? box->parentWidget()->objectName() : QString();
            box->button(QMessageBox::Yes)->click();
        };
        // Only used when `asking` is set; the "modal" row also activates the editor, since the
        // dialog is not shown until its own `exec` below.
        QWidget *active = asking == u"main"_qs ? static_cast<QWidget *>(&main) : &editor;
        if (before == u"editor box"_qs) {
            QApplication::setActiveWindow(&editor);
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            QTimer::singleShot(0, &editor, answer);
            messages.messageBox(u"Save?"_qs, 4, u"Question"_qs);
        } else if (before == u"dialog box"_qs) {
            // The outer timer runs inside `modal.exec()`'s loop, so the box is asked while the
            // dialog is modal. `accept` after the box returns ends that loop.
            QTimer::singleShot(0, &modal, [&] {
                QTimer::singleShot(0, &modal, answer);
                messages.messageBox(u"Saved."_qs, 4, u"Question"_qs);
                modal.accept();
            });
            modal.exec();
        }
        if (!asking.isEmpty()) {
            QApplication::setActiveWindow(active);
            QVERIFY(QTest::qWaitForWindowActive(active));
        } else {
            // With no active window, the owner must come from what the service remembers of the
            // last asker.
            QApplication::setActiveWindow(nullptr);
        }

        if (asking == u"modal"_qs) {
            // The modal dialog asks while it runs its own loop.
            QTimer::singleShot(0, &modal, [&] {
                QTimer::singleShot(0, &modal, answer);
                QCOMPARE(messages.messageBox(u"Delete?"_qs, 4, u"Question"_qs), 6);
                modal.accept();
            });
            modal.exec();
        } else {
            QTimer::singleShot(0, &editor, answer);
            QCOMPARE(messages.messageBox(u"Save?"_qs, 4, u"Question"_qs), 6);
        }
        QCOMPARE(seen, owner);
    }

    // F1 in the folder picker opens the help page its asker named.
    void folderPickerHelp()
    {
        app::QtMessageService messages;
        QStringList opened;
        // Records the address instead of opening a help page.
        messages.helpViewer = [&opened](const QString &address) { opened << address; };
        const QString topic = u"/program/help/default.htm#UseReuseExport"_qs;
        QTimer::singleShot(0, [] {
            auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            // The key goes to the picker's focused child when there is one, where a user's F1
            // would land.
            QTest::keyRelease(picker->focusWidget() ? picker->focusWidget() : picker, Qt::Key_F1);
            picker->reject();
        });
        // This blocks until the timer rejects the picker; a rejected picker gives no folder.
        QVERIFY(!messages.folderName(u"Specify A Path"_qs, QDir::tempPath(), topic));
        QCOMPARE(opened, QStringList{topic});
    }
};

QTEST_MAIN(tst_MessageService)
#include "tst_messageservice.moc"
