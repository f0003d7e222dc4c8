#include "searchwindows.h"

#include "browser/browserservices.h"
#include "browser/windowregistry.h"

namespace larkspan::search {

void registerSearchWindows(browser::BrowserServices &services)
{
    [[maybe_unused]] browser::WindowRegistry &registry = services.registry();
}

} // namespace larkspan::search
