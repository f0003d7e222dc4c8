// The VB-family parser as a pure function: its line tests and the plans it
// makes of small modules.
#include "importexport/core/vbparser.h"

#include "planfixture.h"

#include <QTest>

using namespace larkspan::importexport;
using plantest::stepsOf;

// Registers ProcedureKind with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(larkspan::importexport::ProcedureKind)

namespace {

ImportPlan parse(const QByteArray &text, const QString &baseName = QStringLiteral("Module1"))
{
    // Only the fields the tests vary are set. The base name also names the class in report lines,
    // as "Module1" in the report test.
    ParseInput input;
    input.baseName = baseName;
    input.classPath = baseName + QStringLiteral(".bas");
    input.languageID = 1;
    return parseVBFile(text, input);
}

QString classText(const ImportPlan &plan)
{
    QString text;
    // Concatenates every piece of every class-text step in plan order, markers included, so a test
    // sees the class text as one string.
    for (const auto &step : stepsOf<ClassTextStep>(plan)) {
        for (const ClassTextPiece &piece : step.pieces)
            text += piece.text;
    }
    return text;
}

QStringList procedureNames(const ImportPlan &plan)
{
    QStringList names;
    // Names come back in the order the procedure steps stand in the plan, which is file order in
    // every row below.
    for (const ProcedureStep &procedure : stepsOf<ProcedureStep>(plan))
        names << procedure.name;
    return names;
}

} // namespace

class tst_VBParser : public QObject
{
    Q_OBJECT

private slots:
    void squeezeSpaces_data();
    void squeezeSpaces();
    void signature_data();
    void signature();
    void endLines_data();
    void endLines();
    void procedureOnItsHeaderLine_data();
    void procedureOnItsHeaderLine();
    void moduleName_data();
    void moduleName();
    void classCommentOrFirstProcedureComment_data();
    void classCommentOrFirstProcedureComment();
    void continuedHeaderIsOneHeader();
    void continuationOverEmptyLines_data();
    void continuationOverEmptyLines();
    void continuationNeedsABlankBeforeTheUnderscore_data();
    void continuationNeedsABlankBeforeTheUnderscore();
    void declarationBetweenProceduresAndConditionalBlock();
    void endLineWithCommentEndsTheProcedure();
    void headerWithoutNameIsReported();
    void longNamesAreCutAlikeInMarkerAndName();
    void hugeInputsStayLinear();
    void typeAndEnumMembersAreNoHeaders_data();
    void typeAndEnumMembersAreNoHeaders();
    void headerCommentIsNoPartOfTheName_data();
    void headerCommentIsNoPartOfTheName();
};

void tst_VBParser::squeezeSpaces_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("squeezed");

    // Runs of blanks do not always fall to one blank: nine blanks are expected to leave two, and
    // twelve to leave one.
    QTest::newRow("nine blanks become two") << QByteArray("a" + QByteArray(9, ' ') + "b") << QByteArray("a  b");
    QTest::newRow("twelve become one") << QByteArray("a" + QByteArray(12, ' ') + "b") << QByteArray("a b");
    // The blanks around "=" go entirely.
    QTest::newRow("equal sign") << QByteArray("x  =  1") << QByteArray("x=1");
    // With "<>", only the blank after the operator goes.
    QTest::newRow("not equal keeps the blank before") << QByteArray("a <> b") << QByteArray("a <>b");
    // Blanks go on both sides of "(" but the one before ")" stays, and the double blank after Sub
    // falls to one.
    QTest::newRow("bracket") << QByteArray("Sub  Foo ( x )") << QByteArray("Sub Foo(x )");
    QTest::newRow("ends") << QByteArray("  x ") << QByteArray("x");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_VBParser::squeezeSpaces()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, squeezed);
    QCOMPARE(larkspan::importexport::squeezeSpaces(text), squeezed);
}

void tst_VBParser::signature_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("signature");

    QTest::newRow("extra blanks") << QByteArray("Public  Sub   Foo ( x )") << 1 << QByteArray("Foo(x )");
    QTest::newRow("function") << QByteArray("Private Function Twice(ByVal n As Long) As Long") << 2
                              << QByteArray("Twice(ByVal n As Long)");
    QTest::newRow("property keeps its verb") << QByteArray("Public Property Get Name()") << 3 << QByteArray("Get Name()");
    QTest::newRow("property let") << QByteArray("Property Let Name(ByVal s As String)") << 3
                                  << QByteArray("Let Name(ByVal s As String)");
    QTest::newRow("no parentheses get them") << QByteArray("sub main") << 1 << QByteArray("main()");
    QTest::newRow("before a trailing comment")
        << QByteArray("Public Property Get flagName ''[string] gets the flag name") << 3 << QByteArray("Get flagName()");
    QTest::newRow("lower case") << QByteArray("public function f(a)") << 2 << QByteArray("f(a)");
    // The line is still a header, but with its bracket never closed no signature comes back.
    QTest::newRow("unclosed bracket") << QByteArray("Sub Foo(a As Long") << 1 << QByteArray();
    QTest::newRow("not a header") << QByteArray("Dim Subtotal") << 0 << QByteArray();
    // The keyword must be a whole word, so Submit is no Sub.
    QTest::newRow("SUBMIT is no SUB") << QByteArray("Submit(x)") << 0 << QByteArray();
}

void tst_VBParser::signature()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(QByteArray, signature);
    const QByteArray squeezed = larkspan::importexport::squeezeSpaces(line);
    ProcedureKind found = ProcedureKind::Sub;
    // The header test runs on the squeezed line, as the parser would hand it over.
    QCOMPARE(isVBProcedureHeader(squeezed, &found), kind != 0);
    if (kind == 0)
        return;
    QCOMPARE(static_cast<int>(found), kind);
    // ensureParentheses runs first, which is how "sub main" comes out as main().
    QCOMPARE(getVBSignature(ensureParentheses(squeezed), found), signature);
}

void tst_VBParser::endLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ends");

    QTest::newRow("end sub") << QByteArray("End Sub") << 1 << true;
    QTest::newRow("any case, indented") << QByteArray("\tEND SUB  ") << 1 << true;
    QTest::newRow("two blanks") << QByteArray("End  Sub") << 1 << true;
    QTest::newRow("apostrophe comment") << QByteArray("End Sub ' done") << 1 << true;
    QTest::newRow("apostrophe right after") << QByteArray("End Sub'done") << 1 << true;
    // Rem after blanks starts a comment, just as an apostrophe does.
    QTest::newRow("rem comment") << QByteArray("End Function   Rem done") << 2 << true;
    QTest::newRow("end property") << QByteArray("end property") << 3 << true;
    // Each End must match the kind of procedure it closes.
    QTest::newRow("other kind") << QByteArray("End Function") << 1 << false;
    QTest::newRow("end if") << QByteArray("End If") << 1 << false;
    QTest::newRow("more after") << QByteArray("End Sub x") << 1 << false;
    QTest::newRow("longer word") << QByteArray("End Subs") << 1 << false;
    // Remark is a word of its own, not a Rem comment, so the line holds more after End Sub.
    QTest::newRow("remark word") << QByteArray("End Sub Remark") << 1 << false;
    QTest::newRow("no blank") << QByteArray("EndSub") << 1 << false;
    QTest::newRow("empty") << QByteArray() << 1 << false;
}

void tst_VBParser::endLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(bool, ends);
    // The int column is cast back to ProcedureKind, using the same numbers as in the signature
    // rows.
    QCOMPARE(isVBProcedureEnd(line, static_cast<ProcedureKind>(kind)), ends);
}

void tst_VBParser::procedureOnItsHeaderLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("endsThere");

    QTest::newRow("empty function") << QByteArray("Public Function A() As Long: End Function") << QStringLiteral("A()")
                                    << true;
    QTest::newRow("statements and a comment")
        << QByteArray("Public Function One(x) As Long: One = f(x): End Function ' one") << QStringLiteral("One(x)") << true;
    QTest::newRow("no parentheses") << QByteArray("Sub T: End Sub") << QStringLiteral("T()") << true;
    QTest::newRow("property") << QByteArray("Property Get P() As Long: P = 1: End Property")
                              << QStringLiteral("Get P()") << true;
    // The colon and End Sub sit inside a string literal, so they do not end the procedure.
    QTest::newRow("colon in a string") << QByteArray("Sub S(): Debug.Print \"x: End Sub\"") << QStringLiteral("S()")
                                       << false;
    // Inside a comment the colon starts no new statement.
    QTest::newRow("colon in a comment") << QByteArray("Sub S() ' see: End Sub") << QStringLiteral("S()") << false;
    // End Sub does not close a Function, so F stays open and swallows what follows.
    QTest::newRow("end of another kind") << QByteArray("Function F(): End Sub") << QStringLiteral("F()") << false;
}

// A procedure whose End statement follows its header on the same line ends
// there: the next procedure is a procedure of its own.
void tst_VBParser::procedureOnItsHeaderLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(bool, endsThere);
    // A second procedure follows. If the first one closed on its header line, Z is a step of its
    // own; otherwise Z is taken into the first procedure and only one step comes back.
    const auto procedures = stepsOf<ProcedureStep>(parse(line + "\nSub Z()\nEnd Sub\n"));
    QCOMPARE(procedures.first().name, name);
    QCOMPARE(procedures.size(), endsThere ? 2 : 1);
    // The stored code is the single line, with the CR LF the parser gives every line.
    if (endsThere)
        QCOMPARE(procedures.first().code, QString::fromLatin1(line + "\r\n"));
}

void tst_VBParser::moduleName_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("quoted") << QByteArray("Attribute VB_Name = \"Module1\"") << QByteArray("Module1");
    QTest::newRow("any case") << QByteArray("attribute vb_name=\"M\"") << QByteArray("M");
    // Nothing after "=" gives an empty name.
    QTest::newRow("short label line") << QByteArray("Attribute VB_Name=") << QByteArray();
    // The label is found anywhere in the line.
    QTest::newRow("label not at the start") << QByteArray("x Attribute VB_Name=\"Late\"") << QByteArray("Late");
    QTest::newRow("unquoted") << QByteArray("Attribute VB_Name = Bare") << QByteArray("Bare");
    QTest::newRow("other attribute") << QByteArray("Attribute VB_Exposed = False") << QByteArray();
}

void tst_VBParser::moduleName()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    // The line is squeezed first, so the blanks around "=" never reach getVBName.
    QCOMPARE(getVBName(larkspan::importexport::squeezeSpaces(line)), name);
}

void tst_VBParser::classCommentOrFirstProcedureComment_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("classComment");
    QTest::addColumn<QString>("procedureComment");

    // The block above Option Explicit goes to the class, and the block below it goes to the
    // procedure.
    QTest::newRow("block, Option Explicit, block")
        << QByteArray("Attribute VB_Name = \"M\"\n' one\nOption Explicit\n' two\nSub A()\nEnd Sub\n")
        << QStringLiteral("' one\r\n") << QStringLiteral("' two\r\n");
    // With no blank line or separator between them, comments directly above the only procedure all
    // go to that procedure.
    QTest::newRow("blocks run together above the procedure")
        << QByteArray("' one\n' two\nSub A()\nEnd Sub\n") << QString() << QStringLiteral("' one\r\n' two\r\n");
    QTest::newRow("a blank line makes it the class's")
        << QByteArray("' one\n\nSub A()\nEnd Sub\n") << QStringLiteral("' one\r\n") << QString();
    // The first three lines form the class comment, and the third separator line starts the
    // procedure's block instead.
    QTest::newRow("third separator hands the rest on")
        << QByteArray("'==========\n' c\n'==========\n'==========\n' p\nSub A()\nEnd Sub\n")
        << QStringLiteral("'==========\r\n' c\r\n'==========\r\n") << QStringLiteral("'==========\r\n' p\r\n");
    // The "Class Comment" label keeps all three separators with the class, and only the comment
    // right above the header goes to the procedure.
    QTest::newRow("label keeps the block with the class")
        << QByteArray("' Class Comment\n'==========\n'==========\n'==========\n\nOption Explicit\n' p\nSub A()\nEnd Sub\n")
        << QStringLiteral("' Class Comment\r\n'==========\r\n'==========\r\n'==========\r\n") << QStringLiteral("' p\r\n");
}

void tst_VBParser::classCommentOrFirstProcedureComment()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, classComment);
    QFETCH(QString, procedureComment);
    const ImportPlan plan = parse(text);
    const auto classes = stepsOf<ClassStep>(plan);
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(classes.size(), 1);
    QCOMPARE(procedures.size(), 1);
    QCOMPARE(classes.first().notes.comment, classComment);
    QCOMPARE(procedures.first().notes.comment, procedureComment);
}

void tst_VBParser::continuedHeaderIsOneHeader()
{
    const ImportPlan plan = parse("Public Sub Foo(ByVal a As Long, _\n               ByVal b As Long)\n  x = 1\nEnd Sub\n");
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 1);
    // The continued lines join into one name, with the underscore and the next line's indentation
    // falling to a single blank.
    QCOMPARE(procedures.first().name, QStringLiteral("Foo(ByVal a As Long, ByVal b As Long)"));
    // The stored code keeps the header exactly as written, across both of its lines.
    QCOMPARE(procedures.first().code, QStringLiteral("Public Sub Foo(ByVal a As Long, _\r\n               ByVal b As "
                                                     "Long)\r\n  x = 1\r\nEnd Sub\r\n"));
    // The plan's procedure mark is expected to read "hasCode" once a procedure with code has been
    // found.
    QCOMPARE(plan.procedureMark, QStringLiteral("hasCode"));
    // Lines are counted as they stand in the file, which gives four here, not as joined
    // statements.
    QCOMPARE(plan.lineCount, 4);
}

// An empty line inside a continued header is part of it, also where every
// line of the file ends in CR CR LF; a comment ends at an empty line.
void tst_VBParser::continuationOverEmptyLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("first header") << QByteArray("Sub Save(a As Integer, _\n\n    b As Integer)\nEnd Sub\n")
                                  << QStringLiteral("Save(a As Integer, b As Integer)")
                                  << QStringLiteral("Sub Save(a As Integer, _\r\n\r\n    b As Integer)\r\nEnd Sub\r\n");
    QTest::newRow("later header") << QByteArray("Sub A()\nEnd Sub\nSub Save(a As Integer, _\n\n\n  b As Integer)\nEnd Sub\n")
                                  << QStringLiteral("Save(a As Integer, b As Integer)")
                                  << QStringLiteral("Sub Save(a As Integer, _\r\n\r\n\r\n  b As Integer)\r\nEnd Sub\r\n");
    // Each CR CR LF reads as a line end followed by an empty line. The empty line after "_" stays
    // inside the header, the one after "b As Integer)" stays in the body, and the one after End
    // Sub is left out of the code.
    QTest::newRow("CR CR LF") << QByteArray("Option Explicit\r\r\nSub Save(a As Integer, _\r\r\n    b As Integer)\r\r\nEnd Sub\r\r\n")
                              << QStringLiteral("Save(a As Integer, b As Integer)")
                              << QStringLiteral("Sub Save(a As Integer, _\r\n\r\n    b As Integer)\r\n\r\nEnd Sub\r\n");
    QTest::newRow("comment") << QByteArray("' see below _\n\nSub A()\nEnd Sub\n") << QStringLiteral("A()")
                             << QStringLiteral("Sub A()\r\nEnd Sub\r\n");
}

void tst_VBParser::continuationOverEmptyLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(QString, code);
    const ImportPlan plan = parse(text);
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size() > 0 ? procedures.last().name : QString(), name);
    QCOMPARE(procedures.last().code, code);
    // No report comes back and no marker has an empty name, so no header lost its name to an empty
    // line.
    QVERIFY(stepsOf<ReportStep>(plan).isEmpty());
    QVERIFY(!classText(plan).contains(QStringLiteral("'***Procedure ***")));
}

// A line goes on in the next only where it ends in a blank (or a tab) and
// "_"; a line of "_" alone goes on too. A separator of "_" or a name ending
// in "_" right above a header leaves the header its own line.
void tst_VBParser::continuationNeedsABlankBeforeTheUnderscore_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("lastComment");
    QTest::addColumn<QString>("declaration");

    // A comment line that ends in "_" with no blank before it.
    const QByteArray separator = "'" + QByteArray(22, '_');
    // The separator becomes B's comment, and the declaration text keeps only the lines before it.
    QTest::newRow("separator above the first header")
        << QByteArray("Option Explicit\n\n" + separator + "\nSub B()\nEnd Sub\n") << QStringList{QStringLiteral("B()")}
        << QString::fromLatin1(separator + "\r\n") << QStringLiteral("Option Explicit\r\n\r\n");
    QTest::newRow("separator above a later header")
        << QByteArray("Sub A()\nEnd Sub\n" + separator + "\nSub B()\nEnd Sub\n")
        << QStringList{QStringLiteral("A()"), QStringLiteral("B()")} << QString::fromLatin1(separator + "\r\n") << QString();
    // "Private Z_" does not take Sub B into itself; it stays in the declaration text.
    QTest::newRow("name ending in _ above a header")
        << QByteArray("Option Explicit\nPrivate Z_\nSub B()\nEnd Sub\n") << QStringList{QStringLiteral("B()")} << QString()
        << QStringLiteral("Option Explicit\r\nPrivate Z_\r\n");
    // A tab before "_" continues the line, so "As Long" joins the header, and the name drops it as
    // it drops any return type.
    QTest::newRow("tab before the _")
        << QByteArray("Function Twice(n As Long)\t_\n    As Long\nEnd Function\n") << QStringList{QStringLiteral("Twice(n As Long)")}
        << QString() << QString();
    // The lone "_" line carries the header on to the closing bracket.
    QTest::newRow("line of _ alone")
        << QByteArray("Sub Save(a As Integer, _\n    _\n    b As Integer)\nEnd Sub\n")
        << QStringList{QStringLiteral("Save(a As Integer, b As Integer)")} << QString() << QString();
}

void tst_VBParser::continuationNeedsABlankBeforeTheUnderscore()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    QFETCH(QString, lastComment);
    QFETCH(QString, declaration);
    const ImportPlan plan = parse(text);
    QCOMPARE(procedureNames(plan), names);
    QCOMPARE(stepsOf<ProcedureStep>(plan).last().notes.comment, lastComment);
    QCOMPARE(stepsOf<ClassStep>(plan).first().declarationText, declaration);
    QVERIFY(stepsOf<ReportStep>(plan).isEmpty());
}

void tst_VBParser::declarationBetweenProceduresAndConditionalBlock()
{
    const ImportPlan plan = parse("Sub A()\nEnd Sub\n\nDim x As Long\n\n#If Win32 Then\nSub B()\nEnd Sub\n#End If\n"
                                  "Dim y\n#End If\n");
    QCOMPARE(stepsOf<ProcedureStep>(plan).size(), 2);
    // The blank line that stood before #If is expected after the #End If that closes B's block,
    // and the last #End If stays as plain text.
    QCOMPARE(classText(plan), QStringLiteral("'***Procedure A()***\r\n\r\nDim x As Long\r\n#If Win32 Then\r\n"
                                             "'***Procedure B()***\r\n#End If\r\n\r\nDim y\r\n#End If\r\n"));
    const auto pieces = stepsOf<ClassTextStep>(plan).first().pieces;
    QList<int> markers;
    for (const ClassTextPiece &piece : pieces) {
        // Pieces that are markers carry the index of their procedure; every other piece has a
        // negative index.
        if (piece.procedure >= 0)
            markers << piece.procedure;
    }
    // There is one marker per procedure, in file order.
    QCOMPARE(markers, (QList<int>{0, 1}));
}

void tst_VBParser::endLineWithCommentEndsTheProcedure()
{
    // The comment after End Sub and the double blank in "End  Sub" still end their procedures.
    const ImportPlan plan = parse("Sub A()\n  a = 1\nEnd Sub ' of A\nSub B()\nEnd  Sub\n");
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 2);
    QCOMPARE(procedures.at(0).code, QStringLiteral("Sub A()\r\n  a = 1\r\nEnd Sub ' of A\r\n"));
    QCOMPARE(procedures.at(1).code, QStringLiteral("Sub B()\r\nEnd  Sub\r\n"));
}

void tst_VBParser::headerWithoutNameIsReported()
{
    // A header whose bracket is never closed names no procedure; its lines
    // stay in the class text.
    const ImportPlan bad = parse("Option Explicit\nSub Broken(a As Long\nEnd Sub\n");
    const auto reports = stepsOf<ReportStep>(bad);
    QCOMPARE(reports.size(), 1);
    // The report names the class by the base name that parse gave, counts lines from 1, and quotes
    // the line that stays.
    QCOMPARE(reports.first().line, QStringLiteral("  Procedure name missing in one of the code units in the class "
                                                  "Module1. Line 2 stays in the class text: Sub Broken(a As Long"));
    QCOMPARE(stepsOf<ProcedureStep>(bad).size(), 0);
    // Option Explicit is not in the class text; the broken header and its End Sub are.
    QCOMPARE(classText(bad), QStringLiteral("Sub Broken(a As Long\r\nEnd Sub\r\n"));
}

void tst_VBParser::longNamesAreCutAlikeInMarkerAndName()
{
    const QByteArray longName(300, 'n');
    const ImportPlan plan = parse("Sub " + longName + "()\nEnd Sub\n");
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 1);
    // A name of 300 characters is cut to 255.
    QCOMPARE(procedures.first().name.size(), 255);
    // The marker uses the same cut name, so the marker and the procedure still match.
    QVERIFY(classText(plan).contains(QStringLiteral("'***Procedure ") + procedures.first().name + QStringLiteral("***")));
}

// A member of a Type or an Enum that begins like a header ("Property As
// String") is a member: the procedures after it are all stored, each on its
// own, and the member stays in the text where it stood.
void tst_VBParser::typeAndEnumMembersAreNoHeaders_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("member");

    QTest::newRow("type before the first procedure")
        << QByteArray("Option Explicit\nPrivate Type T\n    Property As String\nEnd Type\nPublic Sub A()\nEnd Sub\n"
                      "Public Property Get B() As String\nEnd Property\n")
        << QStringList{QStringLiteral("A()"), QStringLiteral("Get B()")} << QStringLiteral("    Property As String\r\n");
    QTest::newRow("type between procedures")
        << QByteArray("Sub A()\nEnd Sub\nType Cell\n    Sub As Long\n    Function As Long ' its own\nEnd Type\n"
                      "Sub B()\nEnd Sub\nFunction C()\nEnd Function\n")
        << QStringList{QStringLiteral("A()"), QStringLiteral("B()"), QStringLiteral("C()")}
        << QStringLiteral("    Function As Long ' its own\r\n");
    QTest::newRow("enum members with comments")
        << QByteArray("Public Enum Part\n    Sub ' first\n    Property ' second\nEnd Enum ' parts\nFunction F()\n"
                      "End Function\nProperty Let P(v)\nEnd Property\n")
        << QStringList{QStringLiteral("F()"), QStringLiteral("Let P(v)")} << QStringLiteral("    Sub ' first\r\n");
    // A "_" with no blank before it ends its line: End Enum and End Type are
    // still seen.
    QTest::newRow("enum members ending in _")
        << QByteArray("Private Enum eLow\n    Low_\n    High_\nEnd Enum\nSub B()\nEnd Sub\n")
        << QStringList{QStringLiteral("B()")} << QStringLiteral("    High_\r\nEnd Enum\r\n");
    // eA_ also ends a line in "_" after an assignment, with the same result.
    QTest::newRow("enum member assigned a name ending in _")
        << QByteArray("Enum E\n    eA_ = 1\n    eB = eA_\nEnd Enum\nSub B()\nEnd Sub\nSub C()\nEnd Sub\n")
        << QStringList{QStringLiteral("B()"), QStringLiteral("C()")} << QStringLiteral("    eB = eA_\r\nEnd Enum\r\n");
    QTest::newRow("type member with a comment ending in _")
        << QByteArray("Sub A()\nEnd Sub\nType T\n    Sub As Long ' see also_\nEnd Type\nSub B()\nEnd Sub\n")
        << QStringList{QStringLiteral("A()"), QStringLiteral("B()")}
        << QStringLiteral("    Sub As Long ' see also_\r\nEnd Type\r\n");
}

void tst_VBParser::typeAndEnumMembersAreNoHeaders()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    QFETCH(QString, member);
    const ImportPlan plan = parse(text);
    QCOMPARE(procedureNames(plan), names);
    QVERIFY(stepsOf<ReportStep>(plan).isEmpty());
    // A member before the first procedure lands in the declaration text and one after a procedure
    // lands in the class text, so either place is accepted.
    QVERIFY(stepsOf<ClassStep>(plan).first().declarationText.contains(member) || classText(plan).contains(member));
}

// A comment after a header is no part of the procedure's name, whatever it
// holds; a header without parentheses gets them before its comment. The
// stored code keeps the header as written.
void tst_VBParser::headerCommentIsNoPartOfTheName_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QString>("name");

    QTest::newRow("property without parentheses")
        << QByteArray("Public Property Get flagName ''[string] gets the flag name") << QByteArray("End Property")
        << QStringLiteral("Get flagName()");
    QTest::newRow("brackets in the comment") << QByteArray("Sub Run() ' calls Go(1)") << QByteArray("End Sub")
                                             << QStringLiteral("Run()");
    QTest::newRow("no parentheses, brackets in the comment") << QByteArray("Function Later ' like Now()")
                                                             << QByteArray("End Function") << QStringLiteral("Later()");
    // The apostrophe inside the string literal starts no comment, and the blanks around "=" are
    // squeezed out of the name.
    QTest::newRow("apostrophe in a default value")
        << QByteArray("Function Say(Optional s As String = \"it's\") ' (x)") << QByteArray("End Function")
        << QStringLiteral("Say(Optional s As String=\"it's\")");
}

void tst_VBParser::headerCommentIsNoPartOfTheName()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, end);
    QFETCH(QString, name);
    // Option Explicit comes first, so the header is never the first line of the module.
    const ImportPlan plan = parse("Option Explicit\n" + header + "\n  x = 1\n" + end + "\n");
    const auto procedures = stepsOf<ProcedureStep>(plan);
    QCOMPARE(procedures.size(), 1);
    QCOMPARE(procedures.first().name, name);
    QCOMPARE(procedures.first().code, QString::fromLatin1(header + "\r\n  x = 1\r\n" + end + "\r\n"));
    // The class text holds only the marker; Option Explicit, above the first procedure, is not
    // among its pieces.
    QCOMPARE(classText(plan), QStringLiteral("'***Procedure ") + name + QStringLiteral("***\r\n"));
}

void tst_VBParser::hugeInputsStayLinear()
{
    // A megabyte on one line and 100,000 continued lines: plans come back
    // whole (timing belongs to the benchmark).
    QByteArray oneLine = "Sub A()\n  s = \"" + QByteArray(1 << 20, 'x') + "\"\nEnd Sub\n";
    QCOMPARE(stepsOf<ProcedureStep>(parse(oneLine)).size(), 1);
    QByteArray continued = "Dim a As String _\n";
    for (int i = 0; i < 100000; ++i)
        continued += "  & \"x\" _\n";
    continued += "\n";
    const ImportPlan plan = parse(continued);
    // One Dim line, 100,000 continued lines and the closing empty line make 100,002.
    QCOMPARE(plan.lineCount, 100002);
    // The whole continued statement stays in a single class step.
    QCOMPARE(stepsOf<ClassStep>(plan).size(), 1);
}

QTEST_GUILESS_MAIN(tst_VBParser)
#include "tst_vbparser.moc"
