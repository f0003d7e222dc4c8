#pragma once

#include "text/sourcebytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

namespace larkspan::importexport {

// Tests on single lines of C-like code (C, C++, Java, C#, JavaScript), used
// by the brace-language parser and by the script blocks of pages. Texts are
// the UTF-8 bytes of sourcebytes.h; positions are 0-based, -1 for none.

// A byte of a name: an ASCII letter or digit, "_", or a byte of a UTF-8
// character beyond ASCII.
bool isIdentifierByte(char c);

// String and character literals. One left-to-right scan of the text marks
// every byte that lies inside a literal: "..." and '...' with backslash
// escapes, JavaScript template literals `...` (with what their "${ }" hold,
// nested template literals and braces included), C# verbatim strings @"..."
// (a doubled quote inside), C++ raw strings R"x(...)x" and their L, u, U and
// u8 forms, text blocks opened and closed by three quotes or more ("""), and
// JavaScript regular expressions /.../ where a value is expected (with
// RegexLiterals::WhereValueExpected); C++ digit separators (1'000) are left
// alone. The opening quote is outside its literal, the closing one inside,
// as "the text before it is inside a literal" would say. Comments are known
// to the scan: a quote in a "//" or "/* */" comment opens nothing (their
// bytes stay unmarked). A line break ends a quoted string unless a
// backslash escapes it; template literals, verbatim and raw strings and
// text blocks run on across lines to their closer, or to the text's end. A
// text block whose opening quotes have more than blanks after them on their
// line is no block of lines: unclosed on that line, it ends there.
//
// The mask has the text's length; a marked byte is LiteralByte, every other
// byte is the text's own, so searching the mask for "{", ";" or "//" finds
// only those outside literals.
inline constexpr char LiteralByte = '\x01';

// Whether a "/" where a value is expected opens a regular expression
// literal. JavaScript has them; C, C++, Java and C# have none, and there a
// "/" is always an operator.
enum class RegexLiterals { None, WhereValueExpected };
// For a brace language (languages.h); any other language's script (a page's)
// is read as JavaScript is.
RegexLiterals regexLiteralsOf(int languageID);

QByteArray maskLiterals(QByteArrayView text, RegexLiterals regexes = RegexLiterals::WhereValueExpected);
// The same mask with the comments marked too: what is left unmarked is code.
QByteArray maskLiteralsAndComments(QByteArrayView text, RegexLiterals regexes);

// A literal that a text leaves open at its end, to be followed into the
// next line: what kind of literal, and the text that closes it.
struct OpenLiteral
{
    enum Kind : char {
        None,
        Quoted,     // "..." or '...' whose line end is escaped
        Escaped,    // a text block: backslash escapes
        Verbatim,   // @"...": a doubled quote stands for one
        Raw,        // R"x(...)x": no escapes
        Template,   // `...`: backslash escapes, "${ }" holds code
    };
    Kind kind = None;
    // The text that closes it. A template literal's is where the scan
    // stands, from the outermost level in: "`" inside a template's text, "{"
    // for each brace open in the code of a "${ }" (its own "{" included).
    QByteArray closer;

    bool isOpen() const { return kind != None; }
};

// The kinds of literal that a language lets run on past a line's end: a
// quoted string whose line end is escaped (C, C++, JavaScript), a template
// literal (JavaScript), a raw string (C++), a verbatim string (C#) and a
// text block (Java, C#). Any other literal that a line leaves open ends
// with that line, as the language's compiler would end it.
enum SpanningLiteral : unsigned {
    SpansEscapedLineEnd = 1,
    SpansTemplate = 2,
    SpansRaw = 4,
    SpansVerbatim = 8,
    SpansTextBlock = 16,
    SpansAny = 31,
};
// For a brace language (languages.h); Java and C# are one language here.
unsigned spanningLiteralsOf(int languageID);
bool mayLiteralSpan(const OpenLiteral &open, unsigned spanning);

// The scan of maskLiterals from `from`, begun inside `open` (or outside any
// literal and comment), marking into `mask` when it is given (the text's
// length). Returns the literal left open at the text's end, for the scan of
// the next line to go on with.
OpenLiteral scanLiterals(QByteArrayView text, qsizetype from, OpenLiteral open, char *mask = nullptr,
                         RegexLiterals regexes = RegexLiterals::WhereValueExpected);

// A text with its mask, grown line by line without scanning again what was
// scanned (each appended piece starts outside any literal).
struct ScannedText
{
    explicit ScannedText(RegexLiterals regexes = RegexLiterals::WhereValueExpected) : regexes(regexes) {}

    QByteArray text;
    QByteArray mask;
    RegexLiterals regexes;

    void append(QByteArrayView piece);
    void clear();
};

// True when the byte at `pos` lies inside a literal (its text before it is
// inside one).
bool isInsideStringLiteral(QByteArrayView text, qsizetype pos);

// "{" minus "}" (and "(" minus ")") outside literals. Braces in comments
// count like any other.
int countBraceBalance(QByteArrayView text, RegexLiterals regexes = RegexLiterals::WhereValueExpected);
int countParenBalance(QByteArrayView text);
// The same on an already scanned mask.
int braceBalanceOfMask(QByteArrayView mask);
int parenBalanceOfMask(QByteArrayView mask);

// The first "{" outside literals; -1 when none.
qsizetype findCodeBrace(QByteArrayView text);

// The trimmed text begins with "catch", "for", "if", "while", "else" or
// "switch" as a whole word, in any letter case: "iffy_function(" and
// "format(" do not.
bool startsWithControlKeyword(QByteArrayView text);

// C comment tests on a trimmed text.
bool isLineCommentStart(QByteArrayView text);
// A block comment opens on the line and is not closed on it.
bool opensBlockComment(QByteArrayView text);
// The text begins with "/*" or "//". oneLine: the comment ends on the
// line ("//" always; "/*" when the text holds "*/"); closePos: the 0-based
// position of the "/" of the first "*/", -1 for "//" and for an open one.
bool isCCommentLine(QByteArrayView text, bool *oneLine = nullptr, qsizetype *closePos = nullptr);

// Preprocessor lines: one rule for every reader. "#if", "#ifdef" and
// "#ifndef" open a conditional, "#elif" and "#else" switch to its next
// branch, "#endif" closes it; blanks may follow the "#", any letter case,
// and the word must end there (a blank, a comment or the line's end).
enum class Preprocessor { None, Open, Switch, Close, Other };
Preprocessor preprocessorKind(QByteArrayView trimmed);

// "#if 0": a branch that is never compiled, to its "#elif", "#else" or
// "#endif" (blanks and a comment after the 0 aside).
bool opensDisabledBranch(QByteArrayView trimmed);

// Which lines of a block count their braces, fed each trimmed line of the
// block in turn: of a preprocessor conditional only the first branch counts
// ("#if A" / "if (a) {" / "#else" / "if (b) {" / "#endif" opens one
// block), and of an "#if 0" the branch after it. The procedure reader and
// the reader of a block kept as class text count alike.
class ConditionalBranches
{
public:
    // True while lines are passed over: a branch that is not compiled
    // opens no string across lines either.
    bool passingOver() const { return m_passingOver; }
    // Whether the line's braces count; the line moves the reading on.
    bool counts(QByteArrayView trimmed);

private:
    bool m_passingOver = false;
    bool m_disabled = false;   // passing over an "#if 0" branch
    int m_nesting = 0;
};

// The trimmed line begins with the keyword namespace (or inline namespace),
// a name, its "{" or the line's end after it: an unnamed namespace may
// stand alone on its line, its "{" below.
bool beginsNamespace(QByteArrayView t);

// A namespace line without its "{" and without ";" (no alias): the "{"
// follows on a later line.
bool opensNamespaceBelow(QByteArrayView code, RegexLiterals regexes);

// The names of an old-style C definition's parameter list, which the
// trimmed header (`mask` its literal mask) ends with: names alone, without
// types ("money2u(mon, amount)"). Empty for any other header.
QSet<QByteArray> oldStyleParameters(QByteArrayView t, QByteArrayView mask);

// The first "(" at or after `from` that makes a call or a prototype: a name
// stands before it (blanks and line ends between), and it is no declarator
// that a "*" opens ("int (*cmp)();"). -1 when none does.
qsizetype callOrPrototypeAt(QByteArrayView mask, qsizetype from = 0);

// A declaration of parameters of an old-style definition, `mask` its code
// (literals and comments marked, maskLiteralsAndComments), which may have
// run over several lines: it ends with ";", names one of them and holds no
// initializer, no block and no call or prototype ("long amount;", "long
// action," over "*args;", "int (*cmp)();"). Each name it holds is looked up
// once, however many parameters the list has.
bool declaresOldStyleParameter(QByteArrayView mask, const QSet<QByteArray> &names);

// The code of a mask: without the marked bytes (a comment, a literal's
// end) and the blanks and line ends at its end.
QByteArrayView codeOfMask(QByteArrayView mask);

// The end of the attributes that begin a trimmed header: C# sections
// ("[Serializable()]", "[A, B(1)]") and Java annotations ("@Override",
// "@SuppressWarnings(\"x\")"), with the blanks and line ends after them; 0
// when it begins with none. `mask` is the text's literal mask. An attribute
// belongs to the member that follows it: it names nothing.
qsizetype attributePrefixEnd(QByteArrayView trimmed, QByteArrayView mask);

// Steps over a block comment that opens on `line` and is not closed on it,
// for readers of brace code in other files (script blocks of pages): lines
// are read from `lines` until one holds "*/" or the text ends. The
// braces of the code before "/*" and after "*/" are added to `balance`;
// `line` becomes the comment, a blank and the code after "*/", trimmed of
// blanks.
void skipBlockComment(text::LineReader &lines, QByteArray &line, int &balance);

} // namespace larkspan::importexport
