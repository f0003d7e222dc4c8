#include "topicdisplay.h"

#include "browserservices.h"
#include "keyedtree.h"
#include "nodekeys.h"
#include "treenodes.h"
#include "windowregistry.h"

#include "datastore/lookups.h"
#include "datastore/msgutil.h"

namespace larkspan::browser {

namespace {

// The contents tree follows the item shown: its node, with the branches
// above it loaded and opened, becomes the selected node, so the commands
// that act on the selected node act on that item. Nothing changes when the
// tree is not loaded or holds no node for the item.
void selectInContents(BrowserServices &services, int appID, int classID, int codeID)
{
    KeyedTree *tree = services.contentsTree();
    if (!tree || appID == 0)
        return;
    QStringList path{appNodeKey(appID)};
    if (classID != 0)
        path << classNodeKey(appID, classID);
    if (classID != 0 && codeID != 0)
        path << codeNodeKey(appID, classID, codeID);
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        QTreeWidgetItem *node = tree->node(path.at(i));
        if (!node)
            return;
        tree->expandItem(node);   // its branch loads on expansion
    }
    tree->selectNode(path.constLast());
}

} // namespace

void displayTopic(BrowserServices &services, const QString &key, int code)
{
    if (key.isEmpty())
        return;
    const QChar kind = key.front();
    const int id = key.mid(1).toInt();
    BrowserState &state = services.state();
    datastore::Library &lib = services.library();
    if (kind == u'a') {
        // The reserved application is never opened for editing.
        if (id == 1) {
            datastore::showInfoMessage(lib.messages(), QStringLiteral("You cannot view or edit this application."),
                                       datastore::InfoTitle);
            return;
        }
        if (!itemStillStored(lib, code, 1, id, datastore::InfoTitle, appNodeKey(id), {services.contentsTree()})
                 .value_or(false))
            return;
        selectInContents(services, id, 0, 0);
        state.currentAppID = id;
        state.currentClassID = 0;
        state.currentCodeID = 0;
        services.registry().open({QStringLiteral("fApplication"), QString(), Modality::Modeless, id, 0, 0});
        return;
    }
    int appID = state.currentAppID;
    int classID = state.currentClassID;
    if (kind == u'f') {
        classID = id;
        appID = datastore::getAppIDByClassID(lib, id);
        selectInContents(services, appID, classID, 0);
    } else if (const auto rows = datastore::openAppIDClassIDByCode(lib, id); rows && rows->rowCount() > 0) {
        appID = static_cast<int>(rows->integer(0, u"appID"));
        classID = static_cast<int>(rows->integer(0, u"classID"));
        selectInContents(services, appID, classID, id);
    }
    // A procedure that no longer exists keeps the application and class.
    state.currentAppID = appID;
    state.currentClassID = classID;
    state.currentCodeID = kind == u'f' ? 0 : id;
    services.openOnPage(id, kind == u'f' ? QStringLiteral("f") : QStringLiteral("c"));
    if (state.bookmarkShown)
        services.updateFavoriteTopic();
}

} // namespace larkspan::browser
