// A file imported again with the answer No (keep what is stored, add what
// is new): the procedures it adds must be written back where they stood in
// the file, inside the class body, not after its end. With the answer Yes
// the file's text replaces the class's: a procedure the class keeps that
// the file lacks keeps its place too. A large class imported again costs
// about what storing its procedures costs, and Stop is heard meanwhile.
#include "holdthread.h"
#include "importfixture.h"

#include "importexport/road/codeexport.h"

#include <QTest>

#include <atomic>

#include <pthread.h>
#include <time.h>

using namespace larkspan;
using namespace importtest;
using testsupport::TempLibrary;

namespace {

// The file's lines that hold more than blanks, without their indentation,
// line ends and trailing blanks.
QStringList nonBlankLines(const QString &text)
{
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line.toString();
    }
    return lines;
}

// A module of the class Big: procedures named prefix0, prefix1, ..., each
// with a comment.
QByteArray numberedModule(const QByteArray &prefix, int procedures)
{
    QByteArray text = "Attribute VB_Name = \"Big\"\r\nOption Explicit\r\n";
    for (int p = 0; p < procedures; ++p) {
        const QByteArray name = prefix + QByteArray::number(p);
        text += "' Works on step " + QByteArray::number(p) + ".\r\nPublic Function " + name
                + "(ByVal a As Long) As Long\r\n    " + name + " = a + " + QByteArray::number(p)
                + "\r\nEnd Function\r\n";
    }
    return text;
}

// The re-imports answered No, then Yes.
void addAnswerRows()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(datastore::MessageService::No);
    QTest::newRow("Yes") << int(datastore::MessageService::Yes);
}

// The file of the folder imported into the application Demo.
importexport::ImportRequest demoRequest(const SourceFolder &folder, const QString &file)
{
    importexport::ImportRequest request;
    request.files = {file};
    request.appName = QStringLiteral("Demo");
    request.appPath = folder.path();
    request.languageText = QStringLiteral("Visual Basic");
    return request;
}

// The processor time a thread has taken, in nanoseconds.
qint64 processorNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The library's one class written to a file of that name: its lines as above.
QStringList exportedLines(TempLibrary &t, const QString &file)
{
    QTemporaryDir out;
    const QString path = out.filePath(file);
    const int classID = t.scalar(QStringLiteral("SELECT classID FROM tblClass WHERE classID > 1")).toInt();
    if (!importexport::exportStoredClass(t.lib(), path, classID))
        return {QStringLiteral("<not written>")};
    return nonBlankLines(readText(path));
}

} // namespace

class tst_Reimport : public QObject
{
    Q_OBJECT

private slots:
    void answeredNo_newProceduresComeBackWhereTheyStood_data();
    void answeredNo_newProceduresComeBackWhereTheyStood();
    void answeredYes_keptProceduresKeepTheirPlace_data();
    void answeredYes_keptProceduresKeepTheirPlace();
    void formIsThatOfTheFileStored_data();
    void formIsThatOfTheFileStored();
    void answeredNoThenYes_storesWhatEachKeeps();
    void largeClassImportedAgain_classTextCostsLessThanItsProcedures_data();
    void largeClassImportedAgain_classTextCostsLessThanItsProcedures();
    void stopWhileMarkersArePlaced_rollsTheFileBack_data();
    void stopWhileMarkersArePlaced_rollsTheFileBack();
};

void tst_Reimport::answeredNo_newProceduresComeBackWhereTheyStood_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("procedures");
    // A method before the first stored one and one between two stored ones.
    QTest::newRow("Java class") << QStringLiteral("Counter.java") << 4;
    // The last function of a namespace: before its closing brace.
    QTest::newRow("C++ namespace") << QStringLiteral("geometry.cpp") << 3;
    // A VBScript class: before its End Class.
    QTest::newRow("VBScript class") << QStringLiteral("Counter.vbs") << 3;
}

void tst_Reimport::answeredNo_newProceduresComeBackWhereTheyStood()
{
    QFETCH(QString, file);
    QFETCH(int, procedures);
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QByteArray source = fixtureBytes(QStringLiteral("reimport/") + file);
    folder.write(file, fixtureBytes(QStringLiteral("reimport/") + file + QStringLiteral(".first")));
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    const int stored = t.count(QStringLiteral("tblCode"));
    QVERIFY(stored > 0 && stored < procedures);

    folder.write(file, source);
    t.messages.answers = {datastore::MessageService::No};
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    QVERIFY(t.messages.unexpected.isEmpty());
    QCOMPARE(t.count(QStringLiteral("tblCode")), procedures);

    QCOMPARE(exportedLines(t, file), nonBlankLines(QString::fromUtf8(source)));
}

void tst_Reimport::answeredYes_keptProceduresKeepTheirPlace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("procedures");
    QTest::addColumn<bool>("removedFromFile");   // else added by a re-import answered No
    for (const bool removed : {true, false}) {
        const char *how = removed ? "removed from the file" : "added by a re-import answered No";
        QTest::addRow("Java class, %s", how) << QStringLiteral("Counter.java") << 4 << removed;
        QTest::addRow("C++ namespace, %s", how) << QStringLiteral("geometry.cpp") << 3 << removed;
        QTest::addRow("VBScript class, %s", how) << QStringLiteral("Counter.vbs") << 3 << removed;
    }
}

void tst_Reimport::answeredYes_keptProceduresKeepTheirPlace()
{
    QFETCH(QString, file);
    QFETCH(int, procedures);
    QFETCH(bool, removedFromFile);
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QByteArray whole = fixtureBytes(QStringLiteral("reimport/") + file);
    const QByteArray fewer = fixtureBytes(QStringLiteral("reimport/") + file + QStringLiteral(".first"));
    const auto importAnswering = [&](const QByteArray &bytes, int answer) {
        folder.write(file, bytes);
        if (answer)   // the first import makes the application: no question
            t.messages.answers = {answer};
        QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    };
    if (removedFromFile) {
        importAnswering(whole, 0);
    } else {
        importAnswering(fewer, 0);
        importAnswering(whole, datastore::MessageService::No);
    }
    importAnswering(fewer, datastore::MessageService::Yes);
    QVERIFY(t.messages.unexpected.isEmpty());
    QCOMPARE(t.count(QStringLiteral("tblCode")), procedures);

    QCOMPARE(exportedLines(t, file), nonBlankLines(QString::fromUtf8(whole)));
}

// A class keeps the form of the file it was stored from: a re-import
// answered Yes stores the new file, and its form with it; one answered No
// keeps the stored class, and the form it came in.
void tst_Reimport::formIsThatOfTheFileStored_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("newForm");
    QTest::newRow("Yes") << int(datastore::MessageService::Yes) << true;
    QTest::newRow("No") << int(datastore::MessageService::No) << false;
}

void tst_Reimport::formIsThatOfTheFileStored()
{
    QFETCH(int, answer);
    QFETCH(bool, newForm);
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QString file = QStringLiteral("lines.js");
    const QByteArray lf = fixtureBytes(QStringLiteral("fidelity/") + file);
    const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
    folder.write(file, lf);
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    folder.write(file, crlf);
    t.messages.answers = {answer};
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    QVERIFY(t.messages.unexpected.isEmpty());

    QTemporaryDir out;
    const QString path = out.filePath(file);
    QVERIFY(importexport::exportStoredClass(t.lib(), path, classIDOf(t, QStringLiteral("lines"))));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), newForm ? crlf : lf);
}

// A module imported, imported again with other procedures answered No, and
// again answered Yes: No keeps the class and its procedures as stored and
// adds the new ones, their markers among those already there; Yes stores
// the file's class text and procedures, and the procedures the file lacks
// stay with their markers beside their old neighbours. The class is written
// back with all of them.
void tst_Reimport::answeredNoThenYes_storesWhatEachKeeps()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QString file = QStringLiteral("Tally.bas");
    const QString head = QStringLiteral("Attribute VB_Name = \"Tally\"\r\nOption Explicit\r\nPrivate total As Long\r\n");
    // A procedure (its comment, its code) as a file holds it.
    const auto written = [](const QStringList &procedure) {
        return QStringLiteral("' ") + procedure.at(0) + QStringLiteral("\r\n") + procedure.at(1) + QStringLiteral("\r\n");
    };
    // The module's text: its head, then each procedure after an empty line.
    const auto module = [&](const QString &declared, const QList<QStringList> &procedures) {
        QString text = head + declared;
        for (const QStringList &procedure : procedures)
            text += QStringLiteral("\r\n") + written(procedure);
        return text;
    };
    const auto importAnswering = [&](const QString &text, int answer) {
        folder.write(file, text.toUtf8());
        if (answer)   // the first import makes the application: no question
            t.messages.answers = {answer};
        QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
        QVERIFY(t.messages.unexpected.isEmpty());
    };
    // Each procedure stored: its name, comment and code, in the order stored.
    const auto stored = [&t] {
        QList<QStringList> rows;
        auto rs = t.db().query(QStringLiteral("SELECT codeName, codeComment, code FROM tblCode ORDER BY codeID"));
        for (int row = 0; rs && row < rs->rowCount(); ++row)
            rows << QStringList{rs->value(row, 0).toString(), rs->value(row, 1).toString(), rs->value(row, 2).toString()};
        return rows;
    };
    const auto row = [](const char *name, const QStringList &procedure) {
        return QStringList{QString::fromLatin1(name), QStringLiteral("' ") + procedure.at(0) + QStringLiteral("\r\n"),
                           procedure.at(1) + QStringLiteral("\r\n")};
    };
    const QStringList addOne{QStringLiteral("Adds one."),
                             QStringLiteral("Public Sub AddOne()\r\n    total = total + 1\r\nEnd Sub")};
    const QStringList total{QStringLiteral("The total."),
                            QStringLiteral("Public Function Total() As Long\r\n    Total = total\r\nEnd Function")};
    const QStringList halve{QStringLiteral("Halves it."),
                            QStringLiteral("Public Sub Halve()\r\n    total = total \\ 2\r\nEnd Sub")};
    const QStringList twice{QStringLiteral("Doubles it."),
                            QStringLiteral("Public Sub Twice()\r\n    total = total * 2\r\nEnd Sub")};
    const QStringList counted{
        QStringLiteral("Adds one and counts."),
        QStringLiteral("Public Sub AddOne()\r\n    total = total + 1\r\n    steps = steps + 1\r\nEnd Sub")};
    const QStringList steps{QStringLiteral("The steps."),
                            QStringLiteral("Public Function Steps() As Long\r\n    Steps = steps\r\nEnd Function")};

    importAnswering(module({}, {addOne, total}), 0);
    const QString firstText = head + QStringLiteral("\r\n'***Procedure AddOne()***\r\n\r\n'***Procedure Total()***\r\n");
    QCOMPARE(classDI(t, QStringLiteral("Tally")), firstText);

    // No: AddOne and Total stay as they are; Halve and Twice, which have
    // no neighbour in the stored text, follow it in the file's order.
    importAnswering(module({}, {halve, twice}), datastore::MessageService::No);
    QCOMPARE(classDI(t, QStringLiteral("Tally")),
             firstText + QStringLiteral("\r\n'***Procedure Halve()***\r\n'***Procedure Twice()***\r\n\r\n"));
    QCOMPARE(stored(), (QList<QStringList>{row("AddOne()", addOne), row("Total()", total), row("Halve()", halve),
                                           row("Twice()", twice)}));

    // Yes: the file's text and procedures; Total stays after AddOne, the
    // marker before it, and Halve after Total.
    const QString steppedHead = QStringLiteral("Private steps As Long\r\n");
    importAnswering(module(steppedHead, {counted, twice, steps}), datastore::MessageService::Yes);
    QCOMPARE(classDI(t, QStringLiteral("Tally")),
             head + steppedHead
                 + QStringLiteral("\r\n'***Procedure AddOne()***\r\n'***Procedure Total()***\r\n"
                                  "'***Procedure Halve()***\r\n\r\n'***Procedure Twice()***\r\n\r\n"
                                  "'***Procedure Steps()***\r\n"));
    QCOMPARE(stored(), (QList<QStringList>{row("AddOne()", counted), row("Total()", total), row("Halve()", halve),
                                           row("Twice()", twice), row("Steps()", steps)}));

    // Written back with every procedure where its marker stands.
    QTemporaryDir out;
    QVERIFY(importexport::exportStoredClass(t.lib(), out.filePath(file), classIDOf(t, QStringLiteral("Tally"))));
    QCOMPARE(readText(out.filePath(file)), head + steppedHead + QStringLiteral("\r\n") + written(counted)
                                               + written(total) + written(halve) + QStringLiteral("\r\n")
                                               + written(twice) + QStringLiteral("\r\n") + written(steps));
}

// A class of a few thousand procedures imported again with as many new
// ones: putting their markers into the class text (No), or keeping the
// markers of the procedures the file no longer has (Yes), costs about what
// storing the file's procedures did (0.1 to 1.6 times, in release and
// sanitizer builds), not many times that. Both are measured in the
// processor time of the store's thread, which a busy machine does not
// stretch: from the file's first step to its last (its class text), and
// from there to the file's end. A search of the whole class text for each
// marker took 25 times as long as the procedures at 3,000 (Yes), and a
// list of every other marker for each new one 250 times (No).
void tst_Reimport::largeClassImportedAgain_classTextCostsLessThanItsProcedures_data()
{
    addAnswerRows();
}

void tst_Reimport::largeClassImportedAgain_classTextCostsLessThanItsProcedures()
{
    QFETCH(int, answer);
    constexpr int Procedures = 4000;
    TempLibrary t;
    SourceFolder folder;
    struct TimingFace : RecordingFace
    {
        std::function<void(int)> onProgress;
        void fileProgress(int percent) override
        {
            if (onProgress)
                onProgress(percent);
        }
    } face;
    const QString file = QStringLiteral("Big.bas");
    folder.write(file, numberedModule("F", Procedures));
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);

    folder.write(file, numberedModule("G", Procedures));
    t.messages.answers = {answer};
    importexport::ImportRoad road(t.lib(), face);
    clockid_t storeClock{};
    qint64 firstStep = -1;
    qint64 classTextStep = -1;
    qint64 fileEnd = -1;
    road.setStepHook([&](const QString &, int done, int total) {
        if (done == 0 && firstStep < 0 && pthread_getcpuclockid(pthread_self(), &storeClock) == 0)
            firstStep = processorNs(storeClock);
        if (done == total - 1 && classTextStep < 0)
            classTextStep = processorNs(storeClock);
    });
    // Right after the store's job for the file ended, its thread still there.
    face.onProgress = [&](int percent) {
        if (percent == 100 && classTextStep >= 0 && fileEnd < 0)
            fileEnd = processorNs(storeClock);
    };
    QVERIFY(road.run(demoRequest(folder, file)).ranToResult);
    QVERIFY(t.messages.unexpected.isEmpty());
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("The code has been successfully imported."));
    QCOMPARE(t.count(QStringLiteral("tblCode")), 2 * Procedures);

    QVERIFY(firstStep >= 0 && classTextStep > firstStep && fileEnd > classTextStep);
    const qint64 proceduresNs = classTextStep - firstStep;
    const qint64 classTextNs = fileEnd - classTextStep;
    QVERIFY2(classTextNs < 5 * proceduresNs, qPrintable(QStringLiteral("class text %1 ms, procedures %2 ms")
                                                            .arg(classTextNs / 1000000)
                                                            .arg(proceduresNs / 1000000)));
}

// Stop pressed while the markers of a large class are placed, and answered
// Yes: the file is rolled back whole, the class stays as its first import
// stored it, and the run ends stopped. The store is held at its first ask
// whether to stop once the file's steps are done, until the turn that
// pressed Stop has ended.
void tst_Reimport::stopWhileMarkersArePlaced_rollsTheFileBack_data()
{
    addAnswerRows();
}

void tst_Reimport::stopWhileMarkersArePlaced_rollsTheFileBack()
{
    QFETCH(int, answer);
    constexpr int Procedures = 1000;
    TempLibrary t;
    SourceFolder folder;
    struct StoppingFace : RecordingFace
    {
        TempLibrary *t = nullptr;
        std::atomic<bool> placing = false;
        std::atomic<int> turns = 0;
        std::atomic<int> pressedAt = -1;
        void yieldWhileStoring() override
        {
            if (placing && pressedAt < 0) {
                QVERIFY(!importexport::askToStopImport(t->lib(), true));
                pressedAt = turns.load();
            }
            ++turns;
        }
    } face;
    face.t = &t;
    const QString file = QStringLiteral("Big.bas");
    folder.write(file, numberedModule("F", Procedures));
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    const QString firstText = classDI(t, QStringLiteral("Big"));

    folder.write(file, numberedModule("G", Procedures));
    t.messages.answers = {answer, datastore::MessageService::Yes};
    importexport::ImportRoad road(t.lib(), face);
    int asksAfterSteps = 0;
    road.setStepHook([&](const QString &, int done, int total) {
        // The first ask at the last step comes before it; the next one from
        // the work on the class text.
        if (done >= total - 1 && ++asksAfterSteps == 2) {
            face.placing = true;
            testsupport::holdUntil([&] { return face.pressedAt >= 0 && face.turns > face.pressedAt; });
        }
    });
    const auto result = road.run(demoRequest(folder, file));
    QVERIFY(result.ranToResult);
    QVERIFY(t.messages.unexpected.isEmpty());
    QCOMPARE(t.messages.shownTexts().last(), QStringLiteral("Code import was not completed."));
    QCOMPARE(t.count(QStringLiteral("tblCode")), Procedures);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCode WHERE codeName LIKE 'G%'")).toInt(), 0);
    QCOMPARE(classDI(t, QStringLiteral("Big")), firstText);
    QVERIFY(!t.lib().abortRequested);
    QVERIFY(!t.lib().stopAsked);
}

QTEST_GUILESS_MAIN(tst_Reimport)
#include "tst_reimport.moc"
