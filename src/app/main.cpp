#include "app/qtmessageservice.h"
#include "datastore/library.h"

#include <QApplication>
#include <QMainWindow>

using namespace larkspan;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspan"));

    app::QtMessageService messages;
    datastore::Library lib(messages);
    datastore::openDatabase(lib);
    if (lib.abortRequested)
        return 1;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Larkspan"));
    messages.setParentWindow(&window);
    window.resize(900, 650);
    window.show();
    const int rc = QApplication::exec();
    datastore::closeDatabase(lib);
    return rc;
}
