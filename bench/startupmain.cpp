// larkspan-bench-startup: the program's start-up road on a library, for
// `larkspan-bench run` to time from process start. It prints one line,
// "ready <top-level tree nodes> <index words>", as soon as the main window is
// shown with its contents tree filled and its index list knowing every word,
// the rows on the screen read (a long list's others may still be arriving
// from the reader's thread, as they do in the program), then shuts down as
// the program does. It writes the window settings back on the way out, so it is
// given a copy of the library.
//
// With `--search KIND WORDS` (KIND code, comment, name or keyword; given
// again for more searches) it then runs each search through the search pane
// of the started window, as a user's List Topic does, and prints
// "search KIND WORDS: N rows" or "search KIND WORDS failed: <the box>": the
// searches of the program's own process, for runs under the system's limits.
//
// Kept apart from larkspan-bench, which links the UI-free core only.

#include "nullmessages.h"

#include "browser/mainwindow.h"
#include "browser/panewindow.h"
#include "browser/windowregistry.h"
#include "datastore/library.h"
#include "search/searchpane.h"
#include "search/searchwindows.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>

using namespace larkspan;

namespace {

const QStringList SearchKinds = {QStringLiteral("keyword"), QStringLiteral("name"), QStringLiteral("code"),
                                 QStringLiteral("comment")};

// The pane's option of each kind, in the order of SearchKinds.
const QStringList KindOptions = {QStringLiteral("optnKeyword"), QStringLiteral("optnFunction"),
                                 QStringLiteral("optnCode"), QStringLiteral("optnComment")};

struct Search
{
    QString kind;
    QString words;
};

// List Topic in the search pane for each search, one line each.
void runSearches(browser::MainWindow &window, bench::NullMessages &messages, const QList<Search> &searches)
{
    QTextStream out(stdout);
    window.showSearchPane();
    browser::PaneWindow *pane = window.paneWindow(browser::Pane::Search);
    search::SearchPane *searchPane = search::searchPaneOf(pane);
    if (!searchPane) {
        out << "search pane missing" << Qt::endl;
        return;
    }
    for (const Search &s : searches) {
        messages.clear();
        pane->findChild<QLineEdit *>(QStringLiteral("txtSearch"))->setText(s.words);
        pane->findChild<QRadioButton *>(KindOptions.at(SearchKinds.indexOf(s.kind)))->setChecked(true);
        searchPane->listTopics();
        QApplication::processEvents();
        out << "search " << s.kind << ' ' << s.words;
        if (const QString error = messages.firstError(); !error.isEmpty())
            out << " failed: " << QString(error).replace(u'\n', u' ') << Qt::endl;
        else
            out << ": " << pane->findChild<QTreeView *>(QStringLiteral("lstVwSearch"))->model()->rowCount()
                << " rows" << Qt::endl;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does, before Qt builds anything.
    if (!browser::MainWindow::roomToStart())
        return 1;
    // No display is needed, or wanted: what is timed is the program's own work.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    QList<Search> searches;
    for (qsizetype i = 2; i + 2 < args.size() && args.at(i) == QStringLiteral("--search")
                          && SearchKinds.contains(args.at(i + 1));
         i += 3)
        searches.append({args.at(i + 1), args.at(i + 2)});
    if (args.size() != 2 + 3 * searches.size()) {
        QTextStream(stderr) << "usage: larkspan-bench-startup DIR [--search code|comment|name|keyword WORDS]...\n";
        return 2;
    }

    bench::NullMessages messages;
    datastore::Library lib(messages, QDir(args.at(1)).absolutePath());
    browser::WindowRegistry windows;
    // The search pane only when searches are asked for: the start-up timed
    // is the same as before.
    std::vector<browser::MainWindow::WindowInstaller> installers;
    if (!searches.isEmpty())
        installers.push_back(search::registerSearchWindows);
    browser::MainWindow window(lib, windows, installers);
    if (!window.startUp()) {
        QTextStream err(stderr);
        for (const auto &box : std::as_const(messages.shown))
            err << box.text << '\n';
        return 1;
    }
    QApplication::processEvents();

    const auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("trVwClass"));
    const auto *index = window.findChild<QListView *>(QStringLiteral("lstIndex"));
    QTextStream(stdout) << "ready " << (tree ? tree->topLevelItemCount() : -1) << ' ' << (index ? index->model()->rowCount() : -1)
                        << Qt::endl;
    if (!searches.isEmpty())
        runSearches(window, messages, searches);

    window.close();
    return 0;
}
