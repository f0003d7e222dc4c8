#pragma once

#include "windowregistry.h"

#include <QObject>
#include <QString>

class QTextEdit;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class KeyedTree;
class MainWindow;
class PageView;

// The main window's commands: the library item commands of the File and
// Edit menus and of the tree popup, the page's commands (and those of the
// zoom window's text), and the program commands. The Index menu and the
// favorites popup belong to their panes. Each menu item runs one of these; an item that is disabled
// cannot run, by click or by shortcut, so the commands assume the target
// their item's enabling promised and do nothing when it is missing.
class Commands final : public QObject
{
    Q_OBJECT

public:
    Commands(MainWindow &main, datastore::Library &lib);

    // File > New and the tree popup's Add New.
    void newApplication();
    void newClass();
    void newProcedure();
    void addNew();
    void addExisting();
    void importFiles();

    // The selected node of the contents tree.
    void editSelectedItem();
    void editApplication();
    void editClass();
    void editProcedure();
    void renameSelected();
    void deleteSelected();
    void exportSelected();

    // The item the page shows.
    void editPageItem();
    void exportCurrent();

    // The page, and the zoom window's text.
    void copyPage();
    void clearPage();
    void selectAllPage();
    void toggleWrap();
    void findInPage();
    void printPage();
    void copyZoom();
    void selectAllZoom();
    void findInZoom();

    // Program commands.
    void editLanguages();
    void editNoiseWords();
    void compactDatabase();
    void configure();
    void help();

private:
    void connectItems();
    // Opens the window through the registry with the current selection.
    void open(WindowRequest request);
    // The edit dialogs of the current application, class and procedure,
    // opened from the selected node; `code` reports a failed look-up.
    void openApplicationDialog(int code);
    void openClassDialog(int code);
    void openProcedureDialog(int code);
    // False when the item of that kind is not stored: another program
    // deleted it, which is said (sayItemGone), and its node, the selected
    // one or the node of its level above it, leaves the tree. False too
    // after a failed look-up (reported with `code`).
    bool stillStored(int code, int ownerType, int id);
    // The contents tree's selected node; empty for none (or a placeholder,
    // which stands for no item).
    QString selectedKey() const;
    QString selectedText() const;
    KeyedTree *tree() const;
    PageView *pageView() const;
    QTextEdit *zoomText() const;

    MainWindow &m_main;
    datastore::Library &m_lib;
};

} // namespace larkspan::browser
