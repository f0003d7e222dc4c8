#include "bracelines.h"

#include "bytetext.h"
#include "languages.h"

#include <QVarLengthArray>

#include <algorithm>

namespace larkspan::importexport {

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || static_cast<unsigned char>(c) >= 0x80;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The index of the first line end at or after i, or n.
qsizetype lineEndFrom(QByteArrayView t, qsizetype i)
{
    while (i < t.size() && !isLineEnd(t[i]))
        ++i;
    return i;
}

// A C++ raw string R"delim( begins with the quote at i: the R before it
// stands alone or after one of the prefixes L, u, U, u8.
bool isRawStringQuote(QByteArrayView t, qsizetype i)
{
    if (i < 1 || t[i - 1] != 'R')
        return false;
    qsizetype start = i - 1;
    if (start >= 2 && t[start - 2] == 'u' && t[start - 1] == '8')
        start -= 2;
    else if (start >= 1 && (t[start - 1] == 'L' || t[start - 1] == 'u' || t[start - 1] == 'U'))
        start -= 1;
    return start == 0 || !isIdentifierByte(t[start - 1]);
}

// A C# verbatim string @"...", also $@"..." and @$"...".
bool isVerbatimQuote(QByteArrayView t, qsizetype i)
{
    if (i >= 1 && t[i - 1] == '@')
        return true;
    return i >= 2 && t[i - 1] == '$' && t[i - 2] == '@';
}

void markRange(char *mask, qsizetype from, qsizetype to)
{
    if (!mask)
        return;
    for (qsizetype k = from; k < to; ++k)
        mask[k] = LiteralByte;
}

// Past the line end (CR LF, LF or CR) that begins at i.
qsizetype pastLineEnd(QByteArrayView t, qsizetype i)
{
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
        return i + 2;
    return i + 1;
}

bool regexMayStart(QByteArrayView t, qsizetype previous);
qsizetype regexEnd(QByteArrayView t, qsizetype i);

// The end of a quoted string in code (of a template literal's "${ }") that
// opens at i: one past its closing quote, or its line's end.
qsizetype quotedEnd(QByteArrayView t, qsizetype i)
{
    const char quote = t[i];
    qsizetype j = i + 1;
    while (j < t.size() && !isLineEnd(t[j])) {
        if (t[j] == '\\')
            j += 2;
        else if (t[j] == quote)
            return j + 1;
        else
            ++j;
    }
    return qMin(j, t.size());
}

// The body of a template literal from j: its text, and in the code of each
// "${ }" the braces, strings, comments, regular expressions and nested
// template literals, up to the backtick that closes the outermost one.
// lit.closer tells where the scan stands (OpenLiteral) and is kept up to
// date for a template that the text leaves open.
qsizetype templateBodyEnd(QByteArrayView t, qsizetype j, OpenLiteral &lit)
{
    const qsizetype n = t.size();
    QByteArray &levels = lit.closer;
    qsizetype previous = -1;   // the last code byte of a "${ }", for a "/"
    while (j < n && !levels.isEmpty()) {
        const char c = t[j];
        if (levels.back() == '`') {
            if (c == '\\') {
                j += 2;
            } else if (c == '`') {
                levels.chop(1);
                previous = j++;
            } else if (c == '$' && j + 1 < n && t[j + 1] == '{') {
                levels += '{';
                previous = j + 1;
                j += 2;
            } else {
                ++j;
            }
            continue;
        }
        if (c == '{') {
            levels += '{';
        } else if (c == '}') {
            levels.chop(1);
        } else if (c == '`') {
            levels += '`';
        } else if (c == '"' || c == '\'') {
            j = quotedEnd(t, j);
            previous = j - 1;
            continue;
        } else if (c == '/' && j + 1 < n && t[j + 1] == '/') {
            j = lineEndFrom(t, j + 2);
            continue;
        } else if (c == '/' && j + 1 < n && t[j + 1] == '*') {
            const qsizetype close = t.indexOf("*/", j + 2);
            j = close < 0 ? n : close + 2;
            continue;
        } else if (c == '/' && regexMayStart(t, previous)) {
            if (const qsizetype end = regexEnd(t, j); end > 0) {
                previous = end - 1;
                j = end;
                continue;
            }
        }
        if (!isSpaceOrTab(c) && !isLineEnd(c))
            previous = j;
        ++j;
    }
    if (levels.isEmpty()) {
        lit = {};
        return j;
    }
    return n;
}

// Scans the body of the literal `lit` from j, a byte inside it, and returns
// the end: one past its closer, or where a line end ends a quoted string.
// When the text ends first, lit stays open if the literal goes on on the
// next line (the kinds that span lines, and a quoted string whose line end
// is escaped); otherwise lit is closed.
qsizetype literalBodyEnd(QByteArrayView t, qsizetype j, OpenLiteral &lit)
{
    const qsizetype n = t.size();
    const auto close = [&lit](qsizetype end) {
        lit = {};
        return end;
    };
    switch (lit.kind) {
    case OpenLiteral::Quoted:
        while (j < n) {
            const char c = t[j];
            if (c == '\\') {
                if (j + 1 == n)
                    return n;   // the line end is escaped: the string goes on
                j = isLineEnd(t[j + 1]) ? pastLineEnd(t, j + 1) : j + 2;
                continue;
            }
            if (isLineEnd(c))
                return close(j);
            if (c == lit.closer[0])
                return close(j + 1);
            ++j;
        }
        return close(n);
    case OpenLiteral::Escaped:
        while (j < n) {
            const char c = t[j];
            if (c == '\\') {
                j += 2;
                continue;
            }
            if (c == lit.closer[0]) {
                qsizetype run = j;
                while (run < n && t[run] == c)
                    ++run;
                if (run - j >= lit.closer.size())
                    return close(run);
                j = run;
                continue;
            }
            ++j;
        }
        return n;
    case OpenLiteral::Verbatim:
        while (j < n) {
            if (t[j] == '"') {
                if (j + 1 < n && t[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                return close(j + 1);
            }
            ++j;
        }
        return n;
    case OpenLiteral::Raw: {
        const qsizetype at = t.indexOf(lit.closer, j);
        return at < 0 ? n : close(at + lit.closer.size());
    }
    case OpenLiteral::Template:
        return templateBodyEnd(t, j, lit);
    case OpenLiteral::None:
        break;
    }
    return j;
}

// The literal whose opening quote stands at i, and where its body begins.
OpenLiteral literalAt(QByteArrayView t, qsizetype i, qsizetype *bodyFrom)
{
    const char quote = t[i];
    *bodyFrom = i + 1;
    if (quote == '`')
        return {OpenLiteral::Template, QByteArray(1, '`')};
    if (quote == '\'')
        return {OpenLiteral::Quoted, QByteArray(1, '\'')};
    if (isRawStringQuote(t, i)) {
        const qsizetype lineEnd = lineEndFrom(t, i + 1);
        const qsizetype paren = t.indexOf('(', i + 1);
        if (paren > i && paren < lineEnd && paren - i - 1 <= 16) {
            QByteArray closer(")");
            closer += t.sliced(i + 1, paren - i - 1);
            closer += '"';
            return {OpenLiteral::Raw, closer};
        }
    }
    if (isVerbatimQuote(t, i))
        return {OpenLiteral::Verbatim, {}};
    // Three quotes or more open a text block, closed by as many. A block of
    // lines begins on the line after its quotes; with more on their line
    // it must close there (a one-line C# raw string), else the quotes are
    // plain ones: an empty string and a string that the line ends.
    qsizetype run = i;
    while (run < t.size() && t[run] == '"')
        ++run;
    if (run - i >= 3) {
        const QByteArray closer(run - i, '"');
        const QByteArrayView restOfLine = t.sliced(run, lineEndFrom(t, run) - run);
        if (trimAllBytes(restOfLine).isEmpty() || restOfLine.contains(closer)) {
            *bodyFrom = run;
            return {OpenLiteral::Escaped, closer};
        }
    }
    return {OpenLiteral::Quoted, QByteArray(1, '"')};
}

bool isBlankByte(char c)
{
    return isSpaceOrTab(c) || isLineEnd(c) || c == '\f' || c == '\v';
}

// A "/" where a value is expected begins a regular expression literal
// (JavaScript): after an operator (the arrow "=>" and the comparisons and
// shifts that end in ">" among them), an opening bracket or a keyword such
// as return, and at the text's start. After a name, a number, a literal or
// a closing bracket it divides. `previous` is the last code byte before
// it, -1 for none.
bool regexMayStart(QByteArrayView t, qsizetype previous)
{
    if (previous < 0)
        return true;
    const char p = t[previous];
    if (p == '+' || p == '-')
        return previous == 0 || t[previous - 1] != p;   // "i++ / 2" divides
    if (QByteArrayView("(,=:[!&|?{;*%~^>").contains(p))
        return true;
    if (!isIdentifierByte(p))
        return false;
    qsizetype start = previous;
    while (start > 0 && isIdentifierByte(t[start - 1]))
        --start;
    const QByteArrayView word = t.sliced(start, previous + 1 - start);
    for (const char *keyword : {"return", "typeof", "case", "in", "of", "delete", "void", "throw", "new", "else",
                                "do", "yield", "await", "instanceof"}) {
        if (word == keyword)
            return true;
    }
    return false;
}

// One past the "/" that closes the regular expression opened at i, or -1
// when the line holds none: a regular expression never spans lines.
qsizetype regexEnd(QByteArrayView t, qsizetype i)
{
    bool inClass = false;
    for (qsizetype j = i + 1; j < t.size(); ++j) {
        const char c = t[j];
        if (isLineEnd(c))
            return -1;
        if (c == '\\') {
            if (j + 1 >= t.size() || isLineEnd(t[j + 1]))
                return -1;
            ++j;
        } else if (inClass) {
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '/') {
            return j + 1;
        }
    }
    return -1;
}

// The "(" at i follows the keyword if, while or for: after its ")" a value
// is expected, as at a statement's start ("if (s) /}/.test(s)").
bool opensControlCondition(QByteArrayView t, qsizetype i)
{
    qsizetype end = i;
    while (end > 0 && isBlankByte(t[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && isIdentifierByte(t[start - 1]))
        --start;
    if (start > 0 && t[start - 1] == '.')
        return false;   // a method of that name
    const QByteArrayView word = t.sliced(start, end - start);
    return word == "if" || word == "while" || word == "for";
}

int balanceOf(QByteArrayView mask, char open, char close)
{
    int balance = 0;
    for (const char c : mask) {
        if (c == open)
            ++balance;
        else if (c == close)
            --balance;
    }
    return balance;
}

// The scan of scanLiterals; with `comments` the bytes of each comment are
// marked too, its "//" or "/*" included.
OpenLiteral scan(QByteArrayView t, qsizetype from, OpenLiteral lit, char *mask, RegexLiterals regexes, bool comments)
{
    const qsizetype n = t.size();
    qsizetype i = from;
    qsizetype previous = -1;   // the last code byte, for a "/"
    // For each "(" open on the text, whether it follows if, while or for;
    // and the ")" that closed the last such one.
    const bool regexAware = regexes == RegexLiterals::WhereValueExpected;
    QVarLengthArray<bool, 16> conditions;
    qsizetype conditionClose = -1;
    if (lit.isOpen()) {
        const qsizetype end = literalBodyEnd(t, i, lit);
        markRange(mask, i, end);
        if (lit.isOpen())
            return lit;
        i = end;
        previous = end - 1;
    }
    while (i < n) {
        const char c = t[i];
        if (c == '/' && i + 1 < n && (t[i + 1] == '/' || t[i + 1] == '*')) {
            qsizetype end = n;
            if (t[i + 1] == '/') {
                end = lineEndFrom(t, i + 2);
            } else if (const qsizetype close = t.indexOf("*/", i + 2); close >= 0) {
                end = close + 2;
            }
            if (comments)
                markRange(mask, i, end);
            i = end;
        } else if (c == '"' || c == '`' || c == '\'') {
            if (c == '\'' && i > 0 && isDigit(t[i - 1]) && i + 1 < n && isIdentifierByte(t[i + 1])) {
                previous = i++;   // a digit separator: 1'000'000
                continue;
            }
            qsizetype bodyFrom = i + 1;
            lit = literalAt(t, i, &bodyFrom);
            const qsizetype end = literalBodyEnd(t, bodyFrom, lit);
            markRange(mask, i + 1, end);
            if (lit.isOpen())
                return lit;
            i = end;
            previous = end - 1;
        } else if (c == '/' && regexAware && (regexMayStart(t, previous) || previous == conditionClose)) {
            const qsizetype end = regexEnd(t, i);
            if (end < 0) {
                previous = i++;
                continue;
            }
            markRange(mask, i + 1, end);
            i = end;
            previous = end - 1;
        } else {
            if (regexAware && c == '(') {
                conditions.append(opensControlCondition(t, i));
            } else if (regexAware && c == ')' && !conditions.isEmpty()) {
                if (conditions.back())
                    conditionClose = i;
                conditions.removeLast();
            }
            if (!isBlankByte(c))
                previous = i;
            ++i;
        }
    }
    return {};
}

} // namespace

OpenLiteral scanLiterals(QByteArrayView t, qsizetype from, OpenLiteral lit, char *mask, RegexLiterals regexes)
{
    return scan(t, from, lit, mask, regexes, false);
}

QByteArray maskLiterals(QByteArrayView t, RegexLiterals regexes)
{
    QByteArray mask = t.toByteArray();
    scan(t, 0, {}, mask.data(), regexes, false);
    return mask;
}

QByteArray maskLiteralsAndComments(QByteArrayView t, RegexLiterals regexes)
{
    QByteArray mask = t.toByteArray();
    scan(t, 0, {}, mask.data(), regexes, true);
    return mask;
}

void ScannedText::append(QByteArrayView piece)
{
    text += piece;
    mask += maskLiterals(piece, regexes);
}

void ScannedText::clear()
{
    text.clear();
    mask.clear();
}

bool isInsideStringLiteral(QByteArrayView text, qsizetype pos)
{
    if (pos < 0 || pos >= text.size())
        return false;
    return maskLiterals(text.first(pos + 1)).at(pos) == LiteralByte;
}

int braceBalanceOfMask(QByteArrayView mask)
{
    return balanceOf(mask, '{', '}');
}

int parenBalanceOfMask(QByteArrayView mask)
{
    return balanceOf(mask, '(', ')');
}

int countBraceBalance(QByteArrayView text, RegexLiterals regexes)
{
    return braceBalanceOfMask(maskLiterals(text, regexes));
}

int countParenBalance(QByteArrayView text)
{
    return parenBalanceOfMask(maskLiterals(text));
}

qsizetype findCodeBrace(QByteArrayView text)
{
    return maskLiterals(text).indexOf('{');
}

bool startsWithControlKeyword(QByteArrayView text)
{
    const QByteArrayView t = trimAllBytes(text);
    for (const QByteArrayView word : {QByteArrayView("catch"), QByteArrayView("for"), QByteArrayView("if"),
                                      QByteArrayView("while"), QByteArrayView("else"), QByteArrayView("switch")}) {
        if (startsWithNoCase(t, word) && (t.size() == word.size() || !isIdentifierByte(t[word.size()])))
            return true;
    }
    return false;
}

bool isLineCommentStart(QByteArrayView text)
{
    return text.startsWith("//");
}

bool opensBlockComment(QByteArrayView text)
{
    if (text.startsWith("//"))
        return false;
    const qsizetype open = text.indexOf("/*");
    if (open < 0)
        return false;
    const qsizetype close = text.indexOf("*/");
    return close < 0 || open > close;
}

bool isCCommentLine(QByteArrayView text, bool *oneLine, qsizetype *closePos)
{
    bool one = false;
    qsizetype close = -1;
    bool comment = false;
    if (text.startsWith("//")) {
        comment = true;
        one = true;
    } else if (text.startsWith("/*")) {
        comment = true;
        close = text.indexOf("*/", 2);
        one = close >= 0;
    }
    if (oneLine)
        *oneLine = one;
    if (closePos)
        *closePos = close;
    return comment;
}

Preprocessor preprocessorKind(QByteArrayView trimmed)
{
    if (!trimmed.startsWith('#'))
        return Preprocessor::None;
    qsizetype i = 1;
    while (i < trimmed.size() && isSpaceOrTab(trimmed[i]))
        ++i;
    qsizetype end = i;
    while (end < trimmed.size() && isIdentifierByte(trimmed[end]))
        ++end;
    const QByteArrayView word = trimmed.sliced(i, end - i);
    if (equalsNoCase(word, "if") || equalsNoCase(word, "ifdef") || equalsNoCase(word, "ifndef"))
        return Preprocessor::Open;
    if (equalsNoCase(word, "elif") || equalsNoCase(word, "else"))
        return Preprocessor::Switch;
    if (equalsNoCase(word, "endif"))
        return Preprocessor::Close;
    return Preprocessor::Other;
}

bool opensDisabledBranch(QByteArrayView trimmed)
{
    if (preprocessorKind(trimmed) != Preprocessor::Open)
        return false;
    qsizetype i = 1;
    while (i < trimmed.size() && isSpaceOrTab(trimmed[i]))
        ++i;
    if (!startsWithNoCase(trimmed.sliced(i), "if"))
        return false;
    QByteArrayView condition = trimmed.sliced(i + 2);
    for (const char *comment : {"//", "/*"}) {
        if (const qsizetype at = condition.indexOf(comment); at >= 0)
            condition = condition.first(at);
    }
    return trimAllBytes(condition) == "0";
}

bool ConditionalBranches::counts(QByteArrayView trimmed)
{
    const Preprocessor kind = preprocessorKind(trimmed);
    if (m_passingOver) {
        // A later branch of a conditional, or one never compiled. The branch
        // after an "#if 0" counts.
        if (kind == Preprocessor::Open)
            ++m_nesting;
        else if (kind == Preprocessor::Close && --m_nesting == 0)
            m_passingOver = false;
        else if (m_disabled && kind == Preprocessor::Switch && m_nesting == 1)
            m_passingOver = false;
        return false;
    }
    if (kind == Preprocessor::Switch || opensDisabledBranch(trimmed)) {
        m_passingOver = true;
        m_disabled = kind != Preprocessor::Switch;
        m_nesting = 1;
        return false;
    }
    return true;
}

bool beginsNamespace(QByteArrayView t)
{
    for (const QByteArrayView keyword : {QByteArrayView("namespace"), QByteArrayView("inline namespace")}) {
        if (startsWithNoCase(t, keyword)
            && (t.size() == keyword.size() || isBlankOrLineEnd(t[keyword.size()]) || t[keyword.size()] == '{'))
            return true;
    }
    return false;
}

bool opensNamespaceBelow(QByteArrayView code, RegexLiterals regexes)
{
    const QByteArrayView t = trimAllBytes(code);
    if (!beginsNamespace(t))
        return false;
    const QByteArray mask = maskLiterals(t, regexes);
    return !mask.contains('{') && !mask.contains(';');
}

QSet<QByteArray> oldStyleParameters(QByteArrayView t, QByteArrayView mask)
{
    if (!mask.endsWith(')'))
        return {};
    qsizetype open = mask.size() - 1;
    int depth = 0;
    for (; open >= 0; --open) {
        if (mask[open] == ')')
            ++depth;
        else if (mask[open] == '(' && --depth == 0)
            break;
    }
    qsizetype nameEnd = open;
    while (nameEnd > 0 && isBlankOrLineEnd(t[nameEnd - 1]))
        --nameEnd;
    if (open < 0 || nameEnd == 0 || !isIdentifierByte(t[nameEnd - 1]))
        return {};
    QSet<QByteArray> names;
    for (const QByteArray &piece : t.sliced(open + 1, mask.size() - open - 2).toByteArray().split(',')) {
        const QByteArrayView name = trimAllBytes(piece);
        if (name.isEmpty() || (name[0] >= '0' && name[0] <= '9')
            || !std::all_of(name.begin(), name.end(), isIdentifierByte))
            return {};
        names.insert(name.toByteArray());
    }
    return names;
}

qsizetype callOrPrototypeAt(QByteArrayView mask, qsizetype from)
{
    for (qsizetype i = mask.indexOf('(', from); i >= 0; i = mask.indexOf('(', i + 1)) {
        qsizetype before = i;
        while (before > 0 && isBlankOrLineEnd(mask[before - 1]))
            --before;
        qsizetype after = i + 1;
        while (after < mask.size() && isBlankOrLineEnd(mask[after]))
            ++after;
        if (before > 0 && isIdentifierByte(mask[before - 1]) && (after == mask.size() || mask[after] != '*'))
            return i;
    }
    return -1;
}

QByteArrayView codeOfMask(QByteArrayView mask)
{
    qsizetype end = mask.size();
    while (end > 0 && (mask[end - 1] == LiteralByte || isBlankOrLineEnd(mask[end - 1])))
        --end;
    return mask.first(end);
}

bool declaresOldStyleParameter(QByteArrayView mask, const QSet<QByteArray> &names)
{
    if (names.isEmpty() || !codeOfMask(mask).endsWith(';') || mask.contains('=') || mask.contains('{')
        || mask.contains('}') || callOrPrototypeAt(mask) >= 0)
        return false;
    // Each name of the declaration, looked up once.
    for (qsizetype i = 0; i < mask.size();) {
        if (!isIdentifierByte(mask[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < mask.size() && isIdentifierByte(mask[end]))
            ++end;
        if (names.contains(mask.sliced(i, end - i).toByteArray()))
            return true;
        i = end;
    }
    return false;
}

qsizetype attributePrefixEnd(QByteArrayView t, QByteArrayView mask)
{
    const auto skipBlanks = [&t](qsizetype i) {
        while (i < t.size() && isBlankByte(t[i]))
            ++i;
        return i;
    };
    // One past the bracket that closes the one at i (outside literals), -1
    // when none does.
    const auto closing = [&mask](qsizetype i, char open, char close) -> qsizetype {
        int depth = 0;
        for (qsizetype k = i; k < mask.size(); ++k) {
            if (mask[k] == open)
                ++depth;
            else if (mask[k] == close && --depth == 0)
                return k + 1;
        }
        return -1;
    };
    qsizetype end = 0;
    qsizetype i = 0;
    while (i < t.size()) {
        if (t[i] == '[') {
            i = closing(i, '[', ']');
        } else if (t[i] == '@' && i + 1 < t.size() && isIdentifierByte(t[i + 1])) {
            qsizetype k = i + 1;
            while (k < t.size() && (isIdentifierByte(t[k]) || t[k] == '.'))
                ++k;
            if (t.sliced(i + 1, k - i - 1) == "interface")
                break;   // an annotation type, not an annotation
            const qsizetype paren = skipBlanks(k);
            i = paren < t.size() && t[paren] == '(' ? closing(paren, '(', ')') : k;
        } else {
            break;
        }
        if (i < 0)
            break;
        i = skipBlanks(i);
        end = i;
    }
    return end;
}

void skipBlockComment(text::LineReader &lines, QByteArray &line, int &balance)
{
    const qsizetype open = maskLiterals(line).indexOf("/*");
    if (open < 0)
        return;
    const QByteArray before = line.first(open);
    QByteArray collected = line.sliced(open);
    collected += "\r\n";
    qsizetype close = collected.indexOf("*/", 2);
    while (close < 0 && !lines.atEnd()) {
        const qsizetype from = qMax<qsizetype>(0, collected.size() - 1);
        collected += lines.next();
        collected += "\r\n";
        close = collected.indexOf("*/", from);
    }
    QByteArray comment = collected;
    QByteArray after;
    if (close >= 0) {
        comment = collected.first(close + 2);
        after = collected.sliced(close + 2);
    }
    const QByteArray code = before + QByteArray(after);
    if (!trimAllBytes(code).isEmpty())
        balance += countBraceBalance(code);
    line = trimSpaces(comment + ' ' + trimAllBytes(after).toByteArray()).toByteArray();
}

unsigned spanningLiteralsOf(int languageID)
{
    switch (languageID) {
    case JavaScript:
        return SpansEscapedLineEnd | SpansTemplate;
    case CLanguage:
        return SpansEscapedLineEnd;
    case CPlusPlus:
    case CHeader:
    case CPlusPlusHeader:
        return SpansEscapedLineEnd | SpansRaw;
    case JavaOrCSharp:
        return SpansVerbatim | SpansTextBlock;
    default:
        return SpansAny;
    }
}

RegexLiterals regexLiteralsOf(int languageID)
{
    switch (languageID) {
    case CLanguage:
    case CPlusPlus:
    case CHeader:
    case CPlusPlusHeader:
    case JavaOrCSharp:
        return RegexLiterals::None;
    default:
        return RegexLiterals::WhereValueExpected;
    }
}

bool mayLiteralSpan(const OpenLiteral &open, unsigned spanning)
{
    switch (open.kind) {
    case OpenLiteral::None:
        return false;
    case OpenLiteral::Quoted:
        return spanning & SpansEscapedLineEnd;
    case OpenLiteral::Escaped:
        return spanning & SpansTextBlock;
    case OpenLiteral::Verbatim:
        return spanning & SpansVerbatim;
    case OpenLiteral::Raw:
        return spanning & SpansRaw;
    case OpenLiteral::Template:
        return spanning & SpansTemplate;
    }
    return true;
}

} // namespace larkspan::importexport
