#include "keyedtree.h"

namespace larkspan::browser {

namespace {

constexpr int KeyRole = Qt::UserRole;

// A node holds its key and its label itself: the stock item keeps each
// value in lists of variants, several allocations per node, and the start-up
// load adds two nodes for every application of the library.
class KeyedItem final : public QTreeWidgetItem
{
public:
    KeyedItem(const QString &key, const QString &text) : QTreeWidgetItem(UserType), m_key(key), m_text(text) {}

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return m_text;
            if (role == KeyRole)
                return m_key;
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && role == KeyRole) {
            m_key = value.toString();
            return;
        }
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            const QString text = value.toString();
            if (text == m_text)
                return;
            m_text = text;
        }
        // The stock item announces the change to the view.
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QString m_key;
    QString m_text;
};

} // namespace

KeyedTree::KeyedTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

KeyedTree::AddResult KeyedTree::addNode(const QString &parentKey, const QString &key, const QString &text)
{
    if (m_nodes.contains(key))
        return AddResult::DuplicateKey;
    QTreeWidgetItem *parent = nullptr;
    if (!parentKey.isEmpty()) {
        parent = m_nodes.value(parentKey);
        if (!parent)
            return AddResult::MissingParent;
    }
    auto *item = new KeyedItem(key, text);
    if (parent)
        parent->addChild(item);
    else if (m_batching)
        m_pendingRoots.append(item);
    else
        addTopLevelItem(item);
    m_nodes.insert(key, item);
    return AddResult::Added;
}

void KeyedTree::endRootBatch()
{
    m_batching = false;
    addTopLevelItems(m_pendingRoots);
    m_pendingRoots.clear();
}

void KeyedTree::forget(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    m_nodes.remove(keyOf(item));
}

bool KeyedTree::removeNode(const QString &key)
{
    QTreeWidgetItem *item = m_nodes.value(key);
    if (!item)
        return false;
    forget(item);
    m_pendingRoots.removeOne(item);
    delete item;   // takes its branch along and leaves its parent
    return true;
}

void KeyedTree::clearNodes()
{
    m_nodes.clear();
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
    const QTreeWidgetItem *item = m_nodes.value(key);
    return item && item->childCount() > 0 ? keyOf(item->child(0)) : QString();
}

int KeyedTree::childCount(const QString &key) const
{
    const QTreeWidgetItem *item = m_nodes.value(key);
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
    QTreeWidgetItem *item = m_nodes.value(key);
    if (!item)
        return false;
    setCurrentItem(item);
    return true;
}

} // namespace larkspan::browser
