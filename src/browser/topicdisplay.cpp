#include "topicdisplay.h"

#include "browserservices.h"
#include "windowregistry.h"

#include "datastore/lookups.h"

namespace larkspan::browser {

void displayTopic(BrowserServices &services, const QString &key)
{
    if (key.isEmpty())
        return;
    const QChar kind = key.front();
    const int id = key.mid(1).toInt();
    BrowserState &state = services.state();
    datastore::Library &lib = services.library();
    if (kind == u'a') {
        state.currentAppID = id;
        state.currentClassID = 0;
        state.currentCodeID = 0;
        services.registry().open({QStringLiteral("fApplication"), QString(), Modality::Modeless, id, 0, 0});
        return;
    }
    if (kind == u'f') {
        state.currentClassID = id;
        state.currentCodeID = 0;
        state.currentAppID = datastore::getAppIDByClassID(lib, id);
    } else {
        state.currentCodeID = id;
        if (const auto rows = datastore::openAppIDClassIDByCode(lib, id); rows && rows->rowCount() > 0) {
            state.currentAppID = static_cast<int>(rows->integer(0, u"appID"));
            state.currentClassID = static_cast<int>(rows->integer(0, u"classID"));
        }
    }
    services.openOnPage(id, kind == u'f' ? QStringLiteral("f") : QStringLiteral("c"));
    if (state.bookmarkShown)
        services.updateFavoriteTopic();
}

} // namespace larkspan::browser
