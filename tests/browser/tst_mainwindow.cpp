// The main window: start-up from settings row 1, shut-down back into it,
// the connection failure, the page, pane switching and the status bar.
#include "browser/keyedtree.h"
#include "browser/mainwindow.h"
#include "browser/pagetext.h"
#include "browser/pageview.h"
#include "browser/paintthreads.h"
#include "browser/pagewindow.h"
#include "browser/panelayout.h"
#include "browser/panewindow.h"
#include "browser/statuspanels.h"
#include "browser/windowregistry.h"
#include "datastore/addressspace.h"
#include "libraryfixture.h"
#include "olderlibrary.h"
#include "resourcelimits.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace larkspan::browser;
using larkspan::testsupport::FileModesHold;
using larkspan::testsupport::AddressSpaceLeft;
using larkspan::testsupport::TempLibrary;
using larkspan::testsupport::ThreadsCannotStart;

namespace {

// The windows of later subsystems, standing in for them: each request is
// recorded instead of shown.
class RecordingRegistry final : public WindowRegistry
{
public:
    // Window names this registry claims to have. Both overrides check this list before falling
    // back to the base registry, so a test turns a menu command on by listing the name of its
    // window.
    QStringList available;
    // Each request for a listed name, in the order made, so a test can read back its name, caption
    // and modality.
    QList<WindowRequest> requests;

    // Returns true for a listed name even when the base registry would refuse it, which is what
    // enables the commands tied to that window.
    bool canOpen(const QString &name) const override
    {
        return available.contains(name) || WindowRegistry::canOpen(name);
    }
    // A listed name is recorded and reported as opened without anything being shown. Any other
    // name gets the base registry's own behaviour, including its return value.
    bool open(const WindowRequest &request) override
    {
        if (available.contains(request.name)) {
            requests << request;
            return true;
        }
        return WindowRegistry::open(request);
    }
};

// Mirrors the columns of tblWindowSize row w_hID 1 in the order writeSettings binds them. Sizes
// are in the row's own units and pass through layout::toPixels on start-up.
struct Settings
{
    // The two indexes are pane numbers compared with int(Pane). A 0 names no pane, and a row with
    // 0 on both sides starts with the page alone.
    int width, height, left, top, leftIndex, rightIndex;
    bool wrap;
    int leftWidth, rightWidth;
    // Each holds "left", "right" or an empty QVariant; unsavedSidesTakeTheDefaults passes empty
    // ones to leave the positions unset.
    QVariant contentPos, indexPos, searchPos, bookmarkPos;
};

// Touches only row w_hID 1. If that row was deleted, the UPDATE matches nothing and writes
// nothing. Placeholders ?1 to ?13 take the list's values in order.
void writeSettings(TempLibrary &t, const Settings &s)
{
    t.exec(u"UPDATE tblWindowSize SET tWidth = ?1, tHeight = ?2, tLeft = ?3, tTop = ?4, leftChildIndex = ?5, "
           "rightChildIndex = ?6, wrap = ?7, leftChildWidth = ?8, rightChildWidth = ?9, fContentPos = ?10, "
           "fIndexPos = ?11, fSearchPos = ?12, fBookmarkPos = ?13 WHERE w_hID = 1"_qs,
           {s.width, s.height, s.left, s.top, s.leftIndex, s.rightIndex, s.wrap, s.leftWidth, s.rightWidth,
            s.contentPos, s.indexPos, s.searchPos, s.bookmarkPos});
}

// The position columns are not read back. On a failed query or a missing row the list is empty, so
// each value(i) is an invalid QVariant and its toInt() is 0.
QVariantList savedRow(TempLibrary &t)
{
    // The tests index this column order: 0 to 3 are the size and place, 4 and 5 the pane numbers
    // per side, 6 the wrap flag, 7 and 8 the side widths.
    auto rs = t.db().query(u"SELECT tWidth, tHeight, tLeft, tTop, leftChildIndex, rightChildIndex, wrap, "
                           "leftChildWidth, rightChildWidth FROM tblWindowSize WHERE w_hID = 1"_qs);
    return rs && !rs->isEmpty() ? rs->rows().front() : QVariantList();
}

// The first x past the widget, so it touches without overlap another widget whose x equals it, or
// the viewport's edge when it equals the viewport width.
int right(const QWidget *w) { return w->x() + w->width(); }

// A main window started on a temporary library that `prepare` filled.
struct Started
{
    // The library is filled and the registry's names are set before the window is made and
    // started, so whatever start-up reads or asks already sees them.
    explicit Started(const std::function<void(TempLibrary &)> &prepare = {}, const QStringList &available = {})
    {
        if (prepare)
            prepare(t);
        registry.available = available;
        w = std::make_unique<MainWindow>(t.lib(), registry);
        // The result is kept instead of checked here, because QVERIFY can end only a test
        // function; each test verifies `started` itself.
        started = w->startUp();
    }

    // Declared before the registry and the window, so it is destroyed last and the window's
    // shut-down still has its library.
    TempLibrary t;
    RecordingRegistry registry;
    std::unique_ptr<MainWindow> w;   // goes first, before the registry and the library
    // Stays false if startUp refused, and a test reads that before touching the panes.
    bool started = false;
};

// The side names the state reports and the position columns store; a position is compared with
// these as a string.
const QString Left = u"left"_qs;
const QString Right = u"right"_qs;

// The page and the shown panes lie side by side inside the client area,
// none over another, and the page keeps a usable width.
void verifyFitted(MainWindow &w, const char *when)
{
    // All bounds are taken from the MDI area's viewport, the client area, not the main window,
    // whose frame, menu bar and status bar are wider.
    const int area = w.mdiArea()->viewport()->width();
    // The page is always checked; a pane is added only when the state calls it shown.
    QList<QWidget *> shown{w.page()};
    for (const Pane p : AllPanes) {
        if (w.state().shown(p)) {
            // A pane the state calls shown must also be loaded and visible, or the pairwise checks
            // below would skip it; `when` names the step that failed.
            QVERIFY2(w.loadedPane(p) && w.loadedPane(p)->isVisible(), when);
            shown << w.loadedPane(p);
        }
    }
    // The page may be narrower than UsablePageWidth only when the area is too small for it: with a
    // 600-pixel area the bound is at most 300.
    QVERIFY2(w.page()->width() >= std::min(layout::UsablePageWidth, area / 2), when);
    // Every widget must sit inside the area with a positive width.
    for (const QWidget *a : shown) {
        QVERIFY2(a->x() >= 0 && right(a) <= area && a->width() > 0, qPrintable(a->objectName() + u' ' + QLatin1String(when)));
        // Each pair is compared in both orders. QRect::intersects is false for rectangles that
        // only share an edge, so a pane whose right() equals the page's x passes.
        for (const QWidget *b : shown) {
            if (a != b)
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + u" over "_qs + b->objectName() + u' ' + QLatin1String(when)));
        }
    }
}

// Waits until the window reaches the new size, since a window manager may apply a resize later
// than the call.
void resizeMain(MainWindow &w, int width, int height)
{
    w.resize(width, height);
    QTRY_COMPARE(w.size(), QSize(width, height));
    // The viewport follows the window through layout. Processing events afterwards lets the panes
    // be laid out again before verifyFitted measures them.
    QTRY_VERIFY(w.mdiArea()->viewport()->width() <= width);
    QCoreApplication::processEvents();
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpRestoresAndShutDownSavesBack_data();
    void startUpRestoresAndShutDownSavesBack();
    void firstStartWithoutSettingsRow();
    void unsavedSidesTakeTheDefaults();
    void missingLibraryGivesNoMainWindow();
    void startUpLoadsTreeAndIndex();
    void threadsCannotStart_startUpReadsHere();
    void tooLittleAddressSpace_startUpSaysSoAndEnds();
    void limitBeyondAnyAddressSpace_startsAsWithout_data();
    void limitBeyondAnyAddressSpace_startsAsWithout();
    void threadsCannotStart_largePaintEnds();
    void expandingInTheWindowLoadsTheBranch();
    void pageRendersClassAndProcedure();
    void renderThatFindsNothingKeepsThePage();
    void unwrappedPageNeverWraps();
    void pageMenusFollowThePage();
    void programShortcutsReachTheMenusFromThePage();
    void statusPanelsRaiseAndSink();
    void indexPanelHidesThePaneOnItsSide();
    void closeBoxHidesAPane();
    void pageViewPanelBringsThePageBack();
    void narrowPaneGetsAUsableWidth();
    void panesFitASmallWindow();
    void startUpShowsOnePanePerSide();
    void menuTreeIsComplete();
    void commandsWithoutTheirWindowAreDisabled();
    void exitTakesTheClosingRoad();
    void exitFromAReadOnlyLibrary_savesAndSaysNothing_data();
    void exitFromAReadOnlyLibrary_savesAndSaysNothing();
    void deleteFromTheTreeRunsTheCascade();
};

void tst_MainWindow::initTestCase()
{
    // QStandardPaths then resolves to test locations, so anything the program writes under them
    // stays out of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    // Painting's threads are started and kept as under a limit on the
    // address space, so that the tests that refuse new threads paint on them.
    AddressSpaceLeft room(qint64(1) << 32);
    QVERIFY(room.held());
    QVERIFY(keepPaintThreads());
}

// One row per stored layout that start-up must restore and shut-down must write back.
void tst_MainWindow::startUpRestoresAndShutDownSavesBack_data()
{
    QTest::addColumn<Settings>("settings");
    // Contents (1) on the left at 3600, index (3) on the right at 3000.
    QTest::newRow("contents left, index right")
        << Settings{12000, 9000, 600, 450, 1, 3, false, 3600, 3000, Left, Right, Right, Right};
    // A place off the screen's top left, search (2) on the left at 40005 and bookmark (4) on the
    // right, with wrap set.
    QTest::newRow("negative position, wide panes, no wrap")
        << Settings{60000, 9000, -120, -60, 2, 4, true, 40005, 3600, Left, Left, Left, Right};
    // Both sides name index (3), whose position is left, so the left side shows it and the right
    // side shows nothing.
    QTest::newRow("both numbers name one pane")
        << Settings{12000, 9000, 150, 300, 3, 3, false, 3000, 0, Left, Left, Right, Right};
}

void tst_MainWindow::startUpRestoresAndShutDownSavesBack()
{
    QFETCH(Settings, settings);
    TempLibrary t;
    QVERIFY(t.ok());
    // The row is written before any window exists, so start-up reads these values.
    writeSettings(t, settings);
    RecordingRegistry registry;
    {
        MainWindow w(t.lib(), registry);
        QVERIFY(w.startUp());
        QVERIFY(w.isVisible());
        // Each stored size and place is converted by the same layout::toPixels call the window
        // uses.
        QCOMPARE(w.width(), layout::toPixels(settings.width));
        QCOMPARE(w.height(), layout::toPixels(settings.height));
        // The row places the area inside the frame, the one the shut-down
        // saves: a window manager's frame is known only once the window is
        // on screen, and a place that counted it would creep at every restart.
        QCOMPARE(w.geometry().x(), layout::toPixels(settings.left));
        QCOMPARE(w.geometry().y(), layout::toPixels(settings.top));

        BrowserState &state = w.state();
        QCOMPARE(state.wrap, settings.wrap);
        QCOMPARE(state.leftChildWidth, settings.leftWidth);
        QCOMPARE(state.rightChildWidth, settings.rightWidth);
        QCOMPARE(state.fContentPos, settings.contentPos.toString());
        QCOMPARE(state.fBookmarkPos, settings.bookmarkPos.toString());
        for (const Pane p : AllPanes) {
            // A pane is expected shown only if either stored index names it. In the third row both
            // are 3, so only the index pane qualifies.
            const bool named = int(p) == settings.leftIndex || int(p) == settings.rightIndex;
            QCOMPARE(state.shown(p), named);
            PaneWindow *pane = w.loadedPane(p);
            QCOMPARE(pane && pane->isVisible(), named);
            if (named) {
                // The side comes from the state, which follows the pane's position column, e.g.
                // contents with position "left" in the first row.
                const bool onLeft = state.side(p) == Left;
                // A pane on the left starts at x 0; a pane on the right ends at the viewport's
                // right edge; each takes its side's stored width.
                QCOMPARE(pane->width(), layout::toPixels(onLeft ? settings.leftWidth : settings.rightWidth));
                if (onLeft)
                    QCOMPARE(pane->x(), 0);
                else
                    QCOMPARE(right(pane), w.mdiArea()->viewport()->width());
            }
        }
        QVERIFY(w.page()->isVisible());
        // Stored wrap and the menu checks are opposites: unwrappedPageNeverWraps shows that wrap =
        // 1 leaves the menu unchecked and the page unwrapped.
        QCOMPARE(w.menus().action(u"mnuEditDisplayWrap"_qs)->isChecked(), !settings.wrap);
        QCOMPARE(w.menus().action(u"mnuEditHideWrap"_qs)->isChecked(), !settings.wrap);
        QVERIFY(!registry.loaded(u"fAbout"_qs));   // the splash is gone
        // close() returns true once the window accepted the close, which runs the shut-down that
        // writes row 1.
        QVERIFY(w.close());
    }
    QVERIFY(!t.lib().connection());   // shut-down closed the library
    QVERIFY(t.messages.shown.isEmpty());

    // Shut-down closed the connection, so it is opened again for savedRow.
    larkspan::datastore::openDatabase(t.lib());
    const QVariantList row = savedRow(t);
    QCOMPARE(row.value(0).toInt(), settings.width);
    QCOMPARE(row.value(1).toInt(), settings.height);
    // The place reads back exactly as written, so restarting does not move the window.
    QCOMPARE(row.value(2).toInt(), settings.left);
    QCOMPARE(row.value(3).toInt(), settings.top);
    // Each side keeps the pane shown on it, with that pane's width.
    auto onSide = [&](const QString &side) {
        for (const int index : {settings.rightIndex, settings.leftIndex}) {
            // Pane numbers map to their position columns: 1 contents, 2 search, 3 index, anything
            // else bookmark.
            const QVariant pos = index == 1 ? settings.contentPos : index == 2 ? settings.searchPos
                : index == 3 ? settings.indexPos : settings.bookmarkPos;
            if (pos.toString() == side)
                return index;
        }
        return 0;
    };
    QCOMPARE(row.value(4).toInt(), onSide(Left));
    QCOMPARE(row.value(5).toInt(), onSide(Right));
    QCOMPARE(row.value(6).toBool(), settings.wrap);
    // A side left without a pane is saved with width 0.
    QCOMPARE(row.value(7).toInt(), onSide(Left) ? settings.leftWidth : 0);
    QCOMPARE(row.value(8).toInt(), onSide(Right) ? settings.rightWidth : 0);
}

void tst_MainWindow::firstStartWithoutSettingsRow()
{
    TempLibrary t;
    // With no row, writeSettings would change nothing; start-up must still run and show no pane.
    t.exec(u"DELETE FROM tblWindowSize"_qs);
    RecordingRegistry registry;
    {
        MainWindow w(t.lib(), registry);
        QVERIFY(w.startUp());
        for (const Pane p : AllPanes)
            QVERIFY(!w.state().shown(p));
        QVERIFY(w.page()->isVisible());
        // The contents pane exists and is filled at start-up even while hidden.
        QVERIFY(!w.loadedPane(Pane::Contents)->isVisible());   // loaded, filled, hidden
        QVERIFY(w.menus().action(u"mnuEditDisplayWrap"_qs)->isChecked());
        // The page has the whole client area.
        QCOMPARE(w.page()->geometry(), QRect(QPoint(0, 0), w.mdiArea()->viewport()->size()));
        w.close();
    }
    larkspan::datastore::openDatabase(t.lib());
    // Shut-down adds back exactly one row. With no pane shown, its indexes and widths add up to 0.
    QCOMPARE(t.count(u"tblWindowSize"_qs), 1);
    QCOMPARE(t.scalar(u"SELECT leftChildIndex + rightChildIndex + leftChildWidth + rightChildWidth "
                      "FROM tblWindowSize"_qs).toInt(), 0);
}

void tst_MainWindow::unsavedSidesTakeTheDefaults()
{
    Started s([](TempLibrary &t) {
        // Positions are left empty. Contents (1) is named on the left and search (2) on the right;
        // the defaults below decide the sides.
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 2, false, 3000, 3300, {}, {}, {}, {}});
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QCOMPARE(w.state().fContentPos, Left);
    QCOMPARE(w.state().fIndexPos, Left);
    QCOMPARE(w.state().fSearchPos, Right);
    QCOMPARE(w.state().fBookmarkPos, Right);
    QCOMPARE(w.loadedPane(Pane::Contents)->x(), 0);
    QCOMPARE(right(w.loadedPane(Pane::Search)), w.mdiArea()->viewport()->width());
    // The page lies exactly between the two panes, touching each without overlap.
    QCOMPARE(w.page()->x(), right(w.loadedPane(Pane::Contents)));
    QCOMPARE(right(w.page()), w.loadedPane(Pane::Search)->x());
}

void tst_MainWindow::missingLibraryGivesNoMainWindow()
{
    // The library is not opened, and its file is removed, so the connection at start-up has
    // nothing to open.
    TempLibrary t(TempLibrary::Open::No);
    QFile::remove(t.path());
    RecordingRegistry registry;
    MainWindow w(t.lib(), registry);
    // Start-up refuses, the window is never shown and the state still records the unload the
    // closing road performs.
    QVERIFY(!w.startUp());
    QVERIFY(!w.isVisible());
    QVERIFY(w.state().mainUnloaded);
    // Exactly one box is shown, naming the missing path.
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.last().title, u"Larkspan Error Message"_qs);
    QVERIFY(t.messages.last().text.contains(u"Connection to Larkspan database failed. The library file "_qs + t.path()
                                            + u" does not exist."_qs));
    QVERIFY(registry.loadedNames().isEmpty());   // the splash went with the closing road
    // Failing to connect does not create the missing file.
    QVERIFY(!QFile::exists(t.path()));
}

void tst_MainWindow::startUpLoadsTreeAndIndex()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
        // The index words go in with IDs out of alphabetical order, so the list must order them by
        // word, not by searchWordID.
        t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'zeta'), (2, 'Alpha'), (3, 'mid')"_qs);
    });
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    KeyedTree *tree = contentsTree(w.loadedPane(Pane::Contents));
    QCOMPARE(tree->topLevelItemCount(), 4);
    QCOMPARE(tree->nodeCount(), 7);   // four roots and three placeholders: no class read yet
    const QAbstractItemModel *list = indexList(w.loadedPane(Pane::Index))->model();
    QCOMPARE(list->rowCount(), 3);
    // Alpha, the second one inserted, comes first.
    QCOMPARE(list->index(0, 0).data().toString(), u"Alpha"_qs);
    // Start-up leaves the progress window unloaded.
    QVERIFY(!w.progress().loaded());
    QVERIFY(t.messages.shown.isEmpty());
}

// The tree's and the index's readers read on the start-up's own thread
// when the system starts no thread for them.
void tst_MainWindow::threadsCannotStart_startUpReadsHere()
{
    TempLibrary t;
    larkspan::testsupport::fillSmallLibrary(t);
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'zeta'), (2, 'Alpha'), (3, 'mid')"_qs);
    RecordingRegistry registry;
    // The window is built before threads are refused; only startUp runs under the refusal.
    MainWindow w(t.lib(), registry);
    {
        // The refusal lasts until the closing brace, so the checks below run with threads allowed
        // again.
        ThreadsCannotStart refused;
        QVERIFY(refused.held());
        QVERIFY(w.startUp());
    }
    // The same counts as startUpLoadsTreeAndIndex: reading on the start-up's thread gives the same
    // tree and index.
    KeyedTree *tree = contentsTree(w.loadedPane(Pane::Contents));
    QCOMPARE(tree->topLevelItemCount(), 4);
    QCOMPARE(tree->nodeCount(), 7);
    const QAbstractItemModel *list = indexList(w.loadedPane(Pane::Index))->model();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->index(0, 0).data().toString(), u"Alpha"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

// Under a limit on the address space that leaves too little to start
// with, start-up says so in one box, opens nothing and ends; the message
// names the limit and what it would take.
void tst_MainWindow::tooLittleAddressSpace_startUpSaysSoAndEnds()
{
    TempLibrary t;
    RecordingRegistry registry;
    MainWindow w(t.lib(), registry);
    {
        // An 8 MiB limit, held for the startUp call alone.
        AddressSpaceLeft room(qint64(8) << 20);
        QVERIFY(room.held());
        QVERIFY(!w.startUp());
    }
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.shown.first().title, u"Larkspan"_qs);
    const QString text = t.messages.shown.first().text;
    // Only the fixed opening and closing words are compared; the figure in MB between them comes
    // from the limit.
    QVERIFY2(text.startsWith(u"Larkspan cannot start: its address space is limited to "_qs), qPrintable(text));
    QVERIFY2(text.endsWith(u" MB. Raise the limit (ulimit -v), and start it again."_qs), qPrintable(text));
    // Ending at this point leaves no connection open and the window hidden.
    QVERIFY(!t.lib().connection());
    QVERIFY(w.isHidden());
}

// A limit on the address space of 2^63 bytes or more is no limit: nothing
// counts it as one, and start-up goes on as without one.
void tst_MainWindow::limitBeyondAnyAddressSpace_startsAsWithout_data()
{
    // The limit is set as a raw rlimit value, so a 64-bit unsigned column holds values from 2^63
    // upward.
    QTest::addColumn<quint64>("bytes");
    QTest::newRow("2^63") << (quint64(1) << 63);
    // One below RLIM_INFINITY, the largest value that still is not "no limit" to the kernel.
    QTest::newRow("2^64 - 2") << quint64(RLIM_INFINITY - 1);
}

void tst_MainWindow::limitBeyondAnyAddressSpace_startsAsWithout()
{
    QFETCH(quint64, bytes);
    // The limits in force are kept so they can be put back.
    rlimit was{};
    QVERIFY(getrlimit(RLIMIT_AS, &was) == 0);
    // An unprivileged process cannot raise the soft limit above the hard one, so the row is
    // skipped rather than failed.
    if (was.rlim_max < bytes)
        QSKIP("the hard limit on the address space is lower");
    // Only the soft limit is raised; the hard limit stays as it was.
    const rlimit far{bytes, was.rlim_max};
    QVERIFY(setrlimit(RLIMIT_AS, &far) == 0);
    // The guard puts the old limits back however the function ends, including when a QVERIFY below
    // fails.
    const auto restore = qScopeGuard([&was] { setrlimit(RLIMIT_AS, &was); });
    // Neither check counts the raised limit as one.
    QVERIFY(!larkspan::datastore::addressSpaceLimited());
    QVERIFY(!larkspan::datastore::addressSpaceRoom());
    // A plain library with no listed windows, started under the raised limit.
    Started s;
    QVERIFY(s.started);
    QVERIFY(s.t.messages.shown.isEmpty());
    QVERIFY(s.w->isVisible());
}

// Qt blends a large area in parts on the threads of its pool and waits for
// them all: with no new thread to be had, the parts run on the threads it
// was given and kept.
void tst_MainWindow::threadsCannotStart_largePaintEnds()
{
    // Premultiplied ARGB32 filled white. At this size, per the existing note, Qt splits the blend
    // across its pool.
    QImage image(1200, 1600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        ThreadsCannotStart refused;
        QVERIFY(refused.held());
        QPainter painter(&image);
        // A half-transparent blue blended over white: blue stays 255 and red falls to about 255 *
        // (1 - 128/255), near 127, inside the 100 to 160 check.
        painter.fillRect(image.rect(), QColor(0, 0, 255, 128));
    }
    // Every part was painted, the last row as the first.
    for (const int y : {0, image.height() - 1}) {
        const QColor pixel = image.pixelColor(image.width() / 2, y);
        QVERIFY2(pixel.blue() == 255 && pixel.red() > 100 && pixel.red() < 160, qPrintable(pixel.name()));
    }
}

void tst_MainWindow::expandingInTheWindowLoadsTheBranch()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    KeyedTree *tree = contentsTree(w.loadedPane(Pane::Contents));
    // Expanding application a2 reads its classes, so a2f2 appears. Expanding class a2f2 reads its
    // code, giving a2f2c2.
    tree->expandItem(tree->node(u"a2"_qs));
    QVERIFY(tree->contains(u"a2f2"_qs));
    tree->expandItem(tree->node(u"a2f2"_qs));
    QVERIFY(tree->contains(u"a2f2c2"_qs));
    // The expanded node is the current selection now.
    QCOMPARE(w.state().currentAppID, 2);
    QCOMPARE(w.state().currentClassID, 2);
    // The code ID stays 0 because only an application and a class were expanded.
    QCOMPARE(w.state().currentCodeID, 0);
}

void tst_MainWindow::pageRendersClassAndProcedure()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
    });
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    PageView *view = w.page()->view();

    // The tag is the kind letter followed by the ID: class 2 is "f2" and code 1 is "c1".
    QVERIFY(w.openOnPage(2, u"f"_qs));
    // Stored text keeps the library's \r\n line ends, and the topic takes the class's name.
    QCOMPARE(view->storedText(), u"Reads source text\r\nOption Explicit"_qs);
    QCOMPARE(view->tag(), u"f2"_qs);
    QCOMPARE(w.state().currentTopic, u"Parser"_qs);

    QVERIFY(w.openOnPage(1, u"c"_qs));
    QCOMPARE(view->storedText(), u"'Parses.\r\nSub parse()\r\nEnd Sub"_qs);
    // The text box reports plain text with \n, so comparisons of content use storedText.
    QCOMPARE(view->toPlainText(), u"'Parses.\nSub parse()\nEnd Sub"_qs);
    QCOMPARE(view->tag(), u"c1"_qs);
    QCOMPARE(w.state().currentTopic, u"parse"_qs);

    // A procedure without a comment shows its code alone.
    QVERIFY(w.openOnPage(2, u"c"_qs));
    QCOMPARE(view->storedText(), u"Sub tokenize()\r\nEnd Sub"_qs);
    // Code is shown in a fixed-pitch font.
    QVERIFY(QFontInfo(view->font()).fixedPitch());
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_MainWindow::renderThatFindsNothingKeepsThePage()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
    });
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    QVERIFY(w.openOnPage(1, u"c"_qs));
    // Code 2 is removed after the page shows code 1, so the next render finds no row.
    t.exec(u"DELETE FROM tblCode WHERE codeID = 2"_qs);

    // The failed render returns false and shows one box.
    QVERIFY(!w.openOnPage(2, u"c"_qs));
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.last().text, u"This code snippet has been deleted."_qs);
    QCOMPARE(t.messages.last().title, u"Larkspan"_qs);
    PageView *view = w.page()->view();
    // The page keeps the code it showed before, but the current topic is cleared.
    QCOMPARE(view->storedText(), u"'Parses.\r\nSub parse()\r\nEnd Sub"_qs);
    QCOMPARE(view->tag(), u"c1"_qs);   // still names what the page shows
    QCOMPARE(w.state().currentTopic, QString());
}

void tst_MainWindow::unwrappedPageNeverWraps()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
        // wrap = 1 in the row is the setting under which the page does not wrap.
        t.exec(u"UPDATE tblWindowSize SET wrap = 1"_qs);
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(!w.menus().action(u"mnuEditDisplayWrap"_qs)->isChecked());
    QVERIFY(w.openOnPage(4, u"c"_qs));
    PageView *view = w.page()->view();
    QCOMPARE(view->lineWrapMode(), QTextEdit::NoWrap);
    // The right margin is set to the text's own width from getTextWidth.
    QCOMPARE(view->rightMargin(), getTextWidth(view->storedText()));

    // The flag is changed in the state without the menu, and the next render follows it.
    w.state().wrap = false;
    QVERIFY(w.openOnPage(1, u"c"_qs));
    QCOMPARE(view->lineWrapMode(), QTextEdit::WidgetWidth);
}

void tst_MainWindow::pageMenusFollowThePage()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
    }, {u"fExport"_qs, u"fFind"_qs, u"fCode"_qs});
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    MenuTree &m = w.menus();
    // Open but empty: Print and Export Current off, the Page submenu on.
    QVERIFY(!m.isEnabled(u"mnuFilePrint"_qs));
    QVERIFY(!m.isEnabled(u"mnuFileExportCurrent"_qs));
    QVERIFY(m.isEnabled(u"mnuEditDisplay"_qs));
    // Find stays off while the page is empty, even with fFind listed.
    QVERIFY(!m.isEnabled(u"mnuEditDisplayFind"_qs));

    QVERIFY(w.openOnPage(1, u"c"_qs));
    QVERIFY(m.isEnabled(u"mnuFilePrint"_qs));
    QVERIFY(m.isEnabled(u"mnuFileExportCurrent"_qs));
    QVERIFY(m.isEnabled(u"mnuEditDisplayFind"_qs));
    QVERIFY(m.isEnabled(u"mnuEditHideExport"_qs));
    // Copy needs a selection; selectStored(0, 3) selects the first three stored characters.
    QVERIFY(!m.isEnabled(u"mnuEditDisplayCopy"_qs));
    w.page()->view()->selectStored(0, 3);
    QVERIFY(m.isEnabled(u"mnuEditDisplayCopy"_qs));
    QVERIFY(m.isEnabled(u"mnuEditHideCopy"_qs));

    // Closing the page hides it and switches its commands off.
    w.page()->close();
    QVERIFY(!w.page()->isVisible());
    QVERIFY(!w.state().pageShown);
    QVERIFY(!w.state().pageArranged);
    QVERIFY(!m.isEnabled(u"mnuFilePrint"_qs));
    QVERIFY(!m.isEnabled(u"mnuEditDisplay"_qs));
    QVERIFY(!m.isEnabled(u"mnuFileExportCurrent"_qs));
    // The Page panel sinks with the page.
    QCOMPARE(w.statusPanels()->bevel(StatusPanel::Page), StatusPanels::Inset);
    QCOMPARE(w.page()->view()->tag(), u"c1"_qs);   // the page keeps its item while hidden
}

void tst_MainWindow::programShortcutsReachTheMenusFromThePage()
{
    Started s(
        [](TempLibrary &t) {
            larkspan::testsupport::fillSmallLibrary(t);
            // leftChildIndex 1 shows the contents pane, whose selected application the Edit
            // command acts on.
            t.exec(u"UPDATE tblWindowSize SET leftChildIndex = 1"_qs);
        },
        {u"fApplication"_qs});
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    // Selecting a2 gives mnuEditApp an application to act on.
    QVERIFY(contentsTree(w.loadedPane(Pane::Contents))->selectNode(u"a2"_qs));
    QVERIFY(w.openOnPage(1, u"c"_qs));
    QApplication::setActiveWindow(&w);
    // Shortcuts reach the menus only while the window is active, so this waits until it is.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    PageView *view = w.page()->view();
    view->setFocus();
    // A zero-length selection, so a text-box select-all would show up as a longer one.
    view->selectStored(0, 0);

    int editApplication = 0;
    int print = 0;
    int copy = 0;
    // Counters on triggered show which command each key reached.
    connect(w.menus().action(u"mnuEditApp"_qs), &QAction::triggered, this, [&] { ++editApplication; });
    connect(w.menus().action(u"mnuFilePrint"_qs), &QAction::triggered, this, [&] { ++print; });
    connect(w.menus().action(u"mnuEditDisplayCopy"_qs), &QAction::triggered, this, [&] { ++copy; });
    // Ctrl+A is the text box's own select-all, but here it edits the
    // selected application; Ctrl+P prints.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(editApplication, 1);
    QCOMPARE(print, 1);
    // The selection is still empty, so the text box's own select-all did not run.
    QCOMPARE(view->selectionLength(), 0);
    // Ctrl+C, the text box's own copy, is the page's Copy command.
    view->selectStored(0, 3);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copy, 1);
}

void tst_MainWindow::statusPanelsRaiseAndSink()
{
    Started s([](TempLibrary &t) {
        // Contents on the left and index on the right, so two panes can be activated.
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 3, false, 3000, 3000, Left, Right, Right, Right});
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    StatusPanels *bar = w.statusPanels();
    QCOMPARE(bar->objectName(), u"StatusBar1"_qs);
    const QStringList captions{u"Table of Contents"_qs, u"Search"_qs, u"Page View"_qs, u"Index"_qs,
                               u"Bookmark"_qs};
    // Panels are numbered 1 to 5 in the order of the captions.
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(bar->panel(StatusPanel(i))->text(), captions.at(i - 1));

    // After any click exactly one panel is raised: the clicked one.
    for (int i = 1; i <= 5; ++i) {
        QTest::mouseClick(bar->panel(StatusPanel(i)), Qt::LeftButton);
        for (int j = 1; j <= 5; ++j)
            QCOMPARE(bar->bevel(StatusPanel(j)), i == j ? StatusPanels::Raised : StatusPanels::Inset);
    }
    // Activating a pane raises its own panel.
    w.mdiArea()->setActiveSubWindow(w.loadedPane(Pane::Contents));
    QCOMPARE(bar->bevel(StatusPanel::Contents), StatusPanels::Raised);
    QCOMPARE(bar->bevel(StatusPanel::Bookmark), StatusPanels::Inset);
    // press() raises a panel like a mouse click and sinks the one that was raised.
    bar->press(StatusPanel::Index);
    QCOMPARE(bar->bevel(StatusPanel::Index), StatusPanels::Raised);
    QCOMPARE(bar->bevel(StatusPanel::Contents), StatusPanels::Inset);
}

void tst_MainWindow::indexPanelHidesThePaneOnItsSide()
{
    Started s([](TempLibrary &t) {
        // Contents (1) is on the left and bookmark (4) on the right, with the index position on
        // the left.
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 4, false, 3000, 3600, Left, Left, Right, Right});
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    PaneWindow *bookmark = w.loadedPane(Pane::Bookmark);
    const QRect bookmarkBefore = bookmark->geometry();

    // The index pane belongs to the left side, so showing it hides contents there.
    QTest::mouseClick(w.statusPanels()->panel(StatusPanel::Index), Qt::LeftButton);

    QVERIFY(w.state().indexShown);
    QVERIFY(!w.state().contentsShown);
    QVERIFY(!w.loadedPane(Pane::Contents)->isVisible());
    PaneWindow *index = w.loadedPane(Pane::Index);
    QVERIFY(index->isVisible());
    // The index pane takes the left side at x 0, over the whole viewport height, 200 pixels wide.
    QCOMPARE(index->geometry(), QRect(0, 0, 200, w.mdiArea()->viewport()->height()));
    QCOMPARE(bookmark->geometry(), bookmarkBefore);   // the other side is not touched
    QCOMPARE(w.page()->x(), right(index));
    QCOMPARE(right(w.page()), bookmark->x());
    // The contents pane's selection commands follow it out.
    QVERIFY(!w.menus().isEnabled(u"mnuFileDelete"_qs));
    QVERIFY(!w.menus().isEnabled(u"mnuEditApp"_qs));
}

void tst_MainWindow::closeBoxHidesAPane()
{
    Started s([](TempLibrary &t) {
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 3, false, 3000, 3000, Left, Right, Right, Right});
    });
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    PaneWindow *index = w.loadedPane(Pane::Index);
    QVERIFY(w.menus().isEnabled(u"mnuIndex"_qs));

    // close() returns false because the pane only hides; it stays loaded.
    QVERIFY(!index->close());   // the close box only hides it
    QVERIFY(w.loadedPane(Pane::Index));
    QVERIFY(!index->isVisible());
    QVERIFY(!w.state().indexShown);
    QCOMPARE(w.statusPanels()->bevel(StatusPanel::Index), StatusPanels::Inset);
    QVERIFY(!w.menus().isEnabled(u"mnuIndex"_qs));
    // The page spreads over the freed side.
    QCOMPARE(right(w.page()), w.mdiArea()->viewport()->width());
    // Hiding the index pane empties its list.
    QCOMPARE(indexList(index)->model()->rowCount(), 0);

    // A pane closed while the program ran is saved as not shown.
    w.close();
    larkspan::datastore::openDatabase(t.lib());
    // Column 5 is the right side's pane number, now 0.
    QCOMPARE(savedRow(t).value(5).toInt(), 0);
}

void tst_MainWindow::pageViewPanelBringsThePageBack()
{
    Started s([](TempLibrary &t) {
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 3, false, 3000, 3000, Left, Right, Right, Right});
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    // The page is hidden first, so the panel click below must bring it back.
    w.page()->close();
    QVERIFY(!w.page()->isVisible());
    QTest::mouseClick(w.statusPanels()->panel(StatusPanel::Page), Qt::LeftButton);
    QVERIFY(w.page()->isVisible());
    QVERIFY(w.state().pageShown);
    // The page returns to the gap between the two panes.
    QCOMPARE(w.page()->x(), right(w.loadedPane(Pane::Contents)));
    QCOMPARE(right(w.page()), w.loadedPane(Pane::Index)->x());
    QVERIFY(w.menus().isEnabled(u"mnuEditDisplay"_qs));
}

void tst_MainWindow::narrowPaneGetsAUsableWidth()
{
    Started s([](TempLibrary &t) {
        // No pane was shown last time, so no width was stored.
        writeSettings(t, Settings{12000, 9000, 0, 0, 0, 0, false, 0, 0, Left, Left, Right, Right});
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QTest::mouseClick(w.statusPanels()->panel(StatusPanel::Search), Qt::LeftButton);
    PaneWindow *search = w.loadedPane(Pane::Search);
    // Search opens at the 3200-unit default in place of the stored 0.
    QCOMPARE(search->width(), layout::toPixels(3200));
    QCOMPARE(right(search), w.mdiArea()->viewport()->width());
    QCOMPARE(right(w.page()), search->x());
    // Bookmark is also on the right, so showing it hides search and takes the 3000-unit default.
    QTest::mouseClick(w.statusPanels()->panel(StatusPanel::Bookmark), Qt::LeftButton);
    QCOMPARE(w.loadedPane(Pane::Bookmark)->width(), layout::toPixels(3000));
    QVERIFY(!w.state().searchShown);
}

void tst_MainWindow::panesFitASmallWindow()
{
    // Contents and favorites widened to 400 pixels each in a 1400 x 900 window.
    TempLibrary t;
    QVERIFY(t.ok());
    // The comment's 400 pixels from 6000 gives the ratio: 15 row units per pixel.
    writeSettings(t, Settings{21000, 13500, 0, 0, 1, 4, false, 6000, 6000, Left, Left, Right, Right});
    RecordingRegistry registry;
    {
        MainWindow w(t.lib(), registry);
        QVERIFY(w.startUp());
        QCOMPARE(w.loadedPane(Pane::Contents)->width(), 400);
        verifyFitted(w, "wide window");
        // From 1400 x 900 down to 800 x 600, where the two 400-pixel panes would leave the page no
        // room.
        resizeMain(w, 800, 600);
        verifyFitted(w, "after shrinking");
        // Showing a pane in the small window lays it beside the page, not over it.
        w.statusPanelClicked(StatusPanel::Search);
        verifyFitted(w, "search pane shown");
        w.statusPanelClicked(StatusPanel::Index);
        verifyFitted(w, "index pane shown");
        QVERIFY(w.close());
    }
    // A restart at that size keeps it so.
    {
        MainWindow w(t.lib(), registry);
        QVERIFY(w.startUp());
        // The shrunken size was saved at shut-down and restored.
        QCOMPARE(w.size(), QSize(800, 600));
        verifyFitted(w, "restart");
        QVERIFY(w.close());
    }
    // A row saved with wide panes for a small window: the widths are scaled down.
    larkspan::datastore::openDatabase(t.lib());
    // By the same ratio this is an 800-pixel window with two 400-pixel panes, which start-up must
    // shrink.
    writeSettings(t, Settings{12000, 9000, 0, 0, 1, 4, false, 6000, 6000, Left, Left, Right, Right});
    larkspan::datastore::closeDatabase(t.lib());
    larkspan::datastore::releaseConnection(t.lib());
    {
        MainWindow w(t.lib(), registry);
        QVERIFY(w.startUp());
        verifyFitted(w, "restart with wide panes");
        const int contents = w.loadedPane(Pane::Contents)->width();
        QCOMPARE(w.loadedPane(Pane::Bookmark)->width(), contents);   // scaled by one factor
        QVERIFY(w.close());
    }
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_MainWindow::startUpShowsOnePanePerSide()
{
    // The row names the contents pane and the index pane, but both sides
    // say "right" (changed by hand): the first of them alone is shown.
    Started s([](TempLibrary &t) {
        // All four positions say right; contents (1) and index (3) are the named panes.
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 3, false, 3000, 3600, Right, Right, Right, Right});
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.state().contentsShown);
    QVERIFY(!w.state().indexShown);
    QVERIFY(!w.loadedPane(Pane::Index)->isVisible());
    verifyFitted(w, "two panes named for one side");
    // Contents goes to the right edge because its position says right.
    QCOMPARE(right(w.loadedPane(Pane::Contents)), w.mdiArea()->viewport()->width());
}

void tst_MainWindow::menuTreeIsComplete()
{
    TempLibrary t;
    RecordingRegistry registry;
    // Never started: the menus come from the constructor alone.
    MainWindow w(t.lib(), registry);
    const QStringList names{
        u"mnuFile"_qs, u"mnuFileNew"_qs, u"mnuFileNewApp"_qs, u"mnuFileNewClass"_qs, u"mnuFileNewCode"_qs,
        u"mnuFileS2"_qs, u"mnuFileImport"_qs, u"mnuFileExportCurrent"_qs, u"mnuFileExportSel"_qs, u"mnuFileS1"_qs,
        u"mnuFileExist"_qs, u"mnuFileS3"_qs, u"mnuFileDelete"_qs, u"mnuFileSepartor"_qs, u"mnuFilePrint"_qs,
        u"mnuFileSepartor2"_qs, u"mnuFileExit"_qs, u"mnuEdit"_qs, u"mnuEditDisplay"_qs, u"mnuEditDisplayCopy"_qs,
        u"mnuEditDisplayClear"_qs, u"mnuEditDisplaySelectAll"_qs, u"mnuEditSepartor1"_qs,
        u"mnuEditDisplayWrap"_qs, u"mnuEditSepartor2"_qs, u"mnuEditDisplayFind"_qs, u"mnuEditSepator3"_qs,
        u"mnuEditApp"_qs, u"mnuEditClass"_qs, u"mnuEditCode"_qs, u"mnuEditSepartor4"_qs, u"mnuEditLanguage"_qs,
        u"mnuEditNoise"_qs, u"mnuIndex"_qs, u"mnuIndexEdit"_qs, u"mnuIndexDel"_qs, u"mnuUtiliti"_qs,
        u"mnuUtilityDBUtilities"_qs, u"mnuUtilityCompactDB"_qs, u"mnuUtilityConfig"_qs, u"mnuHelp"_qs,
        u"mnuHelpHelp"_qs, u"mnuHelpAbout"_qs, u"mnuEditHide"_qs, u"mnuEditHideCopy"_qs, u"mnuEditHideClear"_qs,
        u"mnuEditHideSelect"_qs, u"mnuEditHideWrap"_qs, u"mnuEditHideSeparator1"_qs, u"mnuEditHideFind"_qs,
        u"mnuEditHideSeparator"_qs, u"mnuEditHideEdit"_qs, u"mnuEditHideExport"_qs, u"mnuClassHide"_qs,
        u"mnuClassHideEdit"_qs, u"mnuClassHideExport"_qs, u"mnuClassHideDelete"_qs, u"mnuClassHideRename"_qs,
        u"mnuClassHideSeparator"_qs, u"mnuClassHideAdd"_qs, u"mnuClassHideAddExist"_qs, u"mnuBkmkHide"_qs,
        u"mnuBkmkHideDisplay"_qs, u"mnuBkmkHideRemove"_qs, u"mnuBkmkHideAdd"_qs, u"mnuZoomHide"_qs,
        u"mnuZoomHideSelect"_qs, u"mnuZoomHideCopy"_qs, u"mnuZoomHideFind"_qs};
    // Each name must be a QAction child of the window; a failure prints the missing name.
    for (const QString &name : names)
        QVERIFY2(w.findChild<QAction *>(name), qPrintable(name));

    QStringList bar;
    for (QAction *a : w.menuBar()->actions())
        bar << a->objectName();
    // The menu bar holds exactly these five menus, in this order.
    QCOMPARE(bar, (QStringList{u"mnuFile"_qs, u"mnuEdit"_qs, u"mnuIndex"_qs, u"mnuUtiliti"_qs, u"mnuHelp"_qs}));

    auto *exit = w.findChild<QAction *>(u"mnuFileExit"_qs);
    QCOMPARE(exit->text(), u"E&xit"_qs);
    // Exit is on Ctrl+X and the page's select-all is on Ctrl+S.
    QCOMPARE(exit->shortcut(), QKeySequence(u"Ctrl+X"_qs));
    QCOMPARE(w.findChild<QAction *>(u"mnuEditDisplaySelectAll"_qs)->shortcut(), QKeySequence(u"Ctrl+S"_qs));
    QCOMPARE(w.findChild<QAction *>(u"mnuHelpHelp"_qs)->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(w.findChild<QMenu *>(u"mnuEditDisplay"_qs)->title(), u"Page"_qs);
    QCOMPARE(w.findChild<QMenu *>(u"mnuClassHide"_qs)->title(), u"ClassHide"_qs);
    QVERIFY(w.findChild<QAction *>(u"mnuFileS2"_qs)->isSeparator());
    QVERIFY(w.findChild<QAction *>(u"mnuEditHideWrap"_qs)->isCheckable());
    QVERIFY(w.findChild<QAction *>(u"mnuClassHideAdd"_qs)->shortcut().isEmpty());
}

void tst_MainWindow::commandsWithoutTheirWindowAreDisabled()
{
    {
        // Scoped, so this window shuts down before the second one opens the library.
        Started s;
        QVERIFY(s.started);
        // With no windows listed, these commands stay off, while Exit and About stay on.
        for (const char16_t *name : {u"mnuFileNewApp", u"mnuEditLanguage", u"mnuEditNoise", u"mnuFileImport"})
            QVERIFY(!s.w->menus().isEnabled(QString::fromUtf16(name)));
        QVERIFY(s.w->menus().isEnabled(u"mnuFileExit"_qs));
        QVERIFY(s.w->menus().isEnabled(u"mnuHelpAbout"_qs));
    }
    // Only the application, language and about windows are listed, so the noise command stays off.
    Started s({}, {u"fApplication"_qs, u"fLanguage"_qs, u"fAbout"_qs});
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.menus().isEnabled(u"mnuFileNewApp"_qs));
    QVERIFY(w.menus().isEnabled(u"mnuEditLanguage"_qs));
    QVERIFY(!w.menus().isEnabled(u"mnuEditNoise"_qs));
    // The triggered About is recorded as one modal request with its caption, and nothing is shown.
    w.menus().action(u"mnuHelpAbout"_qs)->trigger();
    QCOMPARE(s.registry.requests.size(), 1);
    QCOMPARE(s.registry.requests.first().name, u"fAbout"_qs);
    QCOMPARE(s.registry.requests.first().caption, u"About Larkspan"_qs);
    QCOMPARE(s.registry.requests.first().modality, Modality::Modal);
}

void tst_MainWindow::exitTakesTheClosingRoad()
{
    Started s([](TempLibrary &t) {
        // Only contents is shown, on the left, at 3000.
        writeSettings(t, Settings{12000, 9000, 0, 0, 1, 0, false, 3000, 0, Left, Left, Right, Right});
    });
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    // The user widens the contents pane before leaving.
    PaneWindow *contents = w.loadedPane(Pane::Contents);
    // Widened to 260 pixels, and the page moves to start at the pane's new edge.
    contents->resize(260, contents->height());
    QCOMPARE(w.page()->x(), 260);   // the page follows the pane

    // Exit runs the same shut-down as closing: hidden, unloaded, windows gone and the library
    // closed.
    w.menus().action(u"mnuFileExit"_qs)->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(w.state().mainUnloaded);
    QVERIFY(s.registry.loadedNames().isEmpty());
    QVERIFY(!t.lib().connection());
    larkspan::datastore::openDatabase(t.lib());
    // The new width is saved as layout::toTwips(260).
    QCOMPARE(savedRow(t).value(7).toInt(), layout::toTwips(260));
}

void tst_MainWindow::exitFromAReadOnlyLibrary_savesAndSaysNothing_data()
{
    // The bool picks whether the folder or the file is made read-only.
    QTest::addColumn<bool>("folder");   // the folder read-only, else the file
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void tst_MainWindow::exitFromAReadOnlyLibrary_savesAndSaysNothing()
{
    QFETCH(bool, folder);
    TempLibrary t;
    QVERIFY(t.ok());
    writeSettings(t, Settings{12000, 9000, 0, 0, 1, 0, false, 3000, 0, Left, Left, Right, Right});
    larkspan::datastore::closeDatabase(t.lib());
    // The file's bytes before start-up, compared after exit.
    const QByteArray before = larkspan::testsupport::fileDigest(t.path());
    const QString locked = folder ? t.folder() : t.path();
    // The folder gets 0555 or the file 0444; either way the library cannot be written.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), folder ? 0555 : 0444), 0);
    {
        FileModesHold modes;
        RecordingRegistry registry;
        MainWindow w(t.lib(), registry);
        QVERIFY(w.startUp());
        // The user widens the contents pane, then leaves.
        PaneWindow *contents = w.loadedPane(Pane::Contents);
        // A change that shut-down would normally save.
        contents->resize(260, contents->height());
        w.menus().action(u"mnuFileExit"_qs)->trigger();
        QVERIFY(w.state().mainUnloaded);
    }
    // Write permission comes back before the checks, so a failing check leaves nothing read-only
    // behind.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), folder ? 0755 : 0644), 0);
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
    // Exit shows no box, and the file is byte-for-byte what it was, so the widened pane was not
    // written.
    QCOMPARE(larkspan::testsupport::fileDigest(t.path()), before);
}

void tst_MainWindow::deleteFromTheTreeRunsTheCascade()
{
    Started s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
        // The contents pane is shown so its tree can be expanded and a node selected.
        t.exec(u"UPDATE tblWindowSize SET leftChildIndex = 1"_qs);
    });
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    KeyedTree *tree = contentsTree(w.loadedPane(Pane::Contents));
    // Expanding a2 loads class a2f2 so it can be selected.
    tree->expandItem(tree->node(u"a2"_qs));
    QVERIFY(tree->selectNode(u"a2f2"_qs));

    // The first answer given to the confirmation leaves class 2 and its row in place.
    t.messages.answers = {7};
    w.deleteSelectedItem();
    QCOMPARE(t.count(u"tblClass WHERE classID = 2"_qs), 1);

    // This answer goes on with the delete, which removes the class, its code and its tree node.
    t.messages.answers = {6};
    w.deleteSelectedItem();
    QCOMPARE(t.count(u"tblClass WHERE classID = 2"_qs), 0);
    QCOMPARE(t.count(u"tblCode WHERE classID = 2"_qs), 0);
    QVERIFY(!tree->contains(u"a2f2"_qs));
    QVERIFY(!w.progress().loaded());   // the progress window closed with the cascade
    QCOMPARE(t.messages.last().text, u"'Parser' has been successfully deleted."_qs);
    // Every box shown had an answer or was expected.
    QVERIFY(t.messages.unexpected.isEmpty());
}

// QTEST_MAIN makes the QApplication that the windows and events above need.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
