#pragma once

#include <QHash>
#include <QString>
#include <QTreeWidget>

namespace larkspan::browser {

// A tree whose every node carries a unique key. Adding a second node with
// a key already present, or under a parent key that does not exist, is
// refused with a result the caller checks; the tree never holds two nodes
// with one key. It holds no SQL: the loaders hand it rows.
//
// A key that ends in "k" names the placeholder child of the node whose key
// it ends (a7k of a7): a placeholder goes only under that node, one at most.
// Placeholders keep no key of their own and have no entry in the key table;
// they are found through their node, since nearly every node of the start-up
// load has one.
class KeyedTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum class AddResult { Added, DuplicateKey, MissingParent };
    // The numbers a refusal is reported with.
    static constexpr int DuplicateKeyError = 35602;
    static constexpr int MissingParentError = 35601;
    // Whether a new node's children are still only in the library: it then
    // gets its placeholder child at once.
    enum class Children { None, InLibrary };

    explicit KeyedTree(QWidget *parent = nullptr);

    // An empty parent key adds a root node. New nodes go last among their siblings.
    AddResult addNode(const QString &parentKey, const QString &key, const QString &text,
                      Children children = Children::None);

    // Root nodes added while a batch lives join the tree together when it
    // ends: thousands of applications added one by one would each be
    // announced to the view. Their own children may be added meanwhile.
    class RootBatch final
    {
    public:
        explicit RootBatch(KeyedTree &tree) : m_tree(tree) { m_tree.m_batching = true; }
        ~RootBatch() { m_tree.endRootBatch(); }
        RootBatch(const RootBatch &) = delete;
        RootBatch &operator=(const RootBatch &) = delete;

    private:
        KeyedTree &m_tree;
    };

    // Room for this many more nodes in the key table, so that a large load does not grow it step by step.
    void reserve(qsizetype more) { m_nodes.reserve(m_nodes.size() + more); }

    // Removes the node with its whole branch; false when there is no such node.
    bool removeNode(const QString &key);
    void clearNodes();

    QTreeWidgetItem *node(const QString &key) const;
    bool contains(const QString &key) const { return node(key) != nullptr; }
    int nodeCount() const { return static_cast<int>(m_nodes.size()) + m_placeholders; }
    static QString keyOf(const QTreeWidgetItem *item);

    // The key of the node's first child; empty when it has none.
    QString firstChildKey(const QString &key) const;
    int childCount(const QString &key) const;
    QString selectedKey() const;
    QString selectedText() const;
    bool selectNode(const QString &key);
    // A label is being edited in place.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

private:
    AddResult addPlaceholder(const QString &parentKey, const QString &key, const QString &text);
    void addPlaceholderTo(QTreeWidgetItem *item, const QString &text);
    void forget(QTreeWidgetItem *item);
    void endRootBatch();

    QHash<QString, QTreeWidgetItem *> m_nodes;   // every node but the placeholders
    int m_placeholders = 0;
    bool m_batching = false;
    QList<QTreeWidgetItem *> m_pendingRoots;
};

} // namespace larkspan::browser
