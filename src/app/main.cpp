#include "app/qtmessageservice.h"
#include "browser/helpviewer.h"
#include "browser/mainwindow.h"
#include "browser/windowregistry.h"
#include "datastore/library.h"
#include "editing/editingwindows.h"
#include "importexport/core/parsertables.h"
#include "importexport/importexportwindows.h"
#include "search/searchwindows.h"

#include <QApplication>

using namespace larkspan;

int main(int argc, char **argv)
{
    // Before Qt builds anything: below the room the program needs under a
    // limit on the address space it says so and ends.
    if (!browser::MainWindow::roomToStart())
        return 1;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspan"));

    app::QtMessageService messages;
    // One help window for the whole run, shown again by every request.
    browser::HelpViewer help;
    messages.helpViewer = [&help](const QString &address) { help.open(address); };
    datastore::Library lib(messages);
    browser::WindowRegistry windows;
    // The windows of editing, search, import and export, opened by the
    // browser's commands by name.
    browser::MainWindow window(lib, windows,
                               {editing::registerEditingWindows, search::registerSearchWindows,
                                importexport::registerImportExportWindows});
    messages.setParentWindow(&window);
    // The parsers' fixed tables are built before any import needs them; the
    // noise words come with the library, at the main window's start-up.
    importexport::initImportTables();
    // The main window is the program: its start-up opens the library, and
    // when that fails the program ends without it.
    if (!window.startUp())
        return 1;
    const int status = QApplication::exec();
    importexport::releaseExportRecordset();
    return status;
}
