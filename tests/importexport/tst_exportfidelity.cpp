// Files that must load in their own tools after an export: each is
// imported, written back through the export and compared with its source
// byte for byte; the written file imported and written again must come back
// the same (an export of an export changes nothing).
#include "importfixture.h"

#include "importexport/road/codeexport.h"

#include <QTest>

using namespace larkspan;
using namespace importtest;
using testsupport::TempLibrary;

namespace {

// The first line where the two differ, its bytes escaped, for the failure
// message.
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const QByteArray x = a.value(i, "<end>");
        const QByteArray y = b.value(i, "<end>");
        if (x != y)
            return QStringLiteral("line %1: expected \"%2\", written \"%3\"")
                .arg(i + 1)
                .arg(QString::fromLatin1(x.toPercentEncoding(" '\"<>!%/()=*")),
                     QString::fromLatin1(y.toPercentEncoding(" '\"<>!%/()=*")));
    }
    return {};
}

// Imports the file's bytes into a fresh library and writes its class back;
// the written bytes, or nothing when a step failed.
QByteArray importAndExport(const QString &file, const QByteArray &bytes)
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    folder.write(file, bytes);
    const auto result = importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo"));
    if (!result.ranToResult || result.classes != 1 || !face.reports.isEmpty())
        return "<import failed: " + face.reports.join(u' ').toUtf8() + '>';
    QTemporaryDir out;
    const QString path = out.filePath(file);
    if (!importexport::exportStoredClass(t.lib(), path, classIDOf(t, QFileInfo(file).completeBaseName())))
        return "<not exported>";
    QFile written(path);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<unreadable>");
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class tst_ExportFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void fileComesBackAsItStood_data();
    void fileComesBackAsItStood();
    void procedureFilesKeepTheirEncoding();
};

void tst_ExportFidelity::fileComesBackAsItStood_data()
{
    QTest::addColumn<QString>("file");

    // VB reads its header first: the class comment goes back after it, not
    // above it, in a file without "Option Explicit".
    QTest::newRow("module: comment after Attribute VB_Name") << QStringLiteral("Module1.bas");
    QTest::newRow("class: comment after the class header") << QStringLiteral("Clock.cls");
    QTest::newRow("form: comment after the form description") << QStringLiteral("Main.frm");
    // Every page line on its side of "<% %>".
    QTest::newRow("page: script comment inside its block") << QStringLiteral("users.asp");
    QTest::newRow("page: HTML comment before the block") << QStringLiteral("contact.asp");
    QTest::newRow("page: comment under a directive line") << QStringLiteral("report.asp");
    QTest::newRow("page: first line keeps its indentation") << QStringLiteral("cell.asp");
    // The bytes of the text as its tools read them.
    QTest::newRow("VB module in Windows-1252") << QStringLiteral("Greet.bas");
    QTest::newRow("page in UTF-8 with a byte-order mark") << QStringLiteral("omega.asp");
    QTest::newRow("page that declares UTF-8") << QStringLiteral("utf8page.asp");
    // Each file in its own form: encoding, byte-order mark, line ends.
    QTest::newRow("include in UTF-8 without a mark, characters Windows-1252 has")
        << QStringLiteral("sizes.inc");
    QTest::newRow("ASCII page with a UTF-8 mark") << QStringLiteral("stream.asp");
    QTest::newRow("C# in ASCII with a UTF-8 mark") << QStringLiteral("Point.cs");
    QTest::newRow("JavaScript with LF line ends") << QStringLiteral("lines.js");
    QTest::newRow("C in Windows-1252") << QStringLiteral("latin.c");
    QTest::newRow("VB module in UTF-16 LE with a mark") << QStringLiteral("Wide.bas");
    QTest::newRow("C in UTF-16 BE without a mark, LF line ends") << QStringLiteral("wide.c");
    // No invented line, no blank line more with every pass.
    QTest::newRow("C: comment inside a declaration") << QStringLiteral("mid.c");
    QTest::newRow("C: head comment and a macro over two lines") << QStringLiteral("twice.c");
    QTest::newRow("JavaScript: comments and functions") << QStringLiteral("greet.js");
    QTest::newRow("Java: methods apart") << QStringLiteral("Counter.java");
}

void tst_ExportFidelity::fileComesBackAsItStood()
{
    QFETCH(QString, file);
    const QByteArray source = fixtureBytes(QStringLiteral("fidelity/") + file);
    const QByteArray first = importAndExport(file, source);
    QVERIFY2(first == source, qPrintable(firstDifference(source, first)));
    const QByteArray second = importAndExport(file, first);
    QVERIFY2(second == first, qPrintable(QStringLiteral("second pass: ") + firstDifference(first, second)));
}

// A procedure written to a file of its own, or appended to one, is in the
// encoding of its class's language: a VB procedure in Windows-1252.
void tst_ExportFidelity::procedureFilesKeepTheirEncoding()
{
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QString file = QStringLiteral("Greet.bas");
    folder.write(file, fixtureBytes(QStringLiteral("fidelity/") + file));
    QVERIFY(importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo")).ranToResult);
    const int codeID = t.scalar(QStringLiteral("SELECT codeID FROM tblCode WHERE codeName = 'Greeting()'")).toInt();
    QVERIFY(codeID > 0);
    const QByteArray once("Public Function Greeting() As String\r\n"
                          "    Greeting = \"Caf\xE9 cr\xE8me \x80\"\r\nEnd Function\r\n\r\n");

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Greeting.bas"));
    QVERIFY(importexport::writeProcedureFile(t.lib(), path, codeID));
    QCOMPARE(readBytes(path), once);
    QVERIFY(importexport::appendProcedureFile(t.lib(), path, codeID));
    QCOMPARE(readBytes(path), once + once);
}

QTEST_GUILESS_MAIN(tst_ExportFidelity)
#include "tst_exportfidelity.moc"
