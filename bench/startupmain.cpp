// larkspan-bench-startup: the program's start-up road on a library, for
// `larkspan-bench run` to time from process start. It prints one line,
// "ready <top-level tree nodes> <index words>", as soon as the main window is
// shown with its contents tree filled and its index list knowing every word,
// the rows on the screen read (a long list's others may still be arriving
// from the reader's thread, as they do in the program), then shuts down as
// the program does. It writes the window settings back on the way out, so it is
// given a copy of the library.
//
// Kept apart from larkspan-bench, which links the UI-free core only.

#include "nullmessages.h"

#include "browser/mainwindow.h"
#include "browser/windowregistry.h"
#include "datastore/library.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTextStream>
#include <QTreeWidget>

using namespace larkspan;

int main(int argc, char **argv)
{
    // No display is needed, or wanted: what is timed is the program's own work.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: larkspan-bench-startup DIR\n";
        return 2;
    }

    bench::NullMessages messages;
    datastore::Library lib(messages, QDir(args.at(1)).absolutePath());
    browser::WindowRegistry windows;
    browser::MainWindow window(lib, windows);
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

    window.close();
    return 0;
}
