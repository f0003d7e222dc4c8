#include "editingwindows.h"

#include "browser/browserservices.h"
#include "browser/windowregistry.h"

namespace larkspan::editing {

void registerEditingWindows(browser::BrowserServices &services)
{
    [[maybe_unused]] browser::WindowRegistry &registry = services.registry();
}

} // namespace larkspan::editing
