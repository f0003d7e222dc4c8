#pragma once

#include "browserstate.h"
#include "keyedtree.h"

#include "datastore/library.h"

#include <functional>
#include <initializer_list>
#include <optional>

namespace larkspan::browser {

// The contents tree (and the copy dialogs' trees) following the library one
// node at a time: items just created, copied or imported are added, the
// selected item is deleted with its branch, and renames in place are
// written through. A node whose key is present already is never added
// twice.

void addAppNode(const datastore::Library &lib, KeyedTree &tree, int appID, const QString &name);
// The class with all its procedures. An application without a node gets
// one at the root first.
void addClassNode(const datastore::Library &lib, KeyedTree &tree, int appID, int classID);
// The same for a copy dialog's own tree.
void addNewClassNode(const datastore::Library &lib, KeyedTree &tree, int appID, int classID);
// The class respecting lazy loading: an unloaded class stays unloaded, a
// loaded one gets the procedures it does not show yet, a new one with
// procedures gets its placeholder.
void addClassNodeLazy(const datastore::Library &lib, KeyedTree &tree, int appID, int classID, bool hasCode);
// An imported class on the contents tree. appNodeReady is the caller's
// flag across one import: false until the application's node exists.
void showImportedClass(const datastore::Library &lib, KeyedTree &tree, int appID, const QString &appName,
                       int classID, bool hasCode, bool &appNodeReady);
void addCodeNode(const datastore::Library &lib, KeyedTree &tree, int classID, int codeID);
void addNamedCodeNode(const datastore::Library &lib, KeyedTree &tree, int appID, int classID, int codeID,
                      const QString &name);

// An item another program deleted while this program still shows it: the
// user is told with the item's own sentence (text::deletedSentence of its
// kind, "This class has been deleted.") in a critical box titled `title`,
// and its node (nodeKey; none when empty) leaves each of the trees that
// holds it; a tree whose label is being edited in place drops it once its
// editor has closed. Answers the sentence shown.
QString sayItemGone(datastore::MessageService &messages, int ownerType, const QString &title,
                    const QString &nodeKey, std::initializer_list<KeyedTree *> trees = {});
// Whether the item of that kind is still stored (datastore::itemStored);
// where another program deleted it, that is said first (sayItemGone, with
// `title`, `nodeKey` and `trees`). Nothing after a failed look-up, reported
// with `code`.
std::optional<bool> itemStillStored(const datastore::Library &lib, int code, int ownerType, int id,
                                    const QString &title, const QString &nodeKey,
                                    std::initializer_list<KeyedTree *> trees = {});

// "Are you sure you want to delete the <kind> '<name>'?": 6 Yes, 7 No, 2 Cancel.
int confirmDelete(datastore::MessageService &messages, const QString &kind, const QString &name);

// The cascades that delete an item with everything below it; each answers
// whether the item is gone.
struct ItemDeletes
{
    std::function<bool(int codeID)> deleteCode;
    std::function<bool(int classID)> deleteClass;
    std::function<bool(int appID)> deleteApplication;
};

// Deletes the tree's selected item after the user confirmed: the node goes
// with its branch, the index is reloaded, and the user is told. An item
// another program deleted first is said to be gone (sayItemGone) and its
// node goes too; the index is reloaded as after a delete.
void deleteSelectedItem(const datastore::Library &lib, BrowserState &state, KeyedTree &tree,
                        const ItemDeletes &deletes, const std::function<void()> &refreshIndex);

// True unless the item a page tag names ("c" or "f" and its identifier) is
// no longer in the library: after a delete, a page that shows it is
// cleared. An empty tag, and a look-up that failed, count as still there.
bool pageItemExists(const datastore::Library &lib, const QString &pageTag);

// What became of a name typed in place.
enum class RenameOutcome {
    Renamed,    // stored, or unchanged: the label shows the new text
    Refused,    // it clashes with another item of the same level, or names
                // no item: the label goes back to its old text
    NotStored,  // the write failed or was refused (an import owns the
                // library, or another program writes), and the user was
                // told: the label keeps its old text, and nothing is stored
    Gone,       // the item was deleted elsewhere (another program): the user
                // was told, and its node leaves the tree given
};

// Writes a name typed in place. The item itself never counts as a clash, so
// a change of letter case alone is allowed; an unchanged name stores nothing.
// tree is where the node of a gone item is dropped (sayItemGone).
RenameOutcome renameItem(datastore::Library &lib, BrowserState &state, const QString &key, const QString &newName,
                         KeyedTree *tree = nullptr);

} // namespace larkspan::browser
