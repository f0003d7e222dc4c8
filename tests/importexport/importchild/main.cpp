// Imports a folder of source files into a library again and again, each
// time as a new application "Kill n". The import crash test kills it at
// random moments and then checks the file.
//
// Usage: larkspan_importchild LIBRARY_FOLDER SOURCE_FOLDER FIRST_SERIAL
// Prints "ready" once its first import is in. Exits 3 when the import shows
// an error, and by itself after a while, should nobody kill it.

#include "datastore/library.h"
#include "importexport/road/importroad.h"
#include "scriptedmessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace larkspan;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    testsupport::ScriptedMessages messages;
    datastore::Library lib(messages, args.at(1));
    datastore::openDatabase(lib);
    if (!lib.connection())
        return 3;
    importexport::ImportFace face;
    importexport::ImportRoad road(lib, face);
    importexport::ImportRequest request;
    request.appPath = args.at(2);
    request.files = QDir(args.at(2)).entryList(QDir::Files, QDir::Name);
    request.languageText = QStringLiteral("Visual Basic");

    int serial = args.at(3).toInt();
    QElapsedTimer clock;
    clock.start();
    bool first = true;
    while (clock.elapsed() < 30000) {
        request.appName = QStringLiteral("Kill %1").arg(serial++);
        road.run(request);
        for (const auto &box : messages.shown) {
            if (box.text != QStringLiteral("The code has been successfully imported.")) {
                std::fprintf(stderr, "%s\n", qPrintable(box.text));
                return 3;
            }
        }
        messages.clear();
        if (first) {
            std::printf("ready\n");
            std::fflush(stdout);
            first = false;
        }
    }
    return 0;
}
