// The brace-language parser alone: small files in, the plan out, compared as
// text (planprinter.h: "|" stands for CR LF).
#include "planfixture.h"
#include "planprinter.h"

#include "importexport/core/braceparser.h"
#include "importexport/core/languages.h"

#include <QTest>

#include <atomic>

using namespace larkspan::importexport;
using importtest::planText;

namespace {

// Builds the ParseInput that every case here shares and runs parseBraceFile on it. The class path
// is the name plus ".x", which is what the header-file plan shows on its CLASS line.
ImportPlan parse(const QByteArray &text, int languageID, const QString &name = QStringLiteral("m"))
{
    ParseInput input;
    input.baseName = name;
    input.classPath = name + QStringLiteral(".x");
    input.languageID = languageID;
    // isDate answers true for any ten-character text with a "/" at index 2 and false for
    // everything else.
    input.isDate = [](const QString &t) { return t.size() == 10 && t.at(2) == u'/'; };
    return parseBraceFile(text, input);
}

// Collects the names of the procedure steps in plan order and skips every other kind of step, for
// which get_if gives null.
QStringList namesOf(const ImportPlan &plan)
{
    QStringList names;
    for (const PlanStep &step : plan.steps) {
        if (const auto *code = std::get_if<ProcedureStep>(&step))
            names << code->name;
    }
    return names;
}

} // namespace

// Qt test object for a whole brace-file parse. Each slot runs a small source through parse or
// parseBraceFile and checks the printed plan, the procedure names, or the code of one procedure.
class tst_BraceParser : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void procedureNames_data();
    void procedureNames();
    void stringsSpanningLinesAreText_data();
    void stringsSpanningLinesAreText();
    void slashOpensRegexInJavaScriptOnly_data();
    void slashOpensRegexInJavaScriptOnly();
    void unbalancedBraceNeverSwallowsTheFile();
    void longLinesAndManyLinesStayLinear();
    void stopReadsNoFurtherLine();
};

// Each row gives a language, a source with LF line ends, and the expected plan as planText prints
// it. The plan has a CLASS line and the class TEXT; each procedure gets a PROCEDURE line with
// optional COMMENT and CODE. REST holds a [n] placeholder where each procedure stood, followed by
// the text after the last one.
void tst_BraceParser::plans_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("plan");

    // As the row's name says, "// hi" is too short to be a procedure's comment, so it stays in f's
    // CODE above the header.
    QTest::newRow("C: comment shorter than 10 stays in the code")
        << int(CLanguage) << QByteArray("int a;\n// hi\nint f() {\n  return 1;\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nint a;|\n\nPROCEDURE f()\nCODE\n// hi|\nint f() {|\n  return 1;|\n}\n"
                          "REST\n[0]/***Procedure f()***/|\n\n");
    // With one blank line after it, the comment moves to f's COMMENT together with that blank
    // line.
    QTest::newRow("C: comment, one blank line, function")
        << int(CLanguage) << QByteArray("int a;\n// Returns one.\n\nint f() {\n  return 1;\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nint a;|\n\nPROCEDURE f()\nCOMMENT\n// Returns one.|\n|\n\nCODE\n"
                          "int f() {|\n  return 1;|\n}\nREST\n[0]/***Procedure f()***/|\n\n");
    // Two blank lines part the comment from the function, so it stays in the class TEXT along with
    // both blanks.
    QTest::newRow("C: comment, two blank lines, function")
        << int(CLanguage) << QByteArray("int a;\n// Returns one.\n\n\nint f() {\n  return 1;\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nint a;|\n// Returns one.|\n|\n|\n\nPROCEDURE f()\nCODE\n"
                          "int f() {|\n  return 1;|\n}\nREST\n[0]/***Procedure f()***/|\n\n");
    // Two comment blocks split by one blank line both go to f, and neither is left in the text.
    QTest::newRow("C: comment, blank, comment, function: neither lost")
        << int(CLanguage)
        << QByteArray("int g() {\n}\n// First block.\n\n// Second block.\nint f() {\n  return 1;\n}\n")
        << QStringLiteral("CLASS m\nTEXT\n\nPROCEDURE g()\nCODE\nint g() {|\n}\nPROCEDURE f()\nCOMMENT\n"
                          "// First block.|\n|\n// Second block.|\n\nCODE\nint f() {|\n  return 1;|\n}\n"
                          "REST\n[0]/***Procedure g()***/|\n[1]/***Procedure f()***/|\n\n");
    // The prototype and the struct with its function-pointer field stay class text. The header
    // over two lines is joined into one name, and the comment after the last "}" goes to REST
    // after the placeholder.
    QTest::newRow("C: header over lines, brace on its own line, prototype, struct, trailing comment")
        << int(CLanguage)
        << QByteArray("int p(int a);\nstruct s {\n  int (*cb)(void);\n};\nstatic int\nsum(int a,\n    int b)\n{\n"
                      "  return a + b;\n}\n// the end\n")
        << QStringLiteral("CLASS m\nTEXT\nint p(int a);|\nstruct s {|\n  int (*cb)(void);|\n};|\n\n"
                          "PROCEDURE sum(int a, int b)\nCODE\nstatic int|\nsum(int a,|\n    int b)|\n{|\n"
                          "  return a + b;|\n}\nREST\n[0]/***Procedure sum(int a, int b)***/|\n// the end\n");
    // An indented comment above plain code after the last procedure shows up once, in REST, and
    // not also as a procedure's COMMENT.
    QTest::newRow("C: an indented comment above other code is kept once")
        << int(CLanguage) << QByteArray("int f() {\n}\n  // Two queues.\n  int q0;\n")
        << QStringLiteral("CLASS m\nTEXT\n\nPROCEDURE f()\nCODE\nint f() {|\n}\n"
                          "REST\n[0]/***Procedure f()***/|\n  // Two queues.|\n  int q0;\n");
    // Both #if branches open a "{", but only one "}" closes them. The body still ends at f's own
    // "}", so g is found as the next procedure.
    QTest::newRow("C: #if/#else branches each opening a brace")
        << int(CLanguage)
        << QByteArray("int f(int x) {\n#if A\n  if (x) {\n#else\n  if (!x) {\n#endif\n    x++;\n  }\n  return x;\n}\n"
                      "int g() { return 2; }\n")
        << QStringLiteral("CLASS m\nTEXT\n\nPROCEDURE f(int x)\nCODE\nint f(int x) {|\n#if A|\n  if (x) {|\n#else|\n"
                          "  if (!x) {|\n#endif|\n    x++;|\n  }|\n  return x;|\n}\nPROCEDURE g()\nCODE\n"
                          "int g() { return 2; }\nREST\n[0]/***Procedure f(int x)***/|\n[1]/***Procedure g()***/|\n\n");
    // if and while headers at file level are no procedures; with no procedure at all, the plan has
    // no REST section.
    QTest::newRow("C: control headers are no procedures, their blocks stay")
        << int(CLanguage) << QByteArray("int v;\nif (v) {\n  v = f(1);\n}\nwhile (v) {\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nint v;|\nif (v) {|\n  v = f(1);|\n}|\nwhile (v) {|\n}|\n\n");
    // A function assigned to a variable and an anonymous function stay class text; only the named
    // function b is a procedure.
    QTest::newRow("JavaScript: assigned and anonymous functions are class text")
        << int(JavaScript)
        << QByteArray("var a = function (x) {\n  return x;\n};\nfunction (y) { return y; }\nfunction b() {\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nvar a = function (x) {|\n  return x;|\n};|\nfunction (y) { return y; }|\n\n"
                          "PROCEDURE b()\nCODE\nfunction b() {|\n}\nREST\n[0]/***Procedure b()***/|\n\n");
    // The "// held" comment after g goes to f's COMMENT above "// direct", with the blank line
    // between them kept.
    QTest::newRow("JavaScript: a held block goes above the direct comment")
        << int(JavaScript)
        << QByteArray("var a;\nfunction g() {\n}\n// held\n\n// direct\nfunction f() {\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nvar a;|\n\nPROCEDURE g()\nCODE\nfunction g() {|\n}\nPROCEDURE f()\n"
                          "COMMENT\n// held|\n|\n// direct|\n\nCODE\nfunction f() {|\n}\n"
                          "REST\n[0]/***Procedure g()***/|\n[1]/***Procedure f()***/|\n\n");
    // Inside a class, the comment and the blank line before getX become its COMMENT, and the
    // class's closing "}" lands in REST.
    QTest::newRow("Java: comment, blank line, method keeps its comment")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n    int x;\n    // Gets x.\n\n    int getX() {\n        return x;\n    }\n}\n"
                      "// the end\n")
        << QStringLiteral("CLASS m\nTEXT\nclass A {|\n    int x;|\n\nPROCEDURE getX()\nCOMMENT\n    // Gets x.|\n\n"
                          "CODE\n    int getX() {|\n        return x;|\n    }\nREST\n[0]/***Procedure getX()***/|\n}|\n"
                          "// the end\n");
    // Property bodies with get, whether on one line or over several, stay class text; only the
    // method M is a procedure.
    QTest::newRow("C# namespace and properties")
        << int(JavaOrCSharp)
        << QByteArray("namespace N\n{\n  class C\n  {\n    int P { get; set; }\n    int Q\n    {\n      get { return 1; }\n"
                      "    }\n    void M() { }\n  }\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nnamespace N|\n{|\n  class C|\n  {|\n    int P { get; set; }|\n    int Q|\n"
                          "    {|\n      get { return 1; }|\n    }|\n\nPROCEDURE M()\nCODE\n    void M() { }\n"
                          "REST\n[0]/***Procedure M()***/|\n  }|\n}\n");
    // An old-style definition: its parameters' declarations stand between
    // the list and the "{", and its text begins with the header. Its body's
    // braces in both branches of a conditional count once; the prototypes
    // and the struct before it stay class text.
    QTest::newRow("C: an old-style definition")
        << int(CLanguage)
        << QByteArray("DECLARE(x)\nint f(a);\nint g(b);\nstruct s\n{\n  int n;\n};\nstatic long\nmoney2u(mon, amount)\n"
                      "struct monst *mon;  /* who */\nlong amount;\n{\n#ifndef NOGOLD\n  if (mon) {\n#else\n"
                      "  if (amount) {\n#endif\n    amount++;\n  }\n  return amount;\n}\n\nint other(int a)\n{\n"
                      "  return a;\n}\n")
        << QStringLiteral("CLASS m\nTEXT\nDECLARE(x)|\nint f(a);|\nint g(b);|\nstruct s|\n{|\n  int n;|\n};|\n\n"
                          "PROCEDURE money2u(mon, amount)\nCODE\nstatic long|\nmoney2u(mon, amount)|\n"
                          "struct monst *mon;  /* who */|\nlong amount;|\n{|\n#ifndef NOGOLD|\n  if (mon) {|\n#else|\n"
                          "  if (amount) {|\n#endif|\n    amount++;|\n  }|\n  return amount;|\n}\n"
                          "PROCEDURE other(int a)\nCODE\nint other(int a)|\n{|\n  return a;|\n}\n"
                          "REST\n[0]/***Procedure money2u(mon, amount)***/|\n|\n"
                          "[1]/***Procedure other(int a)***/|\n\n");
    // A method of the same name and parameters in a second class of the
    // file stays in the class text, where it stood.
    QTest::newRow("C++: one method in two classes of the file")
        << int(CPlusPlus) << QByteArray("class A {\n  void paint() {\n  }\n};\nclass B {\n  void paint() {\n  }\n};\n")
        << QStringLiteral("CLASS m\nTEXT\nclass A {|\n\nPROCEDURE paint()\nCODE\n  void paint() {|\n  }\n"
                          "REPORT   The procedure paint() is defined more than once in the class m; the later one "
                          "stays in the class text.\nREST\n[0]/***Procedure paint()***/|\n};|\nclass B {|\n"
                          "  void paint() {|\n  }|\n};\n");
    QTest::newRow("header file: whole text after the leading comment")
        << int(CHeader) << QByteArray("/* Things. */\n\n#pragma once\nint f(int x) { return x; }\n")
        << QStringLiteral("CLASS m.x\nCOMMENT\n/* Things. */|\n|\n\nTEXT\n#pragma once|\n\n"
                          "REST\nint f(int x) { return x; }\n");
}

void tst_BraceParser::plans()
{
    QFETCH(int, language);
    QFETCH(QByteArray, source);
    QFETCH(QString, plan);
    // The whole printed plan is compared, so a change to any section, or to how lines end, shows
    // up here.
    QCOMPARE(planText(parse(source, language)), plan);
}

// These rows check only the procedure names, in order. Each name runs from the name through its
// parameter list, without the result type.
void tst_BraceParser::procedureNames_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("names");
    // One-letter names need no special case: f, g and x are each found.
    QTest::newRow("one-letter names") << int(CLanguage) << QByteArray("int f(int a) {\n}\nvoid g() {\n}\nint x() { }\n")
                                      << QStringList{QStringLiteral("f(int a)"), QStringLiteral("g()"), QStringLiteral("x()")};
    // Names that begin with a control word, such as iffy_function or format, or that end like one,
    // as se does, are still procedures.
    QTest::newRow("names that begin like keywords")
        << int(CLanguage)
        << QByteArray("int iffy_function(int a) {\n}\ndouble compute() {\n}\nvoid format(char *s) {\n}\nint se(int a) {\n}\n")
        << QStringList{QStringLiteral("iffy_function(int a)"), QStringLiteral("compute()"), QStringLiteral("format(char *s)"), QStringLiteral("se(int a)")};
    // The "{(" in the default argument is a literal and stays in the name as written. The "}" in
    // the string and in the char literal inside a's body close nothing.
    QTest::newRow("brace and parenthesis in literals")
        << int(CPlusPlus)
        << QByteArray("void a(const char *s = \"{(\") {\n  puts(\"}\");\n  char c = '}';\n}\nvoid b() {\n}\n")
        << QStringList{QStringLiteral("a(const char *s = \"{(\")"), QStringLiteral("b()")};
    // The "}}" in the raw string leaves a's body open until its real "}".
    QTest::newRow("raw and verbatim strings") << int(CPlusPlus)
                                              << QByteArray("void a() {\n  auto s = R\"x(}})x\";\n}\nvoid b() {\n}\n")
                                              << QStringList{QStringLiteral("a()"), QStringLiteral("b()")};
    // In the C# verbatim string the backslash escapes nothing and the doubled quote is one quote,
    // so the "}" after them is still text.
    QTest::newRow("C# verbatim string") << int(JavaOrCSharp)
                                        << QByteArray("class C {\n  void A() {\n    var p = @\"c:\\\"\"}\";\n  }\n"
                                                      "  void B() {\n  }\n}\n")
                                        << QStringList{QStringLiteral("A()"), QStringLiteral("B()")};
    // The annotation with arguments above run stays out of its name.
    QTest::newRow("Java annotation with arguments")
        << int(JavaOrCSharp)
        << QByteArray("class C {\n  @SuppressWarnings(\"x\")\n  public void run(int n) {\n  }\n}\n")
        << QStringList{QStringLiteral("run(int n)")};
    // The initializer list and the throw(int) after the parameter lists are left out of the names.
    QTest::newRow("constructor with initializer list, exception specification")
        << int(CPlusPlus) << QByteArray("A::A(int x) : m(x) {\n}\nvoid A::f() throw(int) {\n}\n")
        << QStringList{QStringLiteral("A::A(int x)"), QStringLiteral("A::f()")};
    // The "{" of extern "C" stands under one #ifdef and its "}" under another; the functions
    // between them are still found.
    QTest::newRow("C: inside an extern \"C\" block behind the __cplusplus guard")
        << int(CLanguage)
        << QByteArray("#ifdef __cplusplus\nextern \"C\" {\n#endif\n\nint first(void) {\n  return 1;\n}\n\n"
                      "int second(int a) {\n  return a;\n}\n\n#ifdef __cplusplus\n}\n#endif\n")
        << QStringList{QStringLiteral("first(void)"), QStringLiteral("second(int a)")};
    // extern "C" blocks let their functions through whether the brace is on the line or below it,
    // and extern "C" on a function's own header line gives h.
    QTest::newRow("C++: inside extern \"C\" blocks, the brace on the line or below it")
        << int(CPlusPlus)
        << QByteArray("extern \"C\" {\nint f(int a) {\n  return a;\n}\n}\nextern \"C\"\n{\nvoid g() {\n}\n}\n"
                      "extern \"C\" int h(int b) {\n  return b;\n}\n")
        << QStringList{QStringLiteral("f(int a)"), QStringLiteral("g()"), QStringLiteral("h(int b)")};
    // Inline namespaces, whether alone or inside namespace a::b, do not hide their functions.
    QTest::newRow("C++: inside inline namespaces, alone and within namespace a::b")
        << int(CPlusPlus)
        << QByteArray("namespace a::b {\ninline namespace v1 {\nint f() {\n  return 1;\n}\n}\n}\n"
                      "inline namespace v2 {\nvoid g() {\n}\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()")};
    // Open "(" and "{" under #if 0 appear at file level, in an #if 0 branch before an #else, and
    // inside h's body; none of them keeps the parse from finding f, g, h and k.
    QTest::newRow("C: an unbalanced brace under #if 0, in the file and in a body")
        << int(CLanguage)
        << QByteArray("#if 0\nvoid broken( {\n#endif\nint f(void) {\n  return 1;\n}\n"
                      "#if 0\nvoid old( {\n#else\nint g(void) {\n  return 2;\n}\n#endif\n"
                      "int h(int x) {\n#if 0\n  if (x) {\n#endif\n  return 3;\n}\nint k(void) {\n}\n")
        << QStringList{QStringLiteral("f(void)"), QStringLiteral("g(void)"), QStringLiteral("h(int x)"),
                       QStringLiteral("k(void)")};
    // Regular expressions holding "{", "}" and quotes keep f and g whole, and the "/" signs in h
    // divide.
    QTest::newRow("JavaScript: regular expressions holding braces and quotes")
        << int(JavaScript)
        << QByteArray("function f(s) {\n  return s.replace(/{/g, \"(\");\n}\nfunction g(s) {\n"
                      "  if (/}/.test(s)) return s.replace(/[/}']/g, '');\n  return s;\n}\nfunction h(a, b) {\n"
                      "  return a / b / 2;\n}\nfunction k() {\n}\n")
        << QStringList{QStringLiteral("f(s)"), QStringLiteral("g(s)"), QStringLiteral("h(a, b)"), QStringLiteral("k()")};
    // Braces in default values and destructured parameters belong to the list; h's list over three
    // lines comes out joined as "h({ a })".
    QTest::newRow("JavaScript: braces in the parameter list")
        << int(JavaScript)
        << QByteArray("function f(o = {a: 1}) {\n  return o.a;\n}\nfunction g({a, b}) {\n  return a + b;\n}\n"
                      "function h({\n  a\n}) {\n  return a;\n}\nfunction k() {\n}\n")
        << QStringList{QStringLiteral("f(o = {a: 1})"), QStringLiteral("g({a, b})"), QStringLiteral("h({ a })"),
                       QStringLiteral("k()")};
    // Attributes with arguments before a property or a nested class make neither one a procedure;
    // only A and B are.
    QTest::newRow("C#: attributes belong to the member they precede")
        << int(JavaOrCSharp)
        << QByteArray("class C {\n  [System.ComponentModel.Browsable(false)]\n  public bool Hidden\n  {\n"
                      "    get { return true; }\n  }\n  [Serializable()]\n  public class Inner1 {\n    void A() {\n    }\n"
                      "  }\n  [Serializable()]\n  public class Inner2 {\n    [Obsolete(\"no\")]\n    void B() {\n    }\n  }\n}\n")
        << QStringList{QStringLiteral("A()"), QStringLiteral("B()")};
    // An annotation with arguments before a nested class leaves its method run as the only
    // procedure.
    QTest::newRow("Java: an annotation with arguments before a nested class")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n  @SuppressWarnings(\"unchecked\")\n  static class Node {\n    void run() {\n    }\n  }\n}\n")
        << QStringList{QStringLiteral("run()")};
    // The name is the one before the innermost parameter list: pick and signal return function
    // pointers, and operator() keeps its own "()" in the name.
    QTest::newRow("C: procedures that return function pointers")
        << int(CLanguage)
        << QByteArray("int (*pick(int n))(int) {\n  return table[n];\n}\n"
                      "void (*signal(int sig, void (*func)(int)))(int) {\n  return func;\n}\n"
                      "bool F::operator()(int x) {\n  return x;\n}\n")
        << QStringList{QStringLiteral("pick(int n)"), QStringLiteral("signal(int sig, void (*func)(int))"),
                       QStringLiteral("F::operator()(int x)")};
    // A "/" where a value is expected opens a regular expression: a backtick
    // in its class opens no template literal that takes the file with it.
    QTest::newRow("JavaScript: a regular expression after an arrow")
        << int(JavaScript)
        << QByteArray("const ok = (s) => /^[-_a-z^`|~]+$/.test(s);\nfunction a(s) {\n  return ok(s);\n}\n"
                      "function b() {\n}\n")
        << QStringList{QStringLiteral("a(s)"), QStringLiteral("b()")};
    // A macro call that ends without ";" goes on to the next line; a line
    // that opens a namespace or closes a block ends it as no header.
    QTest::newRow("C++: a macro call without ';' before each namespace")
        << int(CPlusPlus)
        << QByteArray("PRAGMA_MACRO(diagnostic ignored \"-Wx\")\nnamespace a {\nvoid f() {\n}\n}\n"
                      "PRAGMA_MACRO(diagnostic ignored \"-Wx\")\nnamespace b {\nvoid g() {\n}\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()")};
    // Before the "}" that ends namespace a, the macro call without ";" ends as no header, so g in
    // namespace b is found.
    QTest::newRow("C++: a macro call without ';' before the brace that closes a namespace")
        << int(CPlusPlus)
        << QByteArray("namespace a {\nvoid f() {\n}\nWARNINGS_POP_()\n}  // namespace a\nnamespace b {\nvoid g() {\n}\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()")};
    // The name is the one before the parameter list, whatever group follows
    // it; a macro that gives the return type before the name is no list.
    QTest::newRow("C++: groups after the parameter list")
        << int(CPlusPlus)
        << QByteArray("auto a(int x) -> decltype(x) {\n  return x;\n}\nvoid b() noexcept(true) {\n}\n"
                      "void S::f(int a) LOCK_EXCLUDED(mu_) {\n}\nvoid c() noexcept(true) {\n}\n"
                      "int g(int x) const noexcept(noexcept(h())) {\n}\nvoid k() __attribute__((cold)) {\n}\n"
                      "auto t(int x) noexcept -> decltype(x + 1) {\n}\n"
                      "void u(int a) const & LOCKS_EXCLUDED(mu) REQUIRES(nu) {\n}\n"
                      "STDMETHODIMP_(ULONG) Release() {\n}\nT* P::operator->() const {\n}\n")
        << QStringList{QStringLiteral("a(int x)"), QStringLiteral("b()"), QStringLiteral("S::f(int a)"),
                       QStringLiteral("c()"), QStringLiteral("g(int x)"), QStringLiteral("k()"),
                       QStringLiteral("t(int x)"), QStringLiteral("u(int a)"), QStringLiteral("Release()"),
                       QStringLiteral("P::operator->()")};
    // A literal that the file's language ends at the line's end (it knows
    // no such literal, or lets no such literal run on) takes no later line
    // with it.
    QTest::newRow("C: a backtick in an #error line")
        << int(CLanguage) << QByteArray("#error don`t build this\nint f(void) {\n  return 1;\n}\n")
        << QStringList{QStringLiteral("f(void)")};
    // The "R" in C opens no raw string, so the string stops at the line's end and f is found below
    // it.
    QTest::newRow("C: R before a string is no raw string")
        << int(CLanguage) << QByteArray("const char *s = R\"(x;\nint f(void) {\n  return 1;\n}\n")
        << QStringList{QStringLiteral("f(void)")};
    // In C++ "@" is no verbatim prefix, so the backslash escapes the quote and the string closes
    // on its own line.
    QTest::newRow("C++: @ before a string is no verbatim string")
        << int(CPlusPlus) << QByteArray("void f() {\n  log(@\"\\\"\");\n}\nvoid g() {\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()")};
    // Text after the three quotes on their line means no text block opens, so the quotes end at
    // the line's end and f and g are found.
    QTest::newRow("Java: three quotes with text after them on their line")
        << int(JavaOrCSharp) << QByteArray("class A {\n  String s = \"\"\"abc\n  void f() {\n  }\n  void g() {\n  }\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()")};
    // Stacked attributes, some with a target such as method: or return:, stay out of the names,
    // and the attribute before the constructor still lets C_X(int a) be found.
    QTest::newRow("C#: attributes with a target before a method, an attribute before a constructor")
        << int(JavaOrCSharp)
        << QByteArray("class C_X {\n  [Obsolete(\"x\")]\n  [method: Pure]\n  void M() {\n  }\n  [Obsolete(\"y\")]\n"
                      "  [return: NotNull]\n  string N() {\n  }\n  [Obsolete(\"z\")]\n  C_X(int a) {\n  }\n}\n")
        << QStringList{QStringLiteral("M()"), QStringLiteral("N()"), QStringLiteral("C_X(int a)")};
    // A word in capitals is an annotation only after the parameter list: one
    // after a group that comes before the name is the name.
    QTest::newRow("C: a name in capitals after an attribute or a macro's group")
        << int(CLanguage)
        << QByteArray("static int __attribute__((unused)) CRC32_INIT(int seed) {\n  return seed;\n}\n"
                      "EXPORT(int) FOO_INIT(void) {\n  return 0;\n}\nEXPORT(int) BAR_INIT(void) {\n  return 1;\n}\n"
                      "void CRC32_FREE(int seed) LOCK_EXCLUDED(mu_) {\n}\n")
        << QStringList{QStringLiteral("CRC32_INIT(int seed)"), QStringLiteral("FOO_INIT(void)"),
                       QStringLiteral("BAR_INIT(void)"), QStringLiteral("CRC32_FREE(int seed)")};
    // A constructor's ": this()" or ": base(x)", whether on the header line or the next one, is
    // left out of its name.
    QTest::newRow("C#: constructors under attributes with arguments, with initializers")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n  [Obsolete(\"x\")]\n  public A(int x)\n      : this()\n  {\n  }\n"
                      "  [CLSCompliant(false)]\n  public A(long x) : base(x)\n  {\n  }\n  public A() {\n  }\n}\n")
        << QStringList{QStringLiteral("A(int x)"), QStringLiteral("A(long x)"), QStringLiteral("A()")};
    // The interface line is the one that holds the word: a preprocessor
    // line, or a longer name that holds it, is none, and the brace of a
    // comment further down is no class's.
    QTest::newRow("C#: INTERFACE in a preprocessor name, a brace in a comment below")
        << int(JavaOrCSharp)
        << QByteArray("#if HAS_INTERFACE\nusing System;\n#endif\n// the { of a sample\nnamespace N\n{\n"
                      "    public interface ILogger\n    {\n        void Write(string m)\n        {\n        }\n"
                      "        void Flush()\n        {\n        }\n    }\n}\n")
        << QStringList{QStringLiteral("Write(string m)"), QStringLiteral("Flush()")};
    // A namespace whose "{" stands on the next line: unnamed, and named
    // below a macro call without ";" that closes the namespace before.
    QTest::newRow("C++: a namespace with its brace below")
        << int(CPlusPlus)
        << QByteArray("namespace\n{\nint f() {\n  return 1;\n}\n}\nnamespace lib {\nint g() {\n  return 2;\n}\n"
                      "LIB_NS_END\nnamespace lib\n{\nint h() {\n  return 3;\n}\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()"), QStringLiteral("h()")};
    // Preprocessor lines between a method's list and its "{".
    QTest::newRow("C#: a #pragma line between a method's list and its brace")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n    public void Dispose()\n#pragma warning restore CA1063\n    {\n    }\n"
                      "    void B() {\n    }\n}\n")
        << QStringList{QStringLiteral("Dispose()"), QStringLiteral("B()")};
    // An attribute with arguments on a generic type parameter is part of
    // the type list, and the list part of the name.
    QTest::newRow("C#: an attribute on a generic type parameter")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n    public TOptions GetOptions<[DynamicallyAccessedMembers(DynamicallyAccessedMemberTypes."
                      "PublicParameterlessConstructor)] TOptions>(string? name = null)\n    {\n        return default;\n"
                      "    }\n    public T Foo<T>(int a) {\n    }\n}\n")
        << QStringList{QStringLiteral("GetOptions<[DynamicallyAccessedMembers(DynamicallyAccessedMemberTypes."
                                      "PublicParameterlessConstructor)] TOptions>(string? name = null)"),
                       QStringLiteral("Foo<T>(int a)")};
    // EXPORT(int) before the name and GUARDED(x) after the list leave FOO_INIT(void) as the name.
    QTest::newRow("C: a macro's group before the name and an annotation after the list")
        << int(CLanguage) << QByteArray("EXPORT(int) FOO_INIT(void) GUARDED(x) {\n  return 0;\n}\n")
        << QStringList{QStringLiteral("FOO_INIT(void)")};
    // A method named like a control word in another letter case is a
    // procedure; the members written with "=>" before it stay class text.
    QTest::newRow("C#: a method named Try after members with => bodies")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n    private static int GetContext(int connection) =>\n        connection + 1;\n\n"
                      "    private static int Next(int c) => c + 1;\n    private static int Last(int c)\n        => c;\n\n"
                      "    private static void Try(int action)\n    {\n        action++;\n    }\n"
                      "    public void Do() {\n    }\n}\n")
        << QStringList{QStringLiteral("Try(int action)"), QStringLiteral("Do()")};
    // A definition left as class text (an old-style list that holds a
    // macro) whose body opens a brace in both branches of a conditional:
    // only the first branch counts, and the function after it is read.
    QTest::newRow("C: class text whose #ifdef and #else branches each open a brace")
        << int(CLanguage)
        << QByteArray("static int matcher(p, s, ic __WDL)\nchar *p;\n{\n#ifdef A\n    if (p[1]) {\n#else\n"
                      "    if (*s) {\n#endif\n        return 1;\n    }\n    return 0;\n}\n\nint other(int a)\n{\n"
                      "    return a;\n}\n")
        << QStringList{QStringLiteral("other(int a)")};
    // A member named through a generic type keeps the type's whole list.
    QTest::newRow("C#: explicit members of generic interfaces of two arguments")
        << int(JavaOrCSharp)
        << QByteArray("class Row {\n    bool IDictionary<string, object?>.ContainsKey(string key)\n    {\n"
                      "        return true;\n    }\n    bool IReadOnlyDictionary<string, object?>.ContainsKey(string key)\n"
                      "    {\n        return true;\n    }\n    bool IList<int>.Contains(int item) {\n    }\n}\n")
        << QStringList{QStringLiteral("IDictionary<string, object?>.ContainsKey(string key)"),
                       QStringLiteral("IReadOnlyDictionary<string, object?>.ContainsKey(string key)"),
                       QStringLiteral("IList<int>.Contains(int item)")};
    // Members of a class template keep "Map<K, V>::" whole, with its comma and blank, and the
    // template line above stays out of the name.
    QTest::newRow("C++: members of a class template of two arguments")
        << int(CPlusPlus)
        << QByteArray("template <typename K, typename V>\nvoid Map<K, V>::insert(K k)\n{\n}\n"
                      "template <typename K, typename V>\nMap<K, V>::~Map()\n{\n}\n")
        << QStringList{QStringLiteral("Map<K, V>::insert(K k)"), QStringLiteral("Map<K, V>::~Map()")};
    // An old-style parameter's declaration over two lines, up to its ";":
    // after a line that holds a comment, and joined after a "," with a
    // comment at its end.
    QTest::newRow("C: old-style declarations over two lines")
        << int(CLanguage)
        << QByteArray("int run(action, args)\nlong action,  /* what */\n     *args;\n{\n    return 0;\n}\n"
                      "int walk(from, to)\nlong from,\n     to;  /* where */\n{\n    return 1;\n}\n")
        << QStringList{QStringLiteral("run(action, args)"), QStringLiteral("walk(from, to)")};
}

void tst_BraceParser::procedureNames()
{
    QFETCH(int, language);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, names);
    // Comparing QStringList values makes QCOMPARE print both lists when they differ.
    QCOMPARE(namesOf(parse(source, language)), names);
}

// Each row also gives the expected code of the first procedure, in the shown form that writes "|"
// for CR LF.
void tst_BraceParser::stringsSpanningLinesAreText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("firstCode");
    // The fake function inside the template literal at file level is not found; only real and
    // other are.
    QTest::newRow("JavaScript: a template literal in the file")
        << int(JavaScript)
        << QByteArray("var html = `\nfunction fake() {\n`;\nfunction real() {\n  return 1;\n}\nfunction other() {\n}\n")
        << QStringList{QStringLiteral("real()"), QStringLiteral("other()")}
        << QStringLiteral("function real() {|\n  return 1;|\n}");
    // The "}" and "{" inside f's template literal neither end nor extend its body.
    QTest::newRow("JavaScript: a template literal in a function")
        << int(JavaScript)
        << QByteArray("function f() {\n  var s = `\n}\n${a} {`;\n  return s;\n}\nfunction g() {\n}\n")
        << QStringList{QStringLiteral("f()"), QStringLiteral("g()")}
        << QStringLiteral("function f() {|\n  var s = `|\n}|\n${a} {`;|\n  return s;|\n}");
    // The raw string at file level hides int fake() { from the parse.
    QTest::newRow("C++: a raw string in the file")
        << int(CPlusPlus) << QByteArray("const char *s = R\"x(\nint fake() {\n)x\";\nint real() {\n  return 1;\n}\n")
        << QStringList{QStringLiteral("real()")} << QStringLiteral("int real() {|\n  return 1;|\n}");
    // The text block hides void fake() { inside class A.
    QTest::newRow("Java: a text block in the class")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n  String s = \"\"\"\n    void fake() {\n    \"\"\";\n  void real() {\n  }\n}\n")
        << QStringList{QStringLiteral("real()")} << QStringLiteral("  void real() {|\n  }");
    // The "}" on its own line inside the verbatim string does not end M.
    QTest::newRow("C#: a verbatim string in a method")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n  void M() {\n    var s = @\"\n}\";\n    Use(s);\n  }\n  void N() {\n  }\n}\n")
        << QStringList{QStringLiteral("M()"), QStringLiteral("N()")}
        << QStringLiteral("  void M() {|\n    var s = @\"|\n}\";|\n    Use(s);|\n  }");
    // The nested template inside ${ } carries its braces over a line end, along with the '{' char
    // literal, and a's body ends at its own "}".
    QTest::newRow("JavaScript: a template literal in another's ${ } that holds braces")
        << int(JavaScript)
        << QByteArray("function a(x) {\n  return `outer ${x ? `inner ${ {k: 1}.k\n  } }` : '{'} end`;\n}\n"
                      "function b() {\n}\n")
        << QStringList{QStringLiteral("a(x)"), QStringLiteral("b()")}
        << QStringLiteral("function a(x) {|\n  return `outer ${x ? `inner ${ {k: 1}.k|\n  } }` : '{'} end`;|\n}");
    // A backslash at the end of the string's line continues the string, so the "}" that starts the
    // next line is text.
    QTest::newRow("C: a string continued with a backslash")
        << int(CLanguage) << QByteArray("int f(void) {\n  puts(\"a \\\n}\");\n  return 1;\n}\nint g(void) {\n}\n")
        << QStringList{QStringLiteral("f(void)"), QStringLiteral("g(void)")}
        << QStringLiteral("int f(void) {|\n  puts(\"a \\|\n}\");|\n  return 1;|\n}");
    // With "@" before "$" the string is both verbatim and interpolated, and it crosses the line
    // end together with its "{y}" and "}".
    QTest::newRow("C#: an interpolated verbatim string, @ first, in a method")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n  void M() {\n    var t = @$\"a {y}\n} b\";\n  }\n  void N() {\n  }\n}\n")
        << QStringList{QStringLiteral("M()"), QStringLiteral("N()")}
        << QStringLiteral("  void M() {|\n    var t = @$\"a {y}|\n} b\";|\n  }");
}

// A string that runs on over several lines is read to its end: what it
// holds opens no procedure and closes none.
void tst_BraceParser::stringsSpanningLinesAreText()
{
    QFETCH(int, language);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, names);
    QFETCH(QString, firstCode);
    // Parsing once means the names and the code are checked against the same plan.
    const ImportPlan plan = parse(source, language);
    // Checking the names first makes sure the list is not empty before first() is taken.
    QCOMPARE(namesOf(plan), names);
    const QList<ProcedureStep> procedures = plantest::stepsOf<ProcedureStep>(plan);
    QCOMPARE(importtest::shown(procedures.first().code), firstCode);
}

// Each row gives the expected code of the first procedure. If a "/" wrongly opened a literal, the
// "{" of the if on that line would be hidden and the body cut short.
void tst_BraceParser::slashOpensRegexInJavaScriptOnly_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("code");
    // After the ">" of a template argument list, "/" divides in C++. The "km/h" string on the same
    // line holds another "/" that must stay inside the string.
    QTest::newRow("C++: a division after a template's >")
        << int(CPlusPlus)
        << QByteArray("double rad(double deg) {\n"
                      "  double r = deg * std::numbers::pi_v<double> / 180.0; const char *u = \"km/h\"; if (r > 1) {\n"
                      "    r = 1;\n  }\n  return r;\n}\n")
        << QStringLiteral("double rad(double deg) {|\n  double r = deg * std::numbers::pi_v<double> / 180.0; "
                          "const char *u = \"km/h\"; if (r > 1) {|\n    r = 1;|\n  }|\n  return r;|\n}");
    // "in" is a JavaScript operator after which a value is expected, but in C and Java it is only
    // a variable name, so the "/" after it divides.
    QTest::newRow("C: a division after a variable named in")
        << int(CLanguage)
        << QByteArray("int half(int in) {\n  int h = in / 2; const char *u = \"km/h\"; if (h) {\n    h--;\n  }\n"
                      "  return h;\n}\n")
        << QStringLiteral("int half(int in) {|\n  int h = in / 2; const char *u = \"km/h\"; if (h) {|\n    h--;|\n"
                          "  }|\n  return h;|\n}");
    QTest::newRow("Java: a division after a variable named in")
        << int(JavaOrCSharp)
        << QByteArray("class A {\n  int half(int in) {\n    int h = in / 2; String u = \"km/h\"; if (h > 1) {\n"
                      "      h--;\n    }\n    return h;\n  }\n}\n")
        << QStringLiteral("  int half(int in) {|\n    int h = in / 2; String u = \"km/h\"; if (h > 1) {|\n"
                          "      h--;|\n    }|\n    return h;|\n  }");
    // Where a value is expected, a JavaScript "/" opens a regular expression,
    // and the braces and quotes in it are its text.
    QTest::newRow("JavaScript: a regular expression after a comparison")
        << int(JavaScript)
        << QByteArray("function f(s) {\n  return s.length > /}\"/.exec(s).index;\n}\n")
        << QStringLiteral("function f(s) {|\n  return s.length > /}\"/.exec(s).index;|\n}");
    // After the ")" of if, while and for a value is expected.
    QTest::newRow("JavaScript: regular expressions after if, while and for")
        << int(JavaScript)
        << QByteArray("function f(s) {\n  if (s) /\\}/.test(s);\n  while (s) /\\}/.exec(s);\n"
                      "  for (;;) /\\}/.exec(s);\n  return s;\n}\nfunction g() {\n}\n")
        << QStringLiteral("function f(s) {|\n  if (s) /\\}/.test(s);|\n  while (s) /\\}/.exec(s);|\n"
                          "  for (;;) /\\}/.exec(s);|\n  return s;|\n}");
}

// The first procedure of the file keeps its whole body: a "/" that divides
// opens no literal that would hide a brace.
void tst_BraceParser::slashOpensRegexInJavaScriptOnly()
{
    QFETCH(int, language);
    QFETCH(QByteArray, source);
    QFETCH(QString, code);
    // stepsOf picks the ProcedureStep entries out of the plan, in order.
    const QList<ProcedureStep> procedures = plantest::stepsOf<ProcedureStep>(parse(source, language));
    // This check keeps first() away from an empty list.
    QVERIFY(!procedures.isEmpty());
    QCOMPARE(importtest::shown(procedures.first().code), code);
}

void tst_BraceParser::unbalancedBraceNeverSwallowsTheFile()
{
    // A "}" too many ends the body early; what follows is still read line
    // by line and the next function is found.
    const ImportPlan plan = parse("function f(s) {\n  var r = 1; };\n  return s;\n}\nfunction g() {\n  return 1;\n}\n",
                                  JavaScript);
    // The stray "};" ends f's body early, so f is no procedure and its remaining lines become
    // class text; g is still found.
    QCOMPARE(namesOf(plan), QStringList{QStringLiteral("g()")});
    const QString text = planText(plan);
    // QVERIFY2 prints the whole plan when the text between f's remaining lines and g is not as
    // expected.
    QVERIFY2(text.contains(QStringLiteral("  return s;|\n}|\n\nPROCEDURE g()")), qPrintable(text));
}

void tst_BraceParser::longLinesAndManyLinesStayLinear()
{
    // A 1 MB line of literals and braces, 100,000 short lines and 50,000
    // lines between a header and its "{": each is read once (the benchmark
    // times them; here they must simply finish with their text kept).
    QByteArray longLine = "int f() { const char *s = \"";
    // 1 << 20 puts 1,048,576 "{" inside one string. All of them are masked, so f's body balances
    // on its last "}".
    longLine += QByteArray(1 << 20, '{');
    longLine += "\"; }\n";
    ImportPlan plan = parse(longLine, CLanguage);
    // f is the only procedure, and its one-line body is read whole.
    QCOMPARE(namesOf(plan), QStringList{QStringLiteral("f()")});

    QByteArray manyLines;
    // Each "X(a)" line ends without ";", so under the rule for macro calls each one may run on to
    // the next line.
    for (int i = 0; i < 100000; ++i)
        manyLines += "X(a)\n";
    plan = parse(manyLines, CLanguage);
    // lineCount must still reach 100,000, one for each LF-ended line.
    QCOMPARE(plan.lineCount, qsizetype(100000));

    // An old-style definition of 50,000 parameters, each declared on a line
    // of its own: each declaration is looked at once, not once for every
    // parameter of the list.
    QByteArray oldStyle = "int joined(";
    QByteArray declarations;
    for (int i = 0; i < 50000; ++i) {
        // The names a0 to a49999 are listed in the header, and each one is declared with "long" on
        // a line of its own after the ")".
        const QByteArray name = "a" + QByteArray::number(i);
        // Only the first name goes in without ", " before it.
        oldStyle += (i == 0 ? "" : ", ") + name;
        declarations += "long " + name + ";\n";
    }
    // The declarations stand between the list and the "{", as in an old-style definition.
    oldStyle += ")\n" + declarations + "{\n  return 0;\n}\n";
    plan = parse(oldStyle, CLanguage);
    QCOMPARE(namesOf(plan).size(), 1);
    // Only the beginning of the 50,000-name signature is checked.
    QVERIFY(namesOf(plan).constFirst().startsWith(QStringLiteral("joined(a0, a1, ")));
}

void tst_BraceParser::stopReadsNoFurtherLine()
{
    // Whoever waits for the plan has given it up: not a line more is read.
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text += "int f" + QByteArray::number(i) + "() {\n  return 1;\n}\n";
    // The flag is already true before the parse starts, and input.stop holds only its address, so
    // parseBraceFile finds it set before reading.
    const std::atomic<bool> stopped = true;
    ParseInput input;
    input.baseName = QStringLiteral("m");
    input.classPath = QStringLiteral("m.c");
    input.languageID = CLanguage;
    input.stop = &stopped;
    const ImportPlan plan = parseBraceFile(text, input);
    // Of the 300 lines of text, neither a procedure nor a counted line comes out: lineCount 0
    // shows that no line was read.
    QCOMPARE(namesOf(plan), QStringList());
    QCOMPARE(plan.lineCount, qsizetype(0));
}

// QTEST_GUILESS_MAIN builds a main without a GUI application; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_BraceParser)
#include "tst_braceparser.moc"
