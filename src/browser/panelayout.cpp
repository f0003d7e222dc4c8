#include "panelayout.h"

#include <cmath>
#include <limits>

namespace larkspan::browser::layout {

namespace {

qint32 clamp32(qint64 value)
{
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

constexpr Pane ArrangeOrder[] = {Pane::Index, Pane::Bookmark, Pane::Contents, Pane::Search};
constexpr Pane LeftBorderOrder[] = {Pane::Contents, Pane::Search, Pane::Index, Pane::Bookmark};
constexpr Pane RightBorderOrder[] = {Pane::Index, Pane::Bookmark, Pane::Contents, Pane::Search};

} // namespace

qint32 toTwips(qint64 pixels, int dpi)
{
    if (dpi <= 0)
        dpi = 96;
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

QRect fitHeight(QRect window, QSize area)
{
    if (area.height() > 0)
        window.setHeight(area.height());
    return window;
}

QRect dockLeft(QRect pane, int width, QSize area)
{
    pane = fitHeight(pane, area);
    return QRect(0, 0, width, pane.height());
}

QRect dockRight(QRect pane, int width, QSize area)
{
    pane = fitHeight(pane, area);
    return QRect(area.width() - width, 0, width, pane.height());
}

PageArrangement arrangePage(QRect page, QSize area, const PaneBoxes &panes)
{
    int lw = 0;
    int rw = 0;
    for (const Pane p : ArrangeOrder) {
        const PaneBox &b = box(panes, p);
        if (!b.shown)
            continue;
        if (b.side == Side::Left)
            lw = b.rect.width();
        else if (b.side == Side::Right)
            rw = b.rect.width();
    }
    const int rest = area.width() - lw - rw;
    QRect result(lw, 0, page.width(), page.height());
    if (rest > MinimumPageRoom)
        result.setWidth(rest);
    result = fitHeight(result, area);
    return {result, lw, lw + rest};
}

BorderFollow followPageBorders(QRect page, const BrowserState &state, QSize area, const PaneBoxes &panes)
{
    BorderFollow follow;
    if (!state.pageArranged)
        return follow;
    const int left = page.x();
    const int right = page.x() + page.width();
    if (left != state.pageLeft) {
        for (const Pane p : LeftBorderOrder) {
            const PaneBox &b = box(panes, p);
            if (b.shown && b.side == Side::Left) {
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
                    follow.rightRect = QRect(right, b.rect.y(), std::max(0, area.width() - right), b.rect.height());
                }
                break;
            }
        }
    }
    return follow;
}

} // namespace larkspan::browser::layout
