/*
 * Reads a comment block a byte line at a time, keeping the comment text and pulling authors and
 * dates out of lines such as "Created by NAME on DATE", "Author: NAME" and "Date: DATE". The
 * helpers follow 1-based positions as the label search shows: a position of 0 means "not found",
 * and mid and left take 1-based starts. NotesBuilder holds the three results. It is fed through
 * addCommentLine or setCommentBlock, and notes() gives the results out. handOverTo passes whatever
 * a receiver still lacks before clearing the sender.
 */
#include "commentnotes.h"

#include "bytetext.h"
#include "text/separatorruns.h"
#include "text/sourcebytes.h"

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);

// False when no test is given, when the test holds no callable, or when the text is empty; the
// test only ever sees non-empty text.
bool isDateText(const DateTest *isDate, QByteArrayView text)
{
    return isDate && *isDate && !text.isEmpty() && (*isDate)(text::toText(text));
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A part of a "Created"/"Modified" line without its opening separator.
QByteArrayView withoutOpeningSeparator(QByteArrayView part)
{
    // Only one separator is dropped: a part reading ", by NAME" keeps "by NAME".
    if (part.startsWith(',') || part.startsWith(':'))
        part = part.sliced(1);
    else if (startsWithNoCase(part, "on") || startsWithNoCase(part, "by"))
        part = part.sliced(2);
    return trimSpaces(part);
}

// The separator runs are converted to Latin-1 once, on first use, and shared by every later call.
const QList<QByteArray> &separatorRunBytes()
{
    static const QList<QByteArray> runs = [] {
        QList<QByteArray> list;
        for (const QString &run : text::separatorRuns())
            list << run.toLatin1();
        return list;
    }();
    return runs;
}

} // namespace

// Drops non-word characters from both ends and keeps inner ones, so "(Name)," gives "Name". Bytes
// of 0x80 and above are read as whole code points and tested as Unicode letters or digits.
QByteArrayView trimToAlphanumeric(QByteArrayView text)
{
    const auto isWordCharacter = [&text](qsizetype i, int *length) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            *length = 1;
            return isAsciiAlnum(text[i]);
        }
        const char32_t cp = codePointAt(text, i, length);
        return cp > 0 && QChar::isLetterOrNumber(cp);
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    int length = 1;
    while (begin < end && !isWordCharacter(begin, &length))
        begin += length;
    // Steps back one character at a time, never past begin, until the character that ends at end
    // is a word character.
    while (end > begin) {
        const qsizetype start = qMax(begin, characterStartBefore(text, end));
        if (isWordCharacter(start, &length) && start + length == end)
            break;
        end = start;
    }
    return text.sliced(begin, end - begin);
}

// Gives a 1-based position, or 0 when there is no blank: mode 1 finds the first blank, and any
// other mode finds the last. In "a b", mode 1 gives 2.
qsizetype findWhitespace(QByteArrayView text, int mode)
{
    const auto isWhite = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (mode == 1) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isWhite(text[i]))
                return i + 1;
        }
        return 0;
    }
    for (qsizetype i = text.size(); i > 0; --i) {
        if (isWhite(text[i - 1]))
            return i;
    }
    return 0;
}

// Gives first, middle and last, taken as "Last, First Middle" when there is a comma and "First
// Middle Last" when there is not. The result is empty when there is no blank and no comma, or when
// the first or last name comes out empty.
QStringList splitPersonName(QByteArrayView text)
{
    const QByteArrayView t = trimAllBytes(text);
    QByteArrayView first;
    QByteArrayView middle;
    QByteArrayView last;
    const qsizetype comma = inStr(t, ",");
    if (comma > 0) {
        last = trimToAlphanumeric(left(t, comma - 1));
        const QByteArrayView rest = trimToAlphanumeric(mid(t, comma));
        const qsizetype ws = findWhitespace(rest, 1);
        if (ws > 0) {
            first = trimToAlphanumeric(left(rest, ws - 1));
            middle = trimToAlphanumeric(mid(rest, ws + 1));
        } else {
            first = rest;
        }
    } else {
        // In "First M Last", ws is 6 and rest is " M Last". The last blank of rest is at 3, so the
        // middle is "M" and the last name is "Last".
        const qsizetype ws = findWhitespace(t, 1);
        if (ws == 0)
            return {};
        first = trimToAlphanumeric(left(t, ws - 1));
        const QByteArrayView rest = mid(t, ws);
        const qsizetype lastWs = findWhitespace(rest, 2);
        if (lastWs > 0) {
            middle = trimToAlphanumeric(left(rest, lastWs - 1));
            last = trimToAlphanumeric(mid(rest, lastWs + 1));
        } else {
            last = trimToAlphanumeric(rest);
        }
    }
    if (first.isEmpty() || last.isEmpty())
        return {};
    return {text::toText(first), text::toText(middle), text::toText(last)};
}

// The labels are tried in this order, case aside, and the first one found wins. The author runs
// from after its colon to the next CR LF, or to the end.
QByteArrayView getAuthorText(QByteArrayView text)
{
    qsizetype colon = 0;   // 1-based position of the label's colon
    for (const QByteArrayView label : {QByteArrayView("Author:"), QByteArrayView("Programer:"),
                                       QByteArrayView("Programmer:")}) {
        const qsizetype p = inStrNoCase(text, label);
        if (p > 0) {
            colon = p + label.size() - 1;
            break;
        }
    }
    // A text that begins with ':' counts as labelled; parseCreatedModified uses this by putting ":
    // " before a bare name.
    if (colon == 0 && text.startsWith(':'))
        colon = 1;
    if (colon == 0)
        return {};
    const qsizetype lineEnd = inStr(text, CrLf, colon + 1);
    const QByteArrayView author = lineEnd > 0 ? mid(text, colon + 1, lineEnd - colon - 1) : mid(text, colon + 1);
    return trimSpaces(author);
}

// Names are separated by ';', and each piece is split by splitPersonName.
AuthorTriples parseAuthors(QByteArrayView text)
{
    AuthorTriples authors;
    QByteArrayView rest = getAuthorText(text);
    if (rest.isEmpty())
        return authors;
    for (;;) {
        const qsizetype semicolon = rest.indexOf(';');
        const QByteArrayView piece = semicolon < 0 ? rest : rest.first(semicolon);
        authors << splitPersonName(piece);
        if (semicolon < 0)
            break;
        rest = rest.sliced(semicolon + 1);
    }
    return authors;
}

QByteArrayView getDateText(QByteArrayView text)
{
    // From the label that triggered the rule: "Updated Date: x" must not be
    // read from the "date" inside "Updated".
    const qsizetype p = inStrNoCase(text, "date:");
    if (p == 0)
        return {};
    return trimAllBytes(mid(text, p + 5));
}

void parseCreatedModified(QByteArrayView text, const DateTest *isDate, AuthorTriples &authors, QString &dates)
{
    qsizetype a = inStr(text, ":");
    qsizetype b = inStr(text, ",");
    if (a == 0)
        a = inStrNoCase(text, "by");
    if (b == 0)
        b = inStrNoCase(text, "on");
    // The colon (or "by") and the comma (or "on") are put in text order, so the part between them
    // and the part after them come out the same in either order.
    if (a > b)
        std::swap(a, b);
    QByteArrayView firstPart;
    QByteArrayView secondPart;
    if (a < 1) {
        if (b >= 1)
            firstPart = mid(text, b);
    } else if (b >= 1) {
        firstPart = mid(text, a, b - a);
        secondPart = mid(text, b);
    } else {
        firstPart = mid(text, a);
    }
    firstPart = withoutOpeningSeparator(firstPart);
    secondPart = withoutOpeningSeparator(secondPart);
    // Puts ": " before the name so getAuthorText accepts text that has no author label.
    const auto authorsOf = [](QByteArrayView name) {
        QByteArray labelled(": ");
        labelled += name;
        return parseAuthors(labelled);
    };
    // Whichever part passes the date test becomes a date, and the other part becomes the authors.
    // The second part is tried first. When neither passes, nothing is recorded.
    if (isDateText(isDate, secondPart)) {
        authors = authorsOf(firstPart);
        dates += text::toText(secondPart) + QStringLiteral("; ");
    } else if (isDateText(isDate, firstPart)) {
        authors = authorsOf(secondPart);
        dates += text::toText(firstPart) + QStringLiteral("; ");
    }
}

// True only when a run starts within the first five positions, so it can follow a short comment
// sign.
bool hasSeparatorRun(QByteArrayView text)
{
    for (const QByteArray &run : separatorRunBytes()) {
        const qsizetype p = inStr(text, run);
        if (p >= 1 && p <= 5)
            return true;
    }
    return false;
}

bool isCommentLabel(QByteArrayView text)
{
    return inStrNoCase(text, "Page Comment") > 0 || inStrNoCase(text, "Class Comment") > 0;
}

// A "Page Comment" or "Class Comment" label counts only as the first comment line before any
// separator, or as the second after exactly one.
bool isLabelLine(QByteArrayView text, int separatorCount, int commentLineNo)
{
    const bool place = (commentLineNo == 1 && separatorCount == 0) || (commentLineNo == 2 && separatorCount == 1);
    return place && isCommentLabel(text);
}

// Each non-empty line is kept with CR LF after it and examined alone. An empty line adds nothing,
// but the whole comment gathered so far is examined again.
void NotesBuilder::addCommentLine(QByteArrayView line)
{
    QByteArrayView examined = m_comment;
    if (!line.isEmpty()) {
        m_comment += line;
        m_comment += CrLf;
        examined = line;
    }
    // The created and modified labels are also found after one leading character, such as a
    // comment apostrophe.
    if (startsWithNoCase(examined, "created") || startsWithNoCase(examined, "modified")
        || startsWithNoCase(mid(examined, 2), "created") || startsWithNoCase(mid(examined, 2), "modified")) {
        parseCreatedModified(examined, m_isDate, m_authors, m_dates);
    } else if (inStrNoCase(examined, "Programmer:") > 0 || inStrNoCase(examined, "Author:") > 0
               || inStrNoCase(examined, "Programer:") > 0) {
        m_authors = parseAuthors(examined);
    } else if (inStrNoCase(examined, "Date:") > 0) {
        m_dates += text::toText(getDateText(examined)) + QStringLiteral("; ");
    }
}

// Replaces everything and examines the block as one text, through the empty-line path of
// addCommentLine.
void NotesBuilder::setCommentBlock(QByteArrayView block)
{
    clear();
    m_comment = block.toByteArray();
    if (!m_comment.isEmpty())
        addCommentLine({});
}

// Only the comment is taken, and the builder's comment is left empty; the authors and dates stay.
QByteArray NotesBuilder::takeComment()
{
    QByteArray comment;
    comment.swap(m_comment);
    return comment;
}

// Each of the receiver's fields is filled only when it is still empty, and then this builder is
// cleared.
void NotesBuilder::handOverTo(NotesBuilder &receiver)
{
    if (receiver.m_comment.isEmpty())
        receiver.m_comment = m_comment;
    if (receiver.m_authors.isEmpty())
        receiver.m_authors = m_authors;
    if (receiver.m_dates.isEmpty())
        receiver.m_dates = m_dates;
    clear();
}

void NotesBuilder::clear()
{
    m_comment.clear();
    m_authors.clear();
    m_dates.clear();
}

ItemNotes NotesBuilder::notes() const
{
    return ItemNotes{text::toText(m_comment), m_authors, m_dates};
}

} // namespace larkspan::importexport
