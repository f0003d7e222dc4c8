/*
 * Derives the enabled state of the page-dependent menu items. pageFacts samples the browser state
 * and the page view, pageMenuStates turns those facts into one boolean per item name, and
 * applyPageMenuStates applies the list through MenuTree::setEnabled, so items marked unavailable
 * stay disabled.
 */
#include "pagemenus.h"

#include "browserstate.h"
#include "menutree.h"
#include "pageview.h"

namespace larkspan::browser {

PageFacts pageFacts(const BrowserState &state, const PageView *view)
{
    PageFacts facts;
    facts.shown = state.pageShown;
    // With no view, hasText, hasTag and hasSelection stay false, so only mnuEditDisplay can be
    // enabled.
    if (view) {
        facts.hasText = !view->isBlank();
        facts.hasTag = !view->tag().isEmpty();
        facts.hasSelection = view->textCursor().hasSelection();
    }
    return facts;
}

std::vector<std::pair<QString, bool>> pageMenuStates(const PageFacts &f)
{
    // Every derived flag requires shown. A closed page with text, tag and selection still turns
    // off every item in the list.
    const bool text = f.shown && f.hasText;
    const bool item = text && f.hasTag;
    const bool selection = text && f.hasSelection;
    return {
        {QStringLiteral("mnuEditDisplay"), f.shown},
        {QStringLiteral("mnuFilePrint"), text},
        {QStringLiteral("mnuFileExportCurrent"), item},
        {QStringLiteral("mnuEditDisplayCopy"), selection},
        {QStringLiteral("mnuEditDisplaySelectAll"), text},
        {QStringLiteral("mnuEditDisplayFind"), text},
        {QStringLiteral("mnuEditHideCopy"), selection},
        {QStringLiteral("mnuEditHideClear"), text},
        {QStringLiteral("mnuEditHideSelect"), text},
        {QStringLiteral("mnuEditHideFind"), text},
        {QStringLiteral("mnuEditHideEdit"), item},
        {QStringLiteral("mnuEditHideExport"), item},
    };
}

void applyPageMenuStates(MenuTree &menus, const PageFacts &facts)
{
    for (const auto &[name, enabled] : pageMenuStates(facts))
        menus.setEnabled(name, enabled);
}

} // namespace larkspan::browser
