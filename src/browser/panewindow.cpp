/*
 * Builds the navigation panes as child windows with only a title and a close box, each holding one
 * content widget whose controls carry fixed object names, and finds those controls again by name.
 * PaneWindow passes every close request through its onUnload callback, which may refuse it. The
 * create functions only build and lay out controls. The lookup functions answer null when the pane
 * or the named child is absent, so the names set here and the names searched for must stay the
 * same.
 */
#include "panewindow.h"

#include "indexwords.h"
#include "keyedtree.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace larkspan::browser {

PaneWindow::PaneWindow(const QString &name, const QString &caption, QWidget *parent)
    : QMdiSubWindow(parent, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    // The window menu icon would offer minimise and maximise, which the
    // docked layout has no place for.
    setSystemMenu(nullptr);
    // The icon is a single transparent pixel, so the title bar shows no visible icon.
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    setWindowIcon(QIcon(blank));
}

void PaneWindow::closeEvent(QCloseEvent *event)
{
    // An unset onUnload lets every close through. A set one that answers false leaves the window
    // open by ignoring the event, and the base class never sees that event.
    if (onUnload && !onUnload(*this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

namespace {

// Gives the pane a fresh, empty container widget as its content and returns it, so the caller can
// parent controls and a layout to it.
QWidget *content(PaneWindow *pane)
{
    auto *w = new QWidget;
    pane->setWidget(w);
    return w;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

PaneWindow *createContentsPane(QWidget *parent)
{
    auto *pane = new PaneWindow(QStringLiteral("fContents"), QStringLiteral("  Table of Contents"), parent);
    QWidget *w = content(pane);
    // The tree fills the pane edge to edge with zero margins and is read-only; its object name is
    // what contentsTree searches for.
    auto *tree = new KeyedTree(w);
    tree->setObjectName(QStringLiteral("trVwClass"));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    return pane;
}

PaneWindow *createIndexPane(QWidget *parent)
{
    auto *pane = new PaneWindow(QStringLiteral("fIndex"), QStringLiteral("  Index"), parent);
    QWidget *w = content(pane);
    auto *label = new QLabel(QStringLiteral("&Word to find:"), w);
    label->setObjectName(QStringLiteral("lblIndex"));
    auto *text = new QLineEdit(w);
    text->setObjectName(QStringLiteral("txtIndex"));
    // The buddy makes the label's Alt+W mnemonic move the focus to the text box.
    label->setBuddy(text);
    auto *list = new QListView(w);
    list->setObjectName(QStringLiteral("lstIndex"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    // The list owns its word model. indexWords finds the model again through list->model() and a
    // cast, so a model of another type here makes indexWords answer null.
    list->setModel(new IndexWordModel(list));
    auto *display = button(QStringLiteral("cmdIndxDisplay"), QStringLiteral("&Display"), w);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(label);
    layout->addWidget(text);
    // Stretch factor 1 gives the list all the height the other controls leave, and the button
    // keeps its own size at the right.
    layout->addWidget(list, 1);
    layout->addWidget(display, 0, Qt::AlignRight);
    return pane;
}

PaneWindow *createSearchPane(QWidget *parent)
{
    auto *pane = new PaneWindow(QStringLiteral("fSearch"), QStringLiteral("  Search"), parent);
    // The search pane gets only its empty container widget, with no controls or layout.
    content(pane);
    return pane;
}

PaneWindow *createBookmarkPane(QWidget *parent)
{
    auto *pane = new PaneWindow(QStringLiteral("fBookmark"), QStringLiteral("  Bookmark"), parent);
    QWidget *w = content(pane);
    auto *list = new QTreeWidget(w);
    list->setObjectName(QStringLiteral("lstVwFavorite"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Title "), QStringLiteral("Path")});
    list->header()->resizeSection(0, 133);   // 2000 twips
    list->header()->resizeSection(1, 200);   // 3000 twips
    auto *display = button(QStringLiteral("cmdFvrtDisplay"), QStringLiteral("&Display"), w);
    auto *remove = button(QStringLiteral("cmdFvrtRemove"), QStringLiteral("&Remove"), w);
    auto *label = new QLabel(QStringLiteral("C&urrent Topic:"), w);
    label->setObjectName(QStringLiteral("lblFvrtCurrentTopic"));
    auto *topic = new QLineEdit(w);
    topic->setObjectName(QStringLiteral("txtFavorite"));
    label->setBuddy(topic);
    auto *add = button(QStringLiteral("cmdFvrtAdd"), QStringLiteral("&Add"), w);

    // Remove sits at the left and Display at the right of one row under the list, with the stretch
    // between them taking the spare width.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(display);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    layout->addWidget(label);
    layout->addWidget(topic);
    layout->addWidget(add, 0, Qt::AlignRight);
    return pane;
}

KeyedTree *contentsTree(QWidget *contentsPane)
{
    // Searches the pane's whole subtree by object name; a null pane, or a pane without such a
    // tree, gives null.
    return contentsPane ? contentsPane->findChild<KeyedTree *>(QStringLiteral("trVwClass")) : nullptr;
}

QListView *indexList(QWidget *indexPane)
{
    return indexPane ? indexPane->findChild<QListView *>(QStringLiteral("lstIndex")) : nullptr;
}

IndexWordModel *indexWords(QWidget *indexPane)
{
    QListView *list = indexList(indexPane);
    return list ? qobject_cast<IndexWordModel *>(list->model()) : nullptr;
}

} // namespace larkspan::browser
