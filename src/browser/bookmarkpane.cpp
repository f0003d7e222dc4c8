/*
 * Drives the favorites pane: it finds the pane's list, topic field and buttons by object name and
 * connects them, along with the mnuBkmkHide popup's actions, to add, display and remove. Each list
 * row stores a key in KeyRole; the first character of the key tells a procedure ('c') from a
 * class, and the rest is the item's id. Every change refills the list from
 * datastore::openFavorites and then calls adjustButton to re-enable the controls. The free
 * functions find the pane as a direct child of its window.
 */
#include "bookmarkpane.h"

#include "mainwindow.h"
#include "pageview.h"
#include "pagewindow.h"
#include "panewindow.h"
#include "windowregistry.h"

#include "datastore/browsequeries.h"
#include "datastore/favorites.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace larkspan::browser {

namespace {

constexpr int KeyRole = Qt::UserRole;

// Where a favorite lives: its application, then its class's path in the
// application, joined with the platform's separator. A path stored by a
// library made elsewhere may separate its folders with "\".
QString favoritePath(const QString &appName, QString path)
{
    // Example: appName "Tools" with path "lib\x.c" becomes "/lib/x.c" and then "Tools/lib/x.c",
    // with native separators applied last.
    path.replace(u'\\', u'/');
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return QDir::toNativeSeparators(appName + path);
}

} // namespace

// Its QObject parent is the pane window, so it is destroyed with the pane and bookmarkPaneOf can
// find it as a direct child.
BookmarkPane::BookmarkPane(PaneWindow &pane, MainWindow &main, datastore::Library &lib)
    : QObject(&pane)
    , m_main(main)
    , m_lib(lib)
    , m_list(pane.findChild<QTreeWidget *>(QStringLiteral("lstVwFavorite")))
    , m_topic(pane.findChild<QLineEdit *>(QStringLiteral("txtFavorite")))
    , m_display(pane.findChild<QPushButton *>(QStringLiteral("cmdFvrtDisplay")))
    , m_remove(pane.findChild<QPushButton *>(QStringLiteral("cmdFvrtRemove")))
    , m_add(pane.findChild<QPushButton *>(QStringLiteral("cmdFvrtAdd")))
{
    setObjectName(QStringLiteral("fBookmarkBehaviour"));
    // Every widget must exist in the pane; the methods dereference these pointers without checking
    // them.
    Q_ASSERT(m_list && m_topic && m_display && m_remove && m_add);

    connect(m_display, &QPushButton::clicked, this, &BookmarkPane::display);
    connect(m_remove, &QPushButton::clicked, this, &BookmarkPane::remove);
    connect(m_add, &QPushButton::clicked, this, &BookmarkPane::add);
    connect(m_topic, &QLineEdit::textChanged, this, &BookmarkPane::adjustButton);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selectedRow())
            display();
    });
    // Key presses reach the list itself, but mouse releases reach its viewport, so both need the
    // filter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    // The list's popup runs the pane's own buttons.
    MenuTree &menus = m_main.menus();
    connect(menus.action(QStringLiteral("mnuBkmkHideDisplay")), &QAction::triggered, this, &BookmarkPane::display);
    connect(menus.action(QStringLiteral("mnuBkmkHideRemove")), &QAction::triggered, this, &BookmarkPane::remove);
    connect(menus.action(QStringLiteral("mnuBkmkHideAdd")), &QAction::triggered, this, &BookmarkPane::add);

    // The list is filled before adjustButton, which reads the row count.
    fillFavorites();
    adjustButton();
}

QString BookmarkPane::keyOf(const QTreeWidgetItem *row)
{
    return row ? row->data(0, KeyRole).toString() : QString();
}

QTreeWidgetItem *BookmarkPane::row(const QString &key) const
{
    // Linear search by key that returns the first match, or nullptr when no row has the key.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (keyOf(m_list->topLevelItem(i)) == key)
            return m_list->topLevelItem(i);
    }
    return nullptr;
}

QTreeWidgetItem *BookmarkPane::selectedRow() const
{
    const auto rows = m_list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

const PageView *BookmarkPane::pageView() const
{
    // qobject_cast yields null when no fPage window is loaded, so a missing page gives an empty
    // tag.
    const auto *page = qobject_cast<const PageWindow *>(m_main.registry().loaded(QStringLiteral("fPage")));
    return page ? page->view() : nullptr;
}

QString BookmarkPane::pageTag() const
{
    const PageView *view = pageView();
    return view ? view->tag() : QString();
}

bool BookmarkPane::pageHasText() const
{
    const PageView *view = pageView();
    return view && !view->storedText().isEmpty();
}

// Display and Remove need at least one row. The Add button needs topic text and a page tag, while
// the popup's Add item needs only the topic text.
void BookmarkPane::adjustButton()
{
    const bool hasRows = m_list->topLevelItemCount() > 0;
    m_display->setEnabled(hasRows);
    m_remove->setEnabled(hasRows);
    MenuTree &menus = m_main.menus();
    menus.setEnabled(QStringLiteral("mnuBkmkHideDisplay"), hasRows);
    menus.setEnabled(QStringLiteral("mnuBkmkHideRemove"), hasRows);
    const bool hasTopic = !m_topic->text().isEmpty();
    m_add->setEnabled(hasTopic && !pageTag().isEmpty());
    menus.setEnabled(QStringLiteral("mnuBkmkHideAdd"), hasTopic);
}

void BookmarkPane::fillFavorites()
{
    // Cleared first, so a failed query leaves the list empty.
    m_list->clear();
    const auto rows = datastore::openFavorites(m_lib);
    if (!rows)
        return;   // reported by the query
    QList<QTreeWidgetItem *> items;
    items.reserve(rows->rowCount());
    for (int r = 0; r < rows->rowCount(); ++r) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, rows->text(r, u"name"));
        item->setText(1, favoritePath(rows->text(r, u"appName"), rows->text(r, u"Path")));
        // The key is keyName followed by the Id, for example "c42". Later code reads the id with
        // mid(1), so it relies on keyName being one character.
        item->setData(0, KeyRole, rows->text(r, u"keyName") + QString::number(rows->integer(r, u"Id")));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
}

void BookmarkPane::refill()
{
    // The selection is remembered by key, because the items are rebuilt. If the favorite is gone,
    // nothing is selected afterwards.
    const QString selected = keyOf(selectedRow());
    fillFavorites();
    if (QTreeWidgetItem *kept = selected.isEmpty() ? nullptr : row(selected))
        m_list->setCurrentItem(kept);
    adjustButton();
}

void BookmarkPane::updateFavoriteTopic()
{
    if (pageHasText())
        m_topic->setText(m_main.state().currentTopic);
    else
        m_topic->clear();
    // Called explicitly because the page's tag also decides Add, and setting the same text may not
    // emit textChanged.
    adjustButton();
}

void BookmarkPane::add()
{
    const QString tag = pageTag();
    if (tag.isEmpty())
        return;
    // The page keeps showing an item deleted since; it cannot be filed any
    // more. The page lets it go, as Export Current Code does.
    const int id = tag.mid(1).toInt();
    bool exists = true;
    if (tag.contains(u'c')) {
        const auto owner = datastore::openAppIDClassIDByCode(m_lib, id);
        // A null result means the query failed and has already reported it; an empty result means
        // the procedure no longer exists.
        if (!owner)
            return;   // the look-up has reported its failure
        exists = !owner->isEmpty();
    } else {
        // An app id of 0 means the class no longer exists.
        exists = datastore::getAppIDByClassID(m_lib, id) != 0;
    }
    if (!exists) {
        datastore::showCriticalMessage(m_lib.messages(), QStringLiteral("This Class or Code has been deleted."),
                                       datastore::ErrorTitle);
        // Triggering the clear action empties the page, and adjustButton then sees that it has no
        // tag.
        m_main.menus().action(QStringLiteral("mnuEditDisplayClear"))->trigger();
        adjustButton();
        return;
    }
    datastore::addFavorite(m_lib, tag);
    fillFavorites();
    // The new row's key is expected to equal the page tag, which lets it be selected.
    if (QTreeWidgetItem *added = row(tag))
        m_list->setCurrentItem(added);
    adjustButton();
}

void BookmarkPane::display()
{
    const QTreeWidgetItem *selected = selectedRow();
    if (!selected)
        return;
    const QString key = keyOf(selected);
    const bool procedure = key.startsWith(u'c');
    const int id = key.mid(1).toInt();
    BrowserState &state = m_main.state();
    // For a procedure, the app and class ids are updated only when the owner look-up returns a
    // row; otherwise they keep their earlier values.
    if (procedure) {
        state.currentCodeID = id;
        if (const auto owner = datastore::openAppIDClassIDByCode(m_lib, id); owner && !owner->isEmpty()) {
            state.currentAppID = static_cast<int>(owner->integer(0, u"appID"));
            state.currentClassID = static_cast<int>(owner->integer(0, u"classID"));
        }
    } else {
        state.currentClassID = id;
        state.currentAppID = datastore::getAppIDByClassID(m_lib, id);
        // The selection names the class on the page, not a procedure shown before.
        state.currentCodeID = 0;
    }
    // The page is opened with "c" for a procedure and "f" for a class, after the state has been
    // set.
    m_main.openOnPage(id, procedure ? QStringLiteral("c") : QStringLiteral("f"));
    updateFavoriteTopic();
    m_main.adjustment();
}

void BookmarkPane::remove()
{
    const QTreeWidgetItem *selected = selectedRow();
    if (!selected)
        return;
    const QString key = keyOf(selected);
    const int id = key.mid(1).toInt();
    // By the favorite's own identifiers: its item may be gone or have moved,
    // and the favorite must still go.
    if (key.contains(u'c'))
        datastore::deleteFavoriteOf(m_lib, 0, id);
    else
        datastore::deleteFavoriteOf(m_lib, id, 0);
    // The list is rebuilt without restoring a selection, because the removed row was the selected
    // one.
    fillFavorites();
    adjustButton();
}

bool BookmarkPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selectedRow())
            display();
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_list->viewport()) {
        adjustButton();
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            if (QMenu *menu = m_main.menus().menu(QStringLiteral("mnuBkmkHide")))
                menu->popup(mouse->globalPosition().toPoint());
        }
    }
    // The base filter is returned, so the list still handles every event it gets.
    return QObject::eventFilter(watched, event);
}

BookmarkPane *bookmarkPaneOf(QWidget *bookmarkWindow)
{
    // Returns null when there is no window, and searches direct children only.
    return bookmarkWindow ? bookmarkWindow->findChild<BookmarkPane *>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
}

void updateFavoriteTopic(MainWindow &main)
{
    // Does nothing when the bookmark pane has not been created.
    if (BookmarkPane *pane = bookmarkPaneOf(main.paneWindow(Pane::Bookmark)))
        pane->updateFavoriteTopic();
}

} // namespace larkspan::browser
