#pragma once

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::editing {

// Registers the windows of editing (the item editors and their dialogs) with the browser's
// window registry, so that the commands which open them become available.
void registerEditingWindows(browser::BrowserServices &services);

} // namespace larkspan::editing
