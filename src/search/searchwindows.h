#pragma once

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::search {

// Registers the windows of search (the search pane's behaviour, the date range dialogs, the topics window) with the browser's
// window registry, so that the commands which open them become available.
void registerSearchWindows(browser::BrowserServices &services);

} // namespace larkspan::search
