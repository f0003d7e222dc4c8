// Saves pictures of the main window on a given library for a look by eye:
//   larkspan-browser-shots LIBRARY_FOLDER OUT_FOLDER
// The library is copied to a temporary folder first and never changed.
#include "browser/keyedtree.h"
#include "browser/mainwindow.h"
#include "browser/pagewindow.h"
#include "browser/panewindow.h"
#include "browser/statuspanels.h"
#include "browser/windowregistry.h"
#include "datastore/library.h"
#include "scriptedmessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace larkspan;

namespace {

bool save(QWidget &w, const QString &path)
{
    QApplication::processEvents();
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIBRARY_FOLDER OUT_FOLDER\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    const QString source = QDir(QString::fromLocal8Bit(argv[1])).filePath(datastore::LibraryFileName);
    if (!QFile::copy(source, QDir(home.path()).filePath(datastore::LibraryFileName))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());

    testsupport::ScriptedMessages messages;
    datastore::Library lib(messages, home.path());
    browser::WindowRegistry windows;
    // Contents on the left, favorites on the right, as a user would have them.
    datastore::openDatabase(lib);
    (void)lib.connection()->execute(QStringLiteral(
        "UPDATE tblWindowSize SET tWidth = 15000, tHeight = 10500, leftChildIndex = 1, rightChildIndex = 4, "
        "leftChildWidth = 3600, rightChildWidth = 3600, fContentPos = 'left', fIndexPos = 'left', "
        "fSearchPos = 'right', fBookmarkPos = 'right', wrap = 0"));
    browser::MainWindow w(lib, windows);
    if (!w.startUp())
        return 1;

    browser::KeyedTree *tree = browser::contentsTree(w.loadedPane(browser::Pane::Contents));
    QTreeWidgetItem *app1 = tree->topLevelItem(tree->topLevelItemCount() > 1 ? 1 : 0);
    tree->expandItem(app1);
    QTreeWidgetItem *firstClass = app1->childCount() > 0 ? app1->child(0) : nullptr;
    int codeID = 0;
    if (firstClass) {
        tree->expandItem(firstClass);
        if (firstClass->childCount() > 0) {
            QTreeWidgetItem *proc = firstClass->child(0);
            tree->setCurrentItem(proc);
            codeID = browser::KeyedTree::keyOf(proc).section(u'c', -1).toInt();
        }
    }
    w.openOnPage(codeID, QStringLiteral("c"));
    bool ok = save(w, out.filePath(QStringLiteral("1-contents-page-bookmark.png")));
    // The status bar three times as large, to see which panel stands raised.
    const QPixmap bar = w.statusPanels()->grab();
    ok = bar.scaled(bar.size() * 3).save(out.filePath(QStringLiteral("1-status-bar-x3.png"))) && ok;

    // A second pane on the left, as after a change of sides: the index
    // shown over the contents pane, and the search pane on the right.
    w.state().indexShown = true;
    w.state().fIndexPos = QStringLiteral("left");
    browser::PaneWindow *index = w.paneWindow(browser::Pane::Index);
    w.dockLeftPane(*index);
    index->show();
    if (QListView *list = browser::indexList(index); list && list->model()->rowCount() > 3)
        list->setCurrentIndex(list->model()->index(3, 0));
    w.showPane(browser::Pane::Search);
    w.arrangePagePane();
    w.adjustment();
    ok = save(w, out.filePath(QStringLiteral("2-two-left-search-right.png"))) && ok;

    // The page not wrapping its lines, on a narrow window.
    w.state().wrap = true;
    w.resize(700, 520);
    w.openOnPage(codeID, QStringLiteral("c"));
    ok = save(w, out.filePath(QStringLiteral("3-unwrapped-narrow.png"))) && ok;

    w.close();
    return ok ? 0 : 1;
}
