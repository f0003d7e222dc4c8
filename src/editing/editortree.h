#pragma once

#include <QString>

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {
class KeyedTree;
}

namespace larkspan::editing {

// How the editors' saves reach the contents tree. Each respects lazy
// loading: a branch still holding its "Loading..." placeholder is left
// alone, since expanding it later reads the item from the library. None of
// them fails on a node that is not there.

// A procedure just stored, or moved into its class. The reserved
// "Application Undefined" and "Class/Module Undefined" nodes are added when
// missing; a class without a node in a loaded application gets its node
// with all its procedures.
void placeCodeNode(const datastore::Library &lib, browser::KeyedTree &tree, int appID, int classID, int codeID,
                   const QString &name);
// A class just stored, or moved into its application.
void placeClassNode(const datastore::Library &lib, browser::KeyedTree &tree, int appID, int classID);
// Removes the node of a key when it is there.
void removeNode(browser::KeyedTree &tree, const QString &key);
// Gives the node of a key a new text when it is there.
void renameNode(browser::KeyedTree &tree, const QString &key, const QString &text);

} // namespace larkspan::editing
