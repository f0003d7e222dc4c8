/*
 * Runs the browser's main window: an MDI area holding four panes, docked left, right or floating,
 * beside the page window, with a status bar whose panels show and mark them. The panes, page and
 * splash are made by factories entered in the window registry, which this window replaces with
 * empty ones when it goes. startUp checks address space and paint threads, opens the library,
 * reads application nodes and index words on threads, restores the saved settings and shows the
 * panes. Resize events come through eventFilter and are laid out in one round under a LayoutScope
 * depth count; closing waits for branch loads and running work, asks the other windows, then
 * unloads the panes and saves the settings.
 */
#include "mainwindow.h"

#include "aboutwindow.h"
#include "bookmarkpane.h"
#include "commands.h"
#include "configuredialog.h"
#include "contentspane.h"
#include "finddialog.h"
#include "guards.h"
#include "helpviewer.h"
#include "indexpane.h"
#include "indexwords.h"
#include "keyedtree.h"
#include "nodekeys.h"
#include "pagemenus.h"
#include "pageview.h"
#include "pagewindow.h"
#include "paintthreads.h"
#include "panelayout.h"
#include "panewindow.h"
#include "runningwork.h"
#include "statuspanels.h"
#include "windowregistry.h"
#include "zoomwindow.h"

#include "datastore/addressspace.h"
#include "datastore/cascades.h"
#include "datastore/msgutil.h"
#include "datastore/noisewords.h"
#include "datastore/windowsettings.h"
#include "text/wordfilters.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

#include <cstdio>
#include <optional>

#include <sys/resource.h>

namespace larkspan::browser {

namespace {

const QString AboutName = QStringLiteral("fAbout");
const QString PageName = QStringLiteral("fPage");

const QString CannotPaintText =
    QStringLiteral("Larkspan cannot start: the system lets it start no thread to draw its windows with. "
                   "Close other programs, or raise the limit on your processes, and start it again.");

// Set beside the room needed under a limit on the address space, when
// the room left does not hold it: what the program says instead of
// starting. Nothing when it does (or when there is no limit).
std::optional<QString> noRoomToStart(long long needed)
{
    const std::optional<long long> room = datastore::addressSpaceRoom();
    rlimit limit{};
    // A failed getrlimit gives no message either, since the limit could not be named.
    if (!room || *room >= needed || getrlimit(RLIMIT_AS, &limit) != 0)
        return std::nullopt;
    constexpr long long MB = 1 << 20;
    const long long most = static_cast<long long>(limit.rlim_cur);
    return QStringLiteral("Larkspan cannot start: its address space is limited to %1 MB, and it needs %2 MB. "
                          "Raise the limit (ulimit -v), and start it again.")
        .arg(most / MB)
        .arg((most - *room + needed + MB - 1) / MB);
}

QString paneName(Pane pane)
{
    // Bookmark leaves the switch for the return below it, so every path answers a name; panelOf is
    // built the same way.
    switch (pane) {
    case Pane::Contents: return QStringLiteral("fContents");
    case Pane::Search: return QStringLiteral("fSearch");
    case Pane::Index: return QStringLiteral("fIndex");
    case Pane::Bookmark: break;
    }
    return QStringLiteral("fBookmark");
}

StatusPanel panelOf(Pane pane)
{
    switch (pane) {
    case Pane::Contents: return StatusPanel::Contents;
    case Pane::Search: return StatusPanel::Search;
    case Pane::Index: return StatusPanel::Index;
    case Pane::Bookmark: break;
    }
    return StatusPanel::Bookmark;
}

// The width a pane shown from the status bar gets when it has none to speak of.
qint32 fallbackWidthTwips(Pane pane)
{
    return pane == Pane::Contents || pane == Pane::Search ? 3200 : 3000;
}

// A pane shown narrower than this gets its fallback width in showPane.
constexpr qint32 NarrowPaneTwips = 500;

// The sides the supplied library's settings row carries; a side that was
// never saved takes its default, so a first start docks every pane.
QString defaultSide(Pane pane)
{
    return pane == Pane::Contents || pane == Pane::Index ? QStringLiteral("left") : QStringLiteral("right");
}

} // namespace

// Raises m_layoutDepth for its lifetime; scopes nest, and the depth comes back down even when the
// work inside leaves early.
class MainWindow::LayoutScope final
{
public:
    explicit LayoutScope(int &depth) : m_depth(depth) { ++m_depth; }
    ~LayoutScope() { --m_depth; }
    LayoutScope(const LayoutScope &) = delete;
    LayoutScope &operator=(const LayoutScope &) = delete;

private:
    int &m_depth;
};

MainWindow::MainWindow(datastore::Library &lib, WindowRegistry &registry, const std::vector<WindowInstaller> &installers,
                       QWidget *parent)
    : QMainWindow(parent)
    , m_lib(lib)
    , m_registry(registry)
    , m_progress(registry)
    , m_mdi(new QMdiArea(this))
    , m_status(new StatusPanels(this))
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Larkspan"));
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // Sub-windows keep their own size when activated, since the layout sets every geometry itself.
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(m_mdi);
    setStatusBar(m_status);
    m_menus.build(*this);
    resize(800, 600);

    // The viewport's resize is how a change of the main window's size reaches the layout, through
    // eventFilter.
    m_mdi->viewport()->installEventFilter(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        // A null window comes when no sub-window is active; the panel marks then stay as they are.
        if (!window)
            return;
        if (window->objectName() == PageName) {
            pressStatusPanel(StatusPanel::Page);
            return;
        }
        // Each pane is told apart by the object name its factory gave it.
        for (const Pane p : AllPanes) {
            if (window->objectName() == paneName(p))
                pressStatusPanel(panelOf(p));
        }
    });
    connect(m_status, &StatusPanels::panelClicked, this, &MainWindow::statusPanelClicked);

    // Registered before the installers run and before the command check below, so canOpen sees
    // every window either of them enters.
    registerWindows();
    for (const WindowInstaller &install : installers)
        install(*this);
    // Maps each command's menu item to the window it opens; a window the registry cannot open
    // leaves its item unavailable.
    const auto commands = MenuTree::commandWindows();
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        if (!m_registry.canOpen(it.value()))
            m_menus.setUnavailable(it.key());
    }
    new Commands(*this, m_lib);
    connect(m_menus.action(QStringLiteral("mnuFileExit")), &QAction::triggered, this, &QWidget::close);
    connect(m_menus.action(QStringLiteral("mnuHelpAbout")), &QAction::triggered, this, [this] {
        m_registry.open({AboutName, QStringLiteral("About Larkspan"), Modality::Modal});
    });

    // Qt stacks override cursors, so each busy start from the library must be matched by its end.
    m_lib.busyPointer = [](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    // The data store moves the bar; the window around a cascade is ours.
    m_lib.progress = [this](int percent) { m_progress.setProgressValue(float(percent)); };
    m_lib.progressWindow = [this](bool shown, const QString &title) {
        if (shown)
            m_progress.showProgressWindow(title);
        else
            m_progress.unloadProgressWindow();
    };
    // Wraps each delete cascade so it runs with the Deleting progress window up, painted before
    // the cascade starts.
    const auto deleting = [this](bool (*cascade)(datastore::Library &, int)) {
        return [this, cascade](int id) {
            ProgressScope scope(m_progress, QStringLiteral("Deleting"));
            // The cascade runs without a turn of the event loop: the window
            // is painted now or not before it closes.
            if (ProgressWindow *window = m_progress.loaded())
                paintWhenShown(*window);
            return cascade(m_lib, id);
        };
    };
    m_deletes.deleteCode = deleting(&datastore::deleteCode);
    m_deletes.deleteClass = deleting(&datastore::deleteClass);
    m_deletes.deleteApplication = deleting(&datastore::deleteApplication);
}

MainWindow::~MainWindow()
{
    // Cleared first: these callbacks capture this window, and the library is only referenced from
    // here.
    m_lib.busyPointer = nullptr;
    m_lib.progress = nullptr;
    m_lib.progressWindow = nullptr;
    // The registry outlives this window, and its entries for the panes, the
    // page, the splash and the progress window create them inside it.
    for (const QString &name : m_registry.loadedNames())
        m_registry.unload(name);
    // Each of these factories captures this window; an empty one takes its place.
    for (const QString &name : {AboutName, ProgressHost::WindowName, PageName, paneName(Pane::Contents),
                                paneName(Pane::Index), paneName(Pane::Search), paneName(Pane::Bookmark)})
        m_registry.registerWindow(name, {});
}

void MainWindow::registerWindows()
{
    m_registry.registerWindow(AboutName, [this] { return new AboutWindow(this); });
    m_registry.registerWindow(ProgressHost::WindowName, [this] { return new ProgressWindow(this); });
    // Every pane starts hidden in the area; the filter on the pane itself lets eventFilter tell
    // its resizes from the others.
    const auto addPane = [this](PaneWindow *pane) {
        m_mdi->addSubWindow(pane);
        pane->hide();
        pane->installEventFilter(this);
        return pane;
    };
    m_registry.registerWindow(paneName(Pane::Contents), [this, addPane] {
        PaneWindow *pane = addPane(createContentsPane(nullptr));
        new ContentsPane(*pane, *this, m_menus);
        // onUnload answers whether the window may really go; paneUnloading lets it only while the
        // main window unloads.
        pane->onUnload = [this](PaneWindow &w) { return paneUnloading(Pane::Contents, w); };
        connect(browser::contentsTree(pane), &QTreeWidget::itemExpanded, this, &MainWindow::contentsExpanded);
        return pane;
    });
    m_registry.registerWindow(paneName(Pane::Index), [this, addPane] {
        PaneWindow *pane = addPane(createIndexPane(nullptr));
        new IndexPane(*pane, *this, m_lib);
        pane->onUnload = [this](PaneWindow &w) { return paneUnloading(Pane::Index, w); };
        return pane;
    });
    m_registry.registerWindow(paneName(Pane::Search), [this, addPane] {
        PaneWindow *pane = addPane(createSearchPane(nullptr));
        // The search pane's behaviour comes from an installer; without one the pane is left bare.
        if (m_attachSearchPane)
            m_attachSearchPane(*pane);
        pane->onUnload = [this](PaneWindow &w) { return paneUnloading(Pane::Search, w); };
        return pane;
    });
    m_registry.registerWindow(paneName(Pane::Bookmark), [this, addPane] {
        PaneWindow *pane = addPane(createBookmarkPane(nullptr));
        new BookmarkPane(*pane, *this, m_lib);
        pane->onUnload = [this](PaneWindow &w) { return paneUnloading(Pane::Bookmark, w); };
        return pane;
    });
    // The page goes through addPane too, but eventFilter checks its name before the PaneWindow
    // cast, so its resizes go to pageResized.
    m_registry.registerWindow(PageName, [this, addPane] {
        auto *page = new PageWindow(m_state, m_menus, m_lib);
        addPane(page);
        page->onUnload = [this](PaneWindow &w) { return pageUnloading(w); };
        connect(page, &PageWindow::popupRequested, this,
                [this](const QPoint &pos) { m_menus.menu(QStringLiteral("mnuEditHide"))->popup(pos); });
        // F3 on the page finds the next match, or asks for a text without
        // holding up the page.
        connect(page->view(), &PageView::findNextRequested, this,
                [this] { findNextOrAsk(m_registry, FindOwner::Page, Modality::Modeless); });
        return page;
    });
    registerConfigureDialog(*this, m_lib);
    registerFindDialog(*this, m_lib);
    registerZoomWindow(*this, m_lib);
}

PaneWindow *MainWindow::paneWindow(Pane pane)
{
    return qobject_cast<PaneWindow *>(m_registry.window(paneName(pane)));
}

PaneWindow *MainWindow::loadedPane(Pane pane) const
{
    return qobject_cast<PaneWindow *>(m_registry.loaded(paneName(pane)));
}

PageWindow *MainWindow::page()
{
    return qobject_cast<PageWindow *>(m_registry.window(PageName));
}

// ---- start-up ---------------------------------------------------------------

bool MainWindow::roomToStart()
{
    datastore::fitHeapToAddressSpace();
    // Before any window exists the room for the windows counts as well, and the message can only
    // go to standard error.
    if (const auto text = noRoomToStart(datastore::WindowsRoomBytes + datastore::StartUpRoomBytes)) {
        std::fputs(qPrintable(*text + u'\n'), stderr);
        return false;
    }
    return true;
}

bool MainWindow::startUp()
{
    // First, before any thread allocates or the program's own readers take
    // threads, and before anything is painted.
    datastore::fitHeapToAddressSpace();
    // Below the room it needs, the program would end in the middle of its
    // start-up, where an allocation failed that Qt does not survive.
    if (const auto text = noRoomToStart(datastore::StartUpRoomBytes)) {
        // Here the main window exists, so only the start-up's own room is checked, and the message
        // is shown.
        datastore::showCriticalMessage(m_lib.messages(), *text, datastore::PlainTitle);
        unloadMain();
        return false;
    }
    if (!keepPaintThreads()) {
        datastore::showCriticalMessage(m_lib.messages(), CannotPaintText, datastore::PlainTitle);
        unloadMain();
        return false;
    }
    // repaint() paints the splash now rather than on a later turn of the event loop.
    if (QWidget *splash = m_registry.window(AboutName)) {
        centerWindow(*splash);
        splash->show();
        splash->repaint();
    }

    datastore::openDatabase(m_lib);
    // An abort asked for while the database opened ends start-up with the window unloaded.
    if (m_lib.abortRequested) {
        unloadMain();
        return false;
    }
    // A large library has ten thousand applications and hundreds of
    // thousands of search words: both are read on threads of their own
    // while the rest of start-up goes on.
    ApplicationNodesAhead appsAhead(m_lib);
    IndexListAhead indexAhead(m_lib);

    datastore::loadCommonWords(m_lib);
    loadWindowSize();
    m_menus.setChecked(QStringLiteral("mnuEditDisplayWrap"), !m_state.wrap);
    m_menus.setChecked(QStringLiteral("mnuEditHideWrap"), !m_state.wrap);

    m_state.pageShown = true;
    // isLoading keeps the resizes caused by loading the panes from laying anything out;
    // showChildPanes lays them out afterwards.
    m_state.isLoading = true;
    loadContentsAndIndex(appsAhead, indexAhead);
    m_state.isLoading = false;
    // A close during loading may have unloaded the main window; start-up then stops without
    // showing it.
    if (m_state.mainUnloaded)
        return false;

    m_registry.unload(AboutName);
    show();
    showChildPanes();
    return true;
}

void MainWindow::loadWindowSize()
{
    const auto settings = datastore::readWindowSettings(m_lib);
    if (settings) {
        // The row holds the window's own area, inside the frame, and the
        // shut-down saves the same area back: the frame a window manager
        // adds is known only once the window is on screen, so a position
        // that counted it could be placed off by the frame and creep at
        // every restart.
        QRect area = geometry();
        // A saved size of zero or less keeps the current size; the position is always taken.
        if (settings->width > 0 && settings->height > 0)
            area.setSize({layout::toPixels(settings->width, dpi()), layout::toPixels(settings->height, dpi())});
        area.moveTopLeft({layout::toPixels(settings->left, dpi()), layout::toPixels(settings->top, dpi())});
        setGeometry(area);
        m_state.wrap = settings->wrap;
        m_state.leftChildWidth = settings->leftChildWidth;
        m_state.rightChildWidth = settings->rightChildWidth;
        m_state.fContentPos = settings->contentPos;
        m_state.fIndexPos = settings->indexPos;
        m_state.fSearchPos = settings->searchPos;
        m_state.fBookmarkPos = settings->bookmarkPos;
        // The saved indexes are Pane values as windowSettings writes them; anything outside 1 to 4
        // marks no pane.
        for (const int index : {settings->leftChildIndex, settings->rightChildIndex}) {
            if (index >= 1 && index <= 4)
                m_state.shown(static_cast<Pane>(index)) = true;
        }
    }
    for (const Pane p : AllPanes) {
        // Sides are filled in whether or not a settings row was read.
        if (m_state.side(p).isEmpty())
            m_state.side(p) = defaultSide(p);
    }
}

void MainWindow::loadContentsAndIndex(ApplicationNodesAhead &appsAhead, IndexListAhead &indexAhead)
{
    std::optional<BusyCursor> busy;
    if (m_state.contentsShown)
        busy.emplace();
    PaneWindow *contents = paneWindow(Pane::Contents);
    PaneWindow *index = paneWindow(Pane::Index);
    if (KeyedTree *tree = browser::contentsTree(contents)) {
        // Destroyed in reverse order: the batch joins its roots to the tree before the lock goes.
        UpdatesLock lock(tree);
        KeyedTree::RootBatch batch(*tree);
        loadUndefinedAppNode(m_lib, *tree);
        appsAhead.finish(*tree);
    }
    if (IndexWordModel *words = indexWords(index))
        indexAhead.finish(*words, m_progress);
    busy.reset();
    if (!m_state.contentsShown)
        contents->hide();
    if (!m_state.indexShown)
        index->hide();
    // The splash is raised again above the panes just loaded.
    if (QWidget *splash = m_registry.loaded(AboutName)) {
        splash->show();
        splash->raise();
        splash->repaint();
    }
}

void MainWindow::showChildPanes()
{
    // Indexed by layout::Side. Panes are taken in the order Contents, Index, Search, Bookmark: a
    // later pane naming a side already taken stays hidden, while floating panes (Side::None) never
    // collide.
    bool sideTaken[3] = {};
    for (const Pane p : {Pane::Contents, Pane::Index, Pane::Search, Pane::Bookmark}) {
        if (!m_state.shown(p))
            continue;
        const layout::Side side = layout::sideOf(m_state.side(p));
        bool &taken = sideTaken[static_cast<int>(side)];
        if (taken && side != layout::Side::None) {
            // The row names two panes whose sides are the same (the sides
            // were changed by hand): one side holds one pane.
            m_state.shown(p) = false;
            continue;
        }
        taken = true;
        PaneWindow *pane = paneWindow(p);
        {
            LayoutScope scope(m_layoutDepth);
            // Shown under a scope: a widget resized while hidden gets its resize event when shown,
            // and that event must not start a layout.
            pane->show();
        }
        if (side == layout::Side::Left)
            dockLeftPane(*pane);
        else if (side == layout::Side::Right)
            dockRightPane(*pane);
    }
    {
        LayoutScope scope(m_layoutDepth);
        page()->show();
    }
    if (m_state.pageShown)
        arrangePagePane();
    // The page starts as the active window, which also presses the Page panel through
    // subWindowActivated.
    m_mdi->setActiveSubWindow(page());
    adjustment();
    // The items that work on a node follow the tree from the start, as they
    // do when the pane is shown from the status bar.
    if (m_state.contentsShown) {
        if (ContentsPane *contents = contentsPaneOf(loadedPane(Pane::Contents)))
            contents->adjustButton();
    }
    if (IndexPane *index = indexPaneOf(loadedPane(Pane::Index)))
        index->adjustButton();
}

// ---- menus -------------------------------------------------------------------

void MainWindow::adjustment()
{
    // Only disables: nothing in this function turns these node items back on.
    if (!m_state.contentsShown) {
        for (const char16_t *name : {u"mnuFileExportSel", u"mnuClassHideEdit", u"mnuClassHideDelete",
                                     u"mnuClassHideExport", u"mnuEditApp", u"mnuEditClass", u"mnuEditCode",
                                     u"mnuFileExist", u"mnuFileDelete"})
            m_menus.setEnabled(QString::fromUtf16(name), false);
    }
    // Without a loaded page, the page menus' states come from the state alone.
    const auto *p = qobject_cast<PageWindow *>(m_registry.loaded(PageName));
    applyPageMenuStates(m_menus, pageFacts(m_state, p ? p->view() : nullptr));
    m_menus.setEnabled(QStringLiteral("mnuIndex"), m_state.indexShown);
}

// ---- the page ------------------------------------------------------------------

bool MainWindow::openOnPage(int id, const QString &kind)
{
    PageWindow *p = page();
    // A hidden page is shown and arranged before the item is rendered on it.
    if (!m_state.pageShown) {
        m_state.pageShown = true;
        {
            LayoutScope scope(m_layoutDepth);
            p->show();
        }
        arrangePagePane();
    }
    const bool rendered = p->showPage(id, kind);
    if (rendered) {
        // The tag is c followed by the id for a kind with a c anywhere in it, else f: kind "x"
        // with id 12 gives f12.
        p->view()->setTag((kind.contains(u'c') ? QStringLiteral("c") : QStringLiteral("f")) + QString::number(id));
        p->adjustButton();
    }
    adjustment();
    return rendered;
}

// ---- index and tree ------------------------------------------------------------

void MainWindow::refreshIndex()
{
    if (IndexPane *index = indexPaneOf(paneWindow(Pane::Index)))
        index->refreshIndex();
}

void MainWindow::deleteSelectedItem()
{
    if (KeyedTree *tree = browser::contentsTree(paneWindow(Pane::Contents)))
        browser::deleteSelectedItem(m_lib, m_state, *tree, m_deletes, [this] {
            refreshIndex();
            refreshFavorites();
            // The page shows nothing that is gone.
            if (!pageItemExists(m_lib, pageTag()))
                clearPage();
        });
}

void MainWindow::contentsExpanded(QTreeWidgetItem *item)
{
    KeyedTree *tree = browser::contentsTree(loadedPane(Pane::Contents));
    if (!tree || !item)
        return;
    const QString key = KeyedTree::keyOf(item);
    m_expander.expand(*tree, [this, tree, key] {
        if (!tree->contains(key))
            return;   // gone while the expansion waited
        // parseNodeKey sets the current application, class and code IDs in the state, which
        // loadBranch then reads.
        parseNodeKey(m_state, key, m_lib.messages());
        loadBranch(m_lib, *tree, key, m_state.currentAppID, m_state.currentClassID, m_state.currentCodeID);
    });
}

// ---- layout --------------------------------------------------------------------

int MainWindow::dpi() const
{
    // Every twip conversion here uses the horizontal logical DPI, heights included.
    return logicalDpiX();
}

QSize MainWindow::areaSize() const
{
    return m_mdi->viewport()->size();
}

void MainWindow::setGeometryOf(QWidget &window, const QRect &rect)
{
    // An unchanged geometry is skipped, so it causes no resize event at all.
    if (window.geometry() == rect)
        return;
    // A change the layout makes runs under a scope, so the resize it causes is not followed again.
    LayoutScope scope(m_layoutDepth);
    window.setGeometry(rect);
}

void MainWindow::dockLeftPane(QWidget &pane)
{
    // The pane takes its side's saved width in twips, converted at this DPI.
    setGeometryOf(pane, layout::dockLeft(pane.geometry(), layout::toPixels(m_state.leftChildWidth, dpi()),
                                         areaSize()));
}

void MainWindow::dockRightPane(QWidget &pane)
{
    setGeometryOf(pane, layout::dockRight(pane.geometry(), layout::toPixels(m_state.rightChildWidth, dpi()),
                                          areaSize()));
}

void MainWindow::fitPaneHeight(QWidget &pane)
{
    setGeometryOf(pane, layout::fitHeight(pane.geometry(), areaSize()));
}

namespace {

layout::PaneBoxes paneBoxes(const BrowserState &state, const std::function<QWidget *(Pane)> &loaded)
{
    layout::PaneBoxes boxes;
    for (const Pane p : AllPanes) {
        layout::PaneBox &b = layout::box(boxes, p);
        b.pane = p;
        QWidget *w = loaded(p);
        // A pane counts as shown only when the state says so and its window is loaded.
        b.shown = state.shown(p) && w;
        b.side = layout::sideOf(state.side(p));
        b.rect = w ? w->geometry() : QRect();
    }
    return boxes;
}

} // namespace

void MainWindow::fitPaneWidths(layout::Side resized)
{
    const QSize area = areaSize();
    if (area.width() <= 0)
        return;   // no area yet to fit anything to
    const auto boxes = paneBoxes(m_state, [this](Pane pane) -> QWidget * { return loadedPane(pane); });
    const layout::PaneBoxes fitted = layout::fitPanes(boxes, area, resized);
    for (const Pane p : AllPanes) {
        const layout::PaneBox &b = layout::box(boxes, p);
        const QRect &rect = layout::box(fitted, p).rect;
        // Only shown panes whose box changed are moved; paneBoxes marks a pane shown only when it
        // is loaded.
        if (b.shown && rect != b.rect)
            setGeometryOf(*loadedPane(p), rect);
    }
}

void MainWindow::layOutPanes(layout::Side resized)
{
    fitPaneWidths(resized);
    if (m_state.pageShown)
        placePage();
}

void MainWindow::layOutPanes()
{
    layOutPanes(layout::Side::None);
}

void MainWindow::arrangePagePane()
{
    // Panes are fitted first, so the page takes the room they leave.
    fitPaneWidths(layout::Side::None);
    placePage();
}

void MainWindow::placePage()
{
    PageWindow *p = page();
    const auto boxes = paneBoxes(m_state, [this](Pane pane) -> QWidget * { return loadedPane(pane); });
    const layout::PageArrangement arrangement = layout::arrangePage(p->geometry(), areaSize(), boxes);
    setGeometryOf(*p, arrangement.page);
    // The page's borders are kept in the state that pageResized hands to followPageBorders.
    m_state.pageLeft = arrangement.pageLeft;
    m_state.pageRight = arrangement.pageRight;
    m_state.pageArranged = true;
}

void MainWindow::mainResized()
{
    // Resizes during start-up's loading are ignored; showChildPanes lays out once loading ends.
    if (m_state.isLoading)
        return;
    if (m_state.pageShown)
        arrangePagePane();
    for (const Pane p : {Pane::Contents, Pane::Index, Pane::Search, Pane::Bookmark}) {
        PaneWindow *pane = loadedPane(p);
        if (!m_state.shown(p) || !pane)
            continue;
        fitPaneHeight(*pane);
        // A right pane keeps ending at the client area's right edge.
        if (layout::sideOf(m_state.side(p)) == layout::Side::Right)
            setGeometryOf(*pane, layout::dockRight(pane->geometry(), pane->width(), areaSize()));
    }
    // Laid out again after the heights changed, so the page fits the panes as they now stand.
    layOutPanes();
}

void MainWindow::paneResized(QObject *pane)
{
    if (m_state.isLoading)
        return;
    layout::Side side = layout::Side::None;
    // A floating pane, or a watched object that is no loaded pane, leaves the side None.
    for (const Pane p : AllPanes) {
        if (loadedPane(p) == pane)
            side = layout::sideOf(m_state.side(p));
    }
    layOutPanes(side);
}

void MainWindow::pageResized()
{
    PageWindow *p = qobject_cast<PageWindow *>(m_registry.loaded(PageName));
    if (!p)
        return;
    const auto boxes = paneBoxes(m_state, [this](Pane pane) -> QWidget * { return loadedPane(pane); });
    const layout::BorderFollow follow = layout::followPageBorders(p->geometry(), m_state, areaSize(), boxes);
    if (follow.leftPane)
        setGeometryOf(*loadedPane(*follow.leftPane), follow.leftRect);
    if (follow.rightPane)
        setGeometryOf(*loadedPane(*follow.rightPane), follow.rightRect);
    // The panes that followed lay the page out again, as their own resize
    // would; the side that followed the drag gives way if the page would
    // become too narrow.
    if ((follow.leftPane || follow.rightPane) && !m_state.isLoading && m_state.pageShown)
        layOutPanes(follow.leftPane ? layout::Side::Left : layout::Side::Right);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_layoutDepth == 0) {
        // Only a resize from outside the layout starts a chain: the layout's
        // own changes run under a LayoutScope and are not followed again,
        // so every chain ends after one round.
        LayoutScope scope(m_layoutDepth);
        if (watched == m_mdi->viewport())
            mainResized();
        else if (watched->objectName() == PageName)
            pageResized();
        else if (qobject_cast<PaneWindow *>(watched))
            paneResized(watched);
    }
    // Every event still goes on to the base filter; none is consumed here.
    return QMainWindow::eventFilter(watched, event);
}

// ---- pane switching --------------------------------------------------------------

void MainWindow::pressStatusPanel(StatusPanel panel)
{
    m_status->press(panel);
}

void MainWindow::statusPanelClicked(StatusPanel panel)
{
    m_status->press(panel);
    switch (panel) {
    case StatusPanel::Contents: showPane(Pane::Contents); break;
    case StatusPanel::Search: showPane(Pane::Search); break;
    case StatusPanel::Index: showPane(Pane::Index); break;
    case StatusPanel::Bookmark: showPane(Pane::Bookmark); break;
    case StatusPanel::Page: {
        // Arranged before it is shown, so the page appears in its place.
        m_state.pageShown = true;
        arrangePagePane();
        PageWindow *p = page();
        {
            LayoutScope scope(m_layoutDepth);
            p->show();
        }
        m_mdi->setActiveSubWindow(p);
        break;
    }
    }
    adjustment();
}

void MainWindow::showPane(Pane pane)
{
    if (pane == Pane::Bookmark)
        browser::updateFavoriteTopic(*this);
    m_state.shown(pane) = true;
    PaneWindow *window = paneWindow(pane);
    const layout::Side side = layout::sideOf(m_state.side(pane));
    if (side != layout::Side::None) {
        if (side == layout::Side::Left)
            dockLeftPane(*window);
        else
            dockRightPane(*window);
        // Another shown pane on the same side is hidden: one side holds one pane.
        keepAloneOnItsSide(pane);
    }
    // Laid out before the show so the pane appears in its fitted place.
    layOutPanes();
    {
        LayoutScope scope(m_layoutDepth);
        window->show();
    }
    m_mdi->setActiveSubWindow(window);
    // Example: a pane shown 300 twips wide gets 3000 or 3200 twips; a right pane is docked again
    // at the area's right edge, any other keeps its left edge.
    if (layout::toTwips(window->width(), dpi()) < NarrowPaneTwips) {
        const int width = layout::toPixels(fallbackWidthTwips(pane), dpi());
        QRect rect = window->geometry();
        rect = side == layout::Side::Right ? layout::dockRight(rect, width, areaSize())
                                           : QRect(rect.x(), rect.y(), width, rect.height());
        setGeometryOf(*window, rect);
        layOutPanes();
    }
    if (pane == Pane::Contents) {
        if (ContentsPane *contents = contentsPaneOf(window))
            contents->adjustButton();
    }
}

void MainWindow::keepAloneOnItsSide(Pane pane)
{
    const layout::Side side = layout::sideOf(m_state.side(pane));
    if (side == layout::Side::None)
        return;
    for (const Pane other : AllPanes) {
        if (other == pane || !m_state.shown(other) || layout::sideOf(m_state.side(other)) != side)
            continue;
        m_state.shown(other) = false;
        if (PaneWindow *w = loadedPane(other))
            w->hide();
        // The status panel of a hidden pane stands inset.
        m_status->setBevel(panelOf(other), StatusPanels::Inset);
    }
}

// ---- closing -------------------------------------------------------------------

bool MainWindow::paneUnloading(Pane pane, PaneWindow &window)
{
    // Closed by the user: the pane only hides and stays loaded, and false keeps it from unloading.
    if (!window.parentUnloading()) {
        window.hide();
        m_state.shown(pane) = false;
        if (m_state.pageShown)
            arrangePagePane();
        m_status->setBevel(panelOf(pane), StatusPanels::Inset);
        adjustment();
        return false;
    }
    // On the main window's unload a shown docked pane leaves its width, in twips, for the settings
    // that unloadWork saves.
    if (m_state.shown(pane)) {
        const qint32 width = layout::toTwips(window.width(), dpi());
        const layout::Side side = layout::sideOf(m_state.side(pane));
        if (side == layout::Side::Left)
            m_state.leftChildWidth = width;
        else if (side == layout::Side::Right)
            m_state.rightChildWidth = width;
    }
    return true;
}

bool MainWindow::pageUnloading(PaneWindow &window)
{
    // The page is marked not shown either way; it is really unloaded only with the main window.
    const bool closes = window.parentUnloading();
    if (!closes)
        window.hide();
    m_state.pageShown = false;
    m_state.pageLeft = 0;
    m_state.pageRight = 0;
    m_state.pageArranged = false;
    if (auto *p = qobject_cast<PageWindow *>(&window))
        p->adjustButton();
    m_status->setBevel(StatusPanel::Page, StatusPanels::Inset);
    adjustment();
    return closes;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_expander.running()) {
        // A branch load has yielded to the message loop: the tree it fills
        // and the library it reads must outlive it. The close comes back
        // once the load is done and its signal has returned.
        event->ignore();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (RunningWork *work = runningWork()) {
        // An import or a folder walk is under way in one of the windows: it
        // is asked to stop, and the close comes back once it has.
        event->ignore();
        // Asked once however often the close comes back: m_closeAfterRun stays set until the work
        // answers, and if it does not stop, the program stays open.
        if (!m_closeAfterRun) {
            m_closeAfterRun = true;
            work->askToStopForClose([this](bool stopped) {
                m_closeAfterRun = false;
                if (stopped)
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            });
        }
        return;
    }
    // closeWindows is skipped once the main window was unloaded, as after a failed start-up.
    if (!m_unloadedMain && !closeWindows()) {
        event->ignore();
        return;
    }
    unloadMain();
    event->accept();
}

RunningWork *MainWindow::runningWork(bool (RunningWork::*busy)() const) const
{
    for (const QString &name : m_registry.loadedNames()) {
        // A window counts when it is a RunningWork and the given member answers true for it.
        if (auto *work = dynamic_cast<RunningWork *>(m_registry.loaded(name)); work && (work->*busy)())
            return work;
    }
    return nullptr;
}

bool MainWindow::closeWindows()
{
    // Asked while the main window still stands: a window that keeps itself
    // open (an editor whose question was cancelled, or whose save stopped
    // at a check) keeps the program running, with the window in front.
    for (const QString &name : m_registry.loadedNames()) {
        QWidget *w = m_registry.loaded(name);
        // Panes are skipped here: queryUnload closes them with the main window.
        if (!w || qobject_cast<PaneWindow *>(w))
            continue;
        w->raise();   // in sight while it asks
        if (!w->close()) {
            w->raise();
            w->activateWindow();
            return false;
        }
        // Each window that agreed to close is unloaded at once, before the next is asked.
        m_registry.unload(name);
    }
    return true;
}

void MainWindow::unloadMain()
{
    // Runs once, whichever way it is reached: a failed start-up and a close both come here.
    if (m_unloadedMain)
        return;
    m_unloadedMain = true;
    queryUnload();
    unloadWork();
}

void MainWindow::queryUnload()
{
    hide();
    for (const QString &name : m_registry.loadedNames()) {
        QWidget *w = m_registry.loaded(name);
        if (!w)
            continue;
        // Marked first, so paneUnloading and pageUnloading let it close instead of hiding it.
        if (auto *pane = qobject_cast<PaneWindow *>(w))
            pane->setParentUnloading(true);
        w->close();
        m_registry.unload(name);
    }
}

datastore::WindowSettings MainWindow::windowSettings() const
{
    datastore::WindowSettings settings;
    // Should two shown panes name one side, the later one in AllPanes is the one written.
    for (const Pane p : AllPanes) {
        if (!m_state.shown(p))
            continue;
        const layout::Side side = layout::sideOf(m_state.side(p));
        if (side == layout::Side::Left) {
            settings.leftChildIndex = static_cast<int>(p);
            settings.leftChildWidth = m_state.leftChildWidth;
        } else if (side == layout::Side::Right) {
            settings.rightChildIndex = static_cast<int>(p);
            settings.rightChildWidth = m_state.rightChildWidth;
        }
    }
    // geometry() is the area inside the frame, the same area loadWindowSize sets.
    const QRect area = geometry();
    settings.width = layout::toTwips(area.width(), dpi());
    settings.height = layout::toTwips(area.height(), dpi());
    settings.left = layout::toTwips(area.x(), dpi());
    settings.top = layout::toTwips(area.y(), dpi());
    settings.wrap = m_state.wrap;
    return settings;
}

void MainWindow::unloadWork()
{
    // Guarded apart from m_unloadedMain, since it marks the library work as done.
    if (m_state.mainUnloaded)
        return;
    // The settings are saved only while the library's connection is open, and before it closes.
    if (m_lib.connection()) {
        datastore::saveWindowSize(m_lib, windowSettings());
        datastore::closeDatabase(m_lib);
        datastore::releaseConnection(m_lib);
    }
    text::releaseCommonWords();
    datastore::releaseSharedRecordset(m_lib);
    m_state.mainUnloaded = true;
}

// ---- services to the editing, search, import and export windows ----------------

KeyedTree *MainWindow::contentsTree()
{
    return browser::contentsTree(loadedPane(Pane::Contents));
}

QString MainWindow::selectedNodeKey()
{
    KeyedTree *tree = contentsTree();
    if (!tree)
        return {};
    const QString key = tree->selectedKey();
    // A placeholder's key names no item of the library, so it answers empty.
    return isPlaceholderKey(key) ? QString() : key;
}

QString MainWindow::pageTag()
{
    auto *p = qobject_cast<PageWindow *>(m_registry.loaded(PageName));
    return p ? p->view()->tag() : QString();
}

void MainWindow::clearPage()
{
    auto *p = qobject_cast<PageWindow *>(m_registry.loaded(PageName));
    if (!p)
        return;
    p->view()->setStoredText(QString());
    p->view()->setTag(QString());
    p->adjustButton();
    if (m_state.bookmarkShown)
        browser::updateFavoriteTopic(*this);
}

void MainWindow::updateFavoriteTopic()
{
    if (m_state.bookmarkShown)
        browser::updateFavoriteTopic(*this);
}

void MainWindow::refreshFavorites()
{
    if (BookmarkPane *favorites = bookmarkPaneOf(loadedPane(Pane::Bookmark)))
        favorites->refill();
}

void MainWindow::addIndexWord(const QString &word)
{
    if (IndexPane *index = indexPaneOf(loadedPane(Pane::Index)))
        index->addWord(word);
}

void MainWindow::removeIndexWord(const QString &word)
{
    if (IndexPane *index = indexPaneOf(loadedPane(Pane::Index)))
        index->removeWord(word);
}

bool MainWindow::editIndexWord(int keywordID, const QString &oldWord, const QString &newWord)
{
    // The word dialog is opened from the index pane only.
    IndexPane *index = indexPaneOf(loadedPane(Pane::Index));
    // False as well when no index pane is loaded.
    return index && index->saveSearchWordEdit(keywordID, oldWord, newWord);
}

void MainWindow::showHelp(const QString &anchor)
{
    browser::showHelp(m_lib, anchor);
}

} // namespace larkspan::browser
