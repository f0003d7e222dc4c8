// The pane layout arithmetic: docking, the page between the panes, the
// panes following a drag of the page's borders, and widths fitted to the window.
#include "browser/panelayout.h"

#include <QTest>

using namespace larkspan::browser;
using namespace larkspan::browser::layout;

namespace {

// Every layout fixture is placed in this area. At 800 by 500, docked heights and right-dock
// positions are easy to read off: a 200-wide right pane starts at x 600.
const QSize Area(800, 500);

// Builds a full set of pane boxes. Each box is first tagged with its own pane, so an unlisted pane
// still names itself. The listed boxes then overwrite theirs, so boxes({}) gives no pane any
// placement.
PaneBoxes boxes(std::initializer_list<PaneBox> shown)
{
    PaneBoxes b;
    for (const Pane p : AllPanes)
        box(b, p).pane = p;
    for (const PaneBox &s : shown)
        box(b, s.pane) = s;
    return b;
}

// A shown pane docked on the left, full area height, running from x 0 for the given width.
PaneBox leftPane(Pane p, int width) { return {p, true, Side::Left, QRect(0, 0, width, Area.height())}; }
// A shown pane docked on the right, full height, ending at the area's right edge: width 200 in the
// 800 area gives x 600.
PaneBox rightPane(Pane p, int width)
{
    return {p, true, Side::Right, QRect(Area.width() - width, 0, width, Area.height())};
}

// x plus width is the first column past the rect. QRect::right() is one less, and the page-edge
// comparisons depend on this difference.
int rightEdge(const QRect &r) { return r.x() + r.width(); }

// The state after an arrangement: the page's edges recorded.
BrowserState arrangedAt(const PageArrangement &a)
{
    // Sets the recorded page edges and the arranged flag. Without the flag no pane follows a drag,
    // as nothingFollowsBeforeArrangement checks.
    BrowserState state;
    state.pageLeft = a.pageLeft;
    state.pageRight = a.pageRight;
    state.pageArranged = true;
    return state;
}

} // namespace

class tst_PaneLayout : public QObject
{
    Q_OBJECT

private slots:
    void twips_data();
    void twips();
    void sides();
    void docking();
    void heightRuleNeedsRoom();
    void pageBetweenPanes_data();
    void pageBetweenPanes();
    void pageTooNarrowKeepsWidth();
    void leftBorderDragWidensLeftPane();
    void rightBorderDragMovesRightPane();
    void twoPanesOnOneSide();
    void nothingFollowsBeforeArrangement();
    void arrangedPageFollowsNothing();
    void sideWidthsFitTheArea_data();
    void sideWidthsFitTheArea();
    void fittedPanesLeaveThePageItsRoom();
    void fittingNarrowsOnlyWhatIsTooWide();
};

void tst_PaneLayout::twips_data()
{
    QTest::addColumn<qint64>("pixels");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<qint32>("twips");
    // At 96 dpi a pixel is 15 twips (1440 twips per inch divided by 96). Every row is also read
    // back through toPixels, so each must round-trip.
    QTest::newRow("one pixel") << qint64(1) << 96 << 15;
    QTest::newRow("pane width") << qint64(240) << 96 << 3600;
    // Negative positions keep their sign: -8 * 15 = -120.
    QTest::newRow("negative left") << qint64(-8) << 96 << -120;
    // 36000 is beyond a signed 16-bit value, so the result must not be narrowed to 16 bits.
    QTest::newRow("past 16 bits") << qint64(2400) << 96 << 36000;
    // At 192 dpi a pixel is 7.5 twips: 300 * 7.5 = 2250.
    QTest::newRow("high dpi") << qint64(300) << 192 << 2250;
    QTest::newRow("unknown resolution") << qint64(1) << 0 << 15;   // taken as 96 dpi
}

void tst_PaneLayout::twips()
{
    QFETCH(qint64, pixels);
    QFETCH(int, dpi);
    QFETCH(qint32, twips);
    QCOMPARE(toTwips(pixels, dpi), twips);
    QCOMPARE(toPixels(twips, dpi), int(pixels));
    // With the default resolution, 2^40 pixels saturates at the largest qint32 instead of
    // wrapping.
    QCOMPARE(toTwips(qint64(1) << 40), std::numeric_limits<qint32>::max());
    QCOMPARE(toPixels(3700), 247);   // 246.67 rounds to the nearest pixel
}

void tst_PaneLayout::sides()
{
    // Side names match regardless of case but are not trimmed: a trailing blank or an empty name
    // gives Side::None.
    QCOMPARE(sideOf(u"left"), Side::Left);
    QCOMPARE(sideOf(u"RIGHT"), Side::Right);
    QCOMPARE(sideOf(u"Left "), Side::None);
    QCOMPARE(sideOf(u""), Side::None);
}

void tst_PaneLayout::docking()
{
    // The rect's own position and size do not carry over: the left dock starts at 0,0 with the
    // given width and the area's full height.
    QCOMPARE(dockLeft(QRect(50, 30, 10, 10), 240, Area), QRect(0, 0, 240, 500));
    // The right dock ends at the area's width: 800 - 200 = 600.
    QCOMPARE(dockRight(QRect(50, 30, 10, 10), 200, Area), QRect(600, 0, 200, 500));
    // fitHeight keeps x, y and width and stretches the height to the area's 500.
    QCOMPARE(fitHeight(QRect(600, 0, 200, 10), Area), QRect(600, 0, 200, 500));
}

void tst_PaneLayout::heightRuleNeedsRoom()
{
    // With an area of height 0, the height rule is skipped and the rect keeps its 77 instead of
    // collapsing to 0. arrangePage follows the same rule.
    QCOMPARE(dockLeft(QRect(0, 0, 10, 77), 240, QSize(800, 0)), QRect(0, 0, 240, 77));
    const PageArrangement a = arrangePage(QRect(5, 5, 300, 77), QSize(800, 0), boxes({}));
    QCOMPARE(a.page.height(), 77);
}

void tst_PaneLayout::pageBetweenPanes_data()
{
    QTest::addColumn<PaneBoxes>("panes");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // Each row gives the page's expected left and right edges in the 800 area. With no pane the
    // page spans all of it.
    QTest::newRow("no pane") << boxes({}) << 0 << 800;
    QTest::newRow("left only") << boxes({leftPane(Pane::Contents, 240)}) << 240 << 800;
    QTest::newRow("right only") << boxes({rightPane(Pane::Bookmark, 200)}) << 0 << 600;
    QTest::newRow("both sides") << boxes({leftPane(Pane::Contents, 240), rightPane(Pane::Search, 200)}) << 240
                                << 600;
    // A hidden right pane leaves the page's right edge at the area edge.
    QTest::newRow("hidden pane ignored")
        << boxes({leftPane(Pane::Contents, 240), {Pane::Index, false, Side::Right, QRect(600, 0, 200, 500)}})
        << 240 << 800;
    // A shown pane with Side::None does not bound the page, whatever its rect.
    QTest::newRow("pane without a side ignored")
        << boxes({{Pane::Index, true, Side::None, QRect(300, 40, 200, 200)}}) << 0 << 800;
}

void tst_PaneLayout::pageBetweenPanes()
{
    QFETCH(PaneBoxes, panes);
    QFETCH(int, left);
    QFETCH(int, right);
    // The incoming page rect plays no part in the result. The page becomes the span between the
    // panes, with top 0 and full height.
    const PageArrangement a = arrangePage(QRect(33, 44, 100, 100), Area, panes);
    QCOMPARE(a.page.x(), left);
    QCOMPARE(rightEdge(a.page), right);
    QCOMPARE(a.page.y(), 0);
    QCOMPARE(a.page.height(), Area.height());
    QCOMPARE(a.pageLeft, left);
    QCOMPARE(a.pageRight, right);
    // Exactly between: no gap and no overlap with a shown, docked pane.
    for (const PaneBox &b : panes) {
        // Hidden and undocked panes are not the page's neighbours, so the touch check skips them.
        if (!b.shown || b.side == Side::None)
            continue;
        if (b.side == Side::Left)
            QCOMPARE(rightEdge(b.rect), a.page.x());
        else
            QCOMPARE(b.rect.x(), rightEdge(a.page));
    }
}

void tst_PaneLayout::pageTooNarrowKeepsWidth()
{
    // 400 + 396 leaves only 4 pixels between the panes.
    const auto panes = boxes({leftPane(Pane::Contents, 400), rightPane(Pane::Index, 396)});
    const PageArrangement a = arrangePage(QRect(0, 0, 123, 10), Area, panes);
    QCOMPARE(a.page.width(), 123);   // 4 pixels of room: too little to lay the page out in
    QCOMPARE(a.page.x(), 400);
}

void tst_PaneLayout::leftBorderDragWidensLeftPane()
{
    auto panes = boxes({leftPane(Pane::Contents, 240), rightPane(Pane::Search, 200)});
    // Arranged from an empty rect, both panes give a page from 240 to 600.
    const PageArrangement first = arrangePage(QRect(), Area, panes);
    const BrowserState state = arrangedAt(first);

    // The user drags the page's left border 40 pixels to the right.
    const QRect dragged(first.page.x() + 40, 0, first.page.width() - 40, first.page.height());
    // The dragged page runs from 280 to 600. Only its left edge differs from the recorded 240, so
    // only the left pane follows, widened to 280, while the right pane is left alone.
    const BorderFollow follow = followPageBorders(dragged, state, Area, panes);
    QCOMPARE(follow.leftPane, std::optional<Pane>(Pane::Contents));
    QCOMPARE(follow.leftRect, QRect(0, 0, 280, 500));
    QVERIFY(!follow.rightPane);

    // The new width is written back before arranging again, so the next arrangement sees the pane
    // ending at 280.
    box(panes, Pane::Contents).rect = follow.leftRect;
    const PageArrangement again = arrangePage(dragged, Area, panes);
    QCOMPARE(again.page.x(), 280);                 // begins at the drop point
    QCOMPARE(rightEdge(again.page), 600);          // keeps its right edge
}

void tst_PaneLayout::rightBorderDragMovesRightPane()
{
    auto panes = boxes({leftPane(Pane::Contents, 240), rightPane(Pane::Index, 200)});
    const PageArrangement first = arrangePage(QRect(), Area, panes);
    const BrowserState state = arrangedAt(first);

    // The right border is pulled in 50 pixels: the page now ends at 550 instead of 600, and its
    // left edge stays at the recorded 240.
    const QRect dragged(first.page.x(), 0, first.page.width() - 50, first.page.height());
    const BorderFollow follow = followPageBorders(dragged, state, Area, panes);
    QVERIFY(!follow.leftPane);
    QCOMPARE(follow.rightPane, std::optional<Pane>(Pane::Index));
    // The right pane grows leftward to start at 550, widening from 200 to 250.
    QCOMPARE(follow.rightRect.x(), 550);
    QCOMPARE(rightEdge(follow.rightRect), Area.width());   // still ends at the right edge

    box(panes, Pane::Index).rect = follow.rightRect;
    const PageArrangement again = arrangePage(dragged, Area, panes);
    QCOMPARE(rightEdge(again.page), 550);
    QCOMPARE(again.page.x(), 240);
}

void tst_PaneLayout::twoPanesOnOneSide()
{
    // Both docked on the left: the page is laid out against the later one in
    // the order index, favorites, contents, search ...
    auto panes = boxes({leftPane(Pane::Index, 180), leftPane(Pane::Search, 260)});
    // Search is 260 wide and index 180, so the page starting at 260 shows which pane was used.
    const PageArrangement a = arrangePage(QRect(), Area, panes);
    QCOMPARE(a.page.x(), 260);
    // ... while a border drag moves the first in the order contents, search,
    // index, favorites.
    const BrowserState state = arrangedAt(a);
    // The dragged left edge, 300, differs from the recorded 260. Search precedes index in the drag
    // order, so search is the pane returned.
    const BorderFollow follow = followPageBorders(QRect(300, 0, 500, 500), state, Area, panes);
    QCOMPARE(follow.leftPane, std::optional<Pane>(Pane::Search));
}

void tst_PaneLayout::nothingFollowsBeforeArrangement()
{
    const auto panes = boxes({leftPane(Pane::Contents, 240), rightPane(Pane::Index, 200)});
    BrowserState state;   // never arranged, or the page was closed
    // Even a rect far from any pane edge moves nothing while the state is not marked arranged.
    const BorderFollow follow = followPageBorders(QRect(10, 0, 100, 500), state, Area, panes);
    QVERIFY(!follow.leftPane);
    QVERIFY(!follow.rightPane);
}

void tst_PaneLayout::arrangedPageFollowsNothing()
{
    // The page where the arrangement put it moves no pane: a resize chain
    // that reaches the page again ends there.
    const auto panes = boxes({leftPane(Pane::Contents, 240), rightPane(Pane::Index, 200)});
    const PageArrangement a = arrangePage(QRect(), Area, panes);
    const BrowserState state = arrangedAt(a);
    // Exactly the arranged rect matches the recorded edges, so neither pane is returned.
    const BorderFollow follow = followPageBorders(a.page, state, Area, panes);
    QVERIFY(!follow.leftPane);
    QVERIFY(!follow.rightPane);
}

void tst_PaneLayout::sideWidthsFitTheArea_data()
{
    QTest::addColumn<SideWidths>("wanted");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("resized");   // a Side
    QTest::addColumn<SideWidths>("fitted");

    const int none = int(Side::None);
    // At width 800 the rows let the two sides share at most 480 pixels. 240 + 200 fits and comes
    // back as is.
    QTest::newRow("room to spare") << SideWidths{240, 200} << 800 << none << SideWidths{240, 200};
    QTest::newRow("exactly the page's minimum left")
        << SideWidths{240, 240} << 800 << none << SideWidths{240, 240};
    // Too wide together: both sides are scaled by one factor, 480 / 800 = 0.6, giving 240 each.
    QTest::newRow("scaled down together") << SideWidths{400, 400} << 800 << none << SideWidths{240, 240};
    QTest::newRow("scaled down by one factor") << SideWidths{600, 200} << 800 << none << SideWidths{360, 120};
    // 900 on its own is scaled to 480, and a zero side stays zero.
    QTest::newRow("one side only") << SideWidths{900, 0} << 800 << none << SideWidths{480, 0};
    // At width 400 the sides share 200. With factor 200 / 440, 240 becomes 109 (109.09 rounded
    // down) and the right side gets 91, which makes up the 200.
    QTest::newRow("small window: half for the page")
        << SideWidths{240, 200} << 400 << none << SideWidths{109, 91};
    // No area leaves nothing for either side.
    QTest::newRow("no area") << SideWidths{240, 200} << 0 << none << SideWidths{0, 0};
    // The dragged side absorbs the excess while the other keeps its width: 480 - 200 = 280 for the
    // dragged left pane.
    QTest::newRow("left pane dragged: it gives way")
        << SideWidths{600, 200} << 800 << int(Side::Left) << SideWidths{280, 200};
    QTest::newRow("right pane dragged: it gives way")
        << SideWidths{200, 600} << 800 << int(Side::Right) << SideWidths{200, 280};
    // 700 alone is more than 480, so giving way is not enough and both sides are scaled by 0.6:
    // 100 to 60, 700 to 420.
    QTest::newRow("dragged, the other side too wide on its own")
        << SideWidths{100, 700} << 800 << int(Side::Left) << SideWidths{60, 420};
}

void tst_PaneLayout::sideWidthsFitTheArea()
{
    QFETCH(SideWidths, wanted);
    QFETCH(int, area);
    QFETCH(int, resized);
    QFETCH(SideWidths, fitted);
    // The int column is cast back to Side; Side::None means no side was dragged.
    const SideWidths result = fitSideWidths(wanted, area, Side(resized));
    QCOMPARE(result.left, fitted.left);
    QCOMPARE(result.right, fitted.right);
}

void tst_PaneLayout::fittedPanesLeaveThePageItsRoom()
{
    // Any window size, any saved widths: after fitting, the page lies between
    // the panes with at least its minimum width, and nothing overlaps.
    for (const int areaWidth : {120, 333, 640, 800, 1024, 1400}) {
        const QSize area(areaWidth, 500);
        for (const int lw : {0, 60, 240, 500, 1200}) {
            for (const int rw : {0, 90, 300, 700}) {
                auto panes = boxes({});
                // A zero width means that side gets no pane; its box stays as boxes({}) left it.
                if (lw)
                    box(panes, Pane::Contents) = {Pane::Contents, true, Side::Left, dockLeft({}, lw, area)};
                if (rw)
                    box(panes, Pane::Bookmark) = {Pane::Bookmark, true, Side::Right, dockRight({}, rw, area)};
                // Fitting comes first, then arranging with the fitted boxes. The checks below are
                // made on that result.
                const PaneBoxes fitted = fitPanes(panes, area);
                const PageArrangement a = arrangePage(QRect(), area, fitted);
                const QString at = u"area %1, panes %2 and %3"_qs.arg(areaWidth).arg(lw).arg(rw);
                // The page keeps at least the minimum for this width and never runs past the area.
                QVERIFY2(a.page.width() >= minimumPageWidth(areaWidth), qPrintable(at));
                QVERIFY2(rightEdge(a.page) <= areaWidth, qPrintable(at));
                const QRect &left = box(fitted, Pane::Contents).rect;
                const QRect &right = box(fitted, Pane::Bookmark).rect;
                if (lw) {
                    // A fitted left pane still starts at 0, ends exactly where the page begins,
                    // and is never squeezed to zero width.
                    QVERIFY2(left.x() == 0 && rightEdge(left) == a.page.x(), qPrintable(at));
                    QVERIFY2(left.width() > 0, qPrintable(at));
                }
                if (rw) {
                    QVERIFY2(right.x() == rightEdge(a.page) && rightEdge(right) == areaWidth, qPrintable(at));
                    QVERIFY2(right.width() > 0, qPrintable(at));
                }
                // When the wanted widths plus the page's minimum fit the area, fitting must return
                // them unchanged.
                if (lw + rw + minimumPageWidth(areaWidth) <= areaWidth) {
                    // Widths that fit are never touched.
                    QCOMPARE(left.width(), lw ? lw : 0);
                    QCOMPARE(right.width(), rw ? rw : 0);
                }
            }
        }
    }
}

void tst_PaneLayout::fittingNarrowsOnlyWhatIsTooWide()
{
    const QSize area(800, 500);
    // Contents (500) and index (400) sit on opposite sides. Search is hidden, with a width that
    // would also be too wide.
    auto panes = boxes({leftPane(Pane::Contents, 500), rightPane(Pane::Index, 400),
                        {Pane::Search, false, Side::Right, QRect(0, 0, 700, 500)}});
    // A second pane on the left, narrower than the side's fitted width.
    box(panes, Pane::Bookmark) = {Pane::Bookmark, true, Side::Left, QRect(0, 0, 100, 500)};
    // 500 + 400 = 900 against 480 for the sides. Factor 0.5333 gives 266 on the left and 214 on
    // the right, which make up 480, so the right pane starts at 800 - 214 = 586.
    const PaneBoxes fitted = fitPanes(panes, area);
    // The side's width is the contents pane's (the later one of the two).
    QCOMPARE(box(fitted, Pane::Contents).rect, QRect(0, 0, 266, 500));
    QCOMPARE(box(fitted, Pane::Index).rect, QRect(586, 0, 214, 500));
    // At 100 the bookmark pane is already narrower than the left side's 266, so it is left as is.
    QCOMPARE(box(fitted, Pane::Bookmark).rect, QRect(0, 0, 100, 500));
    QCOMPARE(box(fitted, Pane::Search).rect, QRect(0, 0, 700, 500));   // hidden: not touched
}

// Runs under a QCoreApplication; this test creates no widgets.
QTEST_GUILESS_MAIN(tst_PaneLayout)
#include "tst_panelayout.moc"
