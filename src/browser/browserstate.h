#pragma once

#include <QString>
#include <QtGlobal>

namespace larkspan::browser {

// The four navigation panes, numbered as the settings row's leftChildIndex
// and rightChildIndex number them.
enum class Pane { Contents = 1, Search = 2, Index = 3, Bookmark = 4 };

inline constexpr Pane AllPanes[] = {Pane::Contents, Pane::Search, Pane::Index, Pane::Bookmark};

// The status bar's panels, numbered from 1 as the panes' activation
// presses them.
enum class StatusPanel { Contents = 1, Search = 2, Page = 3, Index = 4, Bookmark = 5 };

// The browser's program-wide state. The main window owns the one instance
// and hands it to the panes; nothing else keeps a copy.
struct BrowserState
{
    // The current selection: the item the menus and dialogs act on, 0 when unset.
    int currentAppID = 0;
    int currentClassID = 0;
    int currentCodeID = 0;

    // Pane layout. A side is "left" or "right" (any letter case); anything
    // else docks nowhere. Widths are twips, the width docking gives a pane.
    bool contentsShown = false;
    bool searchShown = false;
    bool indexShown = false;
    bool bookmarkShown = false;
    bool pageShown = false;
    QString fContentPos;
    QString fSearchPos;
    QString fIndexPos;
    QString fBookmarkPos;
    qint32 leftChildWidth = 0;
    qint32 rightChildWidth = 0;

    // Where the last arrangement put the page's left and right edges, in
    // pixels of the main window's client area; meaningful only while
    // pageArranged holds (closing the page clears it).
    int pageLeft = 0;
    int pageRight = 0;
    bool pageArranged = false;

    // True when the page does NOT wrap its lines (the Wrap items are then unchecked).
    bool wrap = false;

    bool isLoading = false;       // the start-up load runs; resize handlers stand still
    bool mainUnloaded = false;    // the unload work has run; it never runs twice

    // The title of the item last rendered on the page; empty after a render that found nothing.
    QString currentTopic;

    bool &shown(Pane pane)
    {
        switch (pane) {
        case Pane::Contents: return contentsShown;
        case Pane::Search: return searchShown;
        case Pane::Index: return indexShown;
        case Pane::Bookmark: break;
        }
        return bookmarkShown;
    }
    bool shown(Pane pane) const { return const_cast<BrowserState *>(this)->shown(pane); }

    QString &side(Pane pane)
    {
        switch (pane) {
        case Pane::Contents: return fContentPos;
        case Pane::Search: return fSearchPos;
        case Pane::Index: return fIndexPos;
        case Pane::Bookmark: break;
        }
        return fBookmarkPos;
    }
    const QString &side(Pane pane) const { return const_cast<BrowserState *>(this)->side(pane); }
};

} // namespace larkspan::browser
