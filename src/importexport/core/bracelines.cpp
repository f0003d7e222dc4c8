#include "bracelines.h"

#include "bytetext.h"

namespace larkspan::importexport {

namespace {

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || static_cast<unsigned char>(c) >= 0x80;
}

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

void markRange(QByteArray &mask, qsizetype from, qsizetype to)
{
    char *data = mask.data();
    for (qsizetype k = from; k < to; ++k)
        data[k] = LiteralByte;
}

// The end (one past the closing quote, or the line end) of the literal
// whose opening quote stands at i.
qsizetype literalEnd(QByteArrayView t, qsizetype i)
{
    const char quote = t[i];
    const qsizetype lineEnd = lineEndFrom(t, i + 1);
    if (quote == '"' && isRawStringQuote(t, i)) {
        const qsizetype paren = t.indexOf('(', i + 1);
        if (paren > i && paren < lineEnd && paren - i - 1 <= 16) {
            QByteArray closer(")");
            closer += t.sliced(i + 1, paren - i - 1);
            closer += '"';
            const qsizetype close = t.first(lineEnd).indexOf(closer, paren + 1);
            return close < 0 ? lineEnd : close + closer.size();
        }
    }
    if (quote == '"' && isVerbatimQuote(t, i)) {
        qsizetype j = i + 1;
        while (j < lineEnd) {
            if (t[j] == '"') {
                if (j + 1 < lineEnd && t[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return lineEnd;
    }
    qsizetype j = i + 1;
    while (j < lineEnd) {
        if (t[j] == '\\') {
            j += 2;
            continue;
        }
        if (t[j] == quote)
            return j + 1;
        ++j;
    }
    return qMin(j, lineEnd);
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

} // namespace

QByteArray maskLiterals(QByteArrayView t)
{
    QByteArray mask = t.toByteArray();
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = t[i];
        if (c == '/' && i + 1 < n && t[i + 1] == '/') {
            i = lineEndFrom(t, i + 2);
        } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            const qsizetype close = t.indexOf("*/", i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == '"' || c == '`' || c == '\'') {
            if (c == '\'' && i > 0 && isDigit(t[i - 1]) && i + 1 < n && isIdentifierByte(t[i + 1])) {
                ++i;   // a digit separator: 1'000'000
                continue;
            }
            const qsizetype end = literalEnd(t, i);
            markRange(mask, i + 1, end);
            i = end;
        } else {
            ++i;
        }
    }
    return mask;
}

void ScannedText::append(QByteArrayView piece)
{
    text += piece;
    mask += maskLiterals(piece);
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

int countBraceBalance(QByteArrayView text)
{
    return braceBalanceOfMask(maskLiterals(text));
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

QByteArray getCSignature(QByteArrayView line, qsizetype openPos, qsizetype closePos)
{
    if (closePos < 0 || closePos >= line.size() || openPos < 0 || openPos > closePos)
        return {};
    QByteArray s = line.first(closePos + 1).toByteArray();
    for (char &c : s) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';   // CR LF thus becomes two blanks
    }
    qsizetype lead = 0;
    while (lead < s.size() && s[lead] == ' ')
        ++lead;
    s = trimSpaces(s).toByteArray();
    openPos -= lead;
    closePos = s.size() - 1;
    if (s.isEmpty() || openPos < 0)
        return {};

    // An exception specification after the parameter list: "f() throw(int)".
    const QByteArray lower = [&s] {
        QByteArray l = s;
        for (char &c : l)
            c = asciiLower(c);
        return l;
    }();
    qsizetype q = -1;
    QByteArrayView tail;
    if (const qsizetype p = lower.indexOf(" throws"); p >= 0) {
        q = p + 1;
        tail = QByteArrayView(s).sliced(q + 6);
    } else if (const qsizetype p2 = lower.indexOf(" throw"); p2 >= 0) {
        q = p2 + 1;
        tail = QByteArrayView(s).sliced(q + 5);
    }
    if (q > 0 && s.first(q).contains(')') && trimAllBytes(tail).startsWith('(')) {
        s.truncate(q);
        openPos = s.lastIndexOf('(');
        closePos = s.lastIndexOf(')');
    }

    // An initializer list: "CFoo::CFoo(int x) : m_x(x)". The scope operator
    // "::" is no colon of its own, nor is one inside a literal (a URL in a
    // C# attribute) or inside parentheses (a named argument, a "?:").
    qsizetype c = -1;
    {
        const QByteArray mask = maskLiterals(s);
        int depth = 0;
        bool parenBefore = false;
        for (qsizetype i = 0; i <= qMin(closePos, s.size() - 1); ++i) {
            const char m = mask[i];
            if (m == '(') {
                ++depth;
                parenBefore = true;
            } else if (m == ')') {
                --depth;
            } else if (m == ':' && depth == 0 && parenBefore) {
                const bool scope = (i > 0 && s[i - 1] == ':') || (i + 1 < s.size() && s[i + 1] == ':');
                if (!scope)
                    c = i;
            }
        }
    }
    if (c > 0) {
        s.truncate(c);
        openPos = s.indexOf('(');
        int depth = 0;
        for (qsizetype i = openPos; i < s.size(); ++i) {
            if (s[i] == '(') {
                ++depth;
            } else if (s[i] == ')' && --depth == 0) {
                s.truncate(i + 1);
                break;
            }
        }
        closePos = s.size() - 1;
    }

    // "A :: B" and "A:: B" become "A::B".
    for (const QByteArrayView spaced : {QByteArrayView(":: "), QByteArrayView(" ::")}) {
        qsizetype at = s.indexOf(spaced);
        while (at >= 0) {
            const qsizetype blank = spaced[0] == ' ' ? at : at + 2;
            s.remove(blank, 1);
            if (blank < openPos)
                --openPos;
            at = s.indexOf(spaced, at);
        }
    }
    if (inStrNoCase(s, "#if") > 0)
        openPos = s.indexOf('(');
    if (openPos < 0 || openPos >= s.size())
        return {};

    // The name begins after the last blank before the "(", a blank run
    // directly before the "(" passed over. A generic name's type list
    // ("Convert<T, U>") is part of the name, blanks and all.
    qsizetype nameEnd = openPos;
    if (openPos > 0 && s[openPos - 1] == '>') {
        int angles = 0;
        for (qsizetype i = openPos - 1; i >= 0; --i) {
            if (s[i] == '>') {
                ++angles;
            } else if (s[i] == '<' && --angles == 0) {
                nameEnd = i;
                break;
            } else if (s[i] == '(' || s[i] == ')') {
                break;
            }
        }
    }
    qsizetype blank = s.lastIndexOf(' ', nameEnd);
    if (nameEnd == openPos && blank == openPos - 1) {
        qsizetype k = blank;
        while (k >= 0 && s[k] == ' ')
            --k;
        blank = k >= 0 ? s.lastIndexOf(' ', k) : -1;
    }
    qsizetype start = blank + 1;
    const auto beginsWell = [&s](qsizetype at) {
        const char first = s[at];
        return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_';
    };
    while (start > 0 && !beginsWell(start)) {
        // Take the word before in too, as for "char *Foo(int x)".
        qsizetype k = start - 1;
        while (k >= 0 && s[k] == ' ')
            --k;
        const qsizetype previous = k >= 0 ? s.lastIndexOf(' ', k) : -1;
        start = previous + 1;
    }
    // A conversion operator's name is its keyword and its type:
    // "operator int(C c)", "Foo::operator bool()".
    if (start > 0) {
        qsizetype k = start - 1;
        while (k >= 0 && s[k] == ' ')
            --k;
        const QByteArrayView before = QByteArrayView(s).first(k + 1);
        if (before.endsWith("operator")) {
            const qsizetype word = before.size() - 8;
            const char ahead = word > 0 ? before[word - 1] : ' ';
            if (ahead == ' ' || ahead == ':' || ahead == '.')
                start = s.lastIndexOf(' ', word) + 1;
        }
    }
    QByteArray signature = s.sliced(start);
    if (signature.startsWith('&'))
        signature.remove(0, 1);
    signature = replaceAll(signature, "     ", " ");
    signature = replaceAll(signature, "   ", " ");
    signature = replaceAll(signature, "  ", " ");
    return trimSpaces(signature).toByteArray();
}

bool isReservedCallName(QByteArrayView signature)
{
    const qsizetype paren = signature.indexOf('(');
    if (paren <= 0)
        return false;
    const QByteArrayView name = trimAllBytes(signature.first(paren));
    if (name.isEmpty())
        return true;
    for (const QByteArrayView word :
         {QByteArrayView("if"), QByteArrayView("else"), QByteArrayView("switch"), QByteArrayView("while"),
          QByteArrayView("for"), QByteArrayView("case"), QByteArrayView("try"), QByteArrayView("catch"),
          QByteArrayView("do"), QByteArrayView("function")}) {
        if (equalsNoCase(name, word))
            return true;
    }
    return false;
}

} // namespace larkspan::importexport
