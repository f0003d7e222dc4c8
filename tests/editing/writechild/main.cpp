// Imports five modules into a library of its own and, when the event loop
// is let in after the third, makes one of the user's writes through the
// program's windows. It prints what the user saw and where its folders
// are, then waits there: the test of writes during an import kills it.
//
// Usage: larkspan_writechild WRITER (the number of an importwrites::Writer)

#include "../importwrites.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace larkspan;
using namespace importwrites;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const auto writer = static_cast<Writer>(QByteArray(argv[1]).toInt());
    auto e = std::make_unique<EditorWindow>(fillLibrary);
    if (!e->started)
        return 3;
    QTemporaryDir sources;
    sources.setAutoRemove(false);   // the test removes it after the kill
    const QStringList files = writeModules(sources.path(), 5);
    const Prepared prepared = prepare(*e, writer);

    PausingFace face;
    face.onPause = [&] {
        const Outcome o = act(*e, writer, prepared);
        std::printf("outcome %d %d %d %d\nlibrary %s\nsources %s\n", int(o.claimed), int(o.told), int(o.kept), o.key,
                    qPrintable(e->t.folder()), qPrintable(sources.path()));
        std::fflush(stdout);
        // The run stays in its turn of the event loop until the kill.
        for (;;)
            QThread::sleep(1);
    };
    importexport::ImportRoad road(e->t.lib(), face);
    road.setClock(targetClock(face));
    road.run(request(sources.path(), files));
    std::fprintf(stderr, "the import never let the event loop in\n");
    return 4;
}
