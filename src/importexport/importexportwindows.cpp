#include "importexportwindows.h"

#include "browser/browserservices.h"
#include "browser/windowregistry.h"

namespace larkspan::importexport {

void registerImportExportWindows(browser::BrowserServices &services)
{
    [[maybe_unused]] browser::WindowRegistry &registry = services.registry();
}

} // namespace larkspan::importexport
