#pragma once

// A started main window with the editing windows registered, for the item
// editor tests. Modal dialogs named in `scripts` do not run their own loop:
// they are shown, the script plays the user's part, and they are closed.
#include "../browser/commandfixture.h"
#include "../datastore/libraryinvariants.h"

#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "editing/editingwindows.h"

#include <QDialog>
#include <QHash>
#include <QTest>

#include <functional>

namespace larkspan::testsupport {

class ScriptedRegistry final : public browser::WindowRegistry
{
public:
    // What the user does in a modal dialog, by the dialog's name.
    QHash<QString, std::function<void(QWidget *)>> scripts;
    QStringList modalOpened;

    bool open(const browser::WindowRequest &request) override
    {
        if (request.modality != browser::Modality::Modal)
            return WindowRegistry::open(request);
        modalOpened << request.name;
        browser::WindowRequest shown = request;
        shown.modality = browser::Modality::Modeless;
        if (!WindowRegistry::open(shown))
            return false;
        QWidget *w = loaded(request.name);
        if (const auto script = scripts.value(request.name))
            script(w);
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
        return true;
    }
};

struct EditorWindow
{
    explicit EditorWindow(const std::function<void(TempLibrary &)> &prepare = fillSmallLibrary)
    {
        t.exec(u"UPDATE tblWindowSize SET tWidth = 12000, tHeight = 9000, leftChildIndex = 1, "
               "rightChildIndex = 3, leftChildWidth = 3000, rightChildWidth = 3000, fContentPos = 'left', "
               "fIndexPos = 'right', fSearchPos = 'right', fBookmarkPos = 'right', wrap = 0 WHERE w_hID = 1"_qs);
        if (prepare)
            prepare(t);
        w = std::make_unique<browser::MainWindow>(t.lib(), registry,
                                                  std::vector<browser::MainWindow::WindowInstaller>{
                                                      editing::registerEditingWindows});
        started = w->startUp();
    }

    browser::KeyedTree &tree() const { return *browser::contentsTree(w->loadedPane(browser::Pane::Contents)); }

    void selectNode(const QString &key) { clickNode(*w, key); }

    QAction *action(const QString &name) const { return w->menus().action(name); }

    template <typename T>
    T *window(const QString &name) const
    {
        return qobject_cast<T *>(registry.loaded(name));
    }

    QString nodeText(const QString &key) const
    {
        const QTreeWidgetItem *item = tree().node(key);
        return item ? item->text(0) : QString();
    }

    // The library is sound: the engine's own check and no dangling row.
    void verifySound()
    {
        QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
        QCOMPARE(danglingReferences(t.db()), QStringList());
    }

    TempLibrary t;
    ScriptedRegistry registry;
    std::unique_ptr<browser::MainWindow> w;
    bool started = false;
};

} // namespace larkspan::testsupport
