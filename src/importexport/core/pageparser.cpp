#include "pageparser.h"

#include "bracelines.h"
#include "bracereader.h"
#include "bytetext.h"
#include "codefilewriter.h"
#include "commentnotes.h"
#include "languages.h"
#include "parserparts.h"
#include "text/sourcebytes.h"
#include "vbparser.h"

#include <QStringTokenizer>

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);

enum class OpenTag { None, Script, Percent };

// Comment kinds of a page: a C comment ("/*" or "//"), an apostrophe
// comment, an HTML comment ("<!--").
enum CommentKind { NoComment = 0, CComment = 7, ApostropheComment = 8, HtmlComment = 9 };

// "{" minus "}" of script lines where they are code: outside string
// literals and outside comments ("//" to its line's end, "/*" to its
// "*/"). A brace in a comment after code ("x = 1; // when {") opens
// nothing.
int codeBraceBalance(QByteArrayView text)
{
    const QByteArray mask = maskLiterals(text);
    int balance = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '/' && i + 1 < mask.size() && mask[i + 1] == '/') {
            while (i + 1 < mask.size() && mask[i + 1] != '\n' && mask[i + 1] != '\r')
                ++i;
        } else if (c == '/' && i + 1 < mask.size() && mask[i + 1] == '*') {
            const qsizetype close = mask.indexOf("*/", i + 2);
            if (close < 0)
                break;
            i = close + 1;
        } else if (c == '{') {
            ++balance;
        } else if (c == '}') {
            --balance;
        }
    }
    return balance;
}

// The line with the text of the server's VBScript strings blanked, their
// quotes left: the server script runs from the line's start when the line
// begins inside a "<%" block, else from a "<%", to the "%>" that is not in
// a string. A comment in it goes to that "%>".
QByteArray blankServerStrings(QByteArrayView text, bool inServerBlock)
{
    QByteArray line = text.toByteArray();
    bool server = inServerBlock;
    bool inString = false;
    bool inComment = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char &c = line[i];
        const bool pairWithNext = i + 1 < line.size();
        if (!server) {
            if (c == '<' && pairWithNext && line[i + 1] == '%') {
                server = true;
                ++i;
            }
        } else if (inString) {
            if (c == '"')
                inString = false;   // a doubled quote leaves the string and enters it again
            else
                c = ' ';
        } else if (c == '%' && pairWithNext && line[i + 1] == '>') {
            server = false;
            inComment = false;
            ++i;
        } else if (!inComment) {
            if (c == '"')
                inString = true;
            else if (c == '\'')
                inComment = true;
        }
    }
    return line;
}

bool isHtmlCommentLine(QByteArrayView text)
{
    return text.startsWith("<!--") && inStrNoCase(text, "#include") == 0;
}

// The tag a block opening line opens: "<script" before "<%".
OpenTag blockOpenTag(QByteArrayView text)
{
    if (inStrNoCase(text, "<script") > 0)
        return OpenTag::Script;
    if (inStr(text, "<%") > 0)
        return OpenTag::Percent;
    return OpenTag::None;
}

bool isBlockCloseLine(QByteArrayView text, OpenTag tag)
{
    if (tag == OpenTag::Script)
        return inStrNoCase(text, "</script>") > 0;
    if (tag == OpenTag::Percent)
        return inStr(text, "%>") > 0;
    return false;
}

// The name of the script language a comment is written in: an apostrophe
// comment is VBScript, a C comment JavaScript, any other none.
QByteArrayView commentScriptLanguage(QByteArrayView comment)
{
    const QByteArrayView text = trimAllBytes(comment);
    if (text.startsWith('\''))
        return "vbscript";
    if (isCCommentLine(text))
        return "javascript";
    return {};
}

QByteArray stripQuotes(QByteArrayView value)
{
    for (const char quote : {'"', '\''}) {
        const qsizetype first = value.indexOf(quote);
        const qsizetype last = value.lastIndexOf(quote);
        if (first >= 0 && last > first)
            return value.sliced(first + 1, last - first - 1).toByteArray();
    }
    return value.toByteArray();
}

// The lines of a text that hold more than blanks. The texts compared here
// are the page text and what the writer makes of it: lines end with CR LF.
QStringList nonBlankLines(const QString &text)
{
    QStringList lines;
    for (QStringView line : qTokenize(text, u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines << line.toString();
    }
    return lines;
}

class PageFileParser
{
public:
    PageFileParser(QByteArrayView utf8, const ParseInput &input)
        : m_lines(utf8, input.stop), m_input(input), m_class(&input.isDate), m_pending(&input.isDate)
    {
    }

    ImportPlan run()
    {
        if (readPageHeader()) {
            readProcedures();
            if (m_gaveUp) {
                m_plan.steps.clear();
                m_plan.procedureMark.clear();
                m_plan.notThisLanguage = true;
            } else {
                // A comment that no procedure follows stays where it stood.
                m_pageText.appendPlain(m_pending.takeComment());
                QList<ClassTextPiece> pieces = m_pageText.finishTrimmed();
                if (!m_class.commentEmpty())
                    keepCommentWhereItGoesBack(pieces);
                if (!pieces.isEmpty())
                    m_plan.steps.emplace_back(ClassTextStep{pieces, true});
            }
        }
        m_plan.lineCount = m_lines.lineCount();
        return std::move(m_plan);
    }

private:
    // From the start of the page up to its first procedure header. False
    // when the page gives no class.
    bool readPageHeader()
    {
        int separatorCount = 0;
        m_inComment = false;
        QByteArray raw;
        QByteArray squeezed;
        while (!m_lines.atEnd()) {
            nextLine(raw, squeezed);
            if (isPageCommentLine(squeezed)) {
                if (hasSeparatorRun(squeezed))
                    ++separatorCount;
                if (!squeezed.isEmpty()) {
                    if (separatorCount < 3 && m_class.commentEmpty())
                        m_classCommentAt = m_pageText.size();
                    (separatorCount < 3 ? m_class : m_pending).addCommentLine(raw);
                }
                continue;
            }
            handlePageLine(squeezed, raw);
            if (!m_class.commentEmpty() && separatorCount < 3)
                separatorCount = 3;
            if (m_haveHeader)
                break;
        }
        const QString name = m_input.baseName;
        if (name.isEmpty()) {
            m_plan.steps.emplace_back(ReportStep{QStringLiteral("  Class name is missing.")});
            return false;
        }
        // A page of nothing but blanks stores nothing; any other page is
        // kept, with or without procedures.
        if (m_class.commentEmpty() && !m_haveHeader && !m_pageText.hasText())
            return false;
        m_className = cutName(name);
        // Without a procedure the comment has no one else to go to.
        if (separatorCount < 3 && m_haveHeader)
            m_class.handOverTo(m_pending);
        m_classStep = m_plan.steps.size();
        m_plan.steps.emplace_back(ClassStep{m_className, m_class.notes(), QString()});
        return true;
    }

    // The page's comment is written back by the code file writer's rule for
    // pages, which knows only the page text: the comment stays the page's
    // own only where that rule writes it back where it stood. Anywhere else
    // (a style, a later script block, under code of its block) its lines stay
    // page text in their place; the authors and dates taken from them stay
    // the page's.
    void keepCommentWhereItGoesBack(QList<ClassTextPiece> &pieces)
    {
        const QString comment = text::toText(m_class.comment());
        QList<ProcedureText> procedures;
        for (const PlanStep &step : m_plan.steps) {
            if (const auto *code = std::get_if<ProcedureStep>(&step))
                procedures.append({code->name, code->code, code->notes.comment});
        }
        const auto joined = [](const QList<ClassTextPiece> &list) {
            QString text;
            for (const ClassTextPiece &piece : list)
                text += piece.text;
            return text;
        };
        ClassText inPlace = m_pageText;
        inPlace.insertPlain(m_classCommentAt, comment);
        const QList<ClassTextPiece> inPlacePieces = inPlace.finishTrimmed();
        const QString written = classFileText(m_input.languageID, comment, joined(pieces), procedures);
        const QString asItStood = classFileText(m_input.languageID, QString(), joined(inPlacePieces), procedures);
        if (nonBlankLines(written) == nonBlankLines(asItStood))
            return;
        pieces = inPlacePieces;
        std::get<ClassStep>(m_plan.steps[m_classStep]).notes.comment.clear();
    }

    void readProcedures()
    {
        m_inComment = false;
        QByteArray raw;
        QByteArray squeezed;
        for (;;) {
            if (m_haveHeader) {
                handleHeader();
                if (m_gaveUp)
                    return;
            }
            if (m_lines.atEnd())
                return;
            nextLine(raw, squeezed);
            if (isPageCommentLine(squeezed)) {
                // The raw lines: a comment comes back as it stood, a "_" at
                // its end and the line it continues included.
                if (!squeezed.isEmpty())
                    m_pending.addCommentLine(raw);
            } else {
                handlePageLine(squeezed, raw);
            }
        }
    }

    // The VB family's script goes on in the next line after a " _";
    // JavaScript knows no such continuation: there a line ending with "_"
    // stands alone, and a header's "_" is a name.
    bool continuesLines() const { return m_blockLanguage != JavaScript; }

    // The next logical line.
    void nextLine(QByteArray &raw, QByteArray &squeezed)
    {
        m_lines.next(raw, squeezed, continuesLines());
    }

    // Whether the line is (part of) a comment, with the comment state.
    bool isPageCommentLine(QByteArrayView text)
    {
        // In JavaScript an apostrophe starts a string: 'use strict'; is code.
        const bool apostropheComment = m_blockLanguage != JavaScript && text.startsWith('\'');
        if (!m_inComment) {
            if (isCCommentLine(text))
                m_commentKind = CComment;
            else if (apostropheComment)
                m_commentKind = ApostropheComment;
            else if (m_blockLanguage != JavaScript && isHtmlCommentLine(text))
                m_commentKind = HtmlComment;
            else
                return false;
            m_inComment = true;
        }
        QByteArrayView closer;
        if (m_commentKind == HtmlComment)
            closer = "-->";
        else if (m_commentKind == CComment)
            closer = "*/";
        if (closer.isEmpty() || inStr(text, closer) > 0 || text.startsWith("//") || apostropheComment) {
            m_inComment = false;
            m_commentKind = NoComment;
        }
        return true;
    }

    // A line that is no comment: block boundaries, a procedure header, or
    // page text.
    void handlePageLine(QByteArrayView squeezed, QByteArrayView raw)
    {
        // What the server's VBScript writes out in its strings ("<script
        // ...>", "</script>") opens and closes no block.
        QByteArray blanked;
        QByteArrayView tags = squeezed;
        const bool vbServer = m_inBlock ? m_openTag == OpenTag::Percent && m_blockLanguage == VBScript
                                        : m_pageLanguage == VBScript && inStr(squeezed, "<%") > 0;
        if (vbServer) {
            blanked = blankServerStrings(squeezed, m_inBlock);
            tags = blanked;
        }
        const OpenTag tag = blockOpenTag(tags);
        if (tag != OpenTag::None) {
            m_openTag = tag;
            if (squeezed.startsWith("<%@")) {
                // A directive without a Language attribute leaves the
                // page's language as it was.
                if (inStrNoCase(squeezed, "language") > 0)
                    m_pageLanguage = getBlockLanguage(squeezed, m_pageLanguage);
            } else if (isBlockCloseLine(tags, tag)) {
                m_openTag = OpenTag::None;
            } else if (inStrNoCase(tags, " src=") == 0) {
                m_inBlock = true;
                m_blockLanguage = getBlockLanguage(squeezed, m_pageLanguage);
            }
            appendPageLine(raw);
            return;
        }
        // Only script speaks procedures: "Function ..." in the HTML around
        // the blocks is text of the page.
        ProcedureKind kind = ProcedureKind::Sub;
        if (m_inBlock && isVBProcedureHeader(squeezed, &kind)) {
            m_headerLine = squeezed.toByteArray();
            m_headerKind = kind;
            m_headerRaw = raw.toByteArray();
            m_headerLineNo = m_lines.firstLineOf(raw);
            m_haveHeader = true;
            return;
        }
        appendPageLine(raw);
        if (m_inBlock && isBlockCloseLine(tags, m_openTag)) {
            m_inBlock = false;
            m_blockLanguage = 0;
            m_openTag = OpenTag::None;
        }
    }

    // The waiting comment text, then the line. The comment's authors and
    // dates stay for the next procedure.
    void appendPageLine(QByteArrayView raw)
    {
        m_pageText.appendPlain(m_pending.takeComment());
        m_pageText.appendPlain(raw);
        m_pageText.appendPlain(CrLf);
    }

    void handleHeader()
    {
        m_haveHeader = false;
        QByteArray raw = m_headerRaw;
        QByteArray named = raw;
        if (m_blockLanguage == JavaScript) {
            readScriptHeader(raw);
            named = raw;
        } else if (!headerStatement(raw).contains('{')) {
            // A VBScript header may hold more statements after a ":" (a
            // whole procedure on one line) or a comment: the name is the
            // header's own statement's.
            if (m_blockLanguage == VBScript)
                named = ensureParentheses(raw);
            named = headerStatement(named).toByteArray();
        }
        const QString signature = cutName(text::toText(getPageSignature(named, continuesLines())));
        if (signature.isEmpty()) {
            if (endsWithNoCase(m_input.classPath.toUtf8(), "inc")) {
                m_gaveUp = true;
                return;
            }
            m_plan.steps.emplace_back(ReportStep{nameMissingReport(m_className, m_headerLineNo, raw)});
            // The header stays where it stood, as text of the page.
            appendPageLine(raw);
            m_pending.clear();
            return;
        }
        m_pageText.appendMarker(QStringLiteral("<!--**Procedure ") + signature + QStringLiteral("**-->\r\n"),
                                m_procedureCount++);
        importPageProcedure(raw, signature);
        m_plan.procedureMark = signature;
        m_pending.clear();
    }

    // A JavaScript header whose parameter list goes on over further lines.
    void readScriptHeader(QByteArray &raw)
    {
        qsizetype balance = countParenBalance(m_headerLine);
        while (balance > 0 && !m_lines.atEnd()) {
            const QByteArrayView line = m_lines.physicalLine();
            raw += CrLf;
            raw += line;
            balance += countParenBalance(line);
        }
    }

    // The next physical line trimmed; `raw` gets the line as read, or
    // nothing for a blank line (a page break stays).
    QByteArrayView readTrimmedLine(QByteArrayView &raw)
    {
        raw = m_lines.physicalLine();
        const QByteArrayView text = trimAllBytes(raw);
        if (text.isEmpty() && !isPageBreakLine(raw))
            raw = {};
        return text;
    }

    void importPageProcedure(const QByteArray &rawHeader, const QString &signature)
    {
        QByteArray body = rawHeader;
        body += CrLf;
        int language = m_blockLanguage;
        bool complete = false;
        QByteArrayView lastText;   // the body's last line, trimmed
        if (rawHeader.contains('{')) {
            if (!isInsideStringLiteral(rawHeader, rawHeader.indexOf('{')))
                language = JavaScript;
        } else if (language != JavaScript && headerEndsProcedure(m_headerLine, m_headerKind)) {
            complete = true;   // the whole procedure stands on its header line
        } else {
            QByteArrayView raw;
            QByteArrayView text;
            while (text.isEmpty() && !m_lines.atEnd()) {
                text = readTrimmedLine(raw);
                body += raw;
                body += CrLf;
            }
            lastText = text;
            if (findCodeBrace(text) >= 0)
                language = JavaScript;
            complete = language != JavaScript && isScriptProcedureEnd(text);
        }
        qsizetype balance = codeBraceBalance(body);
        if (language == JavaScript)
            complete = balance < 1;

        while (!complete && !m_lines.atEnd()) {
            QByteArrayView raw;
            const QByteArrayView text = readTrimmedLine(raw);
            lastText = text;
            body += raw;
            body += CrLf;
            if (isScriptProcedureEnd(text)) {
                complete = true;
                language = VBScript;
            } else if (language != JavaScript) {
                // The comments of a body of unknown language tell it; their
                // rules apply from the next line.
                if (isCCommentLine(text))
                    language = JavaScript;
                else if (text.startsWith('\''))
                    language = VBScript;
            } else if (opensBlockComment(text)) {
                complete = skipBlockComment(text, balance, body);
            } else if (!text.startsWith("//")) {
                balance += codeBraceBalance(text);
                complete = balance < 1;
            }
        }

        // The End line may close its block ("End Sub %>"), or stand in a
        // block of its own ("<% End Sub %>"): the reader goes on outside it.
        const bool closesBlock = leavesBlockClosed(lastText);
        if (language == 0) {
            QByteArrayView name;
            if (!m_pending.commentEmpty())
                name = commentScriptLanguage(m_pending.comment());
            else if (m_pageLanguage >= 1)
                language = m_pageLanguage;
            else
                name = m_class.commentEmpty() ? QByteArrayView("javascript") : commentScriptLanguage(m_class.comment());
            if (language == 0)
                language = getScriptLanguageID(name);
        }
        m_blockLanguage = language;
        if (closesBlock) {
            m_inBlock = false;
            m_blockLanguage = 0;
            m_openTag = OpenTag::None;
        }

        ItemNotes notes = m_pending.notes();
        if (notes.dates.isEmpty())
            notes.dates = m_class.dates();
        m_plan.steps.emplace_back(ProcedureStep{signature, notes, text::toText(body), language});
    }

    // True when the line closes the block the reader is in and opens no
    // other after that: its last "%>" (or "</script>") comes after its last
    // "<%" (or "<script").
    bool leavesBlockClosed(QByteArrayView text) const
    {
        const QByteArrayView opener = m_openTag == OpenTag::Script ? QByteArrayView("<script") : QByteArrayView("<%");
        const QByteArrayView closer = m_openTag == OpenTag::Script ? QByteArrayView("</script") : QByteArrayView("%>");
        const auto lastOf = [&text](QByteArrayView needle) {
            qsizetype last = 0;
            for (qsizetype at = inStrNoCase(text, needle); at > 0; at = inStrNoCase(text, needle, at + 1))
                last = at;
            return last;
        };
        const qsizetype close = lastOf(closer);
        return m_inBlock && close > 0 && close > lastOf(opener);
    }

    // A block comment opened on `text` (a body line already in the body):
    // reads on to the line that closes it, each line into the body. The
    // braces of the code before "/*" and after "*/" count, the comment's do
    // not. True when that completes the body.
    bool skipBlockComment(QByteArrayView text, qsizetype &balance, QByteArray &body)
    {
        QByteArray code = text.first(text.indexOf("/*")).toByteArray();
        while (!m_lines.atEnd()) {
            const QByteArrayView line = m_lines.physicalLine();
            body += line;
            body += CrLf;
            const qsizetype close = line.indexOf("*/");
            if (close >= 0) {
                code += line.sliced(close + 2);
                break;
            }
        }
        if (!code.isEmpty())
            balance += codeBraceBalance(code);
        return balance < 1;
    }

    LogicalLines m_lines;
    const ParseInput &m_input;
    ImportPlan m_plan;
    NotesBuilder m_class;
    NotesBuilder m_pending;
    QString m_className;
    std::size_t m_classStep = 0;
    ClassText m_pageText;
    qsizetype m_classCommentAt = 0;   // where the class comment stood in the page text
    int m_procedureCount = 0;
    bool m_gaveUp = false;

    int m_pageLanguage = VBScript;
    int m_blockLanguage = 0;
    bool m_inBlock = false;
    OpenTag m_openTag = OpenTag::None;
    bool m_inComment = false;
    int m_commentKind = NoComment;

    bool m_haveHeader = false;
    QByteArray m_headerLine;   // squeezed
    ProcedureKind m_headerKind = ProcedureKind::Sub;
    QByteArray m_headerRaw;
    qsizetype m_headerLineNo = 0;
};

} // namespace

int getScriptLanguageID(QByteArrayView name)
{
    if (equalsNoCase(name, "vbscript"))
        return VBScript;
    if (equalsNoCase(name, "jscript") || equalsNoCase(name, "javascript"))
        return JavaScript;
    return 0;
}

QByteArray getAttributeValue(QByteArrayView text, QByteArrayView attribute)
{
    const qsizetype at = inStrNoCase(text, attribute);
    if (at == 0)
        return {};
    const qsizetype equals = inStr(text, "=", at);
    if (equals == 0)
        return {};
    const qsizetype start = equals + 1;
    qsizetype end = inStr(text, " ", start);
    if (end == 0)
        end = inStr(text, "%", start);
    if (end == 0)
        end = inStr(text, ">", start);
    const QByteArrayView value = end > start ? mid(text, start, end - start) : mid(text, start);
    return stripQuotes(value);
}

bool isTagClosedOnLine(QByteArrayView text, QByteArrayView tag)
{
    const QByteArray opener = QByteArray("<") + tag.toByteArray();
    const QByteArrayView closer = equalsNoCase(tag, "script") ? QByteArrayView("</script>") : QByteArrayView("%>");
    bool closed = false;
    qsizetype from = 1;
    for (;;) {
        const qsizetype open = inStrNoCase(text, opener, from);
        if (open == 0)
            return closed;
        const qsizetype close = inStrNoCase(text, closer, open + opener.size());
        if (close == 0)
            return false;
        closed = true;
        from = close + closer.size();
    }
}

int getBlockLanguage(QByteArrayView text, int &pageLanguage)
{
    if (inStr(text, "<%") > 0 && !isTagClosedOnLine(text, "%"))
        return pageLanguage >= 1 ? pageLanguage : VBScript;
    if ((inStrNoCase(text, "<script") > 0 && !isTagClosedOnLine(text, "script")) || inStr(text, "<%@") > 0) {
        QByteArray name = getAttributeValue(text, "language");
        if (name.isEmpty())
            name = "javascript";
        return getScriptLanguageID(name);
    }
    pageLanguage = VBScript;
    return 0;
}

QByteArray getPageSignature(QByteArrayView rawHeader, bool continuedLines)
{
    qsizetype start = inStrNoCase(rawHeader, "sub ");
    if (start > 0) {
        start += 3;
    } else if ((start = inStrNoCase(rawHeader, "function ")) > 0) {
        start += 8;
    } else if ((start = inStrNoCase(rawHeader, "property ")) > 0) {
        start += 8;   // the verb stays: Get, Let and Set of one name are three procedures
    } else {
        return {};
    }
    const qsizetype end = inStrRev(rawHeader, ")");
    if (end <= start)
        return {};
    const QByteArrayView between = mid(rawHeader, start, end - start + 1);

    // One line: a continuation (a blank and "_" before the line end) of the
    // VB family loses its "_" and line end, any other line break with the
    // blanks around it becomes one blank.
    QByteArray signature;
    signature.reserve(between.size());
    for (qsizetype i = 0; i < between.size(); ++i) {
        const char c = between[i];
        if (c != '\r' && c != '\n') {
            signature += c;
            continue;
        }
        qsizetype next = i + 1;
        if (c == '\r' && next < between.size() && between[next] == '\n')
            ++next;
        qsizetype keep = signature.size();
        while (keep > 0 && isSpaceOrTab(signature[keep - 1]))
            --keep;
        if (continuedLines && endsWithLineContinuation(QByteArrayView(signature).first(keep))) {
            signature.truncate(keep - 1);
        } else {
            signature.truncate(keep);
            signature += ' ';
            while (next < between.size() && isSpaceOrTab(between[next]))
                ++next;
        }
        i = next - 1;
    }
    return trimSpaces(signature).toByteArray();
}

bool isScriptProcedureEnd(QByteArrayView line)
{
    QByteArrayView t = trimAllBytes(line);
    // A block of its own around the End line, or the closer of the block it
    // is in after it.
    if (t.startsWith("<%") && !t.startsWith("<%=") && !t.startsWith("<%@"))
        t = t.sliced(2);
    if (const qsizetype close = inStr(t, "%>"); close > 0)
        t = t.first(close - 1);
    else if (const qsizetype script = inStrNoCase(t, "</script"); script > 0)
        t = t.first(script - 1);
    return isVBProcedureEnd(t, ProcedureKind::Sub) || isVBProcedureEnd(t, ProcedureKind::Function)
           || isVBProcedureEnd(t, ProcedureKind::Property);
}

ImportPlan parsePageFile(QByteArrayView bytes, const ParseInput &input)
{
    const QByteArray utf8 = text::sourceBytesAsUtf8(bytes.toByteArray());
    if (utf8.isEmpty())
        return emptyFilePlan(input);
    ImportPlan plan = PageFileParser(utf8, input).run();
    keepRepeatedProceduresAsText(plan);
    return plan;
}

} // namespace larkspan::importexport
