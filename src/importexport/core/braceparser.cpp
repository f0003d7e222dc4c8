#include "braceparser.h"

#include "bracenames.h"
#include "bytetext.h"
#include "commentnotes.h"
#include "languages.h"
#include "parserparts.h"
#include "text/sourcebytes.h"

#include <algorithm>

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);

// The trimmed part of a scanned text with the matching part of its mask.
struct TrimmedView
{
    QByteArrayView text;
    QByteArrayView mask;
    qsizetype offset = 0;   // of the trimmed part in the whole text
};

TrimmedView trimmedOf(const ScannedText &line)
{
    const QByteArrayView t = trimAllBytes(line.text);
    const qsizetype offset = t.isEmpty() ? 0 : t.data() - line.text.constData();
    return {t, QByteArrayView(line.mask).sliced(offset, t.size()), offset};
}

// Appends a line read to step over a block: its trimmed text to the line,
// its raw text to rawText.
void appendStepped(ScannedText &line, QByteArray &rawText, QByteArrayView text, QByteArrayView raw)
{
    line.append(text);
    line.append(CrLf);
    rawText += raw;
    rawText += CrLf;
}

// Reads lines until one satisfies `ends` (that line included) or the text
// ends. They are macro lines or a branch the compiler passes over: their
// quotes open no strings.
template <typename Ends>
void readBlockUntil(BraceReader &reader, ScannedText &line, QByteArray &rawText, Ends ends)
{
    QByteArray raw;
    while (!reader.atEnd()) {
        const QByteArrayView t = reader.readTrimmedLine(raw, false);
        appendStepped(line, rawText, t, raw);
        if (ends(t))
            return;
    }
}

// What the later rules of rejectCodeLine ask of the whole trimmed line,
// gathered as the line grows: a header joined from many lines is not
// searched again from its start for every line added. Pieces are joined at
// line ends or blanks, so no word lies across two of them.
struct LineFacts
{
    qsizetype scanned = 0;        // bytes of the trimmed line looked at
    bool map = false;             // "MAP"
    bool underscoreMap = false;   // "_MAP"
    bool underscoreBegin = false; // "_BEGIN"
    bool implLinkStart = false;   // "IMPL_LINK_INLINE_START"
    bool paren = false;           // "("
    qsizetype firstBrace = -1;    // the first "{"
    qsizetype firstEnd = -1;      // the first "END_"
    qsizetype firstClass = -1;    // the first " class ", any case

    void update(QByteArrayView t)
    {
        if (scanned >= t.size())
            return;
        // One word may have been cut by the last look's end: go back a little.
        const qsizetype from = qMax<qsizetype>(0, scanned - 24);
        const QByteArrayView added = t.sliced(from);
        map = map || added.contains("MAP");
        underscoreMap = underscoreMap || added.contains("_MAP");
        underscoreBegin = underscoreBegin || added.contains("_BEGIN");
        implLinkStart = implLinkStart || added.contains("IMPL_LINK_INLINE_START");
        paren = paren || added.contains('(');
        const auto firstOf = [&](qsizetype &found, qsizetype at) {
            if (found < 0 && at >= 0)
                found = from + at;
        };
        firstOf(firstBrace, added.indexOf('{'));
        firstOf(firstEnd, added.indexOf("END_"));
        firstOf(firstClass, inStrNoCase(added, " class ") - 1);
        scanned = t.size();
    }
};

// extern "C" { (or "C++"): a block of declarations and procedures that C
// links by name.
bool opensLinkageBlock(QByteArrayView t, QByteArrayView mask)
{
    if (!t.startsWith("extern"))
        return false;
    qsizetype i = 6;
    while (i < t.size() && isBlankOrLineEnd(t[i]))
        ++i;
    if (i == 6 || i >= t.size() || t[i] != '"')
        return false;
    ++i;
    while (i < mask.size() && mask[i] == LiteralByte)
        ++i;
    while (i < t.size() && isBlankOrLineEnd(t[i]))
        ++i;
    return i < t.size() && t[i] == '{';
}

bool rejectScanned(BraceReader &reader, ScannedText &line, QByteArray &rawText, qsizetype start,
                   LineFacts *knownFacts = nullptr)
{
    const TrimmedView v = trimmedOf(line);
    const QByteArrayView t = v.text;
    const QByteArrayView m = v.mask;

    // A ";" ends a statement, unless code follows it on the line.
    for (qsizetype pos = qMax<qsizetype>(0, start); pos < m.size();) {
        const qsizetype p = m.indexOf(';', pos);
        if (p < 0)
            break;
        if (p == t.size() - 1)
            return m.contains('}') || !m.contains('{');
        const QByteArrayView rest = trimAllBytes(t.sliced(p + 1));
        const qsizetype restAt = rest.data() - t.data();
        bool oneLine = false;
        qsizetype close = -1;
        if (isCCommentLine(rest, &oneLine, &close)) {
            if (!oneLine || close < 0 || close + 2 == rest.size())
                return true;   // a "//" comment, or a block comment to the line's end
            pos = restAt + close + 2;
            continue;
        }
        pos = p + 1;
    }

    if (t.startsWith('#')) {
        const bool continued = t.endsWith('\\');
        // An "#else" branch is read to its "#endif"; a branch that is never
        // compiled ("#if 0") to the line that ends it, whatever it holds.
        const bool disabled = opensDisabledBranch(t);
        if (disabled || preprocessorKind(t) == Preprocessor::Switch) {
            int level = 1;
            readBlockUntil(reader, line, rawText, [&level, disabled](QByteArrayView l) {
                const Preprocessor kind = preprocessorKind(l);
                if (kind == Preprocessor::Open)
                    ++level;
                else if (kind == Preprocessor::Close)
                    --level;
                else if (disabled && kind == Preprocessor::Switch && level == 1)
                    return true;
                return level == 0;
            });
        }
        if (continued)
            readBlockUntil(reader, line, rawText, [](QByteArrayView l) { return !l.endsWith('\\'); });
        return true;
    }

    LineFacts localFacts;
    LineFacts &facts = knownFacts ? *knownFacts : localFacts;
    facts.update(t);

    // Message maps and their kin are blocks of macro lines.
    if (facts.underscoreMap && t.startsWith("BEGIN_")) {
        readBlockUntil(reader, line, rawText, [](QByteArrayView l) { return l.startsWith("END_"); });
        return true;
    }
    if (facts.map && facts.underscoreBegin) {
        readBlockUntil(reader, line, rawText, [](QByteArrayView l) { return l.contains("_END"); });
        return true;
    }
    if (facts.implLinkStart) {
        readBlockUntil(reader, line, rawText, [](QByteArrayView l) { return l.contains("IMPL_LINK_INLINE_END"); });
        return true;
    }
    if (t.startsWith("IMPLEMENT_"))
        return true;

    if (const qsizetype end = facts.firstEnd; end >= 0) {
        const QByteArrayView after = t.sliced(end + 4);
        // Only an occurrence that begins before the "END_" counts.
        return after.isEmpty() || (after.size() <= end && t.first(end - 1 + after.size()).indexOf(after) >= 0);
    }
    const bool brace = facts.firstBrace >= 0;
    // The procedures of a namespace or of an extern "C" block are read
    // inside it: the line that opens it is no header.
    if ((beginsNamespace(t) || opensLinkageBlock(t, m)) && brace)
        return true;
    if (startsWithNoCase(t, "class ") && brace)
        return true;
    // A parenthesis in the attributes before a class makes no parameter list.
    if (const qsizetype c = facts.firstClass; c >= 1 && brace)
        return c < facts.firstBrace && !(facts.paren && m.sliced(attributePrefixEnd(t, m)).contains('('));
    return t.startsWith('}');
}

// A line that no header goes on to: one that opens a namespace, an extern
// "C" block or a class with its "{", or one that begins with "}". The line
// before it (a macro call without ";") was no header either.
bool beginsNoHeaderPart(QByteArrayView code, RegexLiterals regexes)
{
    const QByteArrayView t = trimAllBytes(code);
    if (t.startsWith('}'))
        return true;
    const QByteArray mask = maskLiterals(t, regexes);
    if (!mask.contains('{'))
        return false;
    return beginsNamespace(t) || startsWithNoCase(t, "class ") || opensLinkageBlock(t, mask);
}

// The lines between a header's ")" and its "{" that belong to neither:
// preprocessor lines (a "#pragma" between a C# method's list and its body)
// and, with oldStyle (C), the declarations of an old-style definition's
// parameters, with comments and blank lines among them. True when such
// lines stand there and the line after them begins with "{": they are read,
// their raw lines in rawText, and the reader stands before that line.
// Otherwise the reader and rawText are put back as they were.
bool passLinesBeforeBody(BraceReader &reader, const ScannedText &line, QByteArray &rawText, bool oldStyle)
{
    const TrimmedView header = trimmedOf(line);
    if (!header.mask.endsWith(')'))
        return false;
    const QSet<QByteArray> parameters = oldStyle ? oldStyleParameters(header.text, header.mask) : QSet<QByteArray>();
    const BraceReader start = reader;
    const qsizetype rawStart = rawText.size();
    bool passed = false;
    // A declaration's code read so far: it may go on over lines to its ";"
    // ("long action,  /* what */" over "*args;").
    QByteArray declaration;
    while (!reader.atEnd()) {
        const BraceReader beforeLine = reader;
        const qsizetype rawBefore = rawText.size();
        QByteArray ignored;
        const QByteArray code = reader.readCodeLine(ignored, rawText);
        const QByteArrayView t = trimAllBytes(code);
        if (t.isEmpty())
            continue;
        // Lines that the reader joined (after a ",") keep their comments:
        // only the code counts.
        const QByteArray mask = maskLiteralsAndComments(t, reader.regexLiterals());
        if (mask.startsWith('{')) {
            if (!passed || !declaration.isEmpty())
                break;
            reader = beforeLine;
            rawText.truncate(rawBefore);
            return true;
        }
        if (mask.contains('{') || mask.contains('}'))
            break;
        if (t.startsWith('#')) {
            if (!declaration.isEmpty())
                break;
            passed = true;
            continue;
        }
        const QByteArrayView piece = codeOfMask(mask);
        if (parameters.isEmpty() || (piece.contains(';') && !piece.endsWith(';')))
            break;
        // A call or a prototype among the lines ends the look at once, so
        // that no line is looked at again for every header that follows.
        const qsizetype from = declaration.size();
        declaration += piece;
        declaration += "\r\n";
        if (callOrPrototypeAt(declaration, from) >= 0)
            break;
        if (!piece.endsWith(';'))
            continue;
        if (!declaresOldStyleParameter(declaration, parameters))
            break;
        declaration.clear();
        passed = true;
    }
    reader = start;
    rawText.truncate(rawStart);
    return false;
}

// The first "{" of a mask that stands outside parentheses, the mask's start
// lying `parenDepth` parentheses deep; -1 when none does.
qsizetype braceOutsideParentheses(QByteArrayView mask, int parenDepth)
{
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '(')
            ++parenDepth;
        else if (c == ')')
            --parenDepth;
        else if (c == '{' && parenDepth <= 0)
            return i;
    }
    return -1;
}

// The code of a trimmed line whose braces count: the line without its
// comments (a block comment may take further lines into raw). True when
// the line held a comment.
bool codeOfCountedLine(BraceReader &reader, QByteArrayView t, QByteArray &raw, QByteArray &code)
{
    qsizetype lineComment = -1;
    qsizetype blockComment = -1;
    if (findComment(t, &lineComment, &blockComment, reader.regexLiterals())) {
        QByteArray dropped;
        reader.splitCommentFromLine(t, raw, code, dropped);
        return true;
    }
    code = t.toByteArray();
    return false;
}

// Reads the lines of a block whose "{" was met, while the depth is above 0;
// comments do not count, nor do the later branches of a conditional, as in
// a procedure's body. The block's raw lines go to rawText and come back.
QByteArray skipBlock(BraceReader &reader, QByteArray &rawText, int &depth)
{
    QByteArray block;
    QByteArray raw;
    ConditionalBranches branches;
    while (!reader.atEnd() && depth > 0) {
        const QByteArrayView t = reader.readTrimmedLine(raw, !branches.passingOver());
        QByteArray code;
        if (branches.counts(t))
            codeOfCountedLine(reader, t, raw, code);
        block += raw;
        block += CrLf;
        depth += countBraceBalance(code, reader.regexLiterals());
    }
    rawText += block;
    return block;
}

// The first place where the word stands whole (no name byte on either
// side), in any letter case; -1 when none.
qsizetype wholeWordNoCase(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype at = inStrNoCase(text, word); at > 0; at = inStrNoCase(text, word, at + 1)) {
        const qsizetype start = at - 1;
        const qsizetype end = start + word.size();
        if ((start == 0 || !isIdentifierByte(text[start - 1])) && (end == text.size() || !isIdentifierByte(text[end])))
            return start;
    }
    return -1;
}

bool opensRawText(QByteArrayView comment, QByteArrayView rawText)
{
    return !comment.isEmpty() && trimAllBytes(rawText).startsWith(comment.first(qMin<qsizetype>(10, comment.size())));
}

// The comment above a procedure is its comment when the body begins with
// it: the body then loses those lines. Otherwise the comment is dropped
// and the body keeps them. The whole comment must open the body: a comment
// gathered across blank lines is not the body's first lines as they stand,
// and cutting its length off the body would cut into the code.
void checkCommentAgainstBody(QByteArray &body, QByteArray &comment)
{
    if (comment.isEmpty())
        return;
    if (equalsNoCase(left(body, 10), left(comment, 10)) && body.startsWith(comment))
        body.remove(0, comment.size());
    else
        comment.clear();
}

QString cutClassName(const QString &name)
{
    if (name.size() <= ItemNameLength)
        return name;
    QString cut = name.left(250);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

enum class Family { C, JavaScript, Java, Header };

Family familyOf(int languageID)
{
    switch (languageID) {
    case JavaScript:
        return Family::JavaScript;
    case JavaOrCSharp:
        return Family::Java;
    case CHeader:
    case CPlusPlusHeader:
        return Family::Header;
    default:
        return Family::C;
    }
}

struct FoundProcedure
{
    QByteArray body;
    QByteArray signature;
    QByteArray comment;
};

class BraceFileParser
{
public:
    BraceFileParser(QByteArrayView utf8, const ParseInput &input, Family family, int languageID)
        : m_reader(utf8, spanningLiteralsOf(languageID), regexLiteralsOf(languageID), input.stop), m_input(input),
          m_family(family), m_oldStyle(languageID == CLanguage || languageID == CHeader)
    {
    }

    ImportPlan run()
    {
        m_className = classNameOf();
        if (m_family == Family::Header)
            runHeaderFile();
        else
            runCodeFile();
        m_plan.lineCount = m_reader.lineCount();
        return std::move(m_plan);
    }

private:
    QString classNameOf() const
    {
        if (m_family != Family::Header)
            return m_input.baseName;
        const qsizetype slash = m_input.classPath.lastIndexOf(u'/');
        const QString fileName = m_input.classPath.mid(slash + 1);
        // A file named only by its extension has no name to file it under.
        return m_input.baseName.isEmpty() ? QString() : fileName;
    }

    // ---- the class ----------------------------------------------------

    // Stores the class at the end of its header phase; false when the file
    // gives none.
    bool storeClass(bool haveProcedure)
    {
        if (m_className.isEmpty()) {
            m_plan.steps.emplace_back(ReportStep{QStringLiteral("  Class name is missing.")});
            return false;
        }
        if (m_classComment.isEmpty() && m_classText.isEmpty() && !haveProcedure)
            return false;
        NotesBuilder notes(&m_input.isDate);
        notes.setCommentBlock(m_classComment);
        ClassStep step{cutClassName(m_className), notes.notes(), text::toText(m_classText)};
        m_classDates = step.notes.dates;
        m_storedName = step.name;
        m_plan.steps.emplace_back(std::move(step));
        m_classText.clear();
        m_classStored = true;
        return true;
    }

    void appendText(QByteArrayView text)
    {
        if (m_classStored)
            m_rest.appendPlain(text);
        else
            m_classText += text;
    }

    void releaseHeld()
    {
        appendText(m_held);
        m_held.clear();
    }

    // ---- procedures ---------------------------------------------------

    void storePending()
    {
        if (!m_pending)
            return;
        const QString signature = cutName(text::toText(trimSpaces(m_pending->signature)));
        // The marker line alone: the blank lines around a procedure are class
        // text already, and one more would come back with every import.
        const QString marker = QStringLiteral("/***Procedure ") + signature + QStringLiteral("***/\r\n");
        NotesBuilder notes(&m_input.isDate);
        notes.setCommentBlock(m_pending->comment);
        ItemNotes itemNotes = notes.notes();
        if (itemNotes.dates.isEmpty())
            itemNotes.dates = m_classDates;
        // The header line keeps its indentation (a method inside its class).
        const QByteArrayView body = trimKeepingIndent(m_pending->body);
        if (signature.isEmpty()) {
            m_rest.appendPlain(marker.toUtf8());
            m_plan.steps.emplace_back(ReportStep{
                QStringLiteral("  Procedure name missing in one of the code units in the class ") + m_storedName
                + QLatin1Char('.')});
        } else {
            m_rest.appendMarker(marker, m_procedureCount++);
            m_plan.steps.emplace_back(ProcedureStep{signature, itemNotes, text::toText(body), 0});
        }
        m_plan.procedureMark = QStringLiteral("hasCode");
        m_pending.reset();
    }

    // A header was accepted: reads its body. True for a procedure, which
    // `found` then holds (its comment checked against its body); false for
    // a declaration, whose text is in m_raw.
    bool readProcedure(const QByteArray &signature, int depth, FoundProcedure &found)
    {
        bool isDeclaration = false;
        QByteArray body = readProcedureBody(m_reader, m_raw, depth, isDeclaration);
        if (isDeclaration)
            return false;
        checkCommentAgainstBody(body, m_comment);
        found = {body, signature, m_comment};
        return true;
    }

    enum class LineKind { Other, Declaration, Procedure };

    // What a code line begins: a procedure (then in `found`), a declaration
    // with a body (its lines in m_raw) or other code.
    LineKind takeProcedure(QByteArray &line, FoundProcedure &found)
    {
        QByteArray signature;
        int depth = 0;
        if (!detectProcedureHeader(m_reader, line, signature, m_raw, depth, m_oldStyle))
            return LineKind::Other;
        return readProcedure(signature, depth, found) ? LineKind::Procedure : LineKind::Declaration;
    }

    // The procedure waits to be stored until the next line is read; a held
    // block stood above its direct comment.
    void holdAsPending(FoundProcedure &found)
    {
        found.comment = m_held + found.comment;
        m_held.clear();
        m_pending = std::move(found);
        clearLine();
    }

    // ---- drivers -------------------------------------------------------

    void runCodeFile()
    {
        std::optional<FoundProcedure> first;
        switch (m_family) {
        case Family::C:
            first = readCClassHeader();
            break;
        case Family::JavaScript:
            first = readJavaScriptClassHeader();
            break;
        default:
            first = readJavaClassHeader();
            break;
        }
        if (!storeClass(first.has_value()))
            return;
        if (first) {
            m_pending = std::move(first);
            switch (m_family) {
            case Family::C:
                readCProcedures();
                break;
            case Family::JavaScript:
                readJavaScriptProcedures();
                break;
            default:
                readJavaProcedures();
                break;
            }
        }
        storePending();
        releaseHeld();
        // What was read after the last code line (a comment at the file's
        // end) stays in the class text.
        appendText(m_raw);
        m_raw.clear();
        if (!m_rest.isEmpty())
            m_plan.steps.emplace_back(ClassTextStep{m_rest.finishTrimmed()});
    }

    void clearLine()
    {
        m_raw.clear();
        m_comment.clear();
    }

    // Reads the next code line and notes where it began, before the line
    // tests read on from it.
    QByteArray readLine(bool nonBlank = false)
    {
        QByteArray line = nonBlank ? m_reader.readNonBlankCodeLine(m_comment, m_raw)
                                   : m_reader.readCodeLine(m_comment, m_raw);
        m_leadingCommentSize = qMin(m_reader.codeLineCommentFrom(), m_comment.size());
        m_codeLineRawFrom = qMin(m_reader.codeLineRawFrom(), m_raw.size());
        m_commentLinesFrom = qMin(m_reader.commentLinesRawFrom(), m_raw.size());
        m_commentLinesTo = qBound(m_commentLinesFrom, m_reader.commentLinesRawTo(), m_raw.size());
        return line;
    }

    // The comment-only lines above the code line last read: a comment that
    // the code line holds itself stays with that line.
    QByteArrayView leadingComment() const { return QByteArrayView(m_comment).first(m_leadingCommentSize); }
    // The code line's raw lines as read, with their comments, and whatever
    // the line tests read on from it.
    QByteArrayView codeLineRaw() const { return QByteArrayView(m_raw).sliced(m_codeLineRawFrom); }
    // The comment-only lines of the last read as the file has them: the
    // class comment takes its lines so, as they are written back, with the
    // indentation of a line that begins with a block comment and a "//"
    // comment after one.
    QByteArrayView commentLinesAsRead() const
    {
        return QByteArrayView(m_raw).sliced(m_commentLinesFrom, m_commentLinesTo - m_commentLinesFrom);
    }

    // The comment above the first code line becomes the class comment and
    // the code line, as it stands, the first class text. The comment ends
    // with its last line's line end, and the code line followed it.
    void takeLeadingComment()
    {
        m_classComment += commentLinesAsRead();
        m_classText += codeLineRaw();
    }

    bool classTextEmpty() const { return m_classText.isEmpty(); }

    // The last read ended at a blank line, not at the file's end: its raw
    // lines end with the blank line (nothing, or a page break) and its own
    // line end.
    bool stoppedAtBlankLine() const
    {
        if (!m_raw.endsWith(CrLf))
            return false;
        const QByteArrayView lines = QByteArrayView(m_raw).chopped(2);
        const QByteArrayView last = lines.sliced(lines.lastIndexOf('\n') + 1);
        return last.isEmpty() || isPageBreakLine(last);
    }

    std::optional<FoundProcedure> readCClassHeader()
    {
        bool firstRead = true;
        while (!m_reader.atEnd()) {
            QByteArray line = readLine(firstRead);
            const bool firstLine = firstRead;
            firstRead = false;
            if (line.isEmpty()) {
                // The first read gives "" for a comment line too: no blank
                // line follows that comment then.
                cHeaderBlankLine(!firstLine);
                clearLine();
                continue;
            }
            FoundProcedure found;
            const LineKind kind = takeProcedure(line, found);
            if (kind == LineKind::Other)
                cHeaderOtherLine();
            else if (kind == LineKind::Declaration)
                m_classText += m_raw;
            if (kind != LineKind::Procedure) {
                clearLine();
                continue;
            }
            found.comment = m_held + found.comment;
            m_held.clear();
            clearLine();
            return found;
        }
        // A block held at the file's end goes where a blank line would put it.
        if (!m_held.isEmpty()) {
            if (!m_classComment.isEmpty() && classTextEmpty())
                m_classComment += m_held;
            else
                m_classText += m_held;
            m_held.clear();
        }
        m_classText += m_raw;
        clearLine();
        return std::nullopt;
    }

    // A blank line, or (blankLine false) the comment line the first read
    // stopped at. The class comment keeps the blank line after each of its
    // blocks as it stood (one of a run), so it comes back between them.
    void cHeaderBlankLine(bool blankLine)
    {
        const bool comment = !m_comment.isEmpty();
        if (m_classComment.isEmpty() && classTextEmpty()) {
            if (comment) {
                if (opensRawText(m_comment, m_raw)) {
                    m_classComment += commentLinesAsRead();
                    if (blankLine)
                        m_classComment += CrLf;
                } else {
                    m_classText += m_raw;
                }
            } else if (!trimAllBytes(m_raw).isEmpty()) {
                m_classText += m_raw;
            }
        } else if (classTextEmpty()) {
            m_classComment += m_held;
            m_held.clear();
            if (comment) {
                m_held = commentLinesAsRead().toByteArray();
                m_held += CrLf;
            } else if (!m_classComment.endsWith(QByteArrayView("\r\n\r\n"))) {
                m_classComment += CrLf;
            }
        } else {
            m_classText += m_held;
            m_held.clear();
            if (comment)
                m_held = m_raw;
            else
                m_classText += m_raw;
        }
    }

    void cHeaderOtherLine()
    {
        const bool comment = opensRawText(leadingComment(), m_raw);
        if (m_classComment.isEmpty() && classTextEmpty()) {
            if (comment)
                takeLeadingComment();
            else
                m_classText += m_raw;
        } else if (classTextEmpty()) {
            // The held block ends with the blank line that followed it.
            m_classComment += m_held;
            m_held.clear();
            if (comment)
                takeLeadingComment();
            else
                m_classText += m_raw;
        } else {
            // A held block is written where it stood, even when the same
            // lines (a separator comment) came before.
            m_classText += m_held;
            m_held.clear();
            m_classText += m_raw;
        }
    }

    void readCProcedures()
    {
        while (!m_reader.atEnd()) {
            storePending();
            QByteArray line = m_reader.readCodeLine(m_comment, m_raw);
            if (line.isEmpty()) {
                if (!m_comment.isEmpty()) {
                    m_held += m_raw;
                    m_comment.clear();
                } else {
                    releaseHeld();
                    appendText(m_raw);
                }
                m_raw.clear();
                continue;
            }
            FoundProcedure found;
            const LineKind kind = takeProcedure(line, found);
            if (kind == LineKind::Procedure) {
                holdAsPending(found);
                continue;
            }
            releaseHeld();
            // The comment's lines are in the raw text as read (an indented
            // "//" line keeps its indentation in both), so it is looked for
            // there untrimmed; otherwise it would be written twice. Its first
            // line is looked for without its line end: a comment inside the
            // code line ("int z /* mid */ = 3;") is followed by code there.
            if (kind == LineKind::Other && !m_comment.isEmpty()
                && !m_raw.contains(left(text::LineReader(m_comment).next(), 10)))
                appendText(m_comment);
            appendText(m_raw);
            clearLine();
        }
    }

    std::optional<FoundProcedure> readJavaScriptClassHeader()
    {
        while (!m_reader.atEnd()) {
            QByteArray line = readLine();
            if (line.isEmpty()) {
                if (!classTextEmpty()) {
                    m_classText += m_held;
                    m_held.clear();
                    // The raw lines end with the blank line's own line end.
                    if (!m_comment.isEmpty())
                        m_held = m_raw;
                    else
                        m_classText += m_raw;
                } else if (!m_comment.isEmpty()) {
                    m_classComment += commentLinesAsRead();
                    if (stoppedAtBlankLine())
                        m_classComment += CrLf;
                }
                clearLine();
                continue;
            }
            if (startsWithNoCase(trimAllBytes(line), "function ")) {
                FoundProcedure found;
                // A "function " line that begins no procedure (an anonymous
                // function) is class text like any other code.
                const LineKind kind = takeProcedure(line, found);
                if (kind == LineKind::Procedure) {
                    found.comment = m_held + found.comment;
                    m_held.clear();
                    clearLine();
                    return found;
                }
            }
            m_classText += m_held;
            m_held.clear();
            if (classTextEmpty() && !leadingComment().isEmpty()) {
                takeLeadingComment();
            } else {
                m_classText += m_raw;
            }
            clearLine();
        }
        m_classText += m_held;
        m_held.clear();
        m_classText += m_raw;
        clearLine();
        return std::nullopt;
    }

    void readJavaScriptProcedures()
    {
        while (!m_reader.atEnd()) {
            storePending();
            QByteArray line = m_reader.readCodeLine(m_comment, m_raw);
            if (line.isEmpty()) {
                releaseHeld();
                // The raw lines end with the blank line's own line end.
                if (!m_comment.isEmpty())
                    m_held = m_raw;
                else
                    appendText(m_raw);
                clearLine();
                continue;
            }
            FoundProcedure found;
            if (startsWithNoCase(trimAllBytes(line), "function ")
                && takeProcedure(line, found) == LineKind::Procedure) {
                holdAsPending(found);
                continue;
            }
            releaseHeld();
            appendText(m_raw);
            clearLine();
        }
    }

    std::optional<FoundProcedure> readJavaClassHeader()
    {
        bool classLineSeen = false;
        while (!m_reader.atEnd()) {
            QByteArray line = readLine();
            if (!classLineSeen) {
                if (line.isEmpty()) {
                    if (classTextEmpty()) {
                        if (!m_comment.isEmpty()) {
                            m_classComment += commentLinesAsRead();
                            if (stoppedAtBlankLine())
                                m_classComment += CrLf;
                        }
                    } else {
                        m_classText += m_raw;
                    }
                } else {
                    classLineSeen = readClassOrInterfaceHeader(m_reader, line, m_raw);
                    if (classTextEmpty()) {
                        takeLeadingComment();
                    } else {
                        m_classText += m_raw;
                    }
                }
                clearLine();
                continue;
            }
            if (line.isEmpty()) {
                // A comment waiting for its procedure keeps its lines, blank
                // ones included, so the comment check finds them.
                if (m_comment.isEmpty())
                    m_raw.clear();
                continue;
            }
            FoundProcedure found;
            if (takeProcedure(line, found) == LineKind::Procedure) {
                clearLine();
                return found;
            }
            m_classText += m_raw;
            clearLine();
        }
        m_classText += m_raw;
        clearLine();
        return std::nullopt;
    }

    void readJavaProcedures()
    {
        while (!m_reader.atEnd()) {
            storePending();
            QByteArray line = m_reader.readCodeLine(m_comment, m_raw);
            if (line.isEmpty()) {
                if (m_comment.isEmpty()) {
                    appendText(m_raw);
                    m_raw.clear();
                }
                continue;
            }
            FoundProcedure found;
            if (takeProcedure(line, found) == LineKind::Procedure) {
                holdAsPending(found);   // Java keeps no held block: m_held is empty
                continue;
            }
            appendText(m_raw);
            clearLine();
        }
    }

    void runHeaderFile()
    {
        while (!m_reader.atEnd()) {
            QByteArray line = readLine();
            if (line.isEmpty()) {
                if (!m_comment.isEmpty())
                    m_classComment += m_raw;
                clearLine();
                continue;
            }
            if (opensRawText(leadingComment(), m_raw)) {
                takeLeadingComment();
            } else {
                m_classText += m_raw;
            }
            clearLine();
            break;
        }
        if (!storeClass(false))
            return;
        // The rest of the file is class text as it stands.
        QByteArray rest;
        while (!m_reader.atEnd()) {
            rest += m_reader.readRawLine();
            rest += CrLf;
        }
        m_rest.appendPlain(rest);
        if (!m_rest.isEmpty()) {
            // It follows the first code line as it stood, blank lines included.
            auto pieces = m_rest.finishTrimmed(true);
            if (!pieces.isEmpty())
                m_plan.steps.emplace_back(ClassTextStep{pieces});
        }
    }

    BraceReader m_reader;
    const ParseInput &m_input;
    Family m_family;
    bool m_oldStyle;   // C: old-style definitions declare their parameters before the "{"
    ImportPlan m_plan;
    QString m_className;
    QString m_storedName;
    QString m_classDates;
    bool m_classStored = false;

    QByteArray m_classComment;
    QByteArray m_classText;   // up to the class's storing
    ClassText m_rest;         // after it
    QByteArray m_held;
    QByteArray m_comment;     // the reader's comment since the last line
    QByteArray m_raw;         // the reader's raw lines since the last line
    qsizetype m_leadingCommentSize = 0;   // of m_comment, above the code line last read
    qsizetype m_codeLineRawFrom = 0;      // where in m_raw that line begins
    qsizetype m_commentLinesFrom = 0;     // where in m_raw the comment-only lines of that read begin
    qsizetype m_commentLinesTo = 0;       // and end
    std::optional<FoundProcedure> m_pending;
    int m_procedureCount = 0;
};

} // namespace

bool rejectCodeLine(BraceReader &reader, QByteArray &line, QByteArray &rawText, qsizetype start)
{
    ScannedText scanned(reader.regexLiterals());
    scanned.append(line);
    const bool rejected = rejectScanned(reader, scanned, rawText, start);
    line = scanned.text;
    return rejected;
}

bool readClassOrInterfaceHeader(BraceReader &reader, QByteArray &line, QByteArray &rawText)
{
    // A preprocessor line names no class, whatever its names hold
    // ("#if HAS_INTERFACE").
    if (trimAllBytes(line).startsWith('#'))
        return false;
    const QByteArray code = maskLiteralsAndComments(line, reader.regexLiterals());
    qsizetype length = 5;
    qsizetype at = wholeWordNoCase(code, "class");
    if (at < 0) {
        length = 9;
        at = wholeWordNoCase(code, "interface");
    }
    if (at < 0)
        return false;
    if (maskLiterals(line, reader.regexLiterals()).indexOf('{', at + length) >= 0)
        return true;
    while (!reader.atEnd()) {
        const QByteArrayView next = reader.readRawLine();
        line += CrLf;
        line += next;
        rawText += next;
        rawText += CrLf;
        if (next.contains('{'))
            return true;
    }
    return false;
}

bool detectProcedureHeader(BraceReader &reader, QByteArray &lineText, QByteArray &signature, QByteArray &rawText,
                           int &depth, bool oldStyle)
{
    ScannedText line(reader.regexLiterals());
    line.append(lineText);
    const auto give = [&](bool result) {
        lineText = line.text;
        return result;
    };
    LineFacts facts;
    if (rejectScanned(reader, line, rawText, 0, &facts))
        return give(false);
    // The body's "{" stands outside the parentheses: one inside them is a
    // parameter's (a default value, a destructured object).
    qsizetype bracePos = braceOutsideParentheses(line.mask, 0);
    int parenDepth = parenBalanceOfMask(line.mask);

    // Lines read while parentheses stay open belong to the header. False
    // when the last of them ends a call or a prototype (")" then ";").
    const auto readOpenParentheses = [&]() {
        qsizetype lastFrom = -1;
        int lastDepth = 0;
        while (parenDepth > 0 && !reader.atEnd()) {
            QByteArray ignored;
            const QByteArray code = reader.readCodeLine(ignored, rawText);
            if (code.isEmpty())
                continue;
            lastFrom = line.text.size();
            lastDepth = parenDepth;
            line.append(code);
            parenDepth += parenBalanceOfMask(QByteArrayView(line.mask).sliced(lastFrom));
        }
        if (lastFrom < 0)
            return true;
        const QByteArrayView lastMask = trimAllBytes(QByteArrayView(line.mask).sliced(lastFrom));
        const qsizetype semicolon = lastMask.lastIndexOf(';');
        if (semicolon > 0 && lastMask[semicolon - 1] == ')')
            return false;
        const QByteArrayView tail = QByteArrayView(line.mask).sliced(lastFrom);
        if (const qsizetype brace = braceOutsideParentheses(tail, lastDepth); brace >= 0)
            bracePos = lastFrom + brace;
        return true;
    };

    qsizetype passedAt = -1;   // the line's size when the lines before a body were looked for
    while (bracePos < 0) {
        if (reader.atEnd())
            return give(false);
        if (parenDepth > 0) {
            if (!readOpenParentheses())
                return give(false);
            continue;
        }
        if (passedAt != line.text.size()) {
            passedAt = line.text.size();
            passLinesBeforeBody(reader, line, rawText, oldStyle);
        }
        const BraceReader beforeLine = reader;
        const qsizetype rawBefore = rawText.size();
        QByteArray ignored;
        const QByteArray code = reader.readCodeLine(ignored, rawText);
        if (code.isEmpty())
            continue;
        const QByteArrayView trimmed = trimAllBytes(code);
        if (trimmed.startsWith('#')) {
            const Preprocessor kind = preprocessorKind(trimmed);
            if (kind == Preprocessor::Switch) {
                // The other branch is read as it stands up to its #endif.
                int level = 1;
                while (level > 0 && !reader.atEnd()) {
                    const QByteArrayView raw = reader.readRawLine();
                    rawText += raw;
                    rawText += CrLf;
                    const Preprocessor k = preprocessorKind(trimAllBytes(raw));
                    if (k == Preprocessor::Open)
                        ++level;
                    else if (k == Preprocessor::Close)
                        --level;
                }
            } else if (kind != Preprocessor::Open) {
                ScannedText directive(reader.regexLiterals());
                directive.append(code);
                rejectScanned(reader, directive, rawText, 0);
                return give(false);
            }
            continue;
        }
        // A macro call without ";" (a pragma, a warning switch) before the
        // line that opens a namespace or closes a block: no header.
        if (beginsNoHeaderPart(code, reader.regexLiterals()))
            return give(false);
        // A namespace line whose "{" stands below ("LIB_NS_END" before
        // "namespace lib"): it is left to the next read, which opens it.
        if (opensNamespaceBelow(code, reader.regexLiterals())) {
            reader = beforeLine;
            rawText.truncate(rawBefore);
            return give(false);
        }
        line.append(" ");
        const qsizetype from = line.text.size();
        line.append(code);
        const QByteArrayView added = QByteArrayView(line.mask).sliced(from);
        parenDepth += parenBalanceOfMask(added);
        if (parenDepth > 0) {
            if (!readOpenParentheses())
                return give(false);
            continue;
        }
        // Only the new line can bring a ";" that was not judged before.
        if (rejectScanned(reader, line, rawText, from - trimmedOf(line).offset, &facts))
            return give(false);
        if (const qsizetype brace = braceOutsideParentheses(added, 0); brace >= 0)
            bracePos = from + brace;
    }
    depth = braceBalanceOfMask(line.mask);

    // The parameter list ends before the "{", after the attributes that
    // precede the member (a property under "[Browsable(false)]" has none).
    const TrimmedView trimmed = trimmedOf(line);
    const qsizetype attributesEnd = trimmed.offset + attributePrefixEnd(trimmed.text, trimmed.mask);
    qsizetype closePos = QByteArrayView(line.mask).first(bracePos).lastIndexOf(')');
    if (closePos < attributesEnd) {
        // A struct, enum, initializer or the like: its block stays with it.
        line.text += skipBlock(reader, rawText, depth);
        return give(false);
    }
    if (startsWithControlKeyword(line.text)) {
        line.text += skipBlock(reader, rawText, depth);
        line.text += CrLf;
        return give(false);
    }
    signature = headerSignature(line.text, line.mask, attributesEnd, closePos);
    if (signature.isEmpty() || isReservedCallName(signature))
        return give(false);
    return give(true);
}

QByteArray readProcedureBody(BraceReader &reader, QByteArray &rawText, int &depth, bool &isDeclaration)
{
    QByteArray body = rawText;
    QByteArray lastCode;
    QByteArray raw;
    ConditionalBranches branches;
    while (!reader.atEnd() && depth > 0) {
        const QByteArrayView t = reader.readTrimmedLine(raw, !branches.passingOver());
        QByteArray code;
        if (branches.counts(t) && !codeOfCountedLine(reader, t, raw, code)) {
            // A macro's continued lines are one code text.
            QByteArrayView last = t;
            while (last.endsWith('\\') && !reader.atEnd()) {
                body += raw;
                body += CrLf;
                rawText += raw;
                rawText += CrLf;
                last = reader.readTrimmedLine(raw);
                code += CrLf;
                code += last;
            }
        }
        body += raw;
        body += CrLf;
        rawText += raw;
        rawText += CrLf;
        if (!trimAllBytes(code).isEmpty()) {
            depth += countBraceBalance(code, reader.regexLiterals());
            lastCode = code;
        }
    }
    const QByteArrayView tested = trimAllBytes(lastCode.isEmpty() ? body : lastCode);
    isDeclaration = tested.endsWith(';');
    return isDeclaration ? QByteArray() : body;
}

ImportPlan parseBraceFile(QByteArrayView bytes, const ParseInput &input)
{
    const QByteArray utf8 = text::sourceBytesAsUtf8(bytes.toByteArray());
    if (utf8.isEmpty())
        return emptyFilePlan(input);
    ImportPlan plan = BraceFileParser(utf8, input, familyOf(input.languageID), input.languageID).run();
    keepRepeatedProceduresAsText(plan);
    return plan;
}

ImportPlan parseJavaScriptText(QByteArrayView utf8, const ParseInput &input)
{
    return BraceFileParser(utf8, input, Family::JavaScript, JavaScript).run();
}

} // namespace larkspan::importexport
