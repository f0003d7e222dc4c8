/*
 * Converts between pixels and twips and works out how the page and the docked panes share the
 * client area's width. sideWidths reads each side's width from the shown panes. fitSideWidths
 * shrinks those widths so the page keeps its minimum, and fitPanes narrows the panes to the
 * result. arrangePage places the page between the side widths. After the page's own border is
 * dragged, followPageBorders moves the nearest pane on each side, comparing against the borders
 * the last arrangement stored in BrowserState.
 */
#include "panelayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace larkspan::browser::layout {

namespace {

qint32 clamp32(qint64 value)
{
    // Saturates instead of wrapping, so an enormous count gives the 32-bit extreme.
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

constexpr Pane ArrangeOrder[] = {Pane::Index, Pane::Bookmark, Pane::Contents, Pane::Search};
constexpr Pane LeftBorderOrder[] = {Pane::Contents, Pane::Search, Pane::Index, Pane::Bookmark};
constexpr Pane RightBorderOrder[] = {Pane::Index, Pane::Bookmark, Pane::Contents, Pane::Search};

// The widths of the sides as the arrangement counts them: a later pane in
// the order index, favorites, contents, search replaces an earlier one.
SideWidths sideWidths(const PaneBoxes &panes)
{
    SideWidths widths;
    for (const Pane p : ArrangeOrder) {
        const PaneBox &b = box(panes, p);
        if (!b.shown)
            continue;
        if (b.side == Side::Left)
            widths.left = b.rect.width();
        else if (b.side == Side::Right)
            widths.right = b.rect.width();
    }
    return widths;
}

} // namespace

qint32 toTwips(qint64 pixels, int dpi)
{
    // A zero or negative dpi would divide by zero or flip the sign, so 96 is used instead.
    if (dpi <= 0)
        dpi = 96;
    // Rounds to the nearest twip: 10 pixels give 150 twips at 96 dpi and 100 at 144 dpi.
    return clamp32(std::llround(static_cast<double>(pixels) * TwipsPerInch / dpi));
}

int toPixels(qint64 twips, int dpi)
{
    if (dpi <= 0)
        dpi = 96;
    return clamp32(std::llround(static_cast<double>(twips) * dpi / TwipsPerInch));
}

Side sideOf(QStringView side)
{
    if (side.compare(u"left", Qt::CaseInsensitive) == 0)
        return Side::Left;
    if (side.compare(u"right", Qt::CaseInsensitive) == 0)
        return Side::Right;
    return Side::None;
}

int minimumPageWidth(int areaWidth)
{
    // An 800-pixel area keeps 320, a 500-pixel one 250, and a negative width 0.
    return std::clamp(areaWidth / 2, 0, UsablePageWidth);
}

SideWidths fitSideWidths(SideWidths wanted, int areaWidth, Side resized)
{
    wanted.left = std::max(0, wanted.left);
    wanted.right = std::max(0, wanted.right);
    // The width the two sides may share; it never goes below zero.
    const qint64 room = std::max(0, areaWidth - minimumPageWidth(areaWidth));
    const qint64 total = qint64(wanted.left) + wanted.right;
    if (total <= room)
        return wanted;
    // The resized left side absorbs the whole shortfall, provided the right side alone still fits.
    if (resized == Side::Left && wanted.right <= room)
        return {static_cast<int>(room - wanted.right), wanted.right};
    if (resized == Side::Right && wanted.left <= room)
        return {wanted.left, static_cast<int>(room - wanted.left)};
    // Scales both sides by room/total in 64-bit arithmetic. With area 1000, room is 680; wanted
    // 500 and 400 give left 377 and right 303, so the sum is exactly room.
    const int left = static_cast<int>(wanted.left * room / total);
    return {left, static_cast<int>(room - left)};
}

PaneBoxes fitPanes(const PaneBoxes &panes, QSize area, Side resized)
{
    PaneBoxes fitted = panes;
    const SideWidths widths = fitSideWidths(sideWidths(panes), area.width(), resized);
    for (PaneBox &b : fitted) {
        if (!b.shown)
            continue;
        // Panes are only narrowed, never widened. A narrowed right pane is re-anchored so that it
        // still ends at the area's right edge.
        if (b.side == Side::Left && b.rect.width() > widths.left)
            b.rect.setWidth(widths.left);
        else if (b.side == Side::Right && b.rect.width() > widths.right)
            b.rect = QRect(area.width() - widths.right, b.rect.y(), widths.right, b.rect.height());
    }
    return fitted;
}

QRect fitHeight(QRect window, QSize area)
{
    if (area.height() > 0)
        window.setHeight(area.height());
    return window;
}

QRect dockLeft(QRect pane, int width, QSize area)
{
    pane = fitHeight(pane, area);
    // The pane's incoming x and y are dropped; it starts at the area's top-left and keeps only its
    // fitted height.
    return QRect(0, 0, width, pane.height());
}

QRect dockRight(QRect pane, int width, QSize area)
{
    pane = fitHeight(pane, area);
    return QRect(area.width() - width, 0, width, pane.height());
}

PageArrangement arrangePage(QRect page, QSize area, const PaneBoxes &panes)
{
    const auto [lw, rw] = sideWidths(panes);
    const int rest = area.width() - lw - rw;
    QRect result(lw, 0, page.width(), page.height());
    // When the panes leave too little or negative room, the page keeps its own width but still
    // starts at lw. pageRight is lw + rest either way.
    if (rest > MinimumPageRoom)
        result.setWidth(rest);
    result = fitHeight(result, area);
    return {result, lw, lw + rest};
}

BorderFollow followPageBorders(QRect page, const BrowserState &state, QSize area, const PaneBoxes &panes)
{
    BorderFollow follow;
    // Until a first arrangement, pageLeft and pageRight hold no borders to compare against.
    if (!state.pageArranged)
        return follow;
    const int left = page.x();
    const int right = page.x() + page.width();
    if (left != state.pageLeft) {
        for (const Pane p : LeftBorderOrder) {
            const PaneBox &b = box(panes, p);
            if (b.shown && b.side == Side::Left) {
                // The loop stops at the first shown left pane even when it already meets the
                // border, so later panes are never moved.
                if (b.rect.x() + b.rect.width() != left) {
                    follow.leftPane = p;
                    follow.leftRect = QRect(b.rect.x(), b.rect.y(), std::max(0, left - b.rect.x()), b.rect.height());
                }
                break;
            }
        }
    }
    if (right != state.pageRight) {
        for (const Pane p : RightBorderOrder) {
            const PaneBox &b = box(panes, p);
            if (b.shown && b.side == Side::Right) {
                if (b.rect.x() != right) {
                    follow.rightPane = p;
                    // The pane's new width is whatever lies between the dragged border and the
                    // area's right edge, clamped at zero.
                    follow.rightRect = QRect(right, b.rect.y(), std::max(0, area.width() - right), b.rect.height());
                }
                break;
            }
        }
    }
    return follow;
}

} // namespace larkspan::browser::layout
