/*
 * Backs the contents tree with a hash from key to item, so look-ups, refused duplicates and branch
 * removals need no walk of the tree. Items keep their label, and keyed nodes their key, in plain
 * members instead of the stock item's variant lists. A placeholder child never enters the hash:
 * its key is derived from its parent's, and it is found by scanning that parent's children. Root
 * nodes added during a RootBatch wait in a pending list and join the tree in one call when the
 * batch ends.
 */
#include "keyedtree.h"

#include "nodekeys.h"

namespace larkspan::browser {

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int NodeType = QTreeWidgetItem::UserType;
// The item type tells a placeholder from a keyed node without reading any key.
constexpr int PlaceholderType = QTreeWidgetItem::UserType + 1;

// A node holds its label itself: the stock item keeps each value in lists
// of variants, several allocations per node, and the start-up load adds
// two nodes for nearly every application of the library.
class LabelledItem : public QTreeWidgetItem
{
public:
    LabelledItem(int type, const QString &text) : QTreeWidgetItem(type), m_text(text) {}

    QVariant data(int column, int role) const override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return m_text;
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            const QString text = value.toString();
            // An unchanged label returns before the stock item, so the view gets no change notice
            // for it.
            if (text == m_text)
                return;
            m_text = text;
        }
        // The stock item announces the change to the view.
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QString m_text;
};

class KeyedItem final : public LabelledItem
{
public:
    KeyedItem(const QString &key, const QString &text) : LabelledItem(NodeType, text), m_key(key) {}

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == KeyRole)
            return m_key;
        return LabelledItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        // The key is kept only here and does not go through the stock item, so setting it sends
        // the view no change.
        if (column == 0 && role == KeyRole)
            m_key = value.toString();
        else
            LabelledItem::setData(column, role, value);
    }

private:
    QString m_key;
};

// The "Loading..." child of a node whose children are still in the library.
// Its key is its node's key + "k", so it keeps none of its own.
class PlaceholderItem final : public LabelledItem
{
public:
    explicit PlaceholderItem(const QString &text) : LabelledItem(PlaceholderType, text) {}

    QVariant data(int column, int role) const override
    {
        // Computed from the parent on every read, so it follows the node's key; without a parent
        // it is formed from an empty key.
        if (column == 0 && role == KeyRole)
            return placeholderKey(KeyedTree::keyOf(parent()));
        return LabelledItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        // A key set from outside is ignored: the placeholder's key is always derived.
        if (column != 0 || role != KeyRole)
            LabelledItem::setData(column, role, value);
    }
};

QTreeWidgetItem *placeholderOf(const QTreeWidgetItem &item)
{
    for (int i = 0; i < item.childCount(); ++i) {
        if (item.child(i)->type() == PlaceholderType)
            return item.child(i);
    }
    return nullptr;
}

bool namesPlaceholder(const QString &key)
{
    return key.endsWith(u'k');
}

} // namespace

KeyedTree::KeyedTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Uniform row heights let the view lay out thousands of root nodes without measuring each.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

KeyedTree::AddResult KeyedTree::addNode(const QString &parentKey, const QString &key, const QString &text,
                                        Children children)
{
    if (namesPlaceholder(key))
        return addPlaceholder(parentKey, key, text);
    QTreeWidgetItem *parent = parentKey.isEmpty() ? nullptr : node(parentKey);
    // One look-up both finds a node with the key and makes the new node's
    // entry: the start-up load adds thousands of nodes.
    QTreeWidgetItem *&entry = m_nodes[key];
    // Entries are never left null, so a non-null one means the key is taken; a duplicate is
    // refused before the parent is checked.
    if (entry)
        return AddResult::DuplicateKey;
    if (!parentKey.isEmpty() && !parent) {
        // The refused node leaves no empty entry behind in the table.
        m_nodes.remove(key);
        return AddResult::MissingParent;
    }
    auto *item = new KeyedItem(key, text);
    entry = item;
    if (children == Children::InLibrary)
        addPlaceholderTo(item, PlaceholderText);
    // A parent that is still a pending root is already in the key table, so node() found it and
    // its children can go under it.
    if (parent)
        parent->addChild(item);
    else if (m_batching)
        m_pendingRoots.append(item);
    else
        addTopLevelItem(item);
    return AddResult::Added;
}

KeyedTree::AddResult KeyedTree::addPlaceholder(const QString &parentKey, const QString &key, const QString &text)
{
    // The node is the key without its last character: for a7k that is a7, and the parent key given
    // must be that same node's.
    QTreeWidgetItem *item = m_nodes.value(key.chopped(1));
    if (item && placeholderOf(*item))
        return AddResult::DuplicateKey;
    // Example: a7k under a7 is added once; again it is a duplicate, and under a8 a missing parent.
    if (!item || key != placeholderKey(parentKey))
        return AddResult::MissingParent;
    addPlaceholderTo(item, text);
    return AddResult::Added;
}

void KeyedTree::addPlaceholderTo(QTreeWidgetItem *item, const QString &text)
{
    item->addChild(new PlaceholderItem(text));
    // Counted apart, since nodeCount adds it to the key table's size.
    ++m_placeholders;
}

QTreeWidgetItem *KeyedTree::node(const QString &key) const
{
    if (!namesPlaceholder(key))
        return m_nodes.value(key);
    const QTreeWidgetItem *item = m_nodes.value(key.chopped(1));
    return item ? placeholderOf(*item) : nullptr;
}

void KeyedTree::endRootBatch()
{
    m_batching = false;
    addTopLevelItems(m_pendingRoots);
    m_pendingRoots.clear();
}

void KeyedTree::forget(QTreeWidgetItem *item)
{
    if (item->type() == PlaceholderType) {
        --m_placeholders;
        return;
    }
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    // Children are forgotten before their node, and the whole branch before the delete that
    // destroys it.
    m_nodes.remove(keyOf(item));
}

bool KeyedTree::removeNode(const QString &key)
{
    QTreeWidgetItem *item = node(key);
    if (!item)
        return false;
    forget(item);
    // A root still waiting in a live batch leaves the pending list, or the batch's end would add a
    // deleted item.
    m_pendingRoots.removeOne(item);
    delete item;   // takes its branch along and leaves its parent
    return true;
}

void KeyedTree::clearNodes()
{
    m_nodes.clear();
    m_placeholders = 0;
    // Pending roots are not in the widget yet, so clear() would not delete them.
    qDeleteAll(m_pendingRoots);
    m_pendingRoots.clear();
    clear();
}

QString KeyedTree::keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString KeyedTree::firstChildKey(const QString &key) const
{
    const QTreeWidgetItem *item = node(key);
    // The answer may be a placeholder's key, when the first child is the placeholder.
    return item && item->childCount() > 0 ? keyOf(item->child(0)) : QString();
}

int KeyedTree::childCount(const QString &key) const
{
    const QTreeWidgetItem *item = node(key);
    return item ? item->childCount() : 0;
}

QString KeyedTree::selectedKey() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? QString() : keyOf(items.first());
}

QString KeyedTree::selectedText() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? QString() : items.first()->text(0);
}

bool KeyedTree::selectNode(const QString &key)
{
    QTreeWidgetItem *item = node(key);
    if (!item)
        return false;
    setCurrentItem(item);
    return true;
}

} // namespace larkspan::browser
