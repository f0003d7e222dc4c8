#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace larkspan::browser {

class MenuTree;
class PageView;
struct BrowserState;

// What the page-dependent menu items look at.
struct PageFacts
{
    bool shown = false;         // the page is meant to be on screen (pageShown)
    bool hasText = false;       // its text holds more than spaces
    bool hasTag = false;        // it names the item it shows (pageTag)
    bool hasSelection = false;  // some of its text is selected
};

// Reads the facts; a page not created yet counts as empty.
PageFacts pageFacts(const BrowserState &state, const PageView *view);

// The enabled state of every menu item that depends on the page, by item
// name. The main window's adjustment and the page's own adjustButton both
// apply exactly this, so the two can never disagree: an item that acts on
// the page's item (Export Current Code, the popup's Edit and Export) is
// only offered while the page names one, and nothing is offered for a page
// that is closed. The Page submenu's Clear and Wrap are not in the list:
// they are always available within the submenu.
std::vector<std::pair<QString, bool>> pageMenuStates(const PageFacts &facts);

void applyPageMenuStates(MenuTree &menus, const PageFacts &facts);

} // namespace larkspan::browser
