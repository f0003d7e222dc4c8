#pragma once

#include "browserservices.h"
#include "browserstate.h"
#include "menutree.h"
#include "progresswindow.h"
#include "runningwork.h"
#include "treeloading.h"
#include "treenodes.h"

#include "datastore/library.h"

#include <QMainWindow>

#include <functional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QTreeWidgetItem;

namespace larkspan::datastore {
struct WindowSettings;
}

namespace larkspan::browser {

namespace layout {
enum class Side;
}

class PageWindow;
class PaneWindow;
class StatusPanels;
class WindowRegistry;

// `fMain`: the program's main window and its start object. Its client area
// holds the page between the docked navigation panes; it owns the browser's
// state and hands it to the panes.
class MainWindow final : public QMainWindow, public BrowserServices
{
    Q_OBJECT

public:
    // Registers the windows of the other subsystems; each gets the browser's
    // services and registers its windows by name with the registry.
    using WindowInstaller = std::function<void(BrowserServices &)>;

    MainWindow(datastore::Library &lib, WindowRegistry &registry, const std::vector<WindowInstaller> &installers = {},
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up road: splash, library, start-up tables, settings, tree
    // and index, then the window with its panes. False when the program
    // ends without showing its main window (the library could not be opened,
    // or a limit of the system's leaves it too little to start with).
    bool startUp();
    // The first thing the program does, before Qt or any thread allocates:
    // under a limit on the address space, fits the heap to it and tells
    // whether the room left holds the program's start. Without that room it
    // says so on standard error (no window can show it yet), and false.
    static bool roomToStart();
    // Refreshes the menus from which panes are shown and what the page holds.
    void adjustment() override;
    // The settings row's geometry values as the window stands now: its
    // area inside the frame, the pane shown on each side with that side's width, wrap.
    datastore::WindowSettings windowSettings() const;

    BrowserState &state() override { return m_state; }
    MenuTree &menus() { return m_menus; }
    StatusPanels *statusPanels() const { return m_status; }
    QMdiArea *mdiArea() const { return m_mdi; }
    WindowRegistry &registry() override { return m_registry; }
    ProgressHost &progress() override { return m_progress; }

    // The browser's services to the windows of editing, search, import and export.
    datastore::Library &library() override { return m_lib; }
    QWidget *mainWidget() override { return this; }
    KeyedTree *contentsTree() override;
    QString selectedNodeKey() override;
    QString pageTag() override;
    void clearPage() override;
    void updateFavoriteTopic() override;
    void refreshFavorites() override;
    void addIndexWord(const QString &word) override;
    void removeIndexWord(const QString &word) override;
    bool editIndexWord(int keywordID, const QString &oldWord, const QString &newWord) override;
    void showSearchPane() override { showPane(Pane::Search); }
    void setSearchPaneAttacher(PaneAttacher attach) override { m_attachSearchPane = std::move(attach); }
    void pressStatusPanel(StatusPanel panel) override;
    void showHelp(const QString &anchor) override;

    // The pane's window, created on first use.
    PaneWindow *paneWindow(Pane pane);
    // The pane's window when it is loaded, else null.
    PaneWindow *loadedPane(Pane pane) const;
    PageWindow *page();

    void deleteSelectedItem();
    void refreshIndex() override;

    // Pane layout.
    void dockLeftPane(QWidget &pane);
    void dockRightPane(QWidget &pane);
    void fitPaneHeight(QWidget &pane);
    void arrangePagePane() override;
    // Narrows panes that leave the page too little room, then lays the page
    // out when it is shown. After a user's resize of one side's pane
    // (`resized`), that side gives way first.
    void layOutPanes(layout::Side resized);
    void layOutPanes();
    // Hides every other shown pane on the pane's side: one pane per side.
    void keepAloneOnItsSide(Pane pane);

    // Pane switching.
    void statusPanelClicked(StatusPanel panel);
    void showPane(Pane pane);

    // Shows an item on the page as the opening roads do: the page comes into
    // view, the item is rendered, and the page is tagged with the item only
    // when it was rendered. kind "c" is a procedure, "f" a class.
    bool openOnPage(int id, const QString &kind) override;

    // A window whose long work is under way, or null; `busy` says which
    // work counts (by default all of it).
    RunningWork *runningWork(bool (RunningWork::*busy)() const = &RunningWork::isRunning) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class LayoutScope;

    void registerWindows();
    void loadWindowSize();
    void loadContentsAndIndex(ApplicationNodesAhead &appsAhead, IndexListAhead &indexAhead);
    void showChildPanes();
    // Closes every window but the panes and the page, each asking what it
    // asks before it closes; false when one of them stays open.
    bool closeWindows();
    void queryUnload();
    void unloadWork();
    void unloadMain();

    bool paneUnloading(Pane pane, PaneWindow &window);
    bool pageUnloading(PaneWindow &window);
    void mainResized();
    void paneResized(QObject *pane);
    void fitPaneWidths(layout::Side resized);
    void placePage();
    void pageResized();
    void contentsExpanded(QTreeWidgetItem *item);
    void setGeometryOf(QWidget &window, const QRect &rect);
    QSize areaSize() const;
    int dpi() const;

    datastore::Library &m_lib;
    WindowRegistry &m_registry;
    BrowserState m_state;
    MenuTree m_menus;
    ProgressHost m_progress;
    BranchExpander m_expander;
    ItemDeletes m_deletes;
    QMdiArea *m_mdi;
    StatusPanels *m_status;
    int m_layoutDepth = 0;
    bool m_unloadedMain = false;
    // A close waits for a running import or walk to stop.
    bool m_closeAfterRun = false;
    PaneAttacher m_attachSearchPane;
};

} // namespace larkspan::browser
