#pragma once

#include <QObject>
#include <QString>

class QTreeWidgetItem;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class BrowserServices;
class KeyedTree;
class MenuTree;
class PaneWindow;

// The behaviour of `fContents`: the tree's clicks become the current
// selection, a double-click or Enter opens the selected item, labels are
// renamed in place, the right button pops up the tree menu, and the menu
// items that act on the selected node follow it (their enabling and the
// captions that name the node's kind).
class ContentsPane final : public QObject
{
    Q_OBJECT

public:
    // The reserved items' names, which never change.
    static const QString UndefinedAppName;
    static const QString UndefinedClassName;

    // It reaches the rest of the browser through its services, and the menus
    // it enables and pops up.
    ContentsPane(PaneWindow &pane, BrowserServices &services, MenuTree &menus);

    KeyedTree &tree() const { return *m_tree; }

    // Enables the selection-dependent menu items and captions them by the
    // selected node's kind.
    void adjustButton();
    // The selected node becomes the current selection (none: all 0).
    void click();
    // Opens the selected item: a class or procedure on the page, an
    // application in its dialog; the reserved items are refused.
    void openSelected();

    // Whether the node's label may be edited in place: never for the
    // reserved names (any letter case) or a placeholder.
    bool canEditLabel(const QTreeWidgetItem *item) const;
    // The end of an edit in place; true when the label must keep its old
    // text (empty, too long, or the rename was refused or not stored). A
    // name the library could not store (an import owns its writing, or
    // another program writes) is dropped, as its box says: the edit is
    // over, and nothing of it is stored later.
    bool afterLabelEdit(const QTreeWidgetItem *item, const QString &newText);
    // Starts editing the selected node's label when it may be edited; the
    // edit ends in afterLabelEdit.
    bool startLabelEdit();
    // The popup's Rename: the reserved names are refused with a notice.
    void renameSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // After a rename the library took: the page's title follows its item.
    void renamed();
    // The selected node's key; empty when none is selected or it is a
    // placeholder, which stands for no item.
    QString selectedItemKey() const;

    BrowserServices &m_services;
    MenuTree &m_menus;
    datastore::Library &m_lib;
    KeyedTree *m_tree;
};

// The pane's behaviour, attached to the `fContents` window; null for any other.
ContentsPane *contentsPaneOf(QWidget *contentsWindow);

} // namespace larkspan::browser
