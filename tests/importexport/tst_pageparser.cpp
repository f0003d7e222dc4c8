// The ASP and HTML page parser as a pure function: the plans it makes of
// small pages, and its single line steps.
#include "importexport/core/pageparser.h"

#include "planfixture.h"

#include <QTest>

using namespace larkspan::importexport;
using plantest::stepsOf;

namespace {

// Runs the page parser over small pages built in memory and checks the ImportPlan it returns, then
// tries the helpers getBlockLanguage, getAttributeValue and getPageSignature one line at a time.
// parse fills a ParseInput from a file name and calls parsePageFile. page writes source lines with
// LF endings, while expected text is built with lines, which joins with CRLF, so each comparison
// also checks that stored text comes back with CRLF endings. Steps are picked out of the plan by
// type with stepsOf, and pageText glues every ClassTextStep into the class text, where procedures
// stand as <!--**Procedure name**--> marker lines. Each *_data function feeds rows to the slot of
// the same name through QFETCH columns.
const QString CrLf = QStringLiteral("\r\n");

// Builds the input the way an import of one file would: class path is the file name, and the base
// name is the text before the first dot, so "Orders.asp" gives "Orders" and a name without a dot
// is used whole.
ImportPlan parse(const QByteArray &text, const QString &fileName)
{
    ParseInput input;
    input.classPath = fileName;
    input.baseName = fileName.section(u'.', 0, 0);
    // endsWith is case-sensitive here, so "Orders.ASP" would get 9, not 6; the .asp and .inc files
    // of these tests all get 6.
    input.languageID = fileName.endsWith(QStringLiteral(".asp")) || fileName.endsWith(QStringLiteral(".inc")) ? 6 : 9;
    return parsePageFile(text, input);
}

// The declaration text a stored page class gets.
QString pageText(const ImportPlan &plan)
{
    QString text;
    // Pieces of all class text steps are joined in plan order; a plan without such steps gives an
    // empty string.
    for (const auto &step : stepsOf<ClassTextStep>(plan)) {
        // A step that holds only part of the text can't be compared as whole text, so a marker is
        // returned that makes the following QCOMPARE fail visibly.
        if (!step.wholeText)
            return QStringLiteral("<not the whole text>");
        for (const ClassTextPiece &piece : step.pieces)
            text += piece.text;
    }
    return text;
}

QString lines(const QStringList &list)
{
    // No CRLF follows the last entry, so expectations end with an empty entry to stand for a final
    // line break: lines({"a", "b", QString()}) is "a\r\nb\r\n".
    return list.join(CrLf);
}

QByteArray page(const QStringList &list)
{
    // Every source line, the last included, ends with LF, as a file saved by an editor would.
    return (list.join(QStringLiteral("\n")) + u'\n').toUtf8();
}

} // namespace

// Each private slot is one QTest case; QTest runs a slot named *_data first and the slot once per
// row it adds.
class tst_PageParser : public QObject
{
    Q_OBJECT

private slots:
    void scriptBlockWithTwoJavaScriptFunctions();
    void vbscriptBlockWithSubFunctionAndProperty();
    void propertyGetLetSetOfOneNameAreThreeProcedures();
    void multiLineHeaderAndBlockCommentHoldingTheBrace();
    void headerWithoutNameInHtmlPage();
    void headerWithoutNameGivesUpAnIncFile();
    void pageWithoutCommentOrProcedureIsKeptAsText();
    void commentsBetweenProceduresAndAfterTheLast();
    void endLineThatClosesItsBlock();
    void unbalancedHeaderDoesNotSwallowThePage();
    void pageCommentOnlyWhereItGoesBack_data();
    void pageCommentOnlyWhereItGoesBack();
    void javaScriptLinesBeginningWithAStringAreCode();
    void blockLanguage_data();
    void blockLanguage();
    void attributeValue_data();
    void attributeValue();
    void signature_data();
    void signature();
    void javaScriptParameterUnderscoreAtLineEnd();
    void tagsInServerStringsOpenNoBlock_data();
    void tagsInServerStringsOpenNoBlock();
    void headerCommentIsNoPartOfTheName();
    void vbscriptLineEndingInUnderscoreStandsAlone();
};

// A directive, HTML, and a script tag speaking JavaScript with two
// functions; HTML text that begins like a VB header stays page text.
void tst_PageParser::scriptBlockWithTwoJavaScriptFunctions()
{
    // The last HTML line begins like a VB "Function" header but lies outside every script block.
    const ImportPlan plan = parse(page({
        QStringLiteral("<%@ Language=VBScript %>"),
        QStringLiteral("<html>"),
        QStringLiteral("<script language=\"JavaScript\">"),
        QStringLiteral("// Checks the form."),
        QStringLiteral("function check(form) {"),
        QStringLiteral("  return form.name.value != \"}\";"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("/* Empties the form. */"),
        QStringLiteral("function clear(form)"),
        QStringLiteral("{"),
        QStringLiteral("  form.reset();"),
        QStringLiteral("}"),
        QStringLiteral("</script>"),
        QStringLiteral("Function keys are listed below."),
        QStringLiteral("</html>"),
    }), QStringLiteral("Orders.asp"));

    const auto classes = stepsOf<ClassStep>(plan);
    QCOMPARE(classes.size(), 1);
    QCOMPARE(classes[0].name, QStringLiteral("Orders"));
    // A page comment directly above the first function stays with the page.
    QCOMPARE(classes[0].notes.comment, QStringLiteral("// Checks the form.") + CrLf);
    // The page's text comes in ClassTextStep pieces, not in declarationText.
    QCOMPARE(classes[0].declarationText, QString());

    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    QCOMPARE(procedures[0].name, QStringLiteral("check(form)"));
    // The "}" inside the string doesn't end the body. The trailing empty entry gives only the
    // final CRLF: the blank line after the brace stays in the page text, between the two markers.
    QCOMPARE(procedures[0].code,
             lines({QStringLiteral("function check(form) {"), QStringLiteral("  return form.name.value != \"}\";"),
                    QStringLiteral("}"), QString()}));
    QCOMPARE(procedures[0].notes.comment, QString());
    QCOMPARE(procedures[0].scriptLanguageID, 7);
    QCOMPARE(procedures[1].name, QStringLiteral("clear(form)"));
    QCOMPARE(procedures[1].code, lines({QStringLiteral("function clear(form)"), QStringLiteral("{"),
                                        QStringLiteral("  form.reset();"), QStringLiteral("}"), QString()}));
    // This comment is clear's own though a blank line and check's body stand above it.
    QCOMPARE(procedures[1].notes.comment, QStringLiteral("/* Empties the form. */") + CrLf);
    QCOMPARE(procedures[1].scriptLanguageID, 7);

    // Both comments moved into notes and are gone from the page text; each function body is
    // replaced by a single marker line.
    QCOMPARE(pageText(plan),
             lines({QStringLiteral("<%@ Language=VBScript %>"), QStringLiteral("<html>"),
                    QStringLiteral("<script language=\"JavaScript\">"), QStringLiteral("<!--**Procedure check(form)**-->"),
                    QString(), QStringLiteral("<!--**Procedure clear(form)**-->"), QStringLiteral("</script>"),
                    QStringLiteral("Function keys are listed below."), QStringLiteral("</html>")}));
    // Here procedureMark holds the name of the last procedure found.
    QCOMPARE(plan.procedureMark, QStringLiteral("clear(form)"));
    // No ReportStep means no line was refused or left over.
    QVERIFY(stepsOf<ReportStep>(plan).isEmpty());
}

// A "<%" block under a directive without a Language attribute speaks
// VBScript; each procedure ends at its End line, a property is named
// with its verb, and a procedure without dates of its own takes the
// page's.
void tst_PageParser::vbscriptBlockWithSubFunctionAndProperty()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<%@ EnableSessionState=False %>"),
        QStringLiteral("<%"),
        QStringLiteral("' Basket helpers"),
        QStringLiteral("' Author: Ana López"),
        QStringLiteral("' Date: 03/04/2021"),
        QString(),
        QStringLiteral("Dim total"),
        QString(),
        QStringLiteral("Sub AddItem(price)"),
        QStringLiteral("  total = total + price"),
        QStringLiteral("End Sub"),
        QString(),
        QStringLiteral("' Returns the sum with tax."),
        QStringLiteral("' Date: 05/06/2022"),
        QStringLiteral("Function WithTax(rate) ' { rate }"),
        QStringLiteral("  WithTax = total * (1 + rate)"),
        QStringLiteral("End  Function  ' gross"),
        QStringLiteral("Class Basket"),
        QStringLiteral("  Public Property Get Count"),
        QStringLiteral("    Count = 0"),
        QStringLiteral("  End Property"),
        QStringLiteral("End Class"),
        QStringLiteral("%>"),
        QStringLiteral("<p>Done</p>"),
    }), QStringLiteral("Basket.asp"));

    const auto classes = stepsOf<ClassStep>(plan);
    QCOMPARE(classes.size(), 1);
    // The comment takes the three apostrophe lines with their CRLFs; the blank line after them
    // stays in the page text, after "<%".
    QCOMPARE(classes[0].notes.comment, lines({QStringLiteral("' Basket helpers"), QStringLiteral("' Author: Ana López"),
                                              QStringLiteral("' Date: 03/04/2021"), QString()}));
    // An "Author:" line gives three entries: its first word, an empty middle entry and its last
    // word.
    QCOMPARE(classes[0].notes.authors, (QStringList{QStringLiteral("Ana"), QString(), QStringLiteral("López")}));

    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 3);
    QCOMPARE(procedures[0].name, QStringLiteral("AddItem(price)"));
    QCOMPARE(procedures[0].code, lines({QStringLiteral("Sub AddItem(price)"), QStringLiteral("  total = total + price"),
                                        QStringLiteral("End Sub"), QString()}));
    QCOMPARE(procedures[0].scriptLanguageID, 8);
    // AddItem has no comment of its own, so it takes the page's date, each date written with "; "
    // after it.
    QCOMPARE(procedures[0].notes.dates, QStringLiteral("03/04/2021; "));
    QCOMPARE(procedures[1].name, QStringLiteral("WithTax(rate)"));
    QCOMPARE(procedures[1].notes.comment,
             lines({QStringLiteral("' Returns the sum with tax."), QStringLiteral("' Date: 05/06/2022"), QString()}));
    // WithTax's own Date line wins over the page's.
    QCOMPARE(procedures[1].notes.dates, QStringLiteral("05/06/2022; "));
    // The braces sit inside an apostrophe comment: still VBScript, and the
    // End line with its comment ends the body.
    QCOMPARE(procedures[1].code.count(CrLf), 3);
    QCOMPARE(procedures[1].scriptLanguageID, 8);
    // A property header without parentheses gets "()" after its verb and name.
    QCOMPARE(procedures[2].name, QStringLiteral("Get Count()"));
    // The indentation of the header line is kept in the stored code.
    QCOMPARE(procedures[2].code, lines({QStringLiteral("  Public Property Get Count"), QStringLiteral("    Count = 0"),
                                        QStringLiteral("  End Property"), QString()}));
    QCOMPARE(procedures[2].scriptLanguageID, 8);

    // "Class Basket" and "End Class" are no procedures and stay page text around the property's
    // marker; the page comment lines are gone.
    QCOMPARE(pageText(plan),
             lines({QStringLiteral("<%@ EnableSessionState=False %>"), QStringLiteral("<%"), QString(),
                    QStringLiteral("Dim total"), QString(), QStringLiteral("<!--**Procedure AddItem(price)**-->"),
                    QString(), QStringLiteral("<!--**Procedure WithTax(rate)**-->"), QStringLiteral("Class Basket"),
                    QStringLiteral("<!--**Procedure Get Count()**-->"), QStringLiteral("End Class"), QStringLiteral("%>"),
                    QStringLiteral("<p>Done</p>")}));
}

// A JavaScript header over two lines is named on one line; a block
// comment whose last line holds the function's closing brace ends it.
// Get, Let and Set of one property are three procedures, as in a .cls
// file: none of them is refused as a second of its name.
void tst_PageParser::propertyGetLetSetOfOneNameAreThreeProcedures()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<%"),
        QStringLiteral("Class Bag"),
        QStringLiteral("  Public Property Get Item(k)"),
        QStringLiteral("  End Property"),
        QStringLiteral("  Public Property Let Item(k, v)"),
        QStringLiteral("  End Property"),
        QStringLiteral("  Public Property Set Item(k, v)"),
        QStringLiteral("  End Property"),
        QStringLiteral("End Class"),
        QStringLiteral("%>"),
    }), QStringLiteral("Bag.asp"));
    QStringList names;
    for (const ProcedureStep &procedure : stepsOf<ProcedureStep>(plan))
        names << procedure.name;
    // The names keep their verbs, so the three are told apart and kept in source order.
    QCOMPARE(names, (QStringList{QStringLiteral("Get Item(k)"), QStringLiteral("Let Item(k, v)"),
                                 QStringLiteral("Set Item(k, v)")}));
    // No report means none of the three was refused as a duplicate.
    QVERIFY(stepsOf<ReportStep>(plan).isEmpty());
    QVERIFY(pageText(plan).contains(QStringLiteral("<!--**Procedure Set Item(k, v)**-->")));
}

void tst_PageParser::multiLineHeaderAndBlockCommentHoldingTheBrace()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<html>"),
        QStringLiteral("<script type=\"text/javascript\">"),
        QStringLiteral("function move(item,"),
        QStringLiteral("              x, y) {"),
        QStringLiteral("  item.left = x; /* the item moves"),
        QStringLiteral("     and { stays */ }"),
        QStringLiteral("function after() { return 1; }"),
        QStringLiteral("</script>"),
        QStringLiteral("</html>"),
    }), QStringLiteral("Menu.htm"));

    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    // The line break between "item," and the indented "x, y)" becomes one blank in the name.
    QCOMPARE(procedures[0].name, QStringLiteral("move(item, x, y)"));
    QCOMPARE(procedures[0].code,
             lines({QStringLiteral("function move(item,"), QStringLiteral("              x, y) {"),
                    QStringLiteral("  item.left = x; /* the item moves"), QStringLiteral("     and { stays */ }"),
                    QString()}));
    QCOMPARE(procedures[0].scriptLanguageID, 7);
    QCOMPARE(procedures[1].name, QStringLiteral("after()"));
    // A one-line function is one line of code with its CRLF.
    QCOMPARE(procedures[1].code, QStringLiteral("function after() { return 1; }") + CrLf);
    QCOMPARE(pageText(plan),
             lines({QStringLiteral("<html>"), QStringLiteral("<script type=\"text/javascript\">"),
                    QStringLiteral("<!--**Procedure move(item, x, y)**-->"), QStringLiteral("<!--**Procedure after()**-->"),
                    QStringLiteral("</script>"), QStringLiteral("</html>")}));
}

// In an HTML page a header without a name is reported and stays page
// text; "Sub X" outside any script block is no header at all.
void tst_PageParser::headerWithoutNameInHtmlPage()
{
    const QByteArray text = page({
        QStringLiteral("<!-- Notes page -->"),
        QStringLiteral("Sub X"),
        QStringLiteral("<script language=VBScript>"),
        QStringLiteral("Sub Broken(a"),
        QStringLiteral("  MsgBox a"),
        QStringLiteral("End Sub"),
        QStringLiteral("</script>"),
    });
    const ImportPlan plan = parse(text, QStringLiteral("Notes.htm"));
    // A .htm page with a broken header is not given up; only the header is reported.
    QVERIFY(!plan.notThisLanguage);
    QCOMPARE(stepsOf<ClassStep>(plan).size(), 1);
    // The HTML comment on the first line is the page's and leaves the page text.
    QCOMPARE(stepsOf<ClassStep>(plan)[0].notes.comment, QStringLiteral("<!-- Notes page -->") + CrLf);
    QVERIFY(stepsOf<ProcedureStep>(plan).isEmpty());
    const auto reports = stepsOf<ReportStep>(plan);
    QCOMPARE(reports.size(), 1);
    // The report line begins with two blanks, names the class by its base name and counts lines
    // from 1: "Sub Broken(a" is the fourth line of the source.
    QCOMPARE(reports[0].line, QStringLiteral("  Procedure name missing in one of the code units in the class Notes. "
                                             "Line 4 stays in the class text: Sub Broken(a"));
    // The whole broken procedure, End Sub included, stays in the page text, and so does "Sub X",
    // which stands outside any script block.
    QCOMPARE(pageText(plan), lines({QStringLiteral("Sub X"), QStringLiteral("<script language=VBScript>"),
                                    QStringLiteral("Sub Broken(a"), QStringLiteral("  MsgBox a"),
                                    QStringLiteral("End Sub"), QStringLiteral("</script>")}));
}

// The same header in an .inc file: the file is no ASP page, and nothing of
// it is kept, not even the procedure before the header.
void tst_PageParser::headerWithoutNameGivesUpAnIncFile()
{
    const QByteArray text = page({
        QStringLiteral("<%"),
        QStringLiteral("Sub Good()"),
        QStringLiteral("End Sub"),
        QStringLiteral("Sub Broken(a"),
        QStringLiteral("%>"),
    });
    const ImportPlan inc = parse(text, QStringLiteral("Header.inc"));
    // For the .inc name the plan is given up: notThisLanguage is set and no step is left, not even
    // Good's.
    QVERIFY(inc.notThisLanguage);
    QVERIFY(inc.steps.empty());
    QCOMPARE(inc.procedureMark, QString());

    // The same text under an .asp name keeps Good and reports Broken.
    const ImportPlan asp = parse(text, QStringLiteral("Header.asp"));
    QVERIFY(!asp.notThisLanguage);
    QCOMPARE(stepsOf<ProcedureStep>(asp).size(), 1);
    QCOMPARE(stepsOf<ReportStep>(asp).size(), 1);
}

// A page without comment and procedure is still a page: its text is the
// class's. A page of blank lines stores nothing.
void tst_PageParser::pageWithoutCommentOrProcedureIsKeptAsText()
{
    const QStringList plain{QStringLiteral("<html>"), QStringLiteral("<% x = 1 %>"),
                            QStringLiteral("<!--#include file=\"a.inc\"-->"), QStringLiteral("</html>")};
    const ImportPlan plan = parse(page(plain), QStringLiteral("Plain.asp"));
    QCOMPARE(stepsOf<ClassStep>(plan).size(), 1);
    // The class still gets the base name although the page has no procedure.
    QCOMPARE(stepsOf<ClassStep>(plan).first().name, QStringLiteral("Plain"));
    QCOMPARE(pageText(plan), lines(plain));
    QVERIFY(!plan.notThisLanguage);
    // lineCount counts the four source lines; the LF that page adds after the last one makes no
    // fifth.
    QCOMPARE(plan.lineCount, 4);

    // Lines of blanks and tabs only give no step at all, not even a ClassStep.
    QVERIFY(parse(QByteArray("\n  \n\t\n"), QStringLiteral("Blank.asp")).steps.empty());
}

// A comment directly above a procedure is its own, its lines as they stand;
// a three-line HTML comment is one comment; a comment after the last
// procedure stays in the page text, and the second procedure has no authors
// of the first.
void tst_PageParser::commentsBetweenProceduresAndAfterTheLast()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<html>"),
        QStringLiteral("<script language=\"VBScript\">"),
        QStringLiteral("Sub One()"),
        QStringLiteral("End Sub"),
        QStringLiteral("<!--"),
        QStringLiteral("  Author: John Smith"),
        QStringLiteral("-->"),
        QStringLiteral("Sub Two()"),
        QStringLiteral("End Sub"),
        QStringLiteral("Sub Three()"),
        QStringLiteral("End Sub"),
        QStringLiteral("</script>"),
        QStringLiteral("' trailing words"),
    }), QStringLiteral("Comments.htm"));
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 3);
    // The HTML comment's three lines, indentation kept, are Two's comment.
    QCOMPARE(procedures[1].notes.comment,
             lines({QStringLiteral("<!--"), QStringLiteral("  Author: John Smith"), QStringLiteral("-->"), QString()}));
    QCOMPARE(procedures[1].notes.authors, (QStringList{QStringLiteral("John"), QString(), QStringLiteral("Smith")}));
    // Three has no comment above it, so it gets neither a comment nor the authors found above Two.
    QVERIFY(procedures[2].notes.isEmpty());
    // The apostrophe line after </script> is outside any script block and stays as the last page
    // line, with no CRLF after it.
    QVERIFY(pageText(plan).endsWith(QStringLiteral("</script>\r\n' trailing words")));
}

// An End line that closes its server block ("End Sub %>"), or stands in a
// block of its own ("<% End Sub %>"), ends its procedure; the HTML after it
// is page text, a line of it that begins like a header included.
void tst_PageParser::endLineThatClosesItsBlock()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<%"),
        QStringLiteral("Sub Add()"),
        QStringLiteral("  x = 1"),
        QStringLiteral("End Sub %>"),
        QStringLiteral("Sub totals (per row) follow."),
        QStringLiteral("<%"),
        QStringLiteral("Sub Row(x)"),
        QStringLiteral("%>"),
        QStringLiteral("<tr><td><%= x %></td></tr>"),
        QStringLiteral("<% End Sub %>"),
        QStringLiteral("<%"),
        QStringLiteral("Function Last()"),
        QStringLiteral("End Function"),
        QStringLiteral("%>"),
    }), QStringLiteral("Rows.asp"));
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 3);
    QCOMPARE(procedures[0].name, QStringLiteral("Add()"));
    // The End line is kept whole in the code, its "%>" included, so the page text shows no "%>"
    // after Add's marker.
    QCOMPARE(procedures[0].code, lines({QStringLiteral("Sub Add()"), QStringLiteral("  x = 1"),
                                        QStringLiteral("End Sub %>"), QString()}));
    QCOMPARE(procedures[1].name, QStringLiteral("Row(x)"));
    // Row's body runs on through the closed block, the HTML row and the one-line block, up to the
    // End line in "<% End Sub %>".
    QCOMPARE(procedures[1].code, lines({QStringLiteral("Sub Row(x)"), QStringLiteral("%>"),
                                        QStringLiteral("<tr><td><%= x %></td></tr>"), QStringLiteral("<% End Sub %>"),
                                        QString()}));
    QCOMPARE(procedures[2].name, QStringLiteral("Last()"));
    for (const ProcedureStep &procedure : procedures)
        QCOMPARE(procedure.scriptLanguageID, 8);
    QVERIFY(stepsOf<ReportStep>(plan).isEmpty());
    // After "End Sub %>" the server block is closed, so "Sub totals (per row) follow." is HTML and
    // not a header.
    QCOMPARE(pageText(plan), lines({QStringLiteral("<%"), QStringLiteral("<!--**Procedure Add()**-->"),
                                    QStringLiteral("Sub totals (per row) follow."), QStringLiteral("<%"),
                                    QStringLiteral("<!--**Procedure Row(x)**-->"), QStringLiteral("<%"),
                                    QStringLiteral("<!--**Procedure Last()**-->"), QStringLiteral("%>")}));
}

// More ")" than "(" in a JavaScript header reads no further lines.
void tst_PageParser::unbalancedHeaderDoesNotSwallowThePage()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<script>"),
        QStringLiteral("function f(a)) {"),
        QStringLiteral("}"),
        QStringLiteral("function g() {"),
        QStringLiteral("}"),
        QStringLiteral("</script>"),
    }), QStringLiteral("Odd.htm"));
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    // The stray ")" stays in the name, and the next function is still found.
    QCOMPARE(procedures[0].name, QStringLiteral("f(a))"));
    QCOMPARE(procedures[1].name, QStringLiteral("g()"));
}

void tst_PageParser::pageCommentOnlyWhereItGoesBack_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<int>("from");       // the comment's lines in the source
    QTest::addColumn<int>("count");
    // True where the comment lines move into the class's notes; false where they stay in the page
    // text.
    QTest::addColumn<bool>("pagesOwn");

    const QString author = QStringLiteral("Author: Jane Doe");
    // The comment stands first in the page, before any block.
    QTest::newRow("HTML comment first")
        << QStringList{QStringLiteral("<!--"), author, QStringLiteral("-->"), QStringLiteral("<html>"),
                       QStringLiteral("</html>")}
        << 0 << 3 << true;
    // The comment is the first line inside the page's first server block.
    QTest::newRow("script comment opening the first block")
        << QStringList{QStringLiteral("<%"), QStringLiteral("' ") + author, QStringLiteral("x = 1"), QStringLiteral("%>")}
        << 1 << 1 << true;
    // A directive spread over three lines comes first; the HTML comment after it still counts as
    // the page's.
    QTest::newRow("HTML comment under a directive over several lines")
        << QStringList{QStringLiteral("<%@"), QStringLiteral("  Language=\"VBScript\""), QStringLiteral("%>"),
                       QStringLiteral("<!--"), author, QStringLiteral("-->"), QStringLiteral("<html>")}
        << 3 << 3 << true;
    // A comment inside a style block is CSS and stays in the page text.
    QTest::newRow("CSS comment") << QStringList{QStringLiteral("<html>"), QStringLiteral("<style>"), QStringLiteral("/*"),
                                                author, QStringLiteral("*/"), QStringLiteral("p { color: red; }"),
                                                QStringLiteral("</style>"), QStringLiteral("</html>")}
                                 << 2 << 3 << false;
    // The only comment stands in the second block, after a script block with code.
    QTest::newRow("script comment in a later block")
        << QStringList{QStringLiteral("<script type=\"text/javascript\">"), QStringLiteral("var x = 1;"),
                       QStringLiteral("</script>"), QStringLiteral("<%"), QStringLiteral("' ") + author,
                       QStringLiteral("y = 2"), QStringLiteral("%>")}
        << 4 << 1 << false;
}

// The page's first comment is its own only where the export writes it back
// where it stood; elsewhere it stays in the page text, in its place. The
// author named in it is the page's either way.
void tst_PageParser::pageCommentOnlyWhereItGoesBack()
{
    QFETCH(QStringList, source);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(bool, pagesOwn);
    const ImportPlan plan = parse(page(source), QStringLiteral("Page.asp"));
    const auto classes = stepsOf<ClassStep>(plan);
    QCOMPARE(classes.size(), 1);
    // The author is read from the comment in every row, whether the comment moves or stays.
    QCOMPARE(classes[0].notes.authors, (QStringList{QStringLiteral("Jane"), QString(), QStringLiteral("Doe")}));
    if (pagesOwn) {
        // The expected comment is the rows' lines from "from" on, "count" of them, with a final
        // CRLF.
        QCOMPARE(classes[0].notes.comment, lines(source.mid(from, count)) + CrLf);
        // With those lines taken out, what is left of the source is the page text expected below.
        source.remove(from, count);
    } else {
        // Else no line leaves the page, and the text below must match the whole source.
        QCOMPARE(classes[0].notes.comment, QString());
    }
    QCOMPARE(pageText(plan), lines(source));
}

// In JavaScript an apostrophe starts a string: a directive and the string
// lines of a statement are code, and a line beginning with a quoted word
// inside a block comment does not end that comment.
void tst_PageParser::javaScriptLinesBeginningWithAStringAreCode()
{
    const QStringList source{
        QStringLiteral("<script type=\"text/javascript\">"),
        QStringLiteral("'use strict';"),
        QStringLiteral("var greeting = 'Hello, ' +"),
        QStringLiteral("  'world';"),
        QStringLiteral("function greet() {"),
        QStringLiteral("  return greeting;"),
        QStringLiteral("}"),
        QStringLiteral("/*"),
        QStringLiteral("'quoted' words"),
        QStringLiteral("*/"),
        QStringLiteral("function later() {"),
        QStringLiteral("}"),
        QStringLiteral("</script>"),
    };
    const ImportPlan plan = parse(page(source), QStringLiteral("hello.htm"));
    const auto classes = stepsOf<ClassStep>(plan);
    QCOMPARE(classes.size(), 1);
    // "'use strict';" is a JavaScript string, not an apostrophe comment, so the page gets no
    // comment.
    QCOMPARE(classes[0].notes.comment, QString());
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    // The string lines above greet are code of the page, not greet's comment.
    QCOMPARE(procedures[0].notes.comment, QString());
    QCOMPARE(procedures[1].notes.comment, lines(source.mid(7, 3)) + CrLf);
    // The directive and the two statement lines stay in the page text ahead of greet's marker.
    QCOMPARE(pageText(plan), lines({source[0], source[1], source[2], source[3], QStringLiteral("<!--**Procedure greet()**-->"),
                                    QStringLiteral("<!--**Procedure later()**-->"), source[12]}));
}

void tst_PageParser::blockLanguage_data()
{
    QTest::addColumn<QByteArray>("line");
    // The page language going in; getBlockLanguage takes it by reference and may change it.
    QTest::addColumn<int>("pageLanguage");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("pageLanguageAfter");

    // A bare "<%" returns whatever the page language is.
    QTest::newRow("open <% speaks the page's language") << QByteArray("<%") << 7 << 7 << 7;
    // On a page of language 0 an open "<%" block gets 8, and the page language stays 0.
    QTest::newRow("open <% on a page of no language") << QByteArray("<% x = 1") << 0 << 8 << 0;
    // A script tag without a language attribute gets 7 whatever the page language is.
    QTest::newRow("script without language") << QByteArray("<script type=\"text/javascript\">") << 8 << 7 << 8;
    QTest::newRow("vbscript in quotes") << QByteArray("<script language=\"VBScript\">") << 8 << 8 << 8;
    QTest::newRow("jscript in apostrophes") << QByteArray("<SCRIPT LANGUAGE='JScript' runat=server>") << 8 << 7 << 8;
    // A language the parser doesn't know gives 0.
    QTest::newRow("unknown language") << QByteArray("<script language=perlscript>") << 8 << 0 << 8;
    QTest::newRow("directive") << QByteArray("<%@ LANGUAGE=JavaScript%>") << 8 << 7 << 8;
    // The only row here where the page language comes out changed.
    QTest::newRow("closed script tag") << QByteArray("<script></script>") << 7 << 0 << 8;
}

void tst_PageParser::blockLanguage()
{
    QFETCH(QByteArray, line);
    QFETCH(int, pageLanguage);
    QFETCH(int, language);
    QFETCH(int, pageLanguageAfter);
    // A copy, so the value after the call can be compared with the row's expectation.
    int page = pageLanguage;
    QCOMPARE(getBlockLanguage(line, page), language);
    QCOMPARE(page, pageLanguageAfter);
}

void tst_PageParser::attributeValue_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("value");

    // The value ends at the first blank, so "runat=server" isn't taken in.
    QTest::newRow("up to the blank") << QByteArray("<script language=vbscript runat=server>") << QByteArray("vbscript");
    // The attribute name is matched regardless of case, and the "%" of "%>" ends an unquoted or
    // quoted value.
    QTest::newRow("up to the percent") << QByteArray("<%@ Language=\"JScript\"%>") << QByteArray("JScript");
    QTest::newRow("up to the bracket") << QByteArray("<script LANGUAGE='JavaScript'>") << QByteArray("JavaScript");
    QTest::newRow("rest of the line") << QByteArray("<script language=vbscript") << QByteArray("vbscript");
    // An "=" with nothing after it gives an empty value, as an absent attribute does.
    QTest::newRow("nothing after =") << QByteArray("<script language=") << QByteArray();
    QTest::newRow("absent") << QByteArray("<script src=\"a.js\">") << QByteArray();
    // A quote without its partner stays at the front of the value.
    QTest::newRow("one quote stays") << QByteArray("<script language=\"vbscript>") << QByteArray("\"vbscript");
}

void tst_PageParser::attributeValue()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, value);
    QCOMPARE(getAttributeValue(line, "language"), value);
}

void tst_PageParser::signature_data()
{
    QTest::addColumn<QByteArray>("header");
    // True where VBScript rules apply: a blank and "_" at a line's end goes on in the next line.
    QTest::addColumn<bool>("vbFamily");
    QTest::addColumn<QByteArray>("signature");

    QTest::newRow("sub") << QByteArray("Private Sub Foo(a, b)") << true << QByteArray("Foo(a, b)");
    QTest::newRow("function") << QByteArray("function go(x) {") << false << QByteArray("go(x)");
    // A property keeps its Get, Let or Set verb before the name.
    QTest::newRow("property keeps its verb") << QByteArray("Public Property Let Name(v)") << true
                                             << QByteArray("Let Name(v)");
    QTest::newRow("property set") << QByteArray("Property Set Item(k, v)") << true << QByteArray("Set Item(k, v)");
    // The "_" and line break are taken out but the blank before "_" and the blank that opens the
    // next line stay, so two blanks stand after the comma.
    QTest::newRow("continuation taken out") << QByteArray("Sub Foo(a, _\r\n b)") << true << QByteArray("Foo(a,  b)");
    // Blanks after "_" go with it and the next line begins without one, so a single blank is left.
    QTest::newRow("continuation with blanks after it") << QByteArray("Sub Foo(a, _  \r\nb)") << true
                                                       << QByteArray("Foo(a, b)");
    // Each line break with the blanks and tabs around it becomes one blank: "a,  \r\n\t  b" gives
    // "a, b".
    QTest::newRow("line break becomes one blank") << QByteArray("function f(a,  \r\n\t  b,\r\n c) {") << false
                                                  << QByteArray("f(a, b, c)");
    // Without VBScript rules "b_" before a line break is a name, and each break becomes a blank.
    QTest::newRow("name ending in _ before a line break") << QByteArray("function f(\r\n  a,\r\n  b_\r\n) {")
                                                         << false << QByteArray("f( a, b_ )");
    QTest::newRow("JavaScript name _ before a line break") << QByteArray("function compose(f, _\r\n    ) {")
                                                          << false << QByteArray("compose(f, _ )");
    // A header with no closing bracket gives an empty signature.
    QTest::newRow("no closing bracket") << QByteArray("Sub Foo(a") << true << QByteArray();
    // A ")" before the name gives an empty signature.
    QTest::newRow("bracket before the name") << QByteArray(") function f") << false << QByteArray();
    // A line without Sub, Function or Property gives an empty signature.
    QTest::newRow("no verb") << QByteArray("Dim x") << true << QByteArray();
}

void tst_PageParser::signature()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, vbFamily);
    QFETCH(QByteArray, signature);
    QCOMPARE(getPageSignature(header, vbFamily), signature);
}

// A parameter "_" at a line's end is a name in the client's JavaScript, as
// in a .js file; in the server's VBScript " _" goes on in the next line.
void tst_PageParser::javaScriptParameterUnderscoreAtLineEnd()
{
    const ImportPlan plan = parse(page({
        QStringLiteral("<script>"),
        QStringLiteral("function compose(f, _"),
        QStringLiteral("                  ) {"),
        QStringLiteral("  return f;"),
        QStringLiteral("}"),
        QStringLiteral("</script>"),
        QStringLiteral("<%"),
        QStringLiteral("Sub Show(a, _"),
        QStringLiteral("b)"),
        QStringLiteral("End Sub"),
        QStringLiteral("%>"),
    }), QStringLiteral("Compose.asp"));
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    // In the script block "_" is a parameter and stays, the break becoming one blank.
    QCOMPARE(procedures[0].name, QStringLiteral("compose(f, _ )"));
    // In the server block " _" joins the next line, so "b)" completes the header.
    QCOMPARE(procedures[1].name, QStringLiteral("Show(a, b)"));
}

// "<script" and "</script>" written out by the server script open and close
// no block: the procedure after them is stored, before the first procedure,
// after one, and when the line that opens the block writes the tag.
void tst_PageParser::tagsInServerStringsOpenNoBlock_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("names");

    const QString open = QStringLiteral("<%");
    const QString show = QStringLiteral("ShowError(message)");
    // The written tags come first in the block, before any procedure.
    QTest::newRow("before the first procedure") << open << QStringList() << QStringList{show};
    QTest::newRow("after a procedure") << open << QStringList{QStringLiteral("Sub Head()"), QStringLiteral("End Sub")}
                                       << QStringList{QStringLiteral("Head()"), show};
    // The opening line itself writes a script tag, its quotes doubled as VBScript writes them.
    QTest::newRow("on the opening line") << QStringLiteral("<% Response.Write(\"<script src=\"\"a.js\"\">\")")
                                         << QStringList() << QStringList{show};
}

void tst_PageParser::tagsInServerStringsOpenNoBlock()
{
    QFETCH(QString, opening);
    QFETCH(QStringList, before);
    QFETCH(QStringList, names);
    const QStringList written{QStringLiteral("Response.Write(\"<script type='text/javascript'>\")"),
                              QStringLiteral("Response.Write(\"</script>\")"), QStringLiteral("Response.End")};
    // The page is the opening line, the row's procedures, the three lines that write tags, then
    // ShowError and the closing "%>".
    const ImportPlan plan = parse(page(QStringList{opening} + before + written
                                       + QStringList{QStringLiteral("Function ShowError(message)"),
                                                     QStringLiteral("  ShowError = message"),
                                                     QStringLiteral("End Function"), QStringLiteral("%>")}),
                                  QStringLiteral("Upload.asp"));
    QStringList found;
    for (const ProcedureStep &procedure : stepsOf<ProcedureStep>(plan)) {
        found << procedure.name;
        // Every procedure is still read as server VBScript, so no written tag switched the
        // language.
        QCOMPARE(procedure.scriptLanguageID, 8);
    }
    QCOMPARE(found, names);
    // The writing lines are no procedure and stay in the page text as they stand.
    QVERIFY(pageText(plan).contains(lines(written)));
}

// A comment after a VBScript header is no part of the procedure's name; a
// header without parentheses gets them before the comment, and the stored
// code keeps the header as written.
void tst_PageParser::headerCommentIsNoPartOfTheName()
{
    // The header's comment opens with two apostrophes and holds brackets of its own.
    const QString property = QStringLiteral("  Public Property Get flagName ''[string] gets the flag name");
    const ImportPlan plan = parse(page({
        QStringLiteral("<%"),
        QStringLiteral("Class Flag"),
        property,
        QStringLiteral("    flagName = \"x\""),
        QStringLiteral("  End Property"),
        QStringLiteral("  Public Sub Show(x) ' wraps Write(x)"),
        QStringLiteral("  End Sub"),
        QStringLiteral("End Class"),
        QStringLiteral("%>"),
    }), QStringLiteral("Flag.asp"));
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    // The comment is dropped and "()" is put after the name, before where the comment stood.
    QCOMPARE(procedures[0].name, QStringLiteral("Get flagName()"));
    // The stored code begins with the header exactly as written, comment and all.
    QVERIFY(procedures[0].code.startsWith(property + CrLf));
    // The parentheses inside the comment don't change the name taken from "Show(x)".
    QCOMPARE(procedures[1].name, QStringLiteral("Show(x)"));
    QVERIFY(pageText(plan).contains(QStringLiteral("<!--**Procedure Get flagName()**-->")));
}

// VBScript goes on in the next line only after a blank and "_": a name
// ending in "_" or a separator of "_" right above a header leaves the header
// its own line.
void tst_PageParser::vbscriptLineEndingInUnderscoreStandsAlone()
{
    // An apostrophe followed by 22 underscores, a line ending in "_" with no blank before it.
    const QString separator = u'\'' + QString(22, u'_');
    const ImportPlan plan = parse(page({
        QStringLiteral("<%"),
        QStringLiteral("Dim Z_"),
        QStringLiteral("Sub A()"),
        QStringLiteral("End Sub"),
        separator,
        QStringLiteral("Function B()"),
        QStringLiteral("End Function"),
        QStringLiteral("%>"),
    }), QStringLiteral("Lines.asp"));
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    // "Dim Z_" doesn't join the next line, so "Sub A()" is read as a header.
    QCOMPARE(procedures[0].name, QStringLiteral("A()"));
    QCOMPARE(procedures[1].name, QStringLiteral("B()"));
    // The separator is B's comment and doesn't run on into B's header.
    QCOMPARE(procedures[1].notes.comment, separator + CrLf);
    // "Dim Z_" stays page text before A's marker.
    QCOMPARE(pageText(plan), lines({QStringLiteral("<%"), QStringLiteral("Dim Z_"), QStringLiteral("<!--**Procedure A()**-->"),
                                    QStringLiteral("<!--**Procedure B()**-->"), QStringLiteral("%>")}));
}

// Makes a QCoreApplication without a GUI and runs every slot of the class; the .moc include is
// needed because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(tst_PageParser)
#include "tst_pageparser.moc"
