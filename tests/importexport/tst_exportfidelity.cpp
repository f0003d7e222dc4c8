// Files that must load in their own tools after an export: each is
// imported, written back through the export and compared with its source
// byte for byte; the written file imported and written again must come back
// the same (an export of an export changes nothing).
#include "importfixture.h"

#include "datastore/items.h"
#include "datastore/markers.h"
#include "importexport/road/codeexport.h"

#include <QProcess>
#include <QStandardPaths>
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
    // A header file's class is named with its extension.
    int classID = classIDOf(t, QFileInfo(file).completeBaseName());
    if (classID == 0)
        classID = classIDOf(t, file);
    if (!importexport::exportStoredClass(t.lib(), path, classID))
        return "<not exported>";
    QFile written(path);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<unreadable>");
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Imports the file, adds a procedure to its class as the procedure editor
// does (the row, its script language, its marker) and writes the class
// back; the written file's path, or "" when a step failed.
QString exportWithAddedProcedure(TempLibrary &t, const QTemporaryDir &out, const QString &file,
                                 const QString &name, const QString &code, int scriptLanguage)
{
    SourceFolder folder;
    RecordingFace face;
    folder.write(file, fixtureBytes(QStringLiteral("fidelity/") + file));
    const auto result = importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo"));
    int classID = classIDOf(t, QFileInfo(file).completeBaseName());
    if (!result.ranToResult || classID == 0)
        return {};
    const int language = t.scalar(QStringLiteral("SELECT languageID FROM tblClass WHERE classID = ?1"), {classID}).toInt();
    QString stored = name;
    const int codeID = datastore::insertCode(t.lib(), stored, code, QString(), {}, classID, 0);
    if (codeID == 0 || (scriptLanguage > 0 && !datastore::insertCodeLanguage(t.lib(), codeID, scriptLanguage))
        || !datastore::addProcedureMarker(t.lib(), language, classID, stored))
        return {};
    const QString path = out.filePath(file);
    return importexport::exportStoredClass(t.lib(), path, classID) ? path : QString();
}

// True when the line that begins with `line` stands inside a "<% %>" block.
bool insideServerBlock(const QString &page, const QString &line)
{
    const qsizetype at = page.indexOf(QStringLiteral("\r\n") + line);
    if (at < 0)
        return false;
    const QStringView before = QStringView(page).first(at);
    return before.count(u"<%") > before.count(u"%>");
}

} // namespace

class tst_ExportFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void fileComesBackAsItStood_data();
    void fileComesBackAsItStood();
    void lastLinesKeepTheirBlanks_data();
    void lastLinesKeepTheirBlanks();
    void procedureFilesKeepTheirEncoding();
    void addedMethodCompilesInItsClass();
    void addedPageProcedureRunsAtTheServer();
};

void tst_ExportFidelity::fileComesBackAsItStood_data()
{
    QTest::addColumn<QString>("file");

    // VB reads its header first: the class comment goes back after it, not
    // above it, in a file without "Option Explicit".
    QTest::newRow("module: comment after Attribute VB_Name") << QStringLiteral("Module1.bas");
    QTest::newRow("class: comment after the class header") << QStringLiteral("Clock.cls");
    QTest::newRow("form: comment after the form description") << QStringLiteral("Main.frm");
    QTest::newRow("module that begins with an empty line: comment after its header")
        << QStringLiteral("Spaced.bas");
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
    QTest::newRow("C: a separator joined to the next comment stays one line") << QStringLiteral("separator.c");
    // Blanks after a one-line comment, and a line of a form feed or a
    // vertical tab, are the file's own.
    QTest::newRow("C: blanks after comments, page breaks between and in functions") << QStringLiteral("breaks.c");
    QTest::newRow("page: a page break in a procedure") << QStringLiteral("breaks.asp");
    QTest::newRow("header of a comment alone") << QStringLiteral("comment.h");
    QTest::newRow("JavaScript of reference comments alone") << QStringLiteral("refs.js");
    QTest::newRow("JavaScript of a comment alone, UTF-16 LE with a mark") << QStringLiteral("wide.js");
    // The file's first comment keeps its lines as they stand: the blanks
    // before a block comment, a "//" comment after one.
    QTest::newRow("C: first line an indented block comment") << QStringLiteral("indented.c");
    QTest::newRow("C++: indented block comments above a blank line and above code")
        << QStringLiteral("indented.cpp");
    QTest::newRow("Java: an indented block comment above the class") << QStringLiteral("Indented.java");
    QTest::newRow("C#: an indented block comment and a blank line") << QStringLiteral("Indented.cs");
    QTest::newRow("JavaScript: indented block comments") << QStringLiteral("indented.js");
    QTest::newRow("header: an indented block comment") << QStringLiteral("indented.h");
}

// A last line without a line end gets one, and keeps its trailing blanks,
// as does the last line of the class comment.
void tst_ExportFidelity::lastLinesKeepTheirBlanks_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("C: class comment and procedure") << QStringLiteral("tail.c");
    QTest::newRow("page") << QStringLiteral("tail.asp");
}

void tst_ExportFidelity::lastLinesKeepTheirBlanks()
{
    QFETCH(QString, file);
    const QByteArray source = fixtureBytes(QStringLiteral("fidelity/") + file);
    const QByteArray first = importAndExport(file, source);
    QVERIFY2(first == source + "\r\n", qPrintable(firstDifference(source + "\r\n", first)));
    const QByteArray second = importAndExport(file, first);
    QVERIFY2(second == first, qPrintable(QStringLiteral("second pass: ") + firstDifference(first, second)));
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

// A method added to a Java class goes into its class's body: not into the
// comment after it, nor into the file's last class. The file compiles, and
// the class's own method finds the new one.
void tst_ExportFidelity::addedMethodCompilesInItsClass()
{
    const QString javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty())
        QSKIP("javac is not installed");
    TempLibrary t;
    QTemporaryDir out;
    const QString path = exportWithAddedProcedure(
        t, out, QStringLiteral("Adder.java"), QStringLiteral("twice(int n)"),
        QStringLiteral("    int twice(int n) {\r\n        return 2 * n;\r\n    }\r\n"), 0);
    QVERIFY(!path.isEmpty());
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::MergedChannels);
    compiler.start(javac, {QStringLiteral("-d"), out.filePath(QStringLiteral("classes")), path});
    QVERIFY(compiler.waitForFinished(-1));
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(compiler.readAll()) + readText(path)));
}

// A procedure added to an ASP page is server code: it stands inside a
// server block, where the server defines it, not after the page's HTML,
// where every visitor would read its source.
void tst_ExportFidelity::addedPageProcedureRunsAtTheServer()
{
    TempLibrary t;
    QTemporaryDir out;
    const QString path =
        exportWithAddedProcedure(t, out, QStringLiteral("hello.asp"), QStringLiteral("Hello()"),
                                 QStringLiteral("Function Hello()\r\n    Hello = \"Hi\"\r\nEnd Function\r\n"), 8);
    QVERIFY(!path.isEmpty());
    const QString written = readText(path);
    QVERIFY2(insideServerBlock(written, QStringLiteral("Function Hello()")), qPrintable(written));
    QVERIFY2(insideServerBlock(written, QStringLiteral("End Function")), qPrintable(written));
    QVERIFY2(written.trimmed().endsWith(QStringLiteral("</html>")), qPrintable(written));
}

QTEST_GUILESS_MAIN(tst_ExportFidelity)
#include "tst_exportfidelity.moc"
