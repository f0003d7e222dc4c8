// The pane configuration dialog: the sides it shows, what OK moves and
// stores, Cancel, and a library whose settings row was never written.
#include "browser/configuredialog.h"
#include "browser/panelayout.h"
#include "browser/panewindow.h"

#include <QTest>   // before the fixture, whose helpers verify

#include "commandfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QMdiArea>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;
using larkspan::testsupport::TempLibrary;

namespace {

// Contents on the left, index on the right, both 3000 twips; search and
// favorites hidden on the right. `sql` then changes the settings row.
struct Configured : StartedWindow
{
    explicit Configured(const QString &sql = {})
        : StartedWindow(
              [sql](TempLibrary &t) {
                  larkspan::testsupport::fillSmallLibrary(t);
                  if (!sql.isEmpty())
                      t.exec(sql);
              },
              {})
    {
    }

    ConfigureDialog *dialog()
    {
        return qobject_cast<ConfigureDialog *>(registry.window(ConfigureWindowName));
    }
    QString storedSide(const QString &column)
    {
        return t.scalar(u"SELECT "_qs + column + u" FROM tblWindowSize WHERE w_hID = 1"_qs).toString();
    }
    QStringList storedSides()
    {
        return {storedSide(u"fContentPos"_qs), storedSide(u"fIndexPos"_qs), storedSide(u"fSearchPos"_qs),
                storedSide(u"fBookmarkPos"_qs)};
    }
    QRect paneRect(Pane pane) const
    {
        PaneWindow *w2 = w->loadedPane(pane);
        return w2 ? w2->geometry() : QRect();
    }
};

void choose(ConfigureDialog &dialog, Pane pane, int option)
{
    dialog.options(pane)->button(option)->click();
}

void press(ConfigureDialog &dialog, const QString &button)
{
    dialog.findChild<QPushButton *>(button)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int px(int twips) { return layout::toPixels(twips); }

} // namespace

class tst_Configure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void openingShowsTheStoredSide_data();
    void openingShowsTheStoredSide();
    void okWithoutChangesMovesNothingAndStoresAllFour();
    void movingTheShownIndexPaneDocksItAtOnce();
    void movingAHiddenPaneOnlyStoresItsSide();
    void movingOntoAShownPaneTakesItsSideOver();
    void sideWithoutAWidthKeepsThePaneWidth();
    void cancelChangesNothing();
    void firstRunKeepsTheChosenSides();
    void menuOpensTheDialogModally();
};

void tst_Configure::openingShowsTheStoredSide_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("option");      // 0 Left, 1 Right, -1 none
    QTest::addColumn<QString>("side");    // the contents pane's side afterwards

    QTest::newRow("left") << QVariant(u"left"_qs) << 0 << u"left"_qs;
    QTest::newRow("Left") << QVariant(u"Left"_qs) << 0 << u"Left"_qs;
    QTest::newRow("LEFT") << QVariant(u"LEFT"_qs) << 0 << u"LEFT"_qs;
    QTest::newRow("right") << QVariant(u"right"_qs) << 1 << u"right"_qs;
    QTest::newRow("RIGHT") << QVariant(u"RIGHT"_qs) << 1 << u"RIGHT"_qs;
    QTest::newRow("anything else") << QVariant(u"middle"_qs) << 1 << u"middle"_qs;
    // Never saved: the pane was given its usual side, and the dialog shows it.
    QTest::newRow("null") << QVariant() << 0 << u"left"_qs;
}

void tst_Configure::openingShowsTheStoredSide()
{
    QFETCH(QVariant, stored);
    QFETCH(int, option);
    QFETCH(QString, side);
    Configured s;
    QVERIFY(s.started);
    s.t.exec(u"UPDATE tblWindowSize SET fContentPos = ?1"_qs, {stored});
    ConfigureDialog *dialog = s.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Configuration"_qs);
    QCOMPARE(dialog->options(Pane::Contents)->checkedId(), option);
    QCOMPARE(s.w->state().fContentPos, side);
    QCOMPARE(dialog->options(Pane::Index)->checkedId(), 1);
    QCOMPARE(dialog->options(Pane::Index)->button(0)->text(), u"Left"_qs);
    QCOMPARE(dialog->options(Pane::Index)->button(1)->text(), u"Right"_qs);
}

void tst_Configure::okWithoutChangesMovesNothingAndStoresAllFour()
{
    Configured s(u"UPDATE tblWindowSize SET fContentPos = 'Left', fIndexPos = 'RIGHT', fSearchPos = 'right', "
                 "fBookmarkPos = 'Right'"_qs);
    const QRect contents = s.paneRect(Pane::Contents);
    const QRect index = s.paneRect(Pane::Index);
    const QRect page = s.w->page()->geometry();
    press(*s.dialog(), u"cmdOK"_qs);
    QCOMPARE(s.paneRect(Pane::Contents), contents);
    QCOMPARE(s.paneRect(Pane::Index), index);
    QCOMPARE(s.w->page()->geometry(), page);
    // Written whether changed or not: the row now holds the dialog's words.
    QCOMPARE(s.storedSides(), (QStringList{u"left"_qs, u"right"_qs, u"right"_qs, u"right"_qs}));
    QVERIFY(!s.registry.loaded(ConfigureWindowName));
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_Configure::movingTheShownIndexPaneDocksItAtOnce()
{
    // Only the index pane is shown, on the right.
    Configured s(u"UPDATE tblWindowSize SET leftChildIndex = 0, leftChildWidth = 3600"_qs);
    const int area = s.w->mdiArea()->viewport()->width();
    QCOMPARE(s.w->page()->x(), 0);
    choose(*s.dialog(), Pane::Index, 0);
    press(*s.dialog(), u"cmdOK"_qs);

    QCOMPARE(s.w->state().fIndexPos, u"left"_qs);
    QCOMPARE(s.paneRect(Pane::Index), QRect(0, 0, px(3600), s.paneRect(Pane::Index).height()));
    // The page fills the rest, from the pane's edge to the area's right edge.
    QCOMPARE(s.w->page()->x(), px(3600));
    QCOMPARE(s.w->page()->geometry().right() + 1, area);
    QCOMPARE(s.storedSide(u"fIndexPos"_qs), u"left"_qs);
}

void tst_Configure::movingAHiddenPaneOnlyStoresItsSide()
{
    Configured s;
    const QRect contents = s.paneRect(Pane::Contents);
    choose(*s.dialog(), Pane::Bookmark, 0);
    press(*s.dialog(), u"cmdOK"_qs);
    QCOMPARE(s.w->state().fBookmarkPos, u"left"_qs);
    QCOMPARE(s.storedSide(u"fBookmarkPos"_qs), u"left"_qs);
    QVERIFY(!s.w->state().bookmarkShown);
    QCOMPARE(s.paneRect(Pane::Contents), contents);

    // Shown later, it docks on its new side and takes that side over.
    s.w->statusPanelClicked(StatusPanel::Bookmark);
    QCOMPARE(s.paneRect(Pane::Bookmark).x(), 0);
    QVERIFY(!s.w->state().contentsShown);
    QVERIFY(s.w->state().indexShown);
}

void tst_Configure::movingOntoAShownPaneTakesItsSideOver()
{
    // Contents on the left, index on the right; the index moves left and
    // the contents pane makes way instead of lying under it.
    Configured s;
    const int area = s.w->mdiArea()->viewport()->width();
    choose(*s.dialog(), Pane::Index, 0);
    press(*s.dialog(), u"cmdOK"_qs);
    QVERIFY(s.w->state().indexShown);
    QVERIFY(!s.w->state().contentsShown);
    QVERIFY(!s.w->loadedPane(Pane::Contents)->isVisible());
    QCOMPARE(s.paneRect(Pane::Index).x(), 0);
    QCOMPARE(s.w->page()->x(), s.paneRect(Pane::Index).right() + 1);
    QCOMPARE(s.w->page()->geometry().right() + 1, area);

    // Two panes that swap sides both stay shown.
    choose(*s.dialog(), Pane::Index, 1);
    choose(*s.dialog(), Pane::Bookmark, 0);
    press(*s.dialog(), u"cmdOK"_qs);
    s.w->statusPanelClicked(StatusPanel::Bookmark);
    choose(*s.dialog(), Pane::Index, 0);
    choose(*s.dialog(), Pane::Bookmark, 1);
    press(*s.dialog(), u"cmdOK"_qs);
    QVERIFY(s.w->state().indexShown);
    QVERIFY(s.w->state().bookmarkShown);
    QCOMPARE(s.paneRect(Pane::Index).x(), 0);
    QCOMPARE(s.paneRect(Pane::Bookmark).right() + 1, area);
    QCOMPARE(s.w->page()->x(), s.paneRect(Pane::Index).right() + 1);
    QCOMPARE(s.w->page()->geometry().right() + 1, s.paneRect(Pane::Bookmark).x());
}

void tst_Configure::sideWithoutAWidthKeepsThePaneWidth()
{
    // Nothing was ever shown on the left, so that side has no width.
    Configured s(u"UPDATE tblWindowSize SET leftChildIndex = 0, leftChildWidth = 0"_qs);
    const int width = s.paneRect(Pane::Index).width();
    QVERIFY(width > 0);
    choose(*s.dialog(), Pane::Index, 0);
    press(*s.dialog(), u"cmdOK"_qs);
    QCOMPARE(s.paneRect(Pane::Index), QRect(0, 0, width, s.paneRect(Pane::Index).height()));
    QCOMPARE(s.w->state().leftChildWidth, layout::toTwips(width));
}

void tst_Configure::cancelChangesNothing()
{
    Configured s;
    const QRect contents = s.paneRect(Pane::Contents);
    const QRect index = s.paneRect(Pane::Index);
    const QStringList stored = s.storedSides();
    ConfigureDialog *dialog = s.dialog();
    choose(*dialog, Pane::Contents, 1);
    choose(*dialog, Pane::Index, 0);
    choose(*dialog, Pane::Search, 0);
    choose(*dialog, Pane::Bookmark, 0);
    press(*dialog, u"cmdCancel"_qs);
    QCOMPARE(s.w->state().fContentPos, u"left"_qs);
    QCOMPARE(s.w->state().fIndexPos, u"right"_qs);
    QCOMPARE(s.w->state().fSearchPos, u"right"_qs);
    QCOMPARE(s.w->state().fBookmarkPos, u"right"_qs);
    QCOMPARE(s.paneRect(Pane::Contents), contents);
    QCOMPARE(s.paneRect(Pane::Index), index);
    QCOMPARE(s.storedSides(), stored);
    // The next opening starts from the stored sides again.
    QCOMPARE(s.dialog()->options(Pane::Contents)->checkedId(), 0);
}

void tst_Configure::firstRunKeepsTheChosenSides()
{
    // A library whose settings row was never written.
    Configured s(u"DELETE FROM tblWindowSize"_qs);
    QVERIFY(s.started);
    ConfigureDialog *dialog = s.dialog();
    // Every pane has its usual side, and the dialog shows it.
    QCOMPARE(dialog->options(Pane::Contents)->checkedId(), 0);
    QCOMPARE(dialog->options(Pane::Index)->checkedId(), 0);
    QCOMPARE(dialog->options(Pane::Search)->checkedId(), 1);
    QCOMPARE(dialog->options(Pane::Bookmark)->checkedId(), 1);
    choose(*dialog, Pane::Contents, 1);
    choose(*dialog, Pane::Search, 0);
    press(*dialog, u"cmdOK"_qs);
    QCOMPARE(s.t.count(u"tblWindowSize"_qs), 1);
    QCOMPARE(s.storedSides(), (QStringList{u"right"_qs, u"left"_qs, u"left"_qs, u"right"_qs}));
    QVERIFY(s.t.scalar(u"SELECT tWidth FROM tblWindowSize WHERE w_hID = 1"_qs).toInt() > 0);

    // The choice outlives the run: closing keeps it, the next start uses it.
    QVERIFY(s.w->close());
    s.w.reset();
    MainWindow again(s.t.lib(), s.registry);
    QVERIFY(again.startUp());
    QCOMPARE(again.state().fContentPos, u"right"_qs);
    QCOMPARE(again.state().fSearchPos, u"left"_qs);
    QVERIFY(again.close());
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_Configure::menuOpensTheDialogModally()
{
    Configured s;
    QAction *item = s.action(u"mnuUtilityConfig"_qs);
    QVERIFY(item->isEnabled());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<ConfigureDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->isModal() && dialog->windowTitle() == u"Configuration"_qs;
        dialog->findChild<QPushButton *>(u"cmdCancel"_qs)->click();
    });
    item->trigger();
    QVERIFY(seen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!s.registry.loaded(ConfigureWindowName));
}

QTEST_MAIN(tst_Configure)
#include "tst_configure.moc"
