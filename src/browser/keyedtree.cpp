#include "keyedtree.h"

namespace larkspan::browser {

namespace {
constexpr int KeyRole = Qt::UserRole;
}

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
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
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
