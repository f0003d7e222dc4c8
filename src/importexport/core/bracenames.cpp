#include "bracenames.h"

#include "bracelines.h"
#include "bytetext.h"

namespace larkspan::importexport {

namespace {

// A name as macros are written: capitals, digits and "_" alone, with a
// capital among them and no digit first.
bool isMacroName(QByteArrayView word)
{
    if (word.size() < 2 || (word[0] >= '0' && word[0] <= '9'))
        return false;
    bool capital = false;
    for (const char c : word) {
        if (c >= 'A' && c <= 'Z')
            capital = true;
        else if (c != '_' && (c < '0' || c > '9'))
            return false;
    }
    return capital;
}

// The name that ends just before `end` (blanks before `end` passed over):
// its start, and `end` moved to its end. Empty when no name stands there.
QByteArrayView nameBefore(QByteArrayView text, qsizetype &end)
{
    while (end > 0 && isBlankOrLineEnd(text[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && isIdentifierByte(text[start - 1]))
        --start;
    return text.sliced(start, end - start);
}

// The "(" that the ")" at closePos closes, outside literals; -1 when none.
qsizetype matchingOpenParen(QByteArrayView mask, qsizetype closePos)
{
    int depth = 0;
    for (qsizetype i = closePos; i >= 0; --i) {
        if (mask[i] == ')') {
            ++depth;
        } else if (mask[i] == '(' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// The words that follow a parameter list with a group of their own: a
// specification, an attribute, or a macro's name (in capitals).
bool isTailWord(QByteArrayView word)
{
    for (const char *tail : {"noexcept", "throw", "requires", "__attribute__", "__attribute"}) {
        if (word == tail)
            return true;
    }
    return isMacroName(word);
}

// The ")" of the group that the word beginning at wordStart follows,
// specifiers between them passed over; -1 when no group stands there.
qsizetype groupBefore(QByteArrayView text, QByteArrayView mask, qsizetype wordStart)
{
    qsizetype before = wordStart;
    for (;;) {
        while (before > 0 && isBlankOrLineEnd(text[before - 1]))
            --before;
        if (before > 0 && text[before - 1] == '&') {
            --before;
            continue;
        }
        qsizetype wordEnd = before;
        const QByteArrayView specifier = nameBefore(text, wordEnd);
        if (specifier != "const" && specifier != "volatile" && specifier != "override" && specifier != "final"
            && specifier != "noexcept" && specifier != "mutable")
            break;
        before = wordEnd - specifier.size();
    }
    return before > 0 && mask[before - 1] == ')' ? before - 1 : -1;
}

// True when the group that opens at `open` is the parameter list, or a
// group that trails it: the word before it is the procedure's name, or a
// tail word after such a group. A group before the name is neither: that
// of an attribute ("__attribute__((unused)) CRC32_INIT(int seed)") or of a
// macro that begins the header ("EXPORT(int) FOO_INIT(void)",
// "STDMETHODIMP_(ULONG) RELEASE()"). A name in capitals after a return
// type is a name ("void CRC32_FREE(int a) LOCKS_EXCLUDED(mu)"), and so is
// one after such a group before the name: the groups after it trail its
// list ("EXPORT(int) FOO_INIT(void) GUARDED(x)").
bool isListOrTrailing(QByteArrayView text, QByteArrayView mask, qsizetype attributesEnd, qsizetype open)
{
    // A name in capitals met on the way back, with a group before it: when
    // that group comes before the name, this one is the name.
    bool macroAfterGroup = false;
    for (;;) {
        qsizetype end = open;
        const QByteArrayView word = nameBefore(text, end);
        if (word.isEmpty() || !isTailWord(word))
            return true;
        const qsizetype wordStart = end - word.size();
        const qsizetype close = groupBefore(text, mask, wordStart);
        if (close < 0) {
            const qsizetype from = qMin(attributesEnd, wordStart);
            return macroAfterGroup
                   || (isMacroName(word) && !trimAllBytes(text.sliced(from, wordStart - from)).isEmpty());
        }
        macroAfterGroup = macroAfterGroup || isMacroName(word);
        open = matchingOpenParen(mask, close);
        if (open < attributesEnd)
            return macroAfterGroup;
    }
}

// A header whose last group before its "{" is not its parameter list: a
// trailing return type ("auto f(int x) -> decltype(x)"), a specification
// ("noexcept(true)", "throw(int)", "requires (N > 0)"), an attribute
// ("__attribute__((cold))") or an annotation macro ("LOCK_EXCLUDED(mu_)")
// that follows the list. openPos and closePos move to the list before
// them. A group before the name (isListOrTrailing), or of an attribute
// before the member (those that end before `attributesEnd`), is no
// parameter list.
void skipTrailingGroups(QByteArrayView text, QByteArrayView mask, qsizetype attributesEnd, qsizetype &openPos,
                        qsizetype &closePos)
{
    // Everything after a "->" that follows a whole group is the return type.
    int depth = 0;
    bool group = false;
    for (qsizetype i = 0; i + 1 < openPos; ++i) {
        const char m = mask[i];
        if (m == '(') {
            ++depth;
        } else if (m == ')') {
            group = --depth == 0;
        } else if (m == '-' && mask[i + 1] == '>' && depth == 0 && group) {
            qsizetype end = i;
            if (nameBefore(text, end) == "operator")
                break;
            const qsizetype close = mask.first(i).lastIndexOf(')');
            const qsizetype open = matchingOpenParen(mask, close);
            if (open >= attributesEnd) {
                openPos = open;
                closePos = close;
            }
            break;
        }
    }
    for (;;) {
        qsizetype end = openPos;
        const QByteArrayView word = nameBefore(text, end);
        if (word.isEmpty() || !isTailWord(word))
            return;
        const qsizetype close = groupBefore(text, mask, end - word.size());
        if (close < 0)
            return;
        const qsizetype open = matchingOpenParen(mask, close);
        if (open < attributesEnd || !isListOrTrailing(text, mask, attributesEnd, open))
            return;
        openPos = open;
        closePos = close;
    }
}

} // namespace

QByteArray headerSignature(QByteArrayView text, QByteArrayView mask, qsizetype attributesEnd, qsizetype closePos)
{
    qsizetype openPos = matchingOpenParen(mask, closePos);
    if (openPos < 0)
        return {};
    // A procedure that returns a function pointer, "int (*pick(int n))(int)":
    // the list after the parenthesized declarator belongs to the pointer's
    // type, the procedure's own is the last one inside the declarator.
    bool declarator = false;
    for (;;) {
        qsizetype group = openPos - 1;
        while (group >= 0 && isBlankOrLineEnd(mask[group]))
            --group;
        if (group < 0 || mask[group] != ')')
            break;
        const qsizetype groupOpen = matchingOpenParen(mask, group);
        const qsizetype inner =
            groupOpen < 0 ? -1 : mask.sliced(groupOpen, group - groupOpen).lastIndexOf(')');
        if (inner < 0)
            break;   // "operator()(int x)", "(f)(int x)"
        closePos = groupOpen + inner;
        openPos = matchingOpenParen(mask, closePos);
        if (openPos < 0)
            return {};
        declarator = true;
    }
    if (declarator) {
        // The name alone, without the "(*" before it.
        qsizetype start = openPos;
        while (start > 0 && isBlankOrLineEnd(text[start - 1]))
            --start;
        while (start > 0 && (isIdentifierByte(text[start - 1]) || text[start - 1] == ':' || text[start - 1] == '~'))
            --start;
        const QByteArrayView named = text.sliced(start);
        return trimSpaces(getCSignature(named, openPos - start, closePos - start)).toByteArray();
    }
    skipTrailingGroups(text, mask, attributesEnd, openPos, closePos);
    return trimSpaces(getCSignature(text, openPos, closePos)).toByteArray();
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
    // C# attribute), inside parentheses (a named argument, a "?:") or inside
    // square brackets (a C# attribute's target, "[return: NotNull]").
    qsizetype c = -1;
    qsizetype attributesEnd = 0;
    {
        const QByteArray mask = maskLiterals(s);
        attributesEnd = attributePrefixEnd(s, mask);
        int depth = 0;
        int brackets = 0;
        bool parenBefore = false;
        for (qsizetype i = 0; i <= qMin(closePos, s.size() - 1); ++i) {
            const char m = mask[i];
            if (m == '(') {
                ++depth;
                parenBefore = true;
            } else if (m == ')') {
                --depth;
            } else if (m == '[') {
                ++brackets;
            } else if (m == ']') {
                --brackets;
            } else if (m == ':' && depth == 0 && brackets <= 0 && parenBefore) {
                const bool scope = (i > 0 && s[i - 1] == ':') || (i + 1 < s.size() && s[i + 1] == ':');
                if (!scope)
                    c = i;
            }
        }
    }
    if (c > 0) {
        s.truncate(c);
        // The list is the first group after the attributes before the member
        // ("[Obsolete(\"x\")] public A(int x) : this()").
        openPos = s.indexOf('(', attributesEnd);
        if (openPos < 0)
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
    // ("Convert<T, U>") is part of the name, blanks and all, with the
    // groups it holds (an attribute's arguments on a type parameter), and
    // so is the list of a generic type that the name is a member of
    // ("IDictionary<string, object?>.ContainsKey", "Map<K, V>::insert").
    const QByteArray mask = maskLiterals(s);
    // The "<" of the type list whose ">" stands at `close`; -1 when none.
    const auto typeListStart = [&mask](qsizetype close) -> qsizetype {
        int angles = 0;
        for (qsizetype i = close; i >= 0; --i) {
            if (mask[i] == '>') {
                ++angles;
            } else if (mask[i] == '<' && --angles == 0) {
                return i;
            } else if (mask[i] == ')') {
                const qsizetype open = matchingOpenParen(mask, i);
                if (open < 0)
                    return -1;
                i = open;
            } else if (mask[i] == '(') {
                return -1;
            }
        }
        return -1;
    };
    qsizetype nameEnd = openPos;
    if (openPos > 0 && s[openPos - 1] == '>') {
        if (const qsizetype list = typeListStart(openPos - 1); list >= 0)
            nameEnd = list;
    }
    for (;;) {
        // The name's last part, then the "." or "::" before it.
        qsizetype part = nameEnd;
        while (part > 0 && isIdentifierByte(s[part - 1]))
            --part;
        if (part > 0 && part < nameEnd && s[part - 1] == '~')
            --part;   // a destructor
        qsizetype scope = part;
        if (part < nameEnd && scope > 0 && s[scope - 1] == '.')
            --scope;
        else if (part < nameEnd && scope > 1 && s[scope - 1] == ':' && s[scope - 2] == ':')
            scope -= 2;
        if (scope == part || scope == 0 || s[scope - 1] != '>')
            break;
        const qsizetype list = typeListStart(scope - 1);
        if (list < 0)
            break;
        nameEnd = list;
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
        // A keyword in its own letter case: a C# method named Try or Do is
        // a procedure.
        if (name == word)
            return true;
    }
    return false;
}

} // namespace larkspan::importexport
