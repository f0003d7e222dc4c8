#include "searchwindows.h"

#include "datedialogs.h"
#include "searchdates.h"
#include "searchpane.h"
#include "topicswindow.h"

#include "browser/browserservices.h"
#include "browser/panewindow.h"

#include <memory>

namespace larkspan::search {

void registerSearchWindows(browser::BrowserServices &services)
{
    // The range of the last date search outlives the dialogs that pick it;
    // the pane and the dialogs share it for the rest of the run.
    auto dates = std::make_shared<SearchDates>();
    services.setSearchPaneAttacher(
        [&services, dates](browser::PaneWindow &pane) { new SearchPane(pane, services, *dates); });
    registerDateDialogs(services, dates);
    registerTopicsWindow(services);
}

} // namespace larkspan::search
