/*
 * Builds the main window's menus from a static table and then lets callers reach each menu, item
 * and separator by its name. Each TopMenu becomes a QMenu, either added to the menu bar or, when
 * not inBar, parented to the window as a context menu. Its Rows add items, separators and submenus
 * in table order. Every created object is recorded in m_actions, and menus also in m_menus, so all
 * later calls look up names and do nothing for an unknown name. Enabling passes through
 * setEnabled, which combines each request with the unavailability recorded by setUnavailable.
 * build must run first, since before it every lookup returns null.
 */
#include "menutree.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace larkspan::browser {

namespace {

// Submenu sends the rows after it into a new submenu until EndSubmenu, which returns to the top
// menu rather than to an enclosing submenu, so nesting is effectively one level.
enum class Kind { Item, Separator, Submenu, EndSubmenu };

// name becomes both the objectName and the lookup key; an EndSubmenu row's name is never used. An
// empty shortcut means the item gets no key sequence.
struct Row
{
    Kind kind;
    const char16_t *name;
    const char16_t *caption = u"";
    const char16_t *shortcut = u"";
};

// A TopMenu with inBar false is a context menu: it is built and registered like the others but
// never added to the bar.
struct TopMenu
{
    const char16_t *name;
    const char16_t *caption;
    bool inBar;
    std::vector<Row> rows;
};

// The function-local static is built on the first call and shared by every later build.
const std::vector<TopMenu> &menuTable()
{
    static const std::vector<TopMenu> table = {
        {u"mnuFile", u"&File", true, {
            {Kind::Submenu, u"mnuFileNew", u"&New"},
            {Kind::Item, u"mnuFileNewApp", u"&Application"},
            {Kind::Item, u"mnuFileNewClass", u"Clas&s"},
            {Kind::Item, u"mnuFileNewCode", u"Pr&ocedure"},
            {Kind::EndSubmenu, u""},
            {Kind::Separator, u"mnuFileS2"},
            {Kind::Item, u"mnuFileImport", u"&Import from Code File", u"Ctrl+I"},
            {Kind::Item, u"mnuFileExportCurrent", u"Expor&t Current Code", u"Ctrl+T"},
            {Kind::Item, u"mnuFileExportSel", u"Expo&rt Selected Content", u"Ctrl+R"},
            {Kind::Separator, u"mnuFileS1"},
            {Kind::Item, u"mnuFileExist", u"Add Existing Class"},
            {Kind::Separator, u"mnuFileS3"},
            {Kind::Item, u"mnuFileDelete", u"&Delete Selected Content"},
            {Kind::Separator, u"mnuFileSepartor"},
            {Kind::Item, u"mnuFilePrint", u"&Print Results", u"Ctrl+P"},
            {Kind::Separator, u"mnuFileSepartor2"},
            {Kind::Item, u"mnuFileExit", u"E&xit", u"Ctrl+X"},
        }},
        {u"mnuEdit", u"&Edit", true, {
            {Kind::Submenu, u"mnuEditDisplay", u"Page"},
            {Kind::Item, u"mnuEditDisplayCopy", u"&Copy", u"Ctrl+C"},
            {Kind::Item, u"mnuEditDisplayClear", u"Clea&r"},
            {Kind::Item, u"mnuEditDisplaySelectAll", u"&Select All", u"Ctrl+S"},
            {Kind::Separator, u"mnuEditSepartor1"},
            {Kind::Item, u"mnuEditDisplayWrap", u"&Wrap"},
            {Kind::Separator, u"mnuEditSepartor2"},
            {Kind::Item, u"mnuEditDisplayFind", u"&Find", u"Ctrl+F"},
            {Kind::EndSubmenu, u""},
            {Kind::Separator, u"mnuEditSepator3"},
            {Kind::Item, u"mnuEditApp", u"&Application", u"Ctrl+A"},
            {Kind::Item, u"mnuEditClass", u"Class/&Module", u"Ctrl+M"},
            {Kind::Item, u"mnuEditCode", u"Pr&ocedure", u"Ctrl+O"},
            {Kind::Separator, u"mnuEditSepartor4"},
            {Kind::Item, u"mnuEditLanguage", u"&Language", u"Ctrl+L"},
            {Kind::Item, u"mnuEditNoise", u"Noise &Words", u"Ctrl+W"},
        }},
        {u"mnuIndex", u"&Index", true, {
            {Kind::Item, u"mnuIndexEdit", u"&Edit Selected Index", u"Ctrl+E"},
            {Kind::Item, u"mnuIndexDel", u"&Delete Selected Index", u"Ctrl+D"},
        }},
        {u"mnuUtiliti", u"&Utilities", true, {
            {Kind::Submenu, u"mnuUtilityDBUtilities", u"Data&base Utilities"},
            {Kind::Item, u"mnuUtilityCompactDB", u"Co&mpact and Repair Database"},
            {Kind::EndSubmenu, u""},
            {Kind::Item, u"mnuUtilityConfig", u"Config&uration...", u"Ctrl+U"},
        }},
        {u"mnuHelp", u"&Help", true, {
            {Kind::Item, u"mnuHelpHelp", u"Larkspan &Help", u"F1"},
            {Kind::Item, u"mnuHelpAbout", u"&About Larkspan"},
        }},
        {u"mnuEditHide", u"EditHide", false, {
            {Kind::Item, u"mnuEditHideCopy", u"&Copy"},
            {Kind::Item, u"mnuEditHideClear", u"Clea&r"},
            {Kind::Item, u"mnuEditHideSelect", u"&Select All"},
            {Kind::Item, u"mnuEditHideWrap", u"&Wrap"},
            {Kind::Separator, u"mnuEditHideSeparator1"},
            {Kind::Item, u"mnuEditHideFind", u"&Find"},
            {Kind::Separator, u"mnuEditHideSeparator"},
            {Kind::Item, u"mnuEditHideEdit", u"&Edit"},
            {Kind::Item, u"mnuEditHideExport", u"Expor&t"},
        }},
        {u"mnuClassHide", u"ClassHide", false, {
            {Kind::Item, u"mnuClassHideEdit", u"&Edit"},
            {Kind::Item, u"mnuClassHideExport", u"Expor&t"},
            {Kind::Item, u"mnuClassHideDelete", u"&Delete"},
            {Kind::Item, u"mnuClassHideRename", u"&Rename"},
            {Kind::Separator, u"mnuClassHideSeparator"},
            {Kind::Item, u"mnuClassHideAdd", u"Add &New"},
            {Kind::Item, u"mnuClassHideAddExist", u"Add Exi&sting"},
        }},
        {u"mnuBkmkHide", u"BookmarkHide", false, {
            {Kind::Item, u"mnuBkmkHideDisplay", u"Displa&y"},
            {Kind::Item, u"mnuBkmkHideRemove", u"&Remove"},
            {Kind::Item, u"mnuBkmkHideAdd", u"&Add"},
        }},
        {u"mnuZoomHide", u"ZoomHide", false, {
            {Kind::Item, u"mnuZoomHideSelect", u"&Select All"},
            {Kind::Item, u"mnuZoomHideCopy", u"&Copy"},
            {Kind::Item, u"mnuZoomHideFind", u"&Find"},
        }},
    };
    return table;
}

// Converts a null-terminated UTF-16 literal from the table into a QString.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

// QHash::insert replaces an existing entry, so a second build would create a fresh set of menus
// and repoint every name at the new objects.
void MenuTree::build(QMainWindow &window)
{
    QMenuBar *bar = window.menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    for (const TopMenu &top : menuTable()) {
        const QString topName = str(top.name);
        // The parent is the bar for bar menus and the window for context menus, so Qt deletes
        // every menu with its parent.
        auto *menu = new QMenu(str(top.caption), top.inBar ? static_cast<QWidget *>(bar) : &window);
        menu->setObjectName(topName);
        // The menu action shares the menu's name so that action(name) can enable or disable a
        // whole top menu.
        menu->menuAction()->setObjectName(topName);
        m_menus.insert(topName, menu);
        m_actions.insert(topName, menu->menuAction());
        if (top.inBar)
            bar->addMenu(menu);

        // The menu that rows are currently added to; Submenu and EndSubmenu switch it.
        QMenu *target = menu;
        for (const Row &row : top.rows) {
            const QString name = str(row.name);
            switch (row.kind) {
            case Kind::Submenu: {
                QMenu *sub = target->addMenu(str(row.caption));
                sub->setObjectName(name);
                sub->menuAction()->setObjectName(name);
                m_menus.insert(name, sub);
                m_actions.insert(name, sub->menuAction());
                // Rows up to the next EndSubmenu go into sub; for example mnuFileNewApp lands in
                // the New submenu, not in File.
                target = sub;
                break;
            }
            case Kind::EndSubmenu:
                // Returns to the top menu, so mnuFileS2 after the End row is added to File itself.
                target = menu;
                break;
            case Kind::Separator: {
                // Separators are registered by name too, so they can be looked up like items.
                QAction *sep = target->addSeparator();
                sep->setObjectName(name);
                m_actions.insert(name, sep);
                break;
            }
            case Kind::Item: {
                QAction *item = target->addAction(str(row.caption));
                item->setObjectName(name);
                const QString shortcut = str(row.shortcut);
                // An empty shortcut string leaves the item without a key sequence or shortcut
                // context.
                if (!shortcut.isEmpty()) {
                    item->setShortcut(QKeySequence(shortcut));
                    // Shortcuts work in every child window of the main window.
                    item->setShortcutContext(Qt::WindowShortcut);
                }
                m_actions.insert(name, item);
                break;
            }
            }
        }
    }
    // Both Wrap items toggle. value() returns null for a missing name, so these names must match
    // table entries.
    for (const QString &wrapItem : {QStringLiteral("mnuEditDisplayWrap"), QStringLiteral("mnuEditHideWrap")})
        m_actions.value(wrapItem)->setCheckable(true);
}

// Builds a new hash on each call. Several items share one window: four items open fExport and
// three open fApplication.
QHash<QString, QString> MenuTree::commandWindows()
{
    return {
        {QStringLiteral("mnuFileNewApp"), QStringLiteral("fApplication")},
        {QStringLiteral("mnuFileNewClass"), QStringLiteral("fClass")},
        {QStringLiteral("mnuFileNewCode"), QStringLiteral("fCode")},
        {QStringLiteral("mnuFileImport"), QStringLiteral("fImport")},
        {QStringLiteral("mnuFileExportCurrent"), QStringLiteral("fExport")},
        {QStringLiteral("mnuFileExportSel"), QStringLiteral("fExport")},
        {QStringLiteral("mnuFileExist"), QStringLiteral("fAddClass")},
        {QStringLiteral("mnuEditDisplayFind"), QStringLiteral("fFind")},
        {QStringLiteral("mnuEditApp"), QStringLiteral("fApplication")},
        {QStringLiteral("mnuEditClass"), QStringLiteral("fClass")},
        {QStringLiteral("mnuEditCode"), QStringLiteral("fCode")},
        {QStringLiteral("mnuEditLanguage"), QStringLiteral("fLanguage")},
        {QStringLiteral("mnuEditNoise"), QStringLiteral("fCommonWord")},
        {QStringLiteral("mnuIndexEdit"), QStringLiteral("fEditSearchWord")},
        {QStringLiteral("mnuUtilityConfig"), QStringLiteral("fConfigure")},
        {QStringLiteral("mnuHelpAbout"), QStringLiteral("fAbout")},
        {QStringLiteral("mnuEditHideFind"), QStringLiteral("fFind")},
        {QStringLiteral("mnuEditHideEdit"), QStringLiteral("fCode")},
        {QStringLiteral("mnuEditHideExport"), QStringLiteral("fExport")},
        {QStringLiteral("mnuClassHideEdit"), QStringLiteral("fApplication")},
        {QStringLiteral("mnuClassHideExport"), QStringLiteral("fExport")},
        {QStringLiteral("mnuClassHideAdd"), QStringLiteral("fApplication")},
        {QStringLiteral("mnuClassHideAddExist"), QStringLiteral("fAddClass")},
        {QStringLiteral("mnuZoomHideFind"), QStringLiteral("fFind")},
    };
}

// Null for an unknown name or when build has not run.
QAction *MenuTree::action(const QString &name) const
{
    return m_actions.value(name);
}

// Holds only top menus and submenus; plain items are reached through action().
QMenu *MenuTree::menu(const QString &name) const
{
    return m_menus.value(name);
}

// The name is recorded even if no action has it yet, and nothing shown ever removes it, so the
// item stays disabled for good.
void MenuTree::setUnavailable(const QString &name)
{
    m_unavailable.insert(name);
    if (QAction *a = action(name))
        a->setEnabled(false);
}

// The request is combined with availability: setEnabled(name, true) on an item passed to
// setUnavailable still disables it.
void MenuTree::setEnabled(const QString &name, bool enabled)
{
    if (QAction *a = action(name))
        a->setEnabled(enabled && isAvailable(name));
}

// False for an unknown name as well as for a disabled item.
bool MenuTree::isEnabled(const QString &name) const
{
    const QAction *a = action(name);
    return a && a->isEnabled();
}

// Qt changes the checked state only of checkable actions, which here means the two Wrap items.
void MenuTree::setChecked(const QString &name, bool checked)
{
    if (QAction *a = action(name))
        a->setChecked(checked);
}

// An '&' in the new caption marks the mnemonic, as in the table.
void MenuTree::setCaption(const QString &name, const QString &caption)
{
    if (QAction *a = action(name))
        a->setText(caption);
}

} // namespace larkspan::browser
