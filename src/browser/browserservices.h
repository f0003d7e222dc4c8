#pragma once

#include "browserstate.h"

#include <QString>

#include <functional>

class QWidget;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class KeyedTree;
class PaneWindow;
class ProgressPort;
class WindowRegistry;

// What the windows of editing, search, import and export use of the
// browser: the current selection, the contents tree, the page, the index
// list, the progress window, help and the window registry. The main window
// implements it; those windows hold this interface and never the main window
// itself, so the main window stays the one place that wires windows together.
class BrowserServices
{
public:
    virtual ~BrowserServices() = default;

    virtual datastore::Library &library() = 0;
    // The program-wide state: current selection, shown panes, sides, widths.
    virtual BrowserState &state() = 0;
    virtual WindowRegistry &registry() = 0;
    virtual ProgressPort &progress() = 0;
    // The window that owns dialogs opened from these windows.
    virtual QWidget *mainWidget() = 0;

    // Refreshes the enabled state of the menus from the shown panes and the page.
    virtual void adjustment() = 0;

    // The contents tree; null while the contents pane is not loaded.
    virtual KeyedTree *contentsTree() = 0;
    // The key of the contents tree's selected node; empty when there is none.
    virtual QString selectedNodeKey() = 0;

    // The page: shows a procedure (kind holds "c") or a class as the opening
    // roads do (page brought into view, rendered, tagged); true when rendered.
    virtual bool openOnPage(int id, const QString &kind) = 0;
    // The page's tag ("f"/"c" + identifier of the item shown; empty when
    // nothing is shown) and whether the page window is shown.
    virtual QString pageTag() = 0;
    // Empties the page and its tag.
    virtual void clearPage() = 0;
    // Puts the title of the item on the page into the favorites pane, when shown.
    virtual void updateFavoriteTopic() = 0;
    // After a delete: the favorites pane, when loaded, lists the favorites
    // still stored; those of the items deleted are gone with them.
    virtual void refreshFavorites() = 0;

    // The index list: reloaded whole, or one word added in its sorted place
    // (when not there yet) or removed.
    virtual void refreshIndex() = 0;
    virtual void addIndexWord(const QString &word) = 0;
    virtual void removeIndexWord(const QString &word) = 0;
    // The index word dialog's Save for one keyword row: the new word renames
    // the old one for every item, or, when it is another index word already,
    // takes over this row's link; the index list follows. False, after a
    // notice, when the dialog stays open (no word, too long, refused).
    virtual bool editIndexWord(int keywordID, const QString &oldWord, const QString &newWord) = 0;

    // The search pane docked at its side, and the status bar's panels.
    virtual void showSearchPane() = 0;
    // Gives the search pane its behaviour: the browser creates the pane's
    // window and hands it to `attach` once, before it is first shown.
    using PaneAttacher = std::function<void(PaneWindow &)>;
    virtual void setSearchPaneAttacher(PaneAttacher attach) = 0;
    virtual void pressStatusPanel(StatusPanel panel) = 0;
    virtual void arrangePagePane() = 0;

    // Opens the help pages at an anchor; an empty anchor opens the start page.
    virtual void showHelp(const QString &anchor) = 0;
};

} // namespace larkspan::browser
