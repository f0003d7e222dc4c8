// Class and procedure files: marker expansion by language group, where the
// class comment goes, and the safe write.
#include "filesizelimit.h"

#include "importexport/core/codefilewriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace larkspan::importexport;

namespace {

// Builds UTF-16 bytes one QChar code unit at a time, high byte first when bigEndian is set, with
// no byte-order mark; rows that need a mark prepend it. For example, 'x' (0x0078) gives 00 78
// big-endian and 78 00 little-endian.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // Splits the 16-bit code unit into its two bytes; the order of the two appends below picks
        // the byte order.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// Fills ProcedureText in the order name, code, comment. A comment left as nullopt adds no line,
// while an empty string adds an empty line: the rows for B() show the blank line before "Sub B()",
// and the overload test shows none.
ProcedureText proc(const QString &name, const QString &code, std::optional<QString> comment = std::nullopt)
{
    return {name, code, std::move(comment)};
}

} // namespace

// QTest runs each private slot, and feeds each test slot from the rows of the _data slot with the
// same name; Q_OBJECT is why the moc file is included at the end.
class tst_CodeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void classFiles_data();
    void classFiles();
    void commentAndCodeStayOnTheirOwnLines_data();
    void commentAndCodeStayOnTheirOwnLines();
    void expansionNeverExpandsCodeAgain();
    void writesUtf8CrLfAndReplacesWhole();
    void appendedTextStartsOnALineOfItsOwn_data();
    void appendedTextStartsOnALineOfItsOwn();
    void overloadsTakeTheirOwnMarkers();
    void encodingByLanguage_data();
    void encodingByLanguage();
    void formOfTheImportedFile_data();
    void formOfTheImportedFile();
    void appendingKeepsTheFilesEncoding_data();
    void appendingKeepsTheFilesEncoding();
    void pathsStayUnderTheRoot();
    void aFailedWriteKeepsTheOldFile_data();
    void aFailedWriteKeepsTheOldFile();
};

// Each row gives a language id, the class comment, a class text holding procedure markers, and the
// whole file that classFileText must build from them.
void tst_CodeFileWriter::classFiles_data()
{
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("file");

    const QList<ProcedureText> none;
    // VB reads its header (VERSION, the BEGIN ... END description, Object
    // and Attribute lines) first: the comment goes after it.
    QTest::newRow("VB: comment after the Attribute lines, before Option Explicit")
        << 1 << QStringLiteral("' c") << QStringLiteral("Attribute x\r\noption explicit\r\n'***Procedure A()***\r\n")
        << QStringLiteral("Attribute x\r\n' c\r\noption explicit\r\n' a\r\nSub A()\r\n");
    // This comment already ends with CRLF, and only one line end follows it in the result, so a
    // line end is added only to a comment that lacks one (compare the first row, where "' c" gets
    // its CRLF).
    QTest::newRow("VB: comment after the class header")
        << 1 << QStringLiteral("' c\r\n")
        << QStringLiteral("VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nAttribute VB_Name = \"C\"\r\n"
                          "Private x\r\n")
        << QStringLiteral("VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\nAttribute VB_Name = \"C\"\r\n"
                          "' c\r\nPrivate x\r\n");
    // The inner "Begin VB.Label" and "BeginProperty" blocks each close with their own End, so the
    // header must be matched level by level. Otherwise the inner "End" would look like the
    // header's end and the comment would land inside the description. Nothing follows the
    // Attribute line, so the comment goes last.
    QTest::newRow("VB: form description with nested blocks, nothing after")
        << 1 << QStringLiteral("' c\r\n")
        << QStringLiteral("VERSION 5.00\r\nObject = \"{0}#1.0#0\"; \"x.ocx\"\r\nBegin VB.Form F\r\n   Begin VB.Label L\r\n"
                          "      BeginProperty Font\r\n      EndProperty\r\n   End\r\nEnd\r\nAttribute VB_Name = \"F\"\r\n")
        << QStringLiteral("VERSION 5.00\r\nObject = \"{0}#1.0#0\"; \"x.ocx\"\r\nBegin VB.Form F\r\n   Begin VB.Label L\r\n"
                          "      BeginProperty Font\r\n      EndProperty\r\n   End\r\nEnd\r\nAttribute VB_Name = \"F\"\r\n"
                          "' c\r\n");
    // Option Compare Text stays above the comment, so the comment is placed before Option
    // Explicit, not before the first Option line.
    QTest::newRow("VBScript: comment before Option Explicit")
        << 8 << QStringLiteral("' c") << QStringLiteral("Option Compare Text\r\nOption Explicit\r\n")
        << QStringLiteral("Option Compare Text\r\n' c\r\nOption Explicit\r\n");
    // With Option Explicit on the first line, the comment becomes the very first line.
    QTest::newRow("VB: text begins with Option Explicit")
        << 8 << QStringLiteral("' c") << QStringLiteral("Option Explicit\r\n")
        << QStringLiteral("' c\r\nOption Explicit\r\n");
    // A null class comment adds nothing. Gone() has no procedure, so its marker is kept word for
    // word. B()'s empty comment gives the empty line before its code.
    QTest::newRow("VB: unknown marker stays, empty comment adds a line")
        << 1 << QString() << QStringLiteral("'***Procedure Gone()***\r\n'***Procedure B()***\r\n")
        << QStringLiteral("'***Procedure Gone()***\r\n\r\nSub B()\r\n");
    // A marker that names nothing is no line of the file.
    QTest::newRow("VB: marker without a name")
        << 1 << QString() << QStringLiteral("Option Explicit\r\n'***Procedure ***\r\n\r\nEnd Sub\r\n")
        << QStringLiteral("Option Explicit\r\n\r\nEnd Sub\r\n");
    // The whole marker line goes, with its leading spaces and its CRLF, so "<%" and "%>" end up
    // adjacent.
    QTest::newRow("page: marker without a name") << 6 << QString() << QStringLiteral("<%\r\n  <!--**Procedure **-->\r\n%>\r\n")
                                                 << QStringLiteral("<%\r\n%>\r\n");
    // The brace form of a nameless marker goes too, leaving only the line before it.
    QTest::newRow("brace: marker without a name") << 5 << QString() << QStringLiteral("int x;\r\n/***Procedure ***/\r\n")
                                                  << QStringLiteral("int x;\r\n");
    // f()'s code has no line end of its own; the CRLF after it is the one that ended the marker
    // line. The class comment goes above the first line.
    QTest::newRow("brace: marker's line end stays")
        << 5 << QStringLiteral("/* c */") << QStringLiteral("int x;\r\n/***Procedure f()***/\r\n")
        << QStringLiteral("/* c */\r\nint x;\r\n/* f */\r\nint f() {}\r\n");
    // Every page line on its side of "<% %>": a script comment inside the
    // first block, an HTML comment outside (after a directive line).
    QTest::newRow("page: HTML comment after a directive line")
        << 6 << QStringLiteral("<!-- c -->") << QStringLiteral("<%@ Language=VBScript %>\r\n<html>\r\n")
        << QStringLiteral("<%@ Language=VBScript %>\r\n<!-- c -->\r\n<html>\r\n");
    // The comment here already ends with CRLF. With a block opening on the first line, it goes
    // before that block as an HTML comment, not inside it.
    QTest::newRow("page: HTML comment before a block at the start")
        << 6 << QStringLiteral("<!-- c -->\r\n") << QStringLiteral("<%\r\nx = 1\r\n%>\r\n")
        << QStringLiteral("<!-- c -->\r\n<%\r\nx = 1\r\n%>\r\n");
    // The include line and "<% x = 0 %>" both close on their own line, so neither counts. The
    // script comment goes after the first "<%" that is still open at its line end.
    QTest::newRow("page: script comment inside the first open block")
        << 6 << QStringLiteral("' c\r\n")
        << QStringLiteral("<!--#include file=\"x.asp\"-->\r\n<% x = 0 %>\r\n<%\r\nx = 1\r\n%>\r\n")
        << QStringLiteral("<!--#include file=\"x.asp\"-->\r\n<% x = 0 %>\r\n<%\r\n' c\r\nx = 1\r\n%>\r\n");
    // For this page the JavaScript-style comment goes inside the <script> element, after its
    // opening tag.
    QTest::newRow("page: C comment inside a script block")
        << 9 << QStringLiteral("// c\r\n") << QStringLiteral("<html>\r\n<script type=\"text/javascript\">\r\nvar x;\r\n</script>\r\n")
        << QStringLiteral("<html>\r\n<script type=\"text/javascript\">\r\n// c\r\nvar x;\r\n</script>\r\n");
    // A directive may run over several lines: a comment goes after it,
    // never between its "<%@" and its attributes.
    const QString directive = QStringLiteral("<%@\r\n  Language=\"VBScript\"\r\n%>\r\n");
    // The comment goes after the closing "%>" of the three-line directive, outside any block.
    QTest::newRow("page: HTML comment after a directive over several lines")
        << 6 << QStringLiteral("<!-- c -->") << directive + QStringLiteral("<html>\r\n")
        << directive + QStringLiteral("<!-- c -->\r\n<html>\r\n");
    // After the multi-line directive, the first open block is the later "<%", so the script
    // comment goes just inside it.
    QTest::newRow("page: script comment in the block after such a directive")
        << 6 << QStringLiteral("' c") << directive + QStringLiteral("<%\r\nx = 1\r\n%>\r\n")
        << directive + QStringLiteral("<%\r\n' c\r\nx = 1\r\n%>\r\n");
    // Text in no comment syntax is placed unchanged at the same spot an HTML comment would take,
    // with a CRLF added.
    QTest::newRow("page: typed comment after such a directive")
        << 6 << QStringLiteral("Lists the orders") << directive + QStringLiteral("<html>\r\n")
        << directive + QStringLiteral("Lists the orders\r\n<html>\r\n");
    // A page with no directive or block at its start gets the comment as its first line.
    QTest::newRow("page: other start") << 9 << QStringLiteral("<!-- c -->") << QStringLiteral("<html>\r\n")
                                       << QStringLiteral("<!-- c -->\r\n<html>\r\n");
    // A marker is a whole line however the text ends: the last line of a
    // text without a final line end, or a line ended by a lone LF.
    QTest::newRow("page: marker ends the text") << 6 << QString() << QStringLiteral("<%\r\n<!--**Procedure A()**-->")
                                                << QStringLiteral("<%\r\n' a\r\nSub A()\r\n");
    // B()'s empty comment gives the empty line after Option Explicit, and its code keeps its own
    // CRLF, so the output ends with a line end although the input did not.
    QTest::newRow("VB: marker ends the text") << 1 << QString() << QStringLiteral("Option Explicit\r\n'***Procedure B()***")
                                              << QStringLiteral("Option Explicit\r\n\r\nSub B()\r\n");
    // The marker's lone LF is taken with it, while the rest of the text keeps its lone LF. Line
    // ends outside inserted procedures are not rewritten here.
    QTest::newRow("VB: marker before a lone LF") << 1 << QString() << QStringLiteral("'***Procedure A()***\nEnd Class\n")
                                                 << QStringLiteral("' a\r\nSub A()\r\nEnd Class\n");
    // Text after the closing "-->" means the line is not a marker. The line stays as it is and
    // A()'s code is not inserted.
    QTest::newRow("page: text after the marker on its line is no marker")
        << 9 << QString() << QStringLiteral("<!--**Procedure A()**--> x\r\n")
        << QStringLiteral("<!--**Procedure A()**--> x\r\n");
}

// Every row gets the same three procedures, and each row's markers decide which ones appear.
void tst_CodeFileWriter::classFiles()
{
    QFETCH(int, languageID);
    QFETCH(QString, comment);
    QFETCH(QString, classText);
    QFETCH(QString, file);
    // A() has a one-line comment, B() an empty but present comment, and f() a brace-style comment
    // with code that has no final line end.
    const QList<ProcedureText> procedures{proc(QStringLiteral("A()"), QStringLiteral("Sub A()\r\n"), QStringLiteral("' a")),
                                          proc(QStringLiteral("B()"), QStringLiteral("Sub B()\r\n"), QString(QLatin1String(""))),
                                          proc(QStringLiteral("f()"), QStringLiteral("int f() {}"), QStringLiteral("/* f */"))};
    QCOMPARE(classFileText(languageID, comment, classText, procedures), file);
}

// A comment typed into the procedure editor is stored as its style makes
// it, without a line end after its last line; an imported one ends with
// one. Either way the code starts on a line of its own.
void tst_CodeFileWriter::commentAndCodeStayOnTheirOwnLines_data()
{
    // The language id also picks the procedure's name and code in the test body.
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("expected");   // the procedure file; with a class text, the class file

    // A typed comment: three lines, with no line end after the last one.
    const QString vbComment = QStringLiteral("'****\r\n' Says hello\r\n'****");
    const QString cComment = QStringLiteral("/****\r\n* Trims\r\n****/");
    const QString jsCode = QStringLiteral("function trimBoth(s) {\r\n}");
    // With no CRLF after the comment, one is added before the code. The code's missing final line
    // end comes from the marker's CRLF.
    QTest::newRow("JavaScript class, typed comment")
        << 7 << QStringLiteral("/***Procedure trimBoth(s)***/\r\n") << cComment
        << cComment + QStringLiteral("\r\n") + jsCode + QStringLiteral("\r\n");
    QTest::newRow("JavaScript class, imported comment")
        << 7 << QStringLiteral("/***Procedure trimBoth(s)***/\r\n") << cComment + QStringLiteral("\r\n")
        << cComment + QStringLiteral("\r\n") + jsCode + QStringLiteral("\r\n");
    // With an empty class text the test checks procedureText alone.
    QTest::newRow("JavaScript procedure, typed comment")
        << 7 << QString() << cComment << cComment + QStringLiteral("\r\n") + jsCode + QStringLiteral("\r\n");
    QTest::newRow("VB procedure, typed comment")
        << 1 << QString() << vbComment
        << vbComment + QStringLiteral("\r\nPublic Sub Hello()\r\nEnd Sub\r\n");
    QTest::newRow("VB procedure, imported comment")
        << 1 << QString() << vbComment + QStringLiteral("\r\n")
        << vbComment + QStringLiteral("\r\nPublic Sub Hello()\r\nEnd Sub\r\n");
}

void tst_CodeFileWriter::commentAndCodeStayOnTheirOwnLines()
{
    QFETCH(int, languageID);
    QFETCH(QString, classText);
    QFETCH(QString, comment);
    QFETCH(QString, expected);
    // Neither code ends with a line end, so each expected text shows where the writer supplies
    // one.
    const QString code = languageID == 1 ? QStringLiteral("Public Sub Hello()\r\nEnd Sub")
                                         : QStringLiteral("function trimBoth(s) {\r\n}");
    const ProcedureText procedure = proc(languageID == 1 ? QStringLiteral("Hello()") : QStringLiteral("trimBoth(s)"),
                                         code, comment);
    // procedureText puts no line end after the code, so the test adds one to reuse the same
    // expected column as the class-file rows.
    if (classText.isEmpty())
        QCOMPARE(procedureText(procedure) + QStringLiteral("\r\n"), expected);
    else
        QCOMPARE(classFileText(languageID, QString(), classText, {procedure}), expected);
}

// Builds 40 procedures, P0 to P39. Each procedure's code holds two copies of the marker for the
// next one, and the class text lists the markers P0 to P39.
void tst_CodeFileWriter::expansionNeverExpandsCodeAgain()
{
    // Each procedure's code holds the next one's marker twice: expanded
    // again and again, the text would double with every procedure.
    QList<ProcedureText> procedures;
    QString classText;
    for (int i = 0; i < 40; ++i) {
        const QString next = QStringLiteral("'***Procedure P%1()***\r\n").arg(i + 1);
        procedures << proc(QStringLiteral("P%1()").arg(i), next + next);
        classText += QStringLiteral("'***Procedure P%1()***\r\n").arg(i);
    }
    // If inserted code were scanned for markers again, P0's code would bring in two P1 markers,
    // those four P2 markers and so on, giving about 2^40 copies.
    const QString text = expandMarkers(ExportGroup::VB, classText, procedures);
    // A single pass gives 40 codes of two marker lines of about 24 characters each, under 2,000
    // characters, which is far below the 8,000 bound.
    QVERIFY(text.size() < 40 * 200);
    // No procedure is named P40, so its marker is left as plain text and appears only in P39's
    // code, twice.
    QCOMPARE(text.count(QStringLiteral("'***Procedure P40()***")), 2);
}

void tst_CodeFileWriter::writesUtf8CrLfAndReplacesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bas"));
    // The first text is longer than the second, so leftover bytes would show if the second write
    // did not replace the whole file.
    QVERIFY(writeTextFile(path, QStringLiteral("old\r\nlonger text\r\n")));
    // The lone LF and the lone CR each become CRLF, and the existing CRLF stays single. "é" is
    // written as UTF-8 with no byte-order mark.
    QVERIFY(writeTextFile(path, QStringLiteral("Jos\u00e9\nx\ry\r\n")));
    QVERIFY(appendTextFile(path, QStringLiteral("z\r\n")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Jos\xC3\xA9\r\nx\r\ny\r\nz\r\n"));
    QString error;
    // A path in a directory that does not exist fails, and the error string is filled in.
    QVERIFY(!writeTextFile(dir.filePath(QStringLiteral("missing/out.bas")), QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());
    // Appending needs an existing file and does not create one. The check below finds only
    // out.bas, so neither failure left a file behind.
    QVERIFY(!appendTextFile(dir.filePath(QStringLiteral("none.bas")), QStringLiteral("x")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bas")});
}

// A procedure appended to a file starts on a line of its own, with the
// line ends the file already has.
void tst_CodeFileWriter::appendedTextStartsOnALineOfItsOwn_data()
{
    // The raw bytes of the file before the append, and its bytes after it.
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray existing = "int existing(void) { return 0; } // no newline at end";
    // The last line has no line end, so a CRLF taken from the file is added before the appended
    // text, whose CRLFs stay.
    QTest::newRow("CR LF file, last line without line end")
        << "#include <stdio.h>\r\n" + existing << "#include <stdio.h>\r\n" + existing + "\r\nint add()\r\n{}\r\n";
    // The LF file turns both the separator and the appended text's CRLFs into LF.
    QTest::newRow("LF file, last line without line end")
        << "#include <stdio.h>\n" + existing << "#include <stdio.h>\n" + existing + "\nint add()\n{}\n";
    QTest::newRow("LF file") << QByteArray("a\n") << QByteArray("a\nint add()\n{}\n");
    // Lone CR line ends are found even with only one of them, and used for the separator and the
    // appended lines.
    QTest::newRow("CR file") << QByteArray("a\rb") << QByteArray("a\rb\rint add()\r{}\r");
    // A file with no line end to learn from gets CRLF.
    QTest::newRow("one line without line end") << existing << existing + "\r\nint add()\r\n{}\r\n";
    // An empty file gets no separator, just the appended text.
    QTest::newRow("empty file") << QByteArray() << QByteArray("int add()\r\n{}\r\n");
}

// Writes the starting bytes directly so the append is tested against exactly these bytes.
void tst_CodeFileWriter::appendedTextStartsOnALineOfItsOwn()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.c"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    QVERIFY(appendTextFile(path, QStringLiteral("int add()\r\n{}\r\n")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

// Procedures that share a name each take one of that name's markers; a
// procedure that no marker stands for is named to the caller.
void tst_CodeFileWriter::overloadsTakeTheirOwnMarkers()
{
    // Two procedures share the name "f", and "h" has no marker in either class text below.
    const QList<ProcedureText> procedures{proc(QStringLiteral("f"), QStringLiteral("int f(int a) {}")),
                                          proc(QStringLiteral("f"), QStringLiteral("int f(char *s) {}")),
                                          proc(QStringLiteral("g"), QStringLiteral("int g() {}")),
                                          proc(QStringLiteral("h"), QStringLiteral("int h() {}"))};
    QStringList leftOut;
    // The f markers are filled in list order: the first f marker gets "int f(int a)" and the
    // second gets "int f(char *s)".
    const QString text = expandMarkers(ExportGroup::Brace,
                                       QStringLiteral("/***Procedure f***/\r\n/***Procedure f***/\r\n/***Procedure g***/\r\n"),
                                       procedures, &leftOut);
    QCOMPARE(text, QStringLiteral("int f(int a) {}\r\nint f(char *s) {}\r\nint g() {}\r\n"));
    QCOMPARE(leftOut, QStringList{QStringLiteral("h")});
    // Cleared so the next check sees only the names from the second call.
    leftOut.clear();
    // With a single f marker, only the first f is placed. The second f, g and h are reported in
    // the order of the procedure list.
    QCOMPARE(classFileText(5, QString(), QStringLiteral("/***Procedure f***/\r\n"), procedures, &leftOut),
             QStringLiteral("int f(int a) {}\r\n"));
    QCOMPARE(leftOut, (QStringList{QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")}));
}

// What each language's tools read: the VB family and pages Windows-1252
// (UTF-8 with a byte-order mark when a character does not fit, UTF-8 when
// the page says so), the others UTF-8.
void tst_CodeFileWriter::encodingByLanguage_data()
{
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // é and € both exist in Windows-1252 (E9 and 80), and the text ends with a lone LF, which is
    // written as CRLF.
    const QString cafe = QStringLiteral("x = \"Caf\u00e9 \u20ac\"\n");
    // Ω has no Windows-1252 byte, so these rows need the fallback: UTF-8 with the EF BB BF mark.
    const QString omega = QStringLiteral("x = \"5 \u03a9\"\r\n");
    QTest::newRow("VB, Windows-1252") << 1 << cafe << QByteArray("x = \"Caf\xE9 \x80\"\r\n");
    QTest::newRow("VBScript, a character beyond it") << 8 << omega << QByteArray("\xEF\xBB\xBFx = \"5 \xCE\xA9\"\r\n");
    QTest::newRow("ASP page, Windows-1252") << 6 << cafe << QByteArray("x = \"Caf\xE9 \x80\"\r\n");
    QTest::newRow("HTML page, a character beyond it") << 9 << omega << QByteArray("\xEF\xBB\xBFx = \"5 \xCE\xA9\"\r\n");
    // The page's own meta charset wins over Windows-1252: UTF-8 with no mark.
    QTest::newRow("page that declares UTF-8")
        << 9 << QStringLiteral("<meta charset=\"UTF-8\">\r\nJos\u00e9\r\n")
        << QByteArray("<meta charset=\"UTF-8\">\r\nJos\xC3\xA9\r\n");
    // The CodePage directive declares UTF-8, so é is written as C3 A9 with no mark.
    QTest::newRow("ASP page with CodePage 65001")
        << 6 << QStringLiteral("<%@ CodePage = 65001 %>\r\nJos\u00e9\r\n")
        << QByteArray("<%@ CodePage = 65001 %>\r\nJos\xC3\xA9\r\n");
    // Here even € goes as UTF-8 (E2 82 AC), with no mark.
    QTest::newRow("C, UTF-8 without a mark") << 5 << cafe << QByteArray("x = \"Caf\xC3\xA9 \xE2\x82\xAC\"\r\n");
    QTest::newRow("C header file") << 10 << cafe << QByteArray("x = \"Caf\xC3\xA9 \xE2\x82\xAC\"\r\n");
}

// Checks that the bytes codeFileBytes builds and the bytes writeTextFile puts on disk for the same
// language are identical.
void tst_CodeFileWriter::encodingByLanguage()
{
    QFETCH(int, languageID);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(codeFileBytes(languageID, text), bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    QVERIFY(writeTextFile(path, text, nullptr, languageID));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// A class read from a file goes back in that file's form. Where the form
// cannot hold the text (a file that was ASCII alone, a Windows-1252 file
// given a character beyond it) the language's encoding steps in; the line
// ends stay the file's.
void tst_CodeFileWriter::formOfTheImportedFile_data()
{
    // The form is given as text, such as "windows-1252 cr", and parsed in the test body.
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    const QString cafe = QStringLiteral("x = \"Caf\u00e9\"\r\n");
    const QString omega = QStringLiteral("x = \"5 \u03a9\"\r\n");
    // ASCII cannot hold é, so the language's Windows-1252 gives E9, while the file's LF line end
    // replaces the text's CRLF.
    QTest::newRow("ASCII VB file with LF, given a character")
        << "ascii lf" << 1 << cafe << QByteArray("x = \"Caf\xE9\"\n");
    // The same ASCII file under a brace language falls back to UTF-8 instead.
    QTest::newRow("ASCII C file with LF, given a character")
        << "ascii lf" << 5 << cafe << QByteArray("x = \"Caf\xC3\xA9\"\n");
    // Ω is beyond Windows-1252, so UTF-8 with a mark is used, but the file's lone CR line end is
    // kept.
    QTest::newRow("Windows-1252 VB file, a character beyond it")
        << "windows-1252 cr" << 1 << omega << QByteArray("\xEF\xBB\xBFx = \"5 \xCE\xA9\"\r");
    // The brace language falls back to UTF-8 with no mark, keeping the file's CRLF.
    QTest::newRow("Windows-1252 C file, a character beyond it")
        << "windows-1252 crlf" << 5 << omega << QByteArray("x = \"5 \xCE\xA9\"\r\n");
    // The form names no line end, so the LF becomes CRLF. No mark is added, and no final line end
    // is added.
    QTest::newRow("a file without a line end") << "utf-16be" << 5 << QStringLiteral("a\nb")
                                               << utf16(QStringLiteral("a\r\nb"), true);
}

void tst_CodeFileWriter::formOfTheImportedFile()
{
    QFETCH(QString, form);
    QFETCH(int, languageID);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The form text must parse; QVERIFY stops the row if it does not.
    const auto parsed = larkspan::text::sourceFormFromText(form);
    QVERIFY(parsed);
    QCOMPARE(codeFileBytes(languageID, text, parsed), bytes);
}

// Text appended to a file goes in the file's own form, so the file
// reads as one text.
void tst_CodeFileWriter::appendingKeepsTheFilesEncoding_data()
{
    // The existing file's raw bytes, the language, the text to append, and the whole file expected
    // afterward.
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    const QString cafe = QStringLiteral("Caf\u00e9\r\n");
    const QString omega = QStringLiteral("\u03a9\r\n");
    // The Windows-1252 file is kept as it is and é is appended as E9, even for a language that
    // would export UTF-8.
    QTest::newRow("Windows-1252 file") << QByteArray("cr\xE8me\r\n") << 5 << cafe << QByteArray("cr\xE8me\r\nCaf\xE9\r\n");
    // Ω does not fit, so the whole file is re-encoded as UTF-8 with a mark, and è already there
    // becomes C3 A8.
    QTest::newRow("Windows-1252 file, a character beyond it")
        << QByteArray("cr\xE8me\r\n") << 1 << omega << QByteArray("\xEF\xBB\xBF" "cr\xC3\xA8me\r\n\xCE\xA9\r\n");
    // The brace languages' files are UTF-8 without a mark, as their export writes them.
    QTest::newRow("Windows-1252 Java file, a character beyond it")
        << QByteArray("cr\xE8me\r\n") << 2 << omega << QByteArray("cr\xC3\xA8me\r\n\xCE\xA9\r\n");
    // The JavaScript file is re-encoded as UTF-8 with no mark, and the appended CRLF follows the
    // file's LF.
    QTest::newRow("Windows-1252 JavaScript file, a character beyond it")
        << QByteArray("cr\xE8me\n") << 7 << omega << QByteArray("cr\xC3\xA8me\n\xCE\xA9\n");
    // The file's existing mark stays at the front and is not written twice.
    QTest::newRow("UTF-8 file with a mark") << QByteArray("\xEF\xBB\xBFx\r\n") << 1 << cafe
                                            << QByteArray("\xEF\xBB\xBFx\r\nCaf\xC3\xA9\r\n");
    // UTF-8 with no mark and LF line ends: none is added, and the appended CRLF becomes LF.
    QTest::newRow("UTF-8 file") << QByteArray("cr\xC3\xA8me\n") << 1 << cafe << QByteArray("cr\xC3\xA8me\nCaf\xC3\xA9\n");
    // An ASCII file takes the language's Windows-1252 when the text fits it.
    QTest::newRow("ASCII VB file") << QByteArray("x\r\n") << 1 << cafe << QByteArray("x\r\nCaf\xE9\r\n");
    // When the text does not fit, the ASCII file becomes UTF-8 with a mark at the very front.
    QTest::newRow("ASCII VB file, a character beyond it")
        << QByteArray("x\r\n") << 1 << omega << QByteArray("\xEF\xBB\xBFx\r\n\xCE\xA9\r\n");
    // For a brace language the ASCII file takes UTF-8 with no mark.
    QTest::newRow("ASCII C file") << QByteArray("x\r\n") << 5 << cafe << QByteArray("x\r\nCaf\xC3\xA9\r\n");
    // The UTF-16 little-endian mark is kept, and the text is appended in that encoding.
    QTest::newRow("UTF-16 LE file with a mark")
        << QByteArray("\xFF\xFE") + utf16(QStringLiteral("x\r\n"), false) << 1 << cafe
        << QByteArray("\xFF\xFE") + utf16(QStringLiteral("x\r\nCaf\u00e9\r\n"), false);
    // Big-endian UTF-16 with no mark and LF line ends is recognized from the bytes alone, and Ω is
    // appended as 03 A9.
    QTest::newRow("UTF-16 BE file without a mark, LF")
        << utf16(QStringLiteral("int x;\n"), true) << 5 << omega << utf16(QStringLiteral("int x;\n\u03a9\n"), true);
}

void tst_CodeFileWriter::appendingKeepsTheFilesEncoding()
{
    QFETCH(QByteArray, existing);
    QFETCH(int, languageID);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // withTextAppended works on bytes only, so no file is touched here.
    QCOMPARE(withTextAppended(existing, text, languageID), bytes);
    // A Windows-1252 file that the text no longer fits is written as the
    // export writes its class.
    const auto form = larkspan::text::sourceFormOf(existing);
    // Applies to the rows where text leaves Windows-1252: appending must give the same bytes as
    // decoding the old file, adding the text, and exporting it in the old form.
    if (form.encoding == larkspan::text::SourceEncoding::Windows1252 && !larkspan::text::toWindows1252(text))
        QCOMPARE(codeFileBytes(languageID, larkspan::text::decodeSourceText(existing) + text, form), bytes);
}

void tst_CodeFileWriter::pathsStayUnderTheRoot()
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    // A real subdirectory inside the root.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    // A directory link inside the root that points to another temporary directory outside it.
    QVERIFY(QFile::link(outside.path(), dir.filePath(QStringLiteral("escape"))));
    // A file link inside the root whose target lies outside; the target need not exist.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("x.bas")), dir.filePath(QStringLiteral("file.bas"))));
    // By default a backslash separates directories, so it comes back as "/".
    QCOMPARE(pathUnderRoot(dir.path(), QStringLiteral("sub\\M.bas")), dir.filePath(QStringLiteral("sub/M.bas")));
    // Directories that do not exist yet are accepted under the root.
    QCOMPARE(pathUnderRoot(dir.path(), QStringLiteral("new/deeper/M.bas")), dir.filePath(QStringLiteral("new/deeper/M.bas")));
    // With Backslash::InName the backslash stays part of the file name.
    QCOMPARE(pathUnderRoot(dir.path(), QStringLiteral("sub/x\\M.bas"), Backslash::InName),
             dir.filePath(QStringLiteral("sub/x\\M.bas")));
    // Rejected: an empty path, an absolute path, ".." through a backslash, ".." climbing out past
    // the root, paths through the linked directory (even to a new subpath), and the linked file
    // itself. QVERIFY2 names the path that passed.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("/etc/passwd"), QStringLiteral("..\\x.bas"),
                               QStringLiteral("sub/../../x.bas"), QStringLiteral("escape/x.bas"),
                               QStringLiteral("escape/new/x.bas"), QStringLiteral("file.bas")})
        QVERIFY2(!pathUnderRoot(dir.path(), bad), qPrintable(bad));
}

// A disk that fills up during the write: the call says so with the
// system's reason, the file keeps what it held (or is not made), and no
// partial file is left beside it.
void tst_CodeFileWriter::aFailedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("old");   // empty: no file yet
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("reason");

    // Larger than the 4,096-byte limit used below.
    const QByteArray userFile = QByteArray("' kept\r\n").repeated(525);   // 5,250 bytes
    QTest::newRow("new file") << QByteArray() << false << QStringLiteral("File too large");
    QTest::newRow("over an existing file") << userFile << false << QStringLiteral("File too large");
    QTest::newRow("append") << userFile << true << QStringLiteral("File too large");
    // Appending to a file that does not exist fails with the system's no-such-file reason, before
    // any size matters.
    QTest::newRow("append to a missing file") << QByteArray() << true << QStringLiteral("No such file or directory");
}

void tst_CodeFileWriter::aFailedWriteKeepsTheOldFile()
{
    QFETCH(QByteArray, old);
    QFETCH(bool, append);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bas"));
    // An empty row means no file is created; the scope closes the file before the write under
    // test.
    if (!old.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // 20 bytes repeated 300 times, above the 4,096-byte limit, so every write below must fail
    // partway.
    const QString text = QStringLiteral("Sub New()\r\nEnd Sub\r\n").repeated(300);   // about 6,000 bytes
    QString error;
    // importtest::underFileSizeLimit runs the write with a 4,096-byte file size limit.
    const bool written = importtest::underFileSizeLimit(4096, [&] {
        return append ? appendTextFile(path, text, &error) : writeTextFile(path, text, &error);
    });
    QVERIFY(!written);
    // The error must hold both the system's reason and the path that failed.
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    // QDir::Hidden is included so that a dot-named file left beside the target would also be
    // found.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // When no file existed, none may exist afterward.
    if (old.isEmpty()) {
        QCOMPARE(left, QStringList{});
    } else {
        QCOMPARE(left, QStringList{QStringLiteral("out.bas")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old file must be byte-for-byte what it held before the failed write or append.
        QCOMPARE(file.readAll(), old);
    }
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_CodeFileWriter)
#include "tst_codefilewriter.moc"
