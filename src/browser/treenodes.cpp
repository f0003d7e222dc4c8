/*
 * Keeps the contents tree and the copy dialogs' trees in step with the library as items are added,
 * deleted or renamed. Nodes are found by keys built from application, class and procedure IDs,
 * plus a placeholder key for a branch not yet read. Every add goes through KeyedTree::addNode, and
 * a refused add becomes a reported error through refusal, under the calling operation's code.
 * Delete and rename first split the node key into BrowserState with parseNodeKey, then check with
 * itemStillStored that the item still exists, so an item another program removed is announced and
 * dropped. Lazy loading is respected by looking at a node's first child: a placeholder there means
 * its branch is still unread.
 */
#include "treenodes.h"

#include "nodekeys.h"
#include "treeloading.h"

#include "datastore/browsequeries.h"
#include "datastore/items.h"
#include "datastore/lookups.h"
#include "datastore/markers.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "text/ownertype.h"

namespace larkspan::browser {

namespace {

// Report codes passed to lib.report; each names the operation a refused node or failed look-up
// comes from.
constexpr int AddAppNodeCode = 10731;
constexpr int AddCodeNodeCode = 10732;
constexpr int DeleteSelectedItemCode = 10736;
constexpr int AddClassNodeCode = 11162;
constexpr int AddNewClassNodeCode = 11163;
constexpr int AddClassNodeLazyCode = 11164;
constexpr int AddNamedCodeNodeCode = 11165;
constexpr int ShowImportedClassCode = 11174;
constexpr int RenameItemCode = 10748;

// Turns a refused add into the error to report: DuplicateKey gives KeyedTree's duplicate-key error
// naming the key, and any other result is reported as a missing parent.
datastore::Error refusal(KeyedTree::AddResult result, const QString &key)
{
    if (result == KeyedTree::AddResult::DuplicateKey)
        return {KeyedTree::DuplicateKeyError, QStringLiteral("Key is not unique in collection (%1)").arg(key)};
    return {KeyedTree::MissingParentError, QStringLiteral("Element not found (parent of %1)").arg(key)};
}

// Procedure rows of the class under its node; a node already present is
// skipped when `skipPresent`, else it ends the adding.
void addProcedures(const datastore::Library &lib, KeyedTree &tree, int classID, const QString &classKey,
                   bool skipPresent)
{
    // Without a record set nothing is added and nothing more is reported here.
    const auto rows = datastore::openClassCodeIDsNames(lib, classID);
    if (!rows)
        return;
    for (int r = 0; r < rows->rowCount(); ++r) {
        // A row with a null codeID gives no node, and the loop goes on to the next row.
        if (rows->isNull(r, u"codeID"))
            continue;
        // The procedure key is the class key, then 'c', then the codeID, the same form addCodeNode
        // builds, so both paths name the same node.
        const QString key = classKey + u'c' + QString::number(rows->integer(r, u"codeID"));
        const auto result = tree.addNode(classKey, key, rows->text(r, u"codeName"));
        // With skipPresent, a loaded class meets its shown procedures as duplicates and goes past
        // them; otherwise the first refused add stops the loop, and the nodes added before it
        // stay.
        if (result == KeyedTree::AddResult::DuplicateKey && skipPresent)
            continue;
        if (result != KeyedTree::AddResult::Added)
            return;
    }
}

// code is the caller's report code, so addClassNode and addNewClassNode report under their own
// numbers.
void addClassWithProcedures(const datastore::Library &lib, KeyedTree &tree, int appID, int classID, int code)
{
    const QString name = datastore::getClassNameByID(lib, classID);
    const QString appKey = appNodeKey(appID);
    const QString classKey = classNodeKey(appID, classID);
    auto result = tree.addNode(appKey, classKey, name);
    // A missing application node is added at the root with its stored name, and the class add is
    // tried once more; if the application add is refused, that is reported and nothing more is
    // added.
    if (result == KeyedTree::AddResult::MissingParent) {
        if (tree.addNode(QString(), appKey, datastore::getAppNameByID(lib, appID)) != KeyedTree::AddResult::Added) {
            lib.report(code, refusal(KeyedTree::AddResult::DuplicateKey, appKey));
            return;
        }
        result = tree.addNode(appKey, classKey, name);
    }
    if (result != KeyedTree::AddResult::Added)
        return;   // the class is in the tree already, with its procedures
    // The class node was just added, so none of its procedures can be present yet and any refusal
    // ends the adding.
    addProcedures(lib, tree, classID, classKey, false);
}

// Names are compared through Unicode case folding, so "Report" and "REPORT" count as the same
// name.
QString folded(const QString &text)
{
    return text.toCaseFolded();
}

// Whether an item other than `selfID` in the rows carries the name.
bool otherHasName(const std::optional<datastore::RecordSet> &rows, QStringView idField, QStringView nameField,
                  int selfID, const QString &name)
{
    // A failed query gives no rows to compare, so it counts as no clash.
    if (!rows)
        return false;
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->integer(r, idField) != selfID && folded(rows->text(r, nameField)) == folded(name))
            return true;
    }
    return false;
}

void refuseRename(datastore::Library &lib, const QString &text)
{
    datastore::showCriticalMessage(lib.messages(), text, datastore::InfoTitle);
}

} // namespace

void addAppNode(const datastore::Library &lib, KeyedTree &tree, int appID, const QString &name)
{
    // An empty parent key puts the application at the root level.
    const QString key = appNodeKey(appID);
    const auto result = tree.addNode(QString(), key, name);
    if (result != KeyedTree::AddResult::Added)
        lib.report(AddAppNodeCode, refusal(result, key));
}

void addClassNode(const datastore::Library &lib, KeyedTree &tree, int appID, int classID)
{
    addClassWithProcedures(lib, tree, appID, classID, AddClassNodeCode);
}

void addNewClassNode(const datastore::Library &lib, KeyedTree &tree, int appID, int classID)
{
    addClassWithProcedures(lib, tree, appID, classID, AddNewClassNodeCode);
}

void addClassNodeLazy(const datastore::Library &lib, KeyedTree &tree, int appID, int classID, bool hasCode)
{
    const QString classKey = classNodeKey(appID, classID);
    const auto result = tree.addNode(appNodeKey(appID), classKey, datastore::getClassNameByID(lib, classID));
    // Only a missing application is reported; a class that is already shown falls through, and
    // what it holds decides what follows.
    if (result == KeyedTree::AddResult::MissingParent) {
        lib.report(AddClassNodeLazyCode, refusal(result, classKey));
        return;
    }
    // A placeholder child means an unloaded class, left alone; real children mean a loaded class,
    // which gets the procedures it lacks; no child means a new or empty class, which gets a
    // placeholder only when hasCode is set.
    const QString first = tree.firstChildKey(classKey);
    if (!first.isEmpty()) {
        if (first != placeholderKey(classKey))
            addProcedures(lib, tree, classID, classKey, true);
        return;
    }
    if (hasCode) {
        const auto added = tree.addNode(classKey, placeholderKey(classKey), PlaceholderText);
        if (added != KeyedTree::AddResult::Added)
            lib.report(AddClassNodeLazyCode, refusal(added, placeholderKey(classKey)));
    }
}

void showImportedClass(const datastore::Library &lib, KeyedTree &tree, int appID, const QString &appName,
                       int classID, bool hasCode, bool &appNodeReady)
{
    const QString appKey = appNodeKey(appID);
    // Adds the application at the root with a placeholder child, so its classes are read on its
    // first expansion; a refusal of either add is reported under the application's key.
    auto addAppWithPlaceholder = [&]() {
        auto result = tree.addNode(QString(), appKey, appName);
        if (result == KeyedTree::AddResult::Added)
            result = tree.addNode(appKey, placeholderKey(appKey), PlaceholderText);
        if (result != KeyedTree::AddResult::Added) {
            lib.report(ShowImportedClassCode, refusal(result, appKey));
            return false;
        }
        return true;
    };
    // For the import's first class, the new application node's placeholder already stands for the
    // class. appNodeReady stays false after a refusal, so the next class tries the add again.
    if (!appNodeReady) {
        if (addAppWithPlaceholder())
            appNodeReady = true;
        return;
    }
    if (!tree.contains(appKey) || tree.childCount(appKey) == 0) {
        // An application that showed no children becomes expandable, and
        // moves to the end of the root level.
        tree.removeNode(appKey);
        addAppWithPlaceholder();
        return;
    }
    // A placeholder first child means the application was never expanded, so the class is read
    // with its branch later; only a loaded application gets the class node now.
    if (tree.firstChildKey(appKey) != placeholderKey(appKey))
        addClassNodeLazy(lib, tree, appID, classID, hasCode);
}

void addCodeNode(const datastore::Library &lib, KeyedTree &tree, int classID, int codeID)
{
    const QString name = datastore::getCodeNameByID(lib, codeID);
    // The application is looked up from the class, because the class key needs both IDs.
    const int appID = datastore::getAppIDByClassID(lib, classID);
    const QString classKey = classNodeKey(appID, classID);
    const QString key = classKey + u'c' + QString::number(codeID);
    const auto result = tree.addNode(classKey, key, name);
    if (result != KeyedTree::AddResult::Added)
        lib.report(AddCodeNodeCode, refusal(result, key));
}

void addNamedCodeNode(const datastore::Library &lib, KeyedTree &tree, int appID, int classID, int codeID,
                      const QString &name)
{
    const QString key = codeNodeKey(appID, classID, codeID);
    const auto result = tree.addNode(classNodeKey(appID, classID), key, name);
    // Only a missing class is reported; a duplicate key is passed over quietly, so adding the same
    // procedure twice does nothing.
    if (result == KeyedTree::AddResult::MissingParent)
        lib.report(AddNamedCodeNodeCode, refusal(result, key));
}

QString sayItemGone(datastore::MessageService &messages, int ownerType, const QString &title,
                    const QString &nodeKey, std::initializer_list<KeyedTree *> trees)
{
    // The message is shown before any node is removed; a null tree, or an empty nodeKey, skips
    // removal for that tree.
    const QString sentence = text::deletedSentence(ownerType);
    datastore::showCriticalMessage(messages, sentence, title);
    for (KeyedTree *tree : trees) {
        if (!tree || nodeKey.isEmpty())
            continue;
        // A node whose label's editor is open goes once the editor has closed.
        if (tree->isEditing())
            QMetaObject::invokeMethod(
                tree, [tree, nodeKey] { tree->removeNode(nodeKey); }, Qt::QueuedConnection);
        else
            tree->removeNode(nodeKey);
    }
    return sentence;
}

std::optional<bool> itemStillStored(const datastore::Library &lib, int code, int ownerType, int id,
                                    const QString &title, const QString &nodeKey,
                                    std::initializer_list<KeyedTree *> trees)
{
    // itemStored gives nothing when the look-up failed; only a definite false leads to
    // sayItemGone, and each answer is passed back unchanged.
    const auto stored = datastore::itemStored(lib, code, ownerType, id);
    if (stored && !*stored)
        sayItemGone(lib.messages(), ownerType, title, nodeKey, trees);
    return stored;
}

int confirmDelete(datastore::MessageService &messages, const QString &kind, const QString &name)
{
    // The answer is the message service's button value; deleteSelectedItem goes on only for Yes.
    return datastore::askYesNoCancel(
        messages, QStringLiteral("Are you sure you want to delete the ") + kind + QStringLiteral(" '") + name
            + QStringLiteral("'?"),
        datastore::QuestionTitle);
}

void deleteSelectedItem(const datastore::Library &lib, BrowserState &state, KeyedTree &tree,
                        const ItemDeletes &deletes, const std::function<void()> &refreshIndex)
{
    const QString key = tree.selectedKey();
    if (isPlaceholderKey(key))
        return;   // "Loading..." names no item; its key would leave a stale selection
    if (key.isEmpty()) {
        lib.report(DeleteSelectedItemCode, datastore::Error{91, QStringLiteral("No item is selected.")});
        return;
    }
    const QString name = tree.selectedText();
    // parseNodeKey fills the state's current application, class and procedure IDs from the key,
    // and getSelectionLevel reads the level from them.
    parseNodeKey(state, key, lib.messages());
    QString kind;
    std::function<bool(int)> remove;
    const int level = getSelectionLevel(state);
    // The ID of the selected level is chosen: level 2, for example, deletes currentClassID.
    const int id = level == 3 ? state.currentCodeID : level == 2 ? state.currentClassID : state.currentAppID;
    switch (level) {
    case 3:
        kind = QStringLiteral("procedure");
        remove = deletes.deleteCode;
        break;
    case 2:
        kind = QStringLiteral("class");
        remove = deletes.deleteClass;
        break;
    case 1:
        kind = QStringLiteral("application");
        remove = deletes.deleteApplication;
        break;
    // Other levels name no deletable item, so nothing is asked.
    default:
        return;
    }
    // No, Cancel or an unset delete function ends it with nothing done; the user is asked before
    // the function is checked.
    if (confirmDelete(lib.messages(), kind, name) != datastore::MessageService::Yes || !remove)
        return;
    if (!remove(id)) {
        // A delete answers false for an item another program deleted first:
        // nothing was deleted here, and the item is gone all the same.
        // Otherwise the cascade has told the user.
        if (itemStillStored(lib, DeleteSelectedItemCode, level, id, datastore::InfoTitle, key, {&tree}) == false
            && refreshIndex)
            refreshIndex();
        return;
    }
    // The node and its branch go only after the cascade succeeded; the index is refreshed before
    // the success message.
    tree.removeNode(key);
    if (refreshIndex)
        refreshIndex();
    datastore::showInfoMessage(lib.messages(), u'\'' + name + QStringLiteral("' has been successfully deleted."),
                               datastore::InfoTitle);
}

bool pageItemExists(const datastore::Library &lib, const QString &pageTag)
{
    bool number = false;
    // The tag's first character is its kind and the rest its ID: "c42" looks up procedure 42, "f7"
    // class 7. A tag whose rest is no number, an empty one included, counts as still there.
    const int id = pageTag.mid(1).toInt(&number);
    if (!number)
        return true;
    const auto rs = pageTag.startsWith(u'c') ? datastore::openAppIDClassIDByCode(lib, id)
                                              : datastore::openClassDICommentLanguage(lib, id);
    return !rs || !rs->isEmpty();
}

RenameOutcome renameItem(datastore::Library &lib, BrowserState &state, const QString &key, const QString &newName,
                         KeyedTree *tree)
{
    // The "Loading..." node names no item, so there is nothing to rename.
    if (isPlaceholderKey(key))
        return RenameOutcome::Refused;
    parseNodeKey(state, key, lib.messages());
    const int appID = state.currentAppID;
    const int classID = state.currentClassID;
    const int codeID = state.currentCodeID;

    // An item another program deleted while its node stayed in this tree:
    // nothing is stored for it, and the user is told so.
    const int ownerType = text::getOwnerTypeID(appID, classID, codeID);
    // The deepest level present names the item: a procedure key gives codeID, a class key classID.
    const int itemID = ownerType == 3 ? codeID : ownerType == 2 ? classID : appID;
    const auto stored = itemStillStored(lib, RenameItemCode, ownerType, itemID, datastore::InfoTitle, key, {tree});
    // A failed look-up has been reported already; the label goes back to its old text.
    if (!stored)
        return RenameOutcome::Refused;
    if (!*stored)
        return RenameOutcome::Gone;

    // One level of the library: how it reads the item's stored name, tells
    // whether another item of the level has the new name, and stores it.
    struct Level
    {
        QString stored;
        std::function<bool()> taken;        // the library's test; it counts the item itself
        std::function<bool()> takenByOther; // the item itself left out
        QString refusal;
        std::function<bool()> store;
    };
    Level level;
    // The level is chosen by the deepest non-zero ID, the same order the item check above uses.
    if (codeID != 0) {
        level = {datastore::getCodeNameByID(lib, codeID),
                 [&] { return datastore::codeExistsInClass(lib, classID, newName); },
                 [&] {
                     return otherHasName(datastore::openClassCodeIDsNames(lib, classID), u"codeID", u"codeName",
                                         codeID, newName);
                 },
                 QStringLiteral("Cannot rename: A procedure with the name you specified already exists in this "
                                "class. Specify a different procedure name."),
                 // The class text's marker follows the procedure's name, or
                 // export would find no marker for the procedure.
                 [&] { return datastore::renameCodeWithMarker(lib, codeID, newName); }};
    } else if (classID != 0) {
        level = {datastore::getClassNameByID(lib, classID),
                 [&] { return datastore::classExistsInApp(lib, appID, newName); },
                 [&] {
                     return otherHasName(datastore::openClassesWithCodeCount(lib, appID), u"classID", u"className",
                                         classID, newName);
                 },
                 QStringLiteral("Cannot rename: A class with the name you specified already exists in this "
                                "application. Specify a different class name."),
                 [&] { return datastore::renameClass(lib, classID, newName); }};
    } else {
        level = {datastore::getAppNameByID(lib, appID),
                 [&] { return datastore::applicationExists(lib, newName); },
                 [&] {
                     // The reserved application is not among the listed ones.
                     return otherHasName(datastore::openAppsWithClassCount(lib), u"appID", u"appName", appID, newName)
                         || (appID != 1 && folded(datastore::getAppNameByID(lib, 1)) == folded(newName));
                 },
                 QStringLiteral("Cannot rename: A application with the name you specified already exists. Specify "
                                "a different application name."),
                 [&] { return datastore::renameApplication(lib, appID, newName); }};
    }

    // An exact match stores nothing and still counts as renamed, so the label keeps the text.
    if (newName == level.stored)
        return RenameOutcome::Renamed;
    // A change of letter case alone finds the item itself in the library's
    // test; then only another item with that name is a clash.
    const bool clash = folded(newName) == folded(level.stored) ? level.takenByOther() : level.taken();
    if (clash) {
        refuseRename(lib, level.refusal);
        return RenameOutcome::Refused;
    }
    if (level.store())
        return RenameOutcome::Renamed;
    // An item that is gone (no name to read) stores nothing, silently.
    return level.stored.isEmpty() ? RenameOutcome::Refused : RenameOutcome::NotStored;
}

} // namespace larkspan::browser
