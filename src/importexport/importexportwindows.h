#pragma once

namespace larkspan::browser {
class BrowserServices;
}

namespace larkspan::importexport {

// Registers the windows of import and export (the import and export dialogs, the progress and report windows) with the browser's
// window registry, so that the commands which open them become available.
void registerImportExportWindows(browser::BrowserServices &services);

} // namespace larkspan::importexport
