// A file imported again with the answer No (keep what is stored, add what
// is new): the procedures it adds must be written back where they stood in
// the file, inside the class body, not after its end. With the answer Yes
// the file's text replaces the class's: a procedure the class keeps that
// the file lacks keeps its place too.
#include "importfixture.h"

#include "importexport/road/codeexport.h"

#include <QTest>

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

QTEST_GUILESS_MAIN(tst_Reimport)
#include "tst_reimport.moc"
