// Writes the user makes while an import stores its files: an editor's Save
// of a new and of an existing procedure, a delete and a rename in the tree
// and an index word edit, each clicked while the import lets the event loop
// in after a file, against each way the run can go on: Stop there, a
// refused row that makes a later batch be stored again, and the program
// killed after the write was answered. Afterwards the write is in the
// library, or it was refused, the user was told and the window still holds
// what was typed (a name typed into the tree goes back to the stored one);
// and an editor never holds a key that names another item.
#include "importwrites.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace larkspan;
using namespace importwrites;

namespace {

enum class Ending { Stop, StoredAgain, Killed };

// What the child reports before it is killed: its outcome line and the
// folders it leaves behind.
struct ChildReport
{
    Outcome outcome;
    QString library;
    QString sources;
    QString error;
};

ChildReport runAndKillChild(Writer writer)
{
    ChildReport report;
    QProcess child;
    child.setProgram(QStringLiteral(LARKSPAN_WRITE_CHILD));
    child.setArguments({QString::number(static_cast<int>(writer))});
    child.start();
    if (!child.waitForStarted(10000)) {
        report.error = child.errorString();
        return report;
    }
    QByteArray out;
    while (!out.contains("sources ") || !out.endsWith('\n')) {
        if (!child.waitForReadyRead(60000)) {
            report.error = QStringLiteral("no report: ") + QString::fromLocal8Bit(child.readAllStandardError());
            child.kill();
            child.waitForFinished(5000);
            return report;
        }
        out += child.readAllStandardOutput();
    }
    // The write has been answered; the run is still under way.
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.value(0) == "outcome" && parts.size() == 5)
            report.outcome = {parts.at(1) == "1", parts.at(2) == "1", parts.at(3) == "1", parts.at(4).toInt()};
        else if (parts.value(0) == "library")
            report.library = QString::fromLocal8Bit(line.mid(8));
        else if (parts.value(0) == "sources")
            report.sources = QString::fromLocal8Bit(line.mid(8));
    }
    return report;
}

QStringList demoClasses(datastore::Connection &db)
{
    QStringList names;
    auto rs = db.query(QStringLiteral("SELECT c.className FROM tblClass c JOIN tblApplication a ON a.appID = c.appID "
                                      "WHERE a.appName = 'Demo' ORDER BY c.className"));
    for (int r = 0; rs && r < rs->rowCount(); ++r)
        names << rs->text(r, u"className");
    return names;
}

} // namespace

Q_DECLARE_METATYPE(importwrites::Writer)
Q_DECLARE_METATYPE(Ending)

class tst_ImportWrites : public QObject
{
    Q_OBJECT

private slots:
    void writeDuringAnImport_data();
    void writeDuringAnImport();
};

void tst_ImportWrites::writeDuringAnImport_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Ending>("ending");
    const std::pair<Writer, const char *> writers[] = {{Writer::NewProcedure, "new procedure saved"},
                                                       {Writer::EditedProcedure, "procedure saved again"},
                                                       {Writer::TreeDelete, "delete from the tree"},
                                                       {Writer::IndexWord, "index word edited"},
                                                       {Writer::TreeRename, "rename in the tree"}};
    const std::pair<Ending, const char *> endings[] = {{Ending::Stop, "stop after the file"},
                                                       {Ending::StoredAgain, "batch stored again"},
                                                       {Ending::Killed, "killed"}};
    for (const auto &[writer, writerName] : writers) {
        for (const auto &[ending, endingName] : endings)
            QTest::addRow("%s, %s", writerName, endingName) << writer << ending;
    }
}

void tst_ImportWrites::writeDuringAnImport()
{
    QFETCH(Writer, writer);
    QFETCH(Ending, ending);

    if (ending == Ending::Killed) {
        const ChildReport child = runAndKillChild(writer);
        QVERIFY2(child.error.isEmpty(), qPrintable(child.error));
        QVERIFY(!child.library.isEmpty());
        const struct Cleanup
        {
            QString library, sources;
            ~Cleanup()
            {
                QDir(library).removeRecursively();
                QDir(sources).removeRecursively();
            }
        } cleanup{child.library, child.sources};
        auto db = datastore::Connection::open(QDir(child.library).filePath(datastore::LibraryFileName));
        QVERIFY(db);
        const bool inLibrary = stored(**db, writer);
        QVERIFY2(!child.outcome.claimed || inLibrary, "the write was answered as done, and is lost");
        QVERIFY2(inLibrary || (child.outcome.told && child.outcome.kept), "refused without a word, or the text is gone");
        QVERIFY(keyIsTheUsers(**db, writer, child.outcome.key));
        return;
    }

    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    QTemporaryDir sources;
    const QStringList files = writeModules(sources.path(), 5);
    if (ending == Ending::StoredAgain)
        e.t.exec(QStringLiteral("CREATE TRIGGER refuseM4 BEFORE INSERT ON tblClass WHEN NEW.className = 'M4' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const Prepared prepared = prepare(e, writer);
    e.t.messages.clear();

    PausingFace face;
    Outcome outcome;
    face.onPause = [&] {
        outcome = act(e, writer, prepared);
        if (ending == Ending::Stop)
            e.t.lib().abortRequested = true;   // Cancel, Yes: the files stored so far stay
    };
    importexport::ImportRoad road(e.t.lib(), face);
    road.setClock(targetClock(face));
    const auto result = road.run(request(sources.path(), files));
    QVERIFY(face.paused);
    QVERIFY(result.ranToResult);
    if (ending == Ending::Stop) {
        QCOMPARE(e.t.messages.shownTexts().last(), QStringLiteral("Code import was not completed."));
        QCOMPARE(demoClasses(e.t.db()),
                 (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}));
    } else {
        QCOMPARE(face.reports.size(), 1);
        QVERIFY2(face.reports.first().contains(QStringLiteral("The file M4.bas could not be stored")),
                 qPrintable(face.reports.first()));
        QCOMPARE(demoClasses(e.t.db()),
                 (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("M5")}));
    }

    const bool inLibrary = stored(e.t.db(), writer);
    QVERIFY2(!outcome.claimed || inLibrary, "the write was answered as done, and is lost");
    QVERIFY2(inLibrary || (outcome.told && outcome.kept), "refused without a word, or the text is gone");
    // Whatever key the editor holds names the user's own item.
    QVERIFY(keyIsTheUsers(e.t.db(), writer, prepared.editor ? prepared.editor->codeID() : 0));
    e.verifySound();
}

QTEST_MAIN(tst_ImportWrites)
#include "tst_importwrites.moc"
