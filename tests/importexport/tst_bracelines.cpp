// The line tests of the brace languages: literal scanning, brace and
// parenthesis balance, comment tests, preprocessor lines, the lines that
// cannot start a procedure and the signature of a header.
#include "importexport/core/bracenames.h"
#include "importexport/core/braceparser.h"

#include <QTest>

using namespace larkspan::importexport;
using larkspan::text::LineReader;

// Qt test object for the single-line helpers of the brace parser. QtTest runs each private slot in
// turn. A slot ending in _data fills a table of rows, and the slot of the same name without it
// reads that table one row at a time with QFETCH.
class tst_BraceLines : public QObject
{
    Q_OBJECT

private slots:
    void literalMask_data();
    void literalMask();
    void balances_data();
    void balances();
    void controlKeywordsAreWholeWords_data();
    void controlKeywordsAreWholeWords();
    void commentTests();
    void preprocessorKinds_data();
    void preprocessorKinds();
    void rejectCodeLine_data();
    void rejectCodeLine();
    void rejectCodeLine_readsBlocks_data();
    void rejectCodeLine_readsBlocks();
    void classOrInterfaceHeader();
    void classOrInterfaceKeyword_data();
    void classOrInterfaceKeyword();
    void signature_data();
    void signature();
    void reservedCallNames_data();
    void reservedCallNames();
    void oldStyleDeclarations_data();
    void oldStyleDeclarations();
    void skipBlockCommentCountsCodeAroundIt();
};

// The mask written with "." for every byte inside a literal.
static QByteArray maskPicture(const QByteArray &text)
{
    // maskLiterals keeps the text's length: each row's picture has as many bytes as its text. The
    // opening delimiter of a literal stays visible, and the bytes after it become LiteralByte.
    QByteArray m = maskLiterals(text);
    // Showing LiteralByte as "." lets the expected pictures be written as plain text; every other
    // byte, comment text included, is compared as it stands.
    m.replace(LiteralByte, '.');
    return m;
}

void tst_BraceLines::literalMask_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("picture");
    // In a("{x}") { the quote at index 2 stays, the four bytes {x}" turn to dots, and the ") {"
    // after them stays code, so only the last brace is a code brace.
    QTest::newRow("double quotes") << QByteArray(R"(a("{x}") {)") << QByteArray(R"(a("....) {)");
    QTest::newRow("single quotes") << QByteArray(R"(c = '}'; {)") << QByteArray(R"(c = '..; {)");
    // A backslash-escaped quote does not close the string: a\"}" is five masked bytes, and the
    // second quote is the closing one.
    QTest::newRow("escaped quote") << QByteArray(R"(s = "a\"}"; })") << QByteArray(R"(s = ".....; })");
    QTest::newRow("escaped backslash ends") << QByteArray(R"(s = "\\"; })") << QByteArray(R"(s = "...; })");
    // Inside a template literal, the ${ } and the stray { are text up to the closing backtick:
    // ${a}{` is six dots.
    QTest::newRow("template literal") << QByteArray("t = `${a}{`; {") << QByteArray("t = `......; {");
    // In a verbatim string the backslash escapes nothing and a doubled quote stands for one quote,
    // so c:\x""}" runs to the last quote, eight dots.
    QTest::newRow("verbatim string") << QByteArray(R"(p = @"c:\x""}"; {)") << QByteArray(R"(p = @"........; {)");
    // A raw string ends only at ")" plus its delimiter plus a quote, so the )" inside x(...)x does
    // not close it; the ten bytes after R" are masked.
    QTest::newRow("raw string") << QByteArray(R"t(r = R"x(a")}")x"; {)t") << QByteArray(R"t(r = R"..........; {)t");
    // u8R is a raw prefix too; with an empty delimiter, )" ends the string, and four bytes are
    // masked.
    QTest::newRow("u8 raw string") << QByteArray(R"t(r = u8R"(})"; {)t") << QByteArray(R"t(r = u8R"....; {)t");
    // An R preceded by other word letters, as in FOR, is part of a name and no raw prefix, so "}"
    // is an ordinary string and only }" is masked.
    QTest::newRow("R that is no prefix") << QByteArray(R"(FOR"}" {)") << QByteArray(R"(FOR"}" {)").replace("}\"", "..");
    // An apostrophe between digits is a digit separator and opens no character literal, so nothing
    // is masked.
    QTest::newRow("digit separator") << QByteArray("n = 1'000'000; {") << QByteArray("n = 1'000'000; {");
    QTest::newRow("url in a string") << QByteArray(R"(u = "http://x/*y"; {)") << QByteArray(R"(u = "............; {)");
    // Comments are not masked, and a quote inside a line comment opens no literal: the whole line
    // comes back unchanged.
    QTest::newRow("quote in line comment") << QByteArray("f(); // don't {") << QByteArray("f(); // don't {");
    // The apostrophe in the block comment opens nothing; the later '{' is a real character
    // literal, and its {' turns into two dots.
    QTest::newRow("quote in block comment") << QByteArray("/* it's */ '{'") << QByteArray("/* it's */ '..");
    // An ordinary string still open at the line's end stops there: only the { is masked, and the
    // CR LF and the next line stay code.
    QTest::newRow("open literal ends at line end") << QByteArray("a = \"{\r\nb {") << QByteArray("a = \".\r\nb {");
    // The "/" after "(" opens a regular expression whose {'/ is masked; the g flag stays, and the
    // string "(" then masks its ( and its closing quote.
    QTest::newRow("regular expression") << QByteArray(R"(r = s.replace(/{'/g, "(");)")
                                        << QByteArray(R"(r = s.replace(/...g, "..);)");
    // Inside a character class a "/" does not end the regular expression, so the } after it is
    // hidden as well.
    QTest::newRow("regular expression after return, class with a slash")
        << QByteArray("return /[/}]/.test(s) {") << QByteArray("return /......test(s) {");
    // After "=>" a "/" starts a regular expression, and the backtick and quote inside its class
    // open no literal of their own.
    QTest::newRow("regular expression after an arrow, a backtick in its class")
        << QByteArray("f = (s) => /[`'{]/.test(s); {") << QByteArray("f = (s) => /.......test(s); {");
    // After ">" a value is expected, so the "/" opens a regular expression here and its } is
    // hidden.
    QTest::newRow("regular expression after a comparison")
        << QByteArray("m = n > /}/.source.length; {") << QByteArray("m = n > /...source.length; {");
    // A template literal inside another's ${ } is skipped whole, with the braces and quotes in it.
    // The outer literal ends only at its own closing backtick, so everything up to the ";" is
    // masked.
    QTest::newRow("template literal in another's ${ }, braces and quotes in it")
        << QByteArray("t = `a ${x ? `b ${ {k: 1}.k }` : '{'} c`; {")
        << QByteArray("t = `...................................; {");
    // After names, digits and "++", each "/" divides, so nothing on this line is masked.
    QTest::newRow("division") << QByteArray("x = a / b / c; n = i++ / 2 / 3; {")
                              << QByteArray("x = a / b / c; n = i++ / 2 / 3; {");
    // Unlike a plain string, a template literal carries on over CR LF: the line end and the } { on
    // the next line are masked too, six bytes in all.
    QTest::newRow("template literal across lines") << QByteArray("t = `a\r\n}{`; {") << QByteArray("t = `......; {");
    // A backslash before the CR LF continues the string onto the next line: a, the backslash, CR,
    // LF, } and the quote make six masked bytes.
    QTest::newRow("escaped line end in a string") << QByteArray("s = \"a\\\r\n}\"; {") << QByteArray("s = \"......; {");
    // A raw string carries on over the line end up to its )" and masks six bytes.
    QTest::newRow("raw string across lines") << QByteArray("r = R\"(\r\n})\"; {") << QByteArray("r = R\"......; {");
    // A text block opened by three quotes keeps only its first quote visible and runs to the
    // closing three quotes, masking eight bytes.
    QTest::newRow("text block") << QByteArray("s = \"\"\"\r\n}\"\"\"; {") << QByteArray("s = \"........; {");
    // A verbatim string crosses the line end too: CR, LF, } and the closing quote become four
    // dots.
    QTest::newRow("verbatim string across lines") << QByteArray("v = @\"\r\n}\"; {") << QByteArray("v = @\"....; {");
}

void tst_BraceLines::literalMask()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, picture);
    QCOMPARE(maskPicture(text), picture);
}

// Each row gives the net count of "{" minus "}", the net count of "(" minus ")", and the index of
// the first "{" outside a literal, or -1.
void tst_BraceLines::balances_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("braces");
    QTest::addColumn<int>("parens");
    QTest::addColumn<int>("firstBrace");
    // The "{" inside the string is masked, which leaves the lone "}" for a balance of -1; with no
    // code "{" left, findCodeBrace gives -1, so it looks only for opening braces.
    QTest::newRow("literal brace, code brace") << QByteArray(R"(s = "{"; })") << -1 << 0 << -1;
    QTest::newRow("comment brace counts") << QByteArray("x(); /* { */") << 1 << 0 << 8;
    // The nested (*g)(int) groups cancel to a paren balance of 0, and the "{" after them is at
    // index 21.
    QTest::newRow("header") << QByteArray("int f(int (*g)(int)) {") << 1 << 0 << 21;
    // The "(" inside '(' is a literal, so the only parentheses are the if's own pair, and the
    // balance stays 0.
    QTest::newRow("paren in char") << QByteArray("if (c == '(') {") << 1 << 0 << 14;
    // An unclosed call leaves the paren balance at 1 and holds no brace at all.
    QTest::newRow("open call") << QByteArray("call(a,") << 0 << 1 << -1;
}

void tst_BraceLines::balances()
{
    QFETCH(QByteArray, text);
    QFETCH(int, braces);
    QFETCH(int, parens);
    QFETCH(int, firstBrace);
    QCOMPARE(countBraceBalance(text), braces);
    QCOMPARE(countParenBalance(text), parens);
    // findCodeBrace returns qsizetype, so the int column is widened for QCOMPARE to compare like
    // types.
    QCOMPARE(findCodeBrace(text), qsizetype(firstBrace));
}

// The rows show that a keyword counts in either letter case and after leading blanks, but only
// when no word character follows it.
void tst_BraceLines::controlKeywordsAreWholeWords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("control");
    QTest::newRow("if") << QByteArray("if (x) {") << true;
    QTest::newRow("IF upper, no blank") << QByteArray("IF(x)") << true;
    QTest::newRow("else alone") << QByteArray("else") << true;
    QTest::newRow("for with blanks before") << QByteArray("   for (;;) {") << true;
    QTest::newRow("catch") << QByteArray("catch (E e) {") << true;
    // iffy_function begins with "if", double with "do", format with "for", whileLoop with "while"
    // and switcher with "switch"; each is a longer name and so no keyword.
    QTest::newRow("iffy_function") << QByteArray("iffy_function(x) {") << false;
    QTest::newRow("format") << QByteArray("format(s) {") << false;
    QTest::newRow("double compute") << QByteArray("double compute() {") << false;
    QTest::newRow("whileLoop") << QByteArray("whileLoop() {") << false;
    QTest::newRow("switcher") << QByteArray("switcher() {") << false;
    // An empty line holds no keyword.
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_BraceLines::controlKeywordsAreWholeWords()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, control);
    QCOMPARE(startsWithControlKeyword(text), control);
}

void tst_BraceLines::commentTests()
{
    // A line comment is recognized only where "//" starts the line, not after code.
    QVERIFY(isLineCommentStart("// x"));
    QVERIFY(!isLineCommentStart("x // y"));
    QVERIFY(opensBlockComment("x = 1; /* open"));
    QVERIFY(opensBlockComment("*/ a /* b"));
    QVERIFY(!opensBlockComment("/* closed */"));
    QVERIFY(!opensBlockComment("// /* in a line comment"));

    // The out-values are preset to true and 7, so the -1 and false checked below prove that the
    // call wrote them.
    bool oneLine = true;
    qsizetype close = 7;
    // For a line comment, close is set to -1 and oneLine to true.
    QVERIFY(isCCommentLine("// x", &oneLine, &close));
    QVERIFY(oneLine);
    QCOMPARE(close, qsizetype(-1));
    QVERIFY(isCCommentLine("/* a */ b", &oneLine, &close));
    QVERIFY(oneLine);
    QCOMPARE(close, qsizetype(5));
    QVERIFY(isCCommentLine("/* open", &oneLine, &close));
    QVERIFY(!oneLine);
    // A line that starts with code is no comment line even though it holds a comment, and oneLine
    // is still written as false.
    QVERIFY(!isCCommentLine("x /* y */", &oneLine, &close));
    QVERIFY(!oneLine);

    qsizetype lineComment = 0;
    qsizetype blockComment = 0;
    QVERIFY(!findComment("u = \"http://host/*x\";", &lineComment, &blockComment));
    // The "//" in the string is skipped; the real one starts at index 10, and blockComment is -1
    // because the line has no block comment.
    QVERIFY(findComment("u = \"//\"; // real", &lineComment, &blockComment));
    QCOMPARE(lineComment, qsizetype(10));
    QCOMPARE(blockComment, qsizetype(-1));
}

// The rows show that blanks may stand between "#" and the word, that the word counts in either
// case, and that it must be whole. A longer word such as #ifx or #elsewhere is Other, and a "#"
// not at the line's start gives None.
void tst_BraceLines::preprocessorKinds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    // The enum values are stored as int so that the column can carry them through QTest's table.
    const int open = int(Preprocessor::Open);
    const int sw = int(Preprocessor::Switch);
    const int close = int(Preprocessor::Close);
    const int other = int(Preprocessor::Other);
    QTest::newRow("#if") << QByteArray("#if X") << open;
    QTest::newRow("#ifdef") << QByteArray("#ifdef X") << open;
    QTest::newRow("# ifndef") << QByteArray("#  ifndef X") << open;
    QTest::newRow("#IF upper") << QByteArray("#IF X") << open;
    QTest::newRow("#else bare") << QByteArray("#else") << sw;
    // A comment right after #else ends the word even without a blank before it.
    QTest::newRow("#else comment") << QByteArray("#else// not X") << sw;
    QTest::newRow("#else block comment") << QByteArray("#else /* X */") << sw;
    QTest::newRow("#elif") << QByteArray("#elif Y") << sw;
    QTest::newRow("#endif comment") << QByteArray("#endif // X") << close;
    QTest::newRow("#endif bare") << QByteArray("#endif") << close;
    QTest::newRow("#include") << QByteArray("#include <x>") << other;
    QTest::newRow("#ifx is no #if") << QByteArray("#ifx") << other;
    QTest::newRow("#elsewhere is no #else") << QByteArray("#elsewhere") << other;
    QTest::newRow("no directive") << QByteArray("x #if") << int(Preprocessor::None);
}

void tst_BraceLines::preprocessorKinds()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QCOMPARE(int(preprocessorKind(text)), kind);
}

void tst_BraceLines::rejectCodeLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("rejected");
    QTest::newRow("statement") << QByteArray("x = f(1);") << true;
    QTest::newRow("statement, line comment") << QByteArray("x = f(1); // note") << true;
    QTest::newRow("statement, closed comment at end") << QByteArray("x = 1; /* note */") << true;
    // Code with a "{" after the closed comment keeps the line open as a possible header.
    QTest::newRow("statement, comment, more code") << QByteArray("x = 1; /* c */ int f() {") << false;
    // A for header with a "{" is not rejected, though it holds ";" inside its parentheses.
    QTest::newRow("for header with brace") << QByteArray("for (i = 0; i < n; i++) {") << false;
    // The ";" inside the string is masked, so the line ends in "{" and stays a candidate.
    QTest::newRow("; in a string") << QByteArray(R"(void f(char *s = ";") {)") << false;
    QTest::newRow("one-line function") << QByteArray("int f() { return 1; }") << false;
    // A struct on one line that ends in ";" is rejected, while the one-line function above it is
    // not.
    QTest::newRow("struct line ending ;") << QByteArray("struct A { int a; };") << true;
    // With its brace only in a literal, the line is a plain statement.
    QTest::newRow("brace only in literal") << QByteArray(R"(x("{");)") << true;
    QTest::newRow("lone { then ;") << QByteArray("int f() {;") << false;
    QTest::newRow("preprocessor") << QByteArray("#include <stdio.h>") << true;
    // A line calling a macro whose name starts with IMPLEMENT_ is rejected.
    QTest::newRow("IMPLEMENT_ macro") << QByteArray("IMPLEMENT_DYNCREATE(CView, CBase)") << true;
    // END_ inside a longer name with more letters after it does not reject the line; a line like
    // FOO_END_ that ends with it does.
    QTest::newRow("END_ with new tail") << QByteArray("void END_game() {") << false;
    QTest::newRow("END_ at the end") << QByteArray("FOO_END_") << true;
    // A namespace or class line is rejected only when its "{" is on it. The CR LF row shows a line
    // already joined with the one below, which holds the brace.
    QTest::newRow("namespace with brace") << QByteArray("namespace app {") << true;
    QTest::newRow("namespace without brace") << QByteArray("namespace app") << false;
    QTest::newRow("unnamed namespace, brace below") << QByteArray("namespace\r\n {") << true;
    QTest::newRow("class with brace") << QByteArray("class Widget {") << true;
    QTest::newRow("class without brace") << QByteArray("class Widget") << false;
    QTest::newRow("public class with brace") << QByteArray("public class A extends B {") << true;
    QTest::newRow("template class") << QByteArray("template <typename T> class S {") << true;
    // The word "class" inside a parameter list does not make the line a class opening.
    QTest::newRow("class in parameters") << QByteArray("void f(class A a) {") << false;
    // A line that starts with "}" is rejected.
    QTest::newRow("closing brace") << QByteArray("} else {") << true;
    QTest::newRow("header") << QByteArray("int main(int argc, char **argv) {") << false;
}

void tst_BraceLines::rejectCodeLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, rejected);
    // An empty reader, and the raw buffer still empty afterwards, show that each of these single
    // lines is decided without reading any further line.
    BraceReader reader("");
    QByteArray raw;
    QCOMPARE(larkspan::importexport::rejectCodeLine(reader, line, raw), rejected);
    QVERIFY(raw.isEmpty());
}

// Each row starts on a line that begins a block. The reader must read the block's lines into raw
// and stop right after its end, so that the line in left comes next.
void tst_BraceLines::rejectCodeLine_readsBlocks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("following");
    QTest::addColumn<QByteArray>("rawRead");
    QTest::addColumn<QByteArray>("left");
    // The #else branch is read through the nested #if/#endif pair up to the #endif that matches
    // it. The input uses LF, but raw holds every line ending in CR LF.
    QTest::newRow("#else branch with nested #if") << QByteArray("#else")
                                                  << QByteArray("a() {\n#if Y\nb\n#endif\n}\n#endif\nnext();\n")
                                                  << QByteArray("a() {\r\n#if Y\r\nb\r\n#endif\r\n}\r\n#endif\r\n")
                                                  << QByteArray("next();");
    QTest::newRow("#elif branch") << QByteArray("#elif B") << QByteArray("x {\n#endif\nnext\n")
                                  << QByteArray("x {\r\n#endif\r\n") << QByteArray("next");
    // A line ending in a backslash continues the macro, so lines are read while they end in one;
    // g(a), which has none, is the last line read.
    QTest::newRow("macro continuation") << QByteArray("#define M(a) \\") << QByteArray("  f(a); \\\n  g(a)\nnext\n")
                                        << QByteArray("  f(a); \\\r\n  g(a)\r\n") << QByteArray("next");
    // A message map line is read through its END_MESSAGE_MAP() line.
    QTest::newRow("message map") << QByteArray("BEGIN_MESSAGE_MAP(CApp, CWinApp)")
                                 << QByteArray("  ON_COMMAND(ID_X, OnX)\nEND_MESSAGE_MAP()\nnext\n")
                                 << QByteArray("  ON_COMMAND(ID_X, OnX)\r\nEND_MESSAGE_MAP()\r\n") << QByteArray("next");
}

void tst_BraceLines::rejectCodeLine_readsBlocks()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, following);
    QFETCH(QByteArray, rawRead);
    QFETCH(QByteArray, left);
    BraceReader reader(following);
    QByteArray raw;
    QVERIFY(larkspan::importexport::rejectCodeLine(reader, line, raw));
    QCOMPARE(raw, rawRead);
    QByteArray rest;
    // readTrimmedLine returns a view of the next line; matching left proves that the reader
    // stopped just after the block and read nothing more.
    QCOMPARE(reader.readTrimmedLine(rest), QByteArrayView(left));
}

void tst_BraceLines::classOrInterfaceHeader()
{
    BraceReader reader("  extends Base\n{\nint x;\n");
    QByteArray line("public class A");
    QByteArray raw;
    // The line has no brace, so the reader reads on to the "{". The read lines are appended to
    // line joined by CR LF, and raw gets each read line with its CR LF, the "{" line included.
    QVERIFY(readClassOrInterfaceHeader(reader, line, raw));
    QCOMPARE(line, QByteArray("public class A\r\n  extends Base\r\n{"));
    QCOMPARE(raw, QByteArray("  extends Base\r\n{\r\n"));

    // With an empty reader, these lines are turned down without reading: one has no class keyword,
    // and the other has it only inside a string.
    BraceReader none("");
    QByteArray notClass("int x = 1;");
    QVERIFY(!readClassOrInterfaceHeader(none, notClass, raw));
    QByteArray inLiteral(R"(String s = "class {";)");
    QVERIFY(!readClassOrInterfaceHeader(none, inLiteral, raw));
    // An interface whose "{" is already on its line gives true without reading any further line.
    QByteArray iface("interface Shape {");
    QVERIFY(readClassOrInterfaceHeader(none, iface, raw));
}

void tst_BraceLines::classOrInterfaceKeyword_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("header");
    QTest::newRow("interface line") << QByteArray("public interface ILogger") << true;
    // The word after a dot in an annotation's arguments counts as the keyword.
    QTest::newRow("Java annotation naming a class") << QByteArray("@RunWith(JUnit4.class)") << true;
    // Preprocessor lines, names that only contain the word, and the word inside a comment make no
    // header, so the "{" line waiting in the reader is not taken.
    QTest::newRow("#if") << QByteArray("#if HAS_INTERFACE") << false;
    QTest::newRow("#define") << QByteArray("  #define MY_INTERFACE 1") << false;
    QTest::newRow("longer name") << QByteArray("using MyInterfaces;") << false;
    QTest::newRow("name that begins with it") << QByteArray("using Company.ClassLibrary;") << false;
    QTest::newRow("block comment") << QByteArray("Call(a, /* the class */") << false;
    QTest::newRow("line comment") << QByteArray("Call(a, // the class {") << false;
}

// The keyword is a whole word of code: the reader reads on to the "{"
// below only from a line that holds it so.
void tst_BraceLines::classOrInterfaceKeyword()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, header);
    BraceReader rest("{\n");
    QByteArray raw;
    QCOMPARE(readClassOrInterfaceHeader(rest, line, raw), header);
}

// The rows show that the signature runs from the name to the list's ")". The result type is
// dropped unless a "*" or "&" sits on the name, the blanks around "::" are removed, a line break
// and its indentation become one blank, and whatever follows the list is left out.
void tst_BraceLines::signature_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("scoped") << QByteArray("void CFoo::Bar(int x)") << QByteArray("CFoo::Bar(int x)");
    QTest::newRow("blanks around (") << QByteArray("int Foo ( int a )") << QByteArray("Foo ( int a )");
    QTest::newRow("pointer result") << QByteArray("char *Foo(int x)") << QByteArray("char *Foo(int x)");
    QTest::newRow("initializer list") << QByteArray("CFoo::CFoo(int x) : m_x(x)") << QByteArray("CFoo::CFoo(int x)");
    QTest::newRow("throw") << QByteArray("void f() throw(int)") << QByteArray("f()");
    QTest::newRow("two lines") << QByteArray("static int\r\nsum(int a,\r\n    int b)")
                               << QByteArray("sum(int a, int b)");
    QTest::newRow("spaced scope") << QByteArray("void A :: B(int x)") << QByteArray("A::B(int x)");
    QTest::newRow("reference result") << QByteArray("int &Get(int i)") << QByteArray("int &Get(int i)");
    QTest::newRow("one letter") << QByteArray("int f(int x)") << QByteArray("f(int x)");
    QTest::newRow("no blank") << QByteArray("main()") << QByteArray("main()");
}

void tst_BraceLines::signature()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, signature);
    // The ")" is looked for in the masked line, so a parenthesis inside a literal cannot be
    // picked.
    const QByteArray mask = maskLiterals(line);
    // The last ")" need not close the parameter list: in the throw row it closes throw(int), and
    // in the initializer row it closes m_x(x). The expected results still stop at the list.
    const qsizetype close = mask.lastIndexOf(')');
    // The "(" that this ")" closes.
    qsizetype open = close;
    // Walking back from close, each ")" adds one to depth and each "(" takes one away; at depth 0
    // the matching "(" is found. For "int f(int x)", close is 11 and the walk stops at the "(" at
    // index 5.
    for (int depth = 0; open >= 0; --open) {
        depth += mask[open] == ')' ? 1 : mask[open] == '(' ? -1 : 0;
        if (depth == 0)
            break;
    }
    QCOMPARE(getCSignature(line, open, close), signature);
}

void tst_BraceLines::reservedCallNames_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("if") << QByteArray("if (x)") << true;
    QTest::newRow("while") << QByteArray("while(x)") << true;
    // The keywords are small letters in every brace language: a C# method
    // named Try or While is a procedure.
    QTest::newRow("Try, a name") << QByteArray("Try(int action)") << false;
    QTest::newRow("While, a name") << QByteArray("While(x)") << false;
    // "function" is reserved with or without a blank before its list.
    QTest::newRow("anonymous function") << QByteArray("function (a)") << true;
    QTest::newRow("function no blank") << QByteArray("function(a)") << true;
    QTest::newRow("one letter") << QByteArray("f(x)") << false;
    // se and ile are the ends of else and while; the whole name must match, so neither is
    // reserved.
    QTest::newRow("tail of else") << QByteArray("se(x)") << false;
    QTest::newRow("tail of while") << QByteArray("ile(x)") << false;
    QTest::newRow("doIt") << QByteArray("doIt()") << false;
}

void tst_BraceLines::reservedCallNames()
{
    QFETCH(QByteArray, signature);
    QFETCH(bool, reserved);
    QCOMPARE(isReservedCallName(signature), reserved);
}

// An old-style definition's parameter declarations: whole names of its
// list, looked up in the code alone, over lines up to the ";".
void tst_BraceLines::oldStyleDeclarations_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<bool>("declares");
    QTest::newRow("one name") << QByteArray("long amount;") << true;
    QTest::newRow("a pointer among others") << QByteArray("struct monst *mon, *other;") << true;
    QTest::newRow("over two lines") << QByteArray("long action,\r\n     *args;") << true;
    QTest::newRow("comment after the semicolon") << QByteArray("long action,\r\n     *args;  /* x */") << true;
    QTest::newRow("declarator of a function pointer") << QByteArray("int (*args)();") << true;
    // A longer name that contains a parameter's name declares nothing.
    QTest::newRow("part of a longer name") << QByteArray("long amounts;") << false;
    QTest::newRow("name in a comment only") << QByteArray("long x; /* amount */") << false;
    // Rows where the name has an initializer, is followed by a parameter list, stands in a call,
    // or lacks its ";" all give false.
    QTest::newRow("initializer") << QByteArray("long amount = 0;") << false;
    QTest::newRow("prototype") << QByteArray("long amount(void);") << false;
    QTest::newRow("call over two lines") << QByteArray("use\r\n(amount);") << false;
    QTest::newRow("no semicolon") << QByteArray("long amount") << false;
}

void tst_BraceLines::oldStyleDeclarations()
{
    QFETCH(QByteArray, declaration);
    QFETCH(bool, declares);
    const QByteArray header("static long money2u(mon, amount, action, args)");
    // oldStyleParameters takes the header and its mask and returns the list's names as a set.
    // Checking that set first means the declaration rows are tested against known names.
    const QSet<QByteArray> names = oldStyleParameters(header, maskLiterals(header));
    QCOMPARE(names, (QSet<QByteArray>{"mon", "amount", "action", "args"}));
    QCOMPARE(declaresOldStyleParameter(maskLiteralsAndComments(declaration, RegexLiterals::None), names), declares);
}

void tst_BraceLines::skipBlockCommentCountsCodeAroundIt()
{
    // The reader holds the lines that follow the one already read into line.
    LineReader lines("  still comment {\n  end */ }\nafter\n");
    QByteArray line("x = { /* opens");
    int balance = 0;
    skipBlockComment(lines, line, balance);
    QCOMPARE(balance, 0);   // "x = {" and "}" count, the comment's "{" does not
    QCOMPARE(line, QByteArray("/* opens\r\n  still comment {\r\n  end */ }"));
    // The reader stops right after the closing line, so the next line is "after".
    QCOMPARE(lines.next(), QByteArrayView("after"));
}

// QTEST_GUILESS_MAIN builds a main without a GUI application; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_BraceLines)
#include "tst_bracelines.moc"
