// Context help: the topic addresses, F1 in the dialogs that have a topic,
// the Help menu, the shipped help page's anchors and the help window.
#include "browser/configuredialog.h"
#include "browser/finddialog.h"
#include "browser/helpviewer.h"

#include <QTest>   // before the fixture, whose helpers verify

#include "commandfixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;

namespace {

// The window's blocked state as the last WindowBlocked or WindowUnblocked
// event left it.
class BlockWatch final : public QObject
{
public:
    // Starts false, so a window that has seen neither event reads as not blocked. The modal test
    // reads this flag from inside the dialog's own event loop.
    bool blocked = false;

protected:
    // The filter only records the state. It hands every event on to the base filter, so the
    // watched window deals with blocking just as it would without the watch.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked = true;
        else if (event->type() == QEvent::WindowUnblocked)
            blocked = false;
        // The base implementation returns false, so no event is swallowed here.
        return QObject::eventFilter(watched, event);
    }
};

// Gives the path that the viewer tests compare the browser's source against, and that the
// shipped-page tests read. It is plain concatenation, so no separator is added between the folder
// and HelpPage.
QString installedHelpPage()
{
    return larkspan::datastore::programFolder() + HelpPage;
}

} // namespace

// Qt Test runs each private slot in declaration order. A slot with a _data twin runs once for
// every row that twin adds.
class tst_ContextHelp : public QObject
{
    Q_OBJECT

private slots:
    // Switches QStandardPaths to its test locations before any test runs, so the fixtures'
    // libraries and settings stay out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void topicAddresses_data();
    void topicAddresses();
    void f1OpensTheWindowsTopic_data();
    void f1OpensTheWindowsTopic();
    void otherKeysOpenNothing();
    void f1InAShownDialogOpensOnlyItsTopic();
    void helpButtonOpensTheTopic();
    void helpMenuOpensTheStartPage();
    void shippedPageHasEveryTopic_data();
    void shippedPageHasEveryTopic();
    void searchTopicNamesEveryWildcard_data();
    void searchTopicNamesEveryWildcard();
    void viewerShowsTheTopic();
    void closingOrMinimisingNeverStopsTheViewer();
    void viewerFindsThePagesBesideTheExecutable();
    void viewerSaysWhenThePageIsMissing();
    void viewerIsUsableOverAModalDialog();
};

// Each row pairs a program folder and an anchor with the full address. An anchor adds "#anchor"
// after help/default.htm, and an empty one leaves the bare page. Blanks in the folder are kept as
// typed rather than percent-encoded.
void tst_ContextHelp::topicAddresses_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("expected");
    QTest::newRow("topic") << u"/opt/larkspan"_qs << u"UseSetPosition"_qs
                           << u"/opt/larkspan/help/default.htm#UseSetPosition"_qs;
    QTest::newRow("start page") << u"/opt/larkspan"_qs << QString() << u"/opt/larkspan/help/default.htm"_qs;
    QTest::newRow("folder with blanks") << u"/home/a b/Lark"_qs << u"UseImport"_qs
                                        << u"/home/a b/Lark/help/default.htm#UseImport"_qs;
}

void tst_ContextHelp::topicAddresses()
{
    QFETCH(QString, folder);
    QFETCH(QString, anchor);
    QFETCH(QString, expected);
    // The address rule is checked on its own here: no window or library is needed.
    QCOMPARE(larkspan::browser::helpAddress(folder, anchor), expected);
}

// Each row names a registered window, a child found by object name (or none), and the anchor that
// F1 must open. The find window's rows expect an empty anchor, which means the start page.
void tst_ContextHelp::f1OpensTheWindowsTopic_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");   // empty: the window itself
    QTest::addColumn<QString>("anchor");

    const QString configure = ConfigureWindowName;
    const QString position = u"UseSetPosition"_qs;
    QTest::newRow("configuration window") << configure << QString() << position;
    QTest::newRow("configuration OK") << configure << u"cmdOK"_qs << position;
    QTest::newRow("configuration Cancel") << configure << u"cmdCancel"_qs << position;
    QTest::newRow("configuration Help") << configure << u"cmdHelp"_qs << position;
    QTest::newRow("configuration option") << configure << u"optnBookmark_1"_qs << position;
    QTest::newRow("configuration tabs") << configure << u"SSTab1"_qs << position;
    QTest::newRow("find window") << FindWindowName << QString() << QString();
    QTest::newRow("find text") << FindWindowName << u"txtFind"_qs << QString();
    QTest::newRow("find case") << FindWindowName << u"chckCase"_qs << QString();
    QTest::newRow("find next") << FindWindowName << u"cmdFindNext"_qs << QString();
}

void tst_ContextHelp::f1OpensTheWindowsTopic()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, anchor);
    // Starts a main window over the small library. Its message service collects in helpUrls every
    // help address the program asks to open.
    StartedWindow s(larkspan::testsupport::fillSmallLibrary, {});
    QWidget *w = s.registry.window(window);
    QVERIFY(w);
    // An empty control sends the key to the window itself. Otherwise the named child must exist,
    // so a renamed control fails here instead of quietly testing the window.
    QWidget *target = control.isEmpty() ? w : w->findChild<QWidget *>(control);
    QVERIFY(target);

    // The press and the release are sent apart, so a handler that opened the topic on press would
    // be caught by the next check.
    QTest::keyPress(target, Qt::Key_F1);
    QVERIFY(s.t.messages.helpUrls.isEmpty());   // the topic opens on release
    QTest::keyRelease(target, Qt::Key_F1);
    // Exactly one address is expected, so the release opens the topic once. The address is built
    // from the folder the fixture's library uses.
    QCOMPARE(s.t.messages.helpUrls, QStringList{helpAddress(s.t.folder(), anchor)});
}

void tst_ContextHelp::otherKeysOpenNothing()
{
    StartedWindow s(larkspan::testsupport::fillSmallLibrary, {});
    QWidget *w = s.registry.window(ConfigureWindowName);
    // Releases of F2, Escape and H on the OK button. None of these is the help key, so none may
    // add an address.
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Escape, Qt::Key_H})
        QTest::keyRelease(w->findChild<QWidget *>(u"cmdOK"_qs), key);
    QVERIFY(s.t.messages.helpUrls.isEmpty());
}

void tst_ContextHelp::f1InAShownDialogOpensOnlyItsTopic()
{
    // The main window's own F1 (the Help menu) stays out of its dialogs.
    StartedWindow s(larkspan::testsupport::fillSmallLibrary, {});
    QWidget *w = s.registry.window(ConfigureWindowName);
    // The dialog is shown and made active so the key travels the real focus path, where the main
    // window's own F1 shortcut could also fire.
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *ok = w->findChild<QWidget *>(u"cmdOK"_qs);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_F1);
    // Exactly one address, the dialog's topic. Had the Help menu's F1 also fired, the start page
    // would stand in the list beside it.
    QCOMPARE(s.t.messages.helpUrls, QStringList{helpAddress(s.t.folder(), u"UseSetPosition"_qs)});
}

void tst_ContextHelp::helpButtonOpensTheTopic()
{
    StartedWindow s(larkspan::testsupport::fillSmallLibrary, {});
    QWidget *w = s.registry.window(ConfigureWindowName);
    // Clicking cmdHelp, with no key involved, must open the same topic that F1 does.
    w->findChild<QPushButton *>(u"cmdHelp"_qs)->click();
    // The expected address is written out rather than built with helpAddress, so this row also
    // pins the address format.
    QCOMPARE(s.t.messages.helpUrls, QStringList{s.t.folder() + u"/help/default.htm#UseSetPosition"_qs});
    QVERIFY(w->isHidden() || !w->isVisible());   // the dialog stays as it was
}

void tst_ContextHelp::helpMenuOpensTheStartPage()
{
    StartedWindow s(larkspan::testsupport::fillSmallLibrary, {});
    QAction *help = s.action(u"mnuHelpHelp"_qs);
    // The Help menu item carries F1 itself. This is the window-wide shortcut that the dialogs' own
    // F1 must not trigger.
    QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    // With no anchor, the menu opens the start page.
    QCOMPARE(s.t.messages.helpUrls, QStringList{s.t.folder() + u"/help/default.htm"_qs});
}

void tst_ContextHelp::shippedPageHasEveryTopic_data()
{
    QTest::addColumn<QString>("anchor");
    // Each anchor becomes a row of its own, tagged with its name, so a missing anchor is reported
    // by name.
    for (const char16_t *anchor : {u"UseImportManu", u"UseImport", u"UseReuseAddClass", u"UseReuseAddCode",
                                   u"UseFindViewFind", u"UseDocEdit", u"UseSetCommonWord", u"UseReuseExport",
                                   u"UseSetPosition"})
        QTest::newRow(QString::fromUtf16(anchor).toUtf8().constData()) << QString::fromUtf16(anchor);
}

void tst_ContextHelp::shippedPageHasEveryTopic()
{
    QFETCH(QString, anchor);
    // Reads the page from the program folder, so the test checks the page that lies beside the
    // program.
    QFile page(installedHelpPage());
    // If the page cannot be opened, the failure names the file it looked for.
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString html = QString::fromUtf8(page.readAll());
    // Looks for the literal attribute name="anchor" with double quotes. An anchor written with
    // single quotes would not count.
    QVERIFY(html.contains(u"name=\""_qs + anchor + u'"'));
}

// Every character the searches take as a wildcard is named where the help
// tells how to search.
void tst_ContextHelp::searchTopicNamesEveryWildcard_data()
{
    QTest::addColumn<QString>("wildcard");
    // Six strings, including the two-character "[!". Each becomes a row of its own.
    for (const char *wildcard : {"*", "?", "%", "_", "[", "[!"})
        QTest::newRow(wildcard) << QString::fromLatin1(wildcard);
}

void tst_ContextHelp::searchTopicNamesEveryWildcard()
{
    QFETCH(QString, wildcard);
    QFile page(installedHelpPage());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString html = QString::fromUtf8(page.readAll());
    // The search topic starts at its anchor and runs up to the next <h3> heading.
    const qsizetype start = html.indexOf(u"name=\"UseFindViewFind\""_qs);
    QVERIFY(start >= 0);
    // If no <h3> follows, indexOf gives -1 and the length turns negative, which mid reads as "to
    // the end". For example, with start 500 the length is -501, so the slice is the rest of the
    // page.
    const QString topic = html.mid(start, html.indexOf(u"<h3>"_qs, start) - start);
    // Each wildcard must come straight after a <tt> tag. A wildcard named only in running text
    // fails.
    QVERIFY2(topic.contains(u"<tt>"_qs + wildcard), qPrintable(wildcard));
}

void tst_ContextHelp::viewerShowsTheTopic()
{
    // A stand-alone viewer with no main window. open both loads the address and brings the window
    // up.
    HelpViewer viewer;
    viewer.open(helpAddress(larkspan::datastore::programFolder(), u"UseSetPosition"_qs));
    // The scroll position depends on the window being laid out, so the checks wait until it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTextBrowser *browser = viewer.browser();
    // The fragment and the local file are read back separately, which shows the anchor survives
    // the trip into a file URL.
    QCOMPARE(browser->source().fragment(), u"UseSetPosition"_qs);
    QCOMPARE(browser->source().toLocalFile(), installedHelpPage());
    // A phrase from the topic's own text shows the real page was loaded, not a not-found message.
    QVERIFY(browser->toPlainText().contains(u"Placing the panes"_qs));
    // The topic lies far down the page: the window is scrolled to it.
    QVERIFY(browser->verticalScrollBar()->value() > 0);

    // The start page is shown from its top.
    viewer.open(helpAddress(larkspan::datastore::programFolder(), QString()));
    // Opening the start page in the same viewer must reset the scroll to zero and not keep the
    // previous topic's position.
    QVERIFY(browser->source().fragment().isEmpty());
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
}

void tst_ContextHelp::closingOrMinimisingNeverStopsTheViewer()
{
    HelpViewer viewer;
    const QString address = helpAddress(larkspan::datastore::programFolder(), u"UseImport"_qs);
    viewer.open(address);
    QVERIFY(viewer.isVisible());
    // close returns true, so the viewer accepts being closed. The next open must show it again.
    QVERIFY(viewer.close());
    QVERIFY(!viewer.isVisible());
    viewer.open(address);
    QVERIFY(viewer.isVisible());

    // A minimised viewer is restored by open, so a help request does not leave it minimised.
    viewer.showMinimized();
    QVERIFY(viewer.isMinimized());
    viewer.open(helpAddress(larkspan::datastore::programFolder(), u"UseDocEdit"_qs));
    QVERIFY(viewer.isVisible());
    QVERIFY(!viewer.isMinimized());
    // The viewer also moves to the newly asked topic.
    QCOMPARE(viewer.browser()->source().fragment(), u"UseDocEdit"_qs);
}

// The program started directly with LARKSPAN_HOME naming a folder that
// holds only the library: the pages the build put beside the executable.
void tst_ContextHelp::viewerFindsThePagesBesideTheExecutable()
{
    // A fresh, empty folder, so the address points at help pages that are not there.
    QTemporaryDir home;
    HelpViewer viewer;
    viewer.open(helpAddress(home.path(), u"UseImport"_qs));
    QTextBrowser *browser = viewer.browser();
    // The viewer falls back to HelpPage under the executable's folder and keeps the anchor that
    // was asked for.
    QCOMPARE(browser->source().toLocalFile(), QCoreApplication::applicationDirPath() + HelpPage);
    QCOMPARE(browser->source().fragment(), u"UseImport"_qs);
    // No not-found text, so the fallback page really was found.
    QVERIFY(!browser->toPlainText().contains(u"could not be found"_qs));
    // Contents goes back to the start page it found there.
    viewer.findChild<QToolButton *>(u"cmdContents"_qs)->click();
    QCOMPARE(browser->source().toLocalFile(), QCoreApplication::applicationDirPath() + HelpPage);
    // Contents opens the page with no fragment.
    QVERIFY(browser->source().fragment().isEmpty());
}

void tst_ContextHelp::viewerSaysWhenThePageIsMissing()
{
    QTemporaryDir besideExecutable;   // no help pages there either
    // The empty folder goes in as the viewer's second argument, so the fallback finds no pages
    // either.
    HelpViewer viewer(nullptr, besideExecutable.path());
    viewer.open(u"/nowhere/help/default.htm#UseImport"_qs);
    // The viewer still comes up and shows its message instead of staying hidden.
    QVERIFY(viewer.isVisible());
    QVERIFY(viewer.browser()->toPlainText().contains(u"could not be found"_qs));
}

void tst_ContextHelp::viewerIsUsableOverAModalDialog()
{
    HelpViewer viewer;
    BlockWatch watch;
    // The watch sees the blocked and unblocked events that reach the viewer.
    viewer.installEventFilter(&watch);
    const QString address = helpAddress(larkspan::datastore::programFolder(), u"UseSetPosition"_qs);
    viewer.open(address);   // already open when the dialog comes

    // The flags start at the values the checks reject, so a timer that never ran fails both
    // checks.
    QDialog dialog;
    bool blockedBefore = false;
    bool blockedAfter = true;
    // A zero-delay timer fires inside dialog.exec's own event loop, once the modal dialog is up
    // and has blocked the viewer.
    QTimer::singleShot(0, [&] {
        blockedBefore = watch.blocked;
        viewer.open(address);   // F1 in the dialog
        // Lets the unblock event reach the watch before the flag is read.
        QCoreApplication::processEvents();
        blockedAfter = watch.blocked;
        // reject ends exec, so the test never waits on a user.
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(blockedBefore);   // the dialog does block other windows ...
    QVERIFY(!blockedAfter);   // ... but not the help asked for from it
    QVERIFY(viewer.isVisible());
}

QTEST_MAIN(tst_ContextHelp)
#include "tst_contexthelp.moc"
