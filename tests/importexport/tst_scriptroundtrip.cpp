// Small source files that once lost text or stored the wrong rows: each is
// imported, written back by the code file writer and compared with its
// source line by line, blank lines aside, with the procedures it must give.
#include "importfixture.h"

#include "importexport/road/codeexport.h"

#include <QTest>

using namespace larkspan;
using namespace importtest;
using testsupport::TempLibrary;

namespace {

// The non-blank lines of a text, trailing blanks aside (indentation counts).
QStringList nonBlankLines(const QString &text)
{
    QStringList lines;
    for (QString line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The first line where the two differ, for the failure message.
QString firstDifference(const QStringList &source, const QStringList &written)
{
    for (qsizetype i = 0; i < qMax(source.size(), written.size()); ++i) {
        const QString a = source.value(i, QStringLiteral("<end>"));
        const QString b = written.value(i, QStringLiteral("<end>"));
        if (a != b)
            return QStringLiteral("line %1: source \"%2\", written \"%3\"").arg(i + 1).arg(a, b);
    }
    return {};
}

QString exportClass(TempLibrary &t, const QString &className, const QString &fileName)
{
    QTemporaryDir out;
    const QString path = out.filePath(fileName);
    if (!importexport::exportStoredClass(t.lib(), path, classIDOf(t, className)))
        return QStringLiteral("<not exported>");
    return readText(path);
}

QStringList procedureNames(TempLibrary &t)
{
    QStringList names;
    auto rs = t.db().query(QStringLiteral("SELECT codeName FROM tblCode ORDER BY codeID"));
    if (rs.ok()) {
        for (const auto &row : rs->rows())
            names << row.at(0).toString();
    }
    return names;
}

} // namespace

class tst_ScriptRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void fileComesBackLineByLine_data();
    void fileComesBackLineByLine();
};

void tst_ScriptRoundTrip::fileComesBackLineByLine_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("procedures");
    QTest::addColumn<QString>("report");   // a line the import report must hold; empty: no report

    // The page's last procedure is the last thing in the file (no "%>", no
    // final line end).
    QTest::newRow("inc ends in its procedure") << QStringLiteral("Helper.inc") << QStringList{QStringLiteral("Helper(x)")}
                                               << QString();
    // A "{" in a comment after code, and one in a template literal, open
    // no block: each function ends at its own closing brace.
    QTest::newRow("brace in a trailing comment")
        << QStringLiteral("Widget.asp") << QStringList{QStringLiteral("show(id)")} << QString();
    QTest::newRow("brace in a template literal")
        << QStringLiteral("label.htm") << QStringList{QStringLiteral("label(name)"), QStringLiteral("title(name)")}
        << QString();
    // A name the file already used stays class text, where it stood.
    QTest::newRow("VBScript Class blocks")
        << QStringLiteral("Shapes.asp") << QStringList{QStringLiteral("Class_Initialize()"), QStringLiteral("Area()")}
        << QStringLiteral("  The procedure Class_Initialize() is defined more than once in the class Shapes; "
                          "the later one stays in the class text.");
    QTest::newRow("#If and #Else branches")
        << QStringLiteral("Hash.bas")
        << QStringList{QStringLiteral("Transform(ByVal x As Long)"), QStringLiteral("Digest(ByVal x As Long)")}
        << QStringLiteral("  The procedure Transform(ByVal x As Long) is defined more than once in the class Hash; "
                          "the later one stays in the class text.");
    QTest::newRow("JavaScript function defined twice")
        << QStringLiteral("greet.js") << QStringList{QStringLiteral("greet(name)"), QStringLiteral("farewell(name)")}
        << QStringLiteral("  The procedure greet(name) is defined more than once in the class greet; "
                          "the later one stays in the class text.");
    // Text after the last procedure, or a file without any.
    QTest::newRow("commented-out procedure at the end")
        << QStringLiteral("Tail.bas") << QStringList{QStringLiteral("Run()")} << QString();
    QTest::newRow("comment before End Class") << QStringLiteral("Stack.vbs") << QStringList{QStringLiteral("Push(x)")}
                                              << QString();
    QTest::newRow("module of comments only") << QStringLiteral("Colours.bas") << QStringList() << QString();
    QTest::newRow("page ending in a comment")
        << QStringLiteral("Footer.inc") << QStringList{QStringLiteral("WriteFooter()")} << QString();
    // Procedures on one line end there.
    QTest::newRow("one-line procedures")
        << QStringLiteral("OneLine.bas")
        << QStringList{QStringLiteral("Zero()"), QStringLiteral("One()"), QStringLiteral("Show()")} << QString();
    // A comment line ending with "_": VBScript continues it, JavaScript
    // does not.
    QTest::newRow("VBScript comment continued")
        << QStringLiteral("Notes.asp") << QStringList{QStringLiteral("One()"), QStringLiteral("Total(a, b)")}
        << QString();
    QTest::newRow("JavaScript comment ending with _")
        << QStringLiteral("script.htm") << QStringList{QStringLiteral("one()"), QStringLiteral("total(a, b)")}
        << QString();
    // A page's first comment comes back in the block it was read from: a
    // client script's hiding lines, a style's comments, a VBScript comment
    // after a client or a server JavaScript block, a comment under code of
    // its block, an HTML comment in the body or under a directive over
    // several lines.
    QTest::newRow("hiding lines of a client script")
        << QStringLiteral("hiding.htm") << QStringList{QStringLiteral("Button1_OnClick()")} << QString();
    QTest::newRow("client script comment after a server block")
        << QStringLiteral("Files.asp") << QStringList{QStringLiteral("addFile(name)")} << QString();
    QTest::newRow("CSS comment") << QStringLiteral("Styled.asp") << QStringList{QStringLiteral("Show()")} << QString();
    QTest::newRow("CSS rule commented out over four lines")
        << QStringLiteral("rule.htm") << QStringList{QStringLiteral("go()")} << QString();
    QTest::newRow("VBScript comment after a client script")
        << QStringLiteral("Orders.asp") << QStringList{QStringLiteral("ListOrders()")} << QString();
    QTest::newRow("VBScript comment after a server JavaScript script")
        << QStringLiteral("Mixed.asp") << QStringList{QStringLiteral("ShowTotal()")} << QString();
    QTest::newRow("comment under code of its block")
        << QStringLiteral("Buffer.asp") << QStringList{QStringLiteral("ShowCount()")} << QString();
    QTest::newRow("HTML comment in the body") << QStringLiteral("body.htm") << QStringList{QStringLiteral("nav()")}
                                              << QString();
    QTest::newRow("HTML comment under a directive over several lines")
        << QStringLiteral("Directive.asp") << QStringList{QStringLiteral("Show()")} << QString();
    // In JavaScript an apostrophe starts a string: such lines are code.
    QTest::newRow("JavaScript: 'use strict' after a server block")
        << QStringLiteral("Strict.asp") << QStringList{QStringLiteral("half(n)")} << QString();
    QTest::newRow("JavaScript: string lines of a statement")
        << QStringLiteral("hello.htm") << QStringList{QStringLiteral("greet()")} << QString();
}

void tst_ScriptRoundTrip::fileComesBackLineByLine()
{
    QFETCH(QString, file);
    QFETCH(QStringList, procedures);
    QFETCH(QString, report);
    TempLibrary t;
    SourceFolder folder;
    RecordingFace face;
    const QByteArray source = fixtureBytes(QStringLiteral("roundtrip/") + file);
    folder.write(file, source);
    const auto result = importFiles(t, face, folder.path(), {file}, QStringLiteral("Demo"));
    QVERIFY(result.ranToResult);
    QCOMPARE(result.classes, 1);
    QCOMPARE(procedureNames(t), procedures);
    if (report.isEmpty())
        QCOMPARE(face.reports, QStringList());
    else
        QVERIFY2(face.reports.join(QString()).contains(report), qPrintable(face.reports.join(QString())));

    const QStringList expected = nonBlankLines(QString::fromUtf8(source));
    const QStringList written = nonBlankLines(exportClass(t, QFileInfo(file).completeBaseName(), file));
    QVERIFY2(written == expected, qPrintable(firstDifference(expected, written)));
}

QTEST_GUILESS_MAIN(tst_ScriptRoundTrip)
#include "tst_scriptroundtrip.moc"
