#pragma once

#include "browserstate.h"

#include <QRect>
#include <QSize>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspan::browser::layout {

// The pane layout in whole pixels of the main window's client area (the
// area that holds the page and the panes). Widths are kept in twips, 1440
// per logical inch, so a saved layout means the same on another screen.

inline constexpr int TwipsPerInch = 1440;

// Twips and pixels at a logical resolution (96 dpi: 15 twips per pixel).
// Results are 32-bit; a value that would not fit is clamped.
qint32 toTwips(qint64 pixels, int dpi = 96);
int toPixels(qint64 twips, int dpi = 96);

enum class Side { None, Left, Right };
// "left" or "right" in any letter case; anything else docks nowhere.
Side sideOf(QStringView side);

// A page narrower than this is left at its width: the room between two
// wide panes is too small to lay it out in.
inline constexpr int MinimumPageRoom = 6;

// The page keeps at least this width between the panes, or half the area
// in a window too small for that, so that the panes keep some room too.
inline constexpr int UsablePageWidth = 320;
int minimumPageWidth(int areaWidth);

struct PaneBox
{
    Pane pane = Pane::Contents;
    bool shown = false;
    Side side = Side::None;
    QRect rect;
};

// The four panes, indexed by Pane in the order contents, search, index,
// favorites (childIndex - 1).
using PaneBoxes = std::array<PaneBox, 4>;
inline PaneBox &box(PaneBoxes &boxes, Pane pane) { return boxes[static_cast<int>(pane) - 1]; }
inline const PaneBox &box(const PaneBoxes &boxes, Pane pane) { return boxes[static_cast<int>(pane) - 1]; }

// A window fills the client area's height; an area with no height leaves it as it is.
QRect fitHeight(QRect window, QSize area);
QRect dockLeft(QRect pane, int width, QSize area);
QRect dockRight(QRect pane, int width, QSize area);

// The widths of the shown left and right pane.
struct SideWidths
{
    int left = 0;
    int right = 0;
    friend bool operator==(const SideWidths &, const SideWidths &) = default;
};

// Side widths that leave the page its minimum width in an area of the
// given width: unchanged while they fit, else scaled down together by one
// factor. When the user has just resized the pane of one side (`resized`),
// that side alone gives way, as far as the other side still fits.
SideWidths fitSideWidths(SideWidths wanted, int areaWidth, Side resized = Side::None);

// The shown, docked panes fitted to the area: a pane wider than its side's
// fitted width is narrowed to it (a right pane keeps ending at the area's
// right edge); every other pane is left as it is. The widths of the sides
// are taken as the page's arrangement takes them.
PaneBoxes fitPanes(const PaneBoxes &panes, QSize area, Side resized = Side::None);

struct PageArrangement
{
    QRect page;
    int pageLeft = 0;
    int pageRight = 0;
};

// The page between the shown panes: the width of the left pane and of the
// right pane, taken in the order index, favorites, contents, search (a
// later pane of a side wins). The page begins where the left pane ends and
// ends where the right pane begins.
PageArrangement arrangePage(QRect page, QSize area, const PaneBoxes &panes);

// What follows a drag of the page's own borders: the left pane (the first
// shown on the left in the order contents, search, index, favorites)
// widens or narrows so that its right edge meets the page's left edge; the
// right pane (the first shown on the right in the order index, favorites,
// contents, search) moves to the page's right edge and keeps ending at the
// area's right edge. Nothing moves while the page was never arranged, or
// when the border is where the last arrangement put it.
struct BorderFollow
{
    std::optional<Pane> leftPane;
    QRect leftRect;
    std::optional<Pane> rightPane;
    QRect rightRect;
};
BorderFollow followPageBorders(QRect page, const BrowserState &state, QSize area, const PaneBoxes &panes);

} // namespace larkspan::browser::layout
