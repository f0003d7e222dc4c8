/*
 * Keeps the contents tree in step with editor saves without opening lazy branches. Each placing
 * function adds a node only where the parent branch already holds real children. placeCodeNode
 * checks application, then class, then procedure, and stops at the first level that is missing or
 * unloaded. placeClassNode does the same one level higher. removeNode and renameNode act only on
 * keys the tree holds.
 */
#include "editortree.h"

#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/treeloading.h"
#include "browser/treenodes.h"

#include <QTreeWidgetItem>

namespace larkspan::editing {

namespace {

const QString UndefinedClassName = QStringLiteral("Class/Module Undefined");

// The branch under the key is loaded: it has no children, or real ones.
bool isLoaded(const browser::KeyedTree &tree, const QString &key)
{
    return !browser::isPlaceholderKey(tree.firstChildKey(key));
}

} // namespace

void placeCodeNode(const datastore::Library &lib, browser::KeyedTree &tree, int appID, int classID, int codeID,
                   const QString &name)
{
    const QString appKey = browser::appNodeKey(appID);
    const QString classKey = browser::classNodeKey(appID, classID);
    // Application ID 1 is the reserved undefined application. Its root node, and for class ID 1
    // its undefined class node, are added before the checks below so the procedure has somewhere
    // to go.
    if (appID == 1) {
        tree.addNode(QString(), appKey, browser::UndefinedAppName);
        if (classID == 1)
            tree.addNode(appKey, classKey, UndefinedClassName);
    }
    // An application with no node, or one still lazy, is left alone: expanding it later reads the
    // procedure from the library.
    if (!tree.contains(appKey) || !isLoaded(tree, appKey))
        return;
    // A loaded application without this class's node gets the whole class node, which already
    // holds the procedure, so nothing more is added.
    if (!tree.contains(classKey)) {
        browser::addClassNode(lib, tree, appID, classID);   // brings the new procedure with it
        return;
    }
    // A class node still holding its placeholder is skipped as well.
    if (isLoaded(tree, classKey))
        browser::addNamedCodeNode(lib, tree, appID, classID, codeID, name);
}

void placeClassNode(const datastore::Library &lib, browser::KeyedTree &tree, int appID, int classID)
{
    const QString appKey = browser::appNodeKey(appID);
    if (appID == 1)
        tree.addNode(QString(), appKey, browser::UndefinedAppName);
    if (!tree.contains(appKey) || !isLoaded(tree, appKey) || tree.contains(browser::classNodeKey(appID, classID)))
        return;
    browser::addClassNode(lib, tree, appID, classID);
}

void removeNode(browser::KeyedTree &tree, const QString &key)
{
    if (tree.contains(key))
        tree.removeNode(key);
}

void renameNode(browser::KeyedTree &tree, const QString &key, const QString &text)
{
    if (QTreeWidgetItem *item = tree.node(key))
        item->setText(0, text);
}

} // namespace larkspan::editing
