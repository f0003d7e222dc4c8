#pragma once

#include <QMdiSubWindow>

#include <functional>

class QListView;
class QTreeWidget;

namespace larkspan::browser {

class IndexWordModel;
class KeyedTree;

// A child window of the main window: the page or a navigation pane. It has
// a title and a close box only. Closing it by the user only hides it; it
// really closes once the main window has set parentUnloading at shut-down.
class PaneWindow : public QMdiSubWindow
{
    Q_OBJECT

public:
    PaneWindow(const QString &name, const QString &caption, QWidget *parent = nullptr);

    bool parentUnloading() const { return m_parentUnloading; }
    void setParentUnloading(bool value) { m_parentUnloading = value; }

    // The pane's unload work; answers whether the window really closes.
    std::function<bool(PaneWindow &)> onUnload;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_parentUnloading = false;
};

// The navigation panes with their controls. Their behaviour beyond loading,
// layout and closing belongs to the panes' own commands.
PaneWindow *createContentsPane(QWidget *parent);    // "fContents", tree trVwClass
PaneWindow *createIndexPane(QWidget *parent);       // "fIndex", list lstIndex
PaneWindow *createSearchPane(QWidget *parent);      // "fSearch"
PaneWindow *createBookmarkPane(QWidget *parent);    // "fBookmark", list lstVwFavorite

KeyedTree *contentsTree(QWidget *contentsPane);
QListView *indexList(QWidget *indexPane);
IndexWordModel *indexWords(QWidget *indexPane);   // the list's words

} // namespace larkspan::browser
