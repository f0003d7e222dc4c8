#pragma once

// A started main window for the menu and command tests: the windows of
// later subsystems stand in a recording registry, the contents pane is
// docked on the left and the index pane on the right.
#include "browser/contentspane.h"
#include "browser/keyedtree.h"
#include "browser/mainwindow.h"
#include "browser/pagewindow.h"
#include "browser/panewindow.h"
#include "browser/windowregistry.h"
#include "libraryfixture.h"

#include <QStringList>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace larkspan::testsupport {

// Records what the commands ask of the windows it stands in for, instead of
// showing them; every other window opens as in the program, except that a
// modal window with a script is shown without blocking and handed to its
// script, which plays the user's part.
class RecordingRegistry final : public browser::WindowRegistry
{
public:
    QStringList available;
    QList<browser::WindowRequest> requests;
    std::map<QString, std::function<void(QWidget *)>> scripts;

    bool canOpen(const QString &name) const override
    {
        return available.contains(name) || WindowRegistry::canOpen(name);
    }
    bool open(const browser::WindowRequest &request) override
    {
        if (available.contains(request.name)) {
            requests << request;
            return true;
        }
        const auto script = scripts.find(request.name);
        if (request.modality != browser::Modality::Modal || script == scripts.end())
            return WindowRegistry::open(request);
        browser::WindowRequest shown = request;
        shown.modality = browser::Modality::Modeless;
        if (!WindowRegistry::open(shown))
            return false;
        script->second(window(request.name));
        return true;
    }
};

// Every window that a menu command opens.
inline QStringList commandWindowNames()
{
    return {u"fApplication"_qs, u"fClass"_qs,     u"fCode"_qs,        u"fAddClass"_qs,
            u"fAddCode"_qs,     u"fImport"_qs,    u"fExport"_qs,      u"fLanguage"_qs,
            u"fCommonWord"_qs,  u"fConfigure"_qs, u"fEditSearchWord"_qs, u"fFind"_qs};
}

// Clicks the contents tree's node, as the user would: its branch is
// expanded, it becomes the selected node and the menus follow it. An empty
// key leaves no node selected.
inline void clickNode(browser::MainWindow &w, const QString &key)
{
    browser::KeyedTree &t = *browser::contentsTree(w.loadedPane(browser::Pane::Contents));
    for (int k = 1; k <= key.size(); ++k) {
        const QString prefix = key.left(k);
        if ((k == key.size() || key.at(k).isLetter()) && t.node(prefix))
            t.expandItem(t.node(prefix));
    }
    if (key.isEmpty()) {
        t.clearSelection();
        t.setCurrentItem(nullptr);
    } else {
        QVERIFY2(t.selectNode(key), qPrintable(key));
    }
    browser::ContentsPane *pane = browser::contentsPaneOf(w.loadedPane(browser::Pane::Contents));
    QVERIFY(pane);
    pane->click();
}

struct StartedWindow
{
    explicit StartedWindow(const std::function<void(TempLibrary &)> &prepare = fillSmallLibrary,
                           const QStringList &available = commandWindowNames())
    {
        t.exec(u"UPDATE tblWindowSize SET tWidth = 12000, tHeight = 9000, leftChildIndex = 1, "
               "rightChildIndex = 3, leftChildWidth = 3000, rightChildWidth = 3000, fContentPos = 'left', "
               "fIndexPos = 'right', fSearchPos = 'right', fBookmarkPos = 'right', wrap = 0 WHERE w_hID = 1"_qs);
        if (prepare)
            prepare(t);
        registry.available = available;
        w = std::make_unique<browser::MainWindow>(t.lib(), registry);
        started = w->startUp();
    }

    browser::KeyedTree &tree() const { return *browser::contentsTree(w->loadedPane(browser::Pane::Contents)); }

    // Clicks the node, as the user would (see clickNode).
    void selectNode(const QString &key) { clickNode(*w, key); }

    QAction *action(const QString &name) const { return w->menus().action(name); }

    TempLibrary t;
    RecordingRegistry registry;
    std::unique_ptr<browser::MainWindow> w;   // goes first, before the registry and the library
    bool started = false;
};

} // namespace larkspan::testsupport
