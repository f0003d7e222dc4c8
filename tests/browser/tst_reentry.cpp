// What the user can do while the browser waits on the message loop or on a
// box: nothing that arrives meanwhile may pull a window or the library
// from under the work that is waiting.
#include "commandfixture.h"

#include "browser/panelayout.h"

#include <QStandardPaths>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;

class tst_Reentry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void closingWhileABranchLoadsWaitsForIt();
};

// A branch load yields to the message loop once; a close of the main window
// waiting there (its close box, Exit's shortcut) must not destroy the tree
// being filled and close the library it reads. The window closes, and saves
// its settings once, when the branch is in.
void tst_Reentry::closingWhileABranchLoadsWaitsForIt()
{
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    PaneWindow *contents = w.loadedPane(Pane::Contents);
    contents->resize(250, contents->height());

    QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
    KeyedTree &tree = s.tree();
    tree.expandItem(tree.node(u"a2"_qs));

    // The branch was read from the open library.
    QVERIFY(tree.contains(u"a2f2"_qs));
    QVERIFY(s.t.messages.shown.isEmpty());
    // Then the window closed by its closing road.
    QTRY_VERIFY(w.state().mainUnloaded);
    QVERIFY(!w.isVisible());
    QVERIFY(!s.t.lib().connection());
    QVERIFY(s.registry.loadedNames().isEmpty());
    larkspan::datastore::openDatabase(s.t.lib());
    QCOMPARE(s.t.scalar(u"SELECT leftChildWidth FROM tblWindowSize WHERE w_hID = 1"_qs).toInt(),
             layout::toTwips(250));
    QVERIFY(s.t.messages.shown.isEmpty());
}

QTEST_MAIN(tst_Reentry)
#include "tst_reentry.moc"
