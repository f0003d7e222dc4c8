#include "vbparser.h"

#include "bytetext.h"
#include "commentnotes.h"
#include "parserparts.h"
#include "text/sourcebytes.h"

#include <cctype>

namespace larkspan::importexport {

namespace {

const QByteArrayView CrLf("\r\n", 2);
const QByteArrayView TwoCrLf("\r\n\r\n", 4);

struct BytePrefix
{
    QByteArray text;
    ProcedureKind kind;
};

const QList<BytePrefix> &bytePrefixes()
{
    static const QList<BytePrefix> prefixes = [] {
        QList<BytePrefix> list;
        for (const ProcedurePrefix &p : procedurePrefixes())
            list.append({p.text.toLatin1(), p.kind});
        return list;
    }();
    return prefixes;
}

// The End word of a Type or Enum block that the line opens ("Private Type
// T", "Enum E"), empty for any other line. The members of such a block are
// no procedures, whatever they begin with ("Property As String").
QByteArrayView memberBlockEnd(QByteArrayView squeezed)
{
    QByteArrayView t = squeezed;
    for (const QByteArrayView scope : {QByteArrayView("Public "), QByteArrayView("Private ")}) {
        if (startsWithNoCase(t, scope)) {
            t = t.sliced(scope.size());
            break;
        }
    }
    for (const QByteArrayView word : {QByteArrayView("type"), QByteArrayView("enum")}) {
        if (t.size() < word.size() + 2 || !startsWithNoCase(t, word) || t[word.size()] != ' ')
            continue;
        const uchar first = static_cast<uchar>(t[word.size() + 1]);
        if (std::isalpha(first) || first == '_' || first == '[' || first >= 0x80)
            return word;
    }
    return {};
}

class VBFileParser
{
public:
    VBFileParser(QByteArrayView utf8, const ParseInput &input)
        : m_lines(utf8, input.stop), m_input(input), m_class(&input.isDate), m_pending(&input.isDate)
    {
    }

    ImportPlan run()
    {
        if (readClassHeader()) {
            if (m_haveHeaderLine) {
                if (!importProcedure(m_headerLine, m_headerRaw, m_headerKind, m_headerLineNo)) {
                    // Its comment and its lines stay where they stood.
                    QByteArray text = m_pending.takeComment();
                    text += m_headerRaw;
                    text += CrLf;
                    m_classText.appendPlain(text);
                }
                m_plan.procedureMark = QStringLiteral("hasCode");
            }
            readProcedures();
            if (!m_classText.isEmpty())
                m_plan.steps.emplace_back(ClassTextStep{m_classText.finish()});
        }
        m_plan.lineCount = m_lines.lineCount();
        return std::move(m_plan);
    }

private:
    // From the start of the file to its first procedure header. False when
    // the file gives no class.
    bool readClassHeader()
    {
        QByteArray className;
        QByteArray header;
        QByteArray raw;
        QByteArray squeezed;
        int separatorCount = 0;
        int commentLineNo = 0;
        bool phaseOver = false;
        bool labelFound = false;
        while (!m_lines.atEnd()) {
            m_lines.next(raw, squeezed);
            if (isVBCommentLine(squeezed)) {
                ++commentLineNo;
                if (hasSeparatorRun(squeezed))
                    ++separatorCount;
                if (!phaseOver && !labelFound)
                    labelFound = isLabelLine(squeezed, separatorCount, commentLineNo);
                if (!labelFound && (separatorCount >= 3 || phaseOver))
                    m_pending.addCommentLine(raw);
                else
                    m_class.addCommentLine(raw);
                continue;
            }
            ProcedureKind kind = ProcedureKind::Sub;
            if (!inMemberBlock(squeezed) && isVBProcedureHeader(squeezed, &kind)) {
                m_headerLine = squeezed;
                m_headerRaw = raw;
                m_headerKind = kind;
                m_headerLineNo = m_lines.firstLineOf(raw);
                m_haveHeaderLine = true;
                break;
            }
            if (!squeezed.isEmpty() && !m_pending.commentEmpty())
                header += m_pending.takeComment();
            if (!raw.isEmpty()) {
                header += raw;
                header += CrLf;
            } else if (!header.endsWith(TwoCrLf)) {
                header += CrLf;
            }
            if (!phaseOver && !m_class.commentEmpty()) {
                phaseOver = true;
                labelFound = false;
            }
            if (className.isEmpty())
                className = getVBName(squeezed);
        }

        // A comment that no procedure follows (commented-out code, closing
        // remarks) stays in the declaration text where it stood.
        if (!m_haveHeaderLine)
            header += m_pending.takeComment();
        QString name = text::toText(className);
        if (name.isEmpty())
            name = m_input.baseName;
        if (name.isEmpty()) {
            // A file named only by its extension: no class to file it under,
            // and the reserved class 1 is never filled by an import.
            m_plan.steps.emplace_back(ReportStep{QStringLiteral("  Class name is missing.")});
            return false;
        }
        if (header.isEmpty() && m_class.commentEmpty() && !m_haveHeaderLine)
            return false;
        m_className = cutName(name);
        // Without a procedure the comment has no one else to go to.
        if (separatorCount < 3 && !phaseOver && m_haveHeaderLine)
            m_class.handOverTo(m_pending);
        m_plan.steps.emplace_back(ClassStep{m_className, m_class.notes(), text::toText(header)});
        return true;
    }

    // What follows the last marker waits: a comment met there goes to the
    // next procedure, as the comment above it, and the other lines go to
    // the class text before that procedure's marker. When no procedure
    // follows, everything goes to the class text as it stood (a comment
    // before End Class, commented-out code).
    void readProcedures()
    {
        QByteArray raw;
        QByteArray squeezed;
        QByteArray lines;   // the class text lines since the last marker
        QByteArray all;     // the same with the comment lines among them
        while (!m_lines.atEnd()) {
            m_lines.next(raw, squeezed);
            ProcedureKind kind = ProcedureKind::Sub;
            if (squeezed.isEmpty())
                continue;
            if (isVBCommentLine(squeezed)) {
                m_pending.addCommentLine(raw);
                all += raw;
                all += CrLf;
                continue;
            }
            const bool header = !inMemberBlock(squeezed) && isVBProcedureHeader(squeezed, &kind);
            if (header && !signatureOf(squeezed, kind).isEmpty()) {
                m_classText.appendPlain(lines);
                lines.clear();
                all.clear();
                importProcedure(squeezed, raw, kind, m_lines.firstLineOf(raw));
            } else if (equalsNoCase(squeezed, "#end if")) {
                // A procedure inside a conditional block keeps its #End If
                // directly under its marker.
                if (lines.isEmpty())
                    m_classText.dropLastLineEndOfPair();
                for (QByteArray *text : {&lines, &all}) {
                    if (text->endsWith(TwoCrLf))
                        text->chop(2);
                    *text += raw;
                    *text += TwoCrLf;
                }
            } else {
                // A header that names no procedure stays among these lines,
                // and so does its body.
                if (header)
                    reportNameMissing(m_lines.firstLineOf(raw), raw);
                for (QByteArray *text : {&lines, &all}) {
                    *text += raw;
                    *text += CrLf;
                }
            }
        }
        m_classText.appendPlain(all);
        // The empty line after the last marker would be one the file never
        // had at its end.
        m_classText.dropLastLineEndOfPair();
        m_pending.clear();
    }

    // True for a line of a Type or Enum block, its first and last included.
    bool inMemberBlock(QByteArrayView squeezed)
    {
        if (m_memberBlockEnd.isEmpty()) {
            m_memberBlockEnd = memberBlockEnd(squeezed);
            return !m_memberBlockEnd.isEmpty();
        }
        if (isEndStatement(squeezed, m_memberBlockEnd))
            m_memberBlockEnd = {};
        return true;
    }

    static QString signatureOf(const QByteArray &header, ProcedureKind kind)
    {
        return cutName(text::toText(getVBSignature(headerStatement(ensureParentheses(header)), kind)));
    }

    void reportNameMissing(qsizetype lineNo, const QByteArray &raw)
    {
        m_plan.steps.emplace_back(ReportStep{nameMissingReport(m_className, lineNo, raw)});
    }

    // header: the squeezed header line. False, with the report line written,
    // for a header that names no procedure: the caller keeps its lines.
    bool importProcedure(const QByteArray &header, const QByteArray &raw, ProcedureKind kind, qsizetype lineNo)
    {
        const QString signature = signatureOf(header, kind);
        if (signature.isEmpty()) {
            reportNameMissing(lineNo, raw);
            return false;
        }
        const QString marker = QStringLiteral("'***Procedure ") + signature + QStringLiteral("***\r\n\r\n");
        m_classText.appendMarker(marker, m_procedureCount++);
        QByteArray body = raw;
        body += CrLf;
        while (!headerEndsProcedure(header, kind) && !m_lines.atEnd()) {
            const QByteArrayView line = m_lines.physicalLine();
            body += line;
            body += CrLf;
            if (isVBProcedureEnd(line, kind))
                break;
        }
        m_plan.steps.emplace_back(ProcedureStep{signature, m_pending.notes(), text::toText(body), 0});
        m_pending.clear();
        return true;
    }

    LogicalLines m_lines;
    const ParseInput &m_input;
    ImportPlan m_plan;
    NotesBuilder m_class;
    NotesBuilder m_pending;
    QString m_className;
    ClassText m_classText;
    int m_procedureCount = 0;
    bool m_haveHeaderLine = false;
    QByteArray m_headerLine;
    QByteArray m_headerRaw;
    qsizetype m_headerLineNo = 0;
    ProcedureKind m_headerKind = ProcedureKind::Sub;
    QByteArrayView m_memberBlockEnd;   // "type" or "enum" inside such a block
};

} // namespace

QByteArray squeezeSpaces(QByteArrayView text)
{
    QByteArray s = replaceAll(text, QByteArray(12, ' '), " ");
    s = replaceAll(s, QByteArray(5, ' '), " ");
    s = replaceAll(s, "   ", " ");
    s = replaceAll(s, "  ", " ");
    for (const char op : {'=', '>', '('}) {
        const char around[] = {' ', op, ' '};
        const char after[] = {op, ' '};
        const char before[] = {' ', op};
        const QByteArrayView bare(&op, 1);
        s = replaceAll(s, QByteArrayView(around, 3), bare);
        s = replaceAll(s, QByteArrayView(after, 2), bare);
        s = replaceAll(s, QByteArrayView(before, 2), bare);
    }
    return trimSpaces(s).toByteArray();
}

bool isVBCommentLine(QByteArrayView squeezed)
{
    return squeezed.startsWith('\'');
}

bool isVBProcedureHeader(QByteArrayView squeezed, ProcedureKind *kind)
{
    for (const BytePrefix &prefix : bytePrefixes()) {
        if (startsWithNoCase(squeezed, prefix.text)) {
            *kind = prefix.kind;
            return true;
        }
    }
    return false;
}

QByteArray getVBName(QByteArrayView squeezed)
{
    const QByteArrayView label("Attribute VB_Name=");
    const qsizetype p = inStrNoCase(squeezed, label);
    if (p == 0)
        return {};
    QByteArrayView name = trimAllBytes(mid(squeezed, p + label.size()));
    if (name.startsWith('"'))
        name = name.sliced(1);
    if (name.endsWith('"'))
        name.chop(1);
    return trimAllBytes(name).toByteArray();
}

QByteArray ensureParentheses(QByteArrayView header)
{
    const QByteArrayView code = header.first(firstStatementLength(header));
    if (code.contains('('))
        return header.toByteArray();
    if (code.size() == header.size())
        return header.toByteArray() + "()";
    // Right after the name, before the comment or statement that follows.
    qsizetype end = code.size();
    while (end > 0 && isSpaceOrTab(code[end - 1]))
        --end;
    return header.first(end).toByteArray() + "()" + header.sliced(end).toByteArray();
}

QByteArray getVBSignature(QByteArrayView header, ProcedureKind kind)
{
    QByteArrayView word = "Sub ";
    if (kind == ProcedureKind::Function)
        word = "Function ";
    else if (kind == ProcedureKind::Property)
        word = "Property ";
    const qsizetype at = inStrNoCase(header, word);
    if (at == 0)
        return {};
    const qsizetype start = at + word.size() - 1;   // the blank after the word
    const qsizetype end = inStrRev(header, ")");
    if (end <= start)
        return {};
    return trimSpaces(mid(header, start, end - start + 1)).toByteArray();
}

QByteArrayView headerStatement(QByteArrayView header)
{
    return header.first(firstStatementLength(header));
}

qsizetype firstStatementLength(QByteArrayView line)
{
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            inString = !inString;   // a doubled quote inside a literal leaves and enters again
        else if (!inString && (c == ':' || c == '\''))
            return i;
    }
    return line.size();
}

bool headerEndsProcedure(QByteArrayView header, ProcedureKind kind)
{
    QByteArrayView rest = header;
    for (;;) {
        const qsizetype end = firstStatementLength(rest);
        if (end >= rest.size() || rest[end] != ':')
            return false;
        rest = rest.sliced(end + 1);
        if (isVBProcedureEnd(rest.first(firstStatementLength(rest)), kind))
            return true;
    }
}

bool isVBProcedureEnd(QByteArrayView line, ProcedureKind kind)
{
    QByteArrayView word = "sub";
    if (kind == ProcedureKind::Function)
        word = "function";
    else if (kind == ProcedureKind::Property)
        word = "property";
    return isEndStatement(line, word);
}

bool isEndStatement(QByteArrayView line, QByteArrayView word)
{
    QByteArrayView t = trimAllBytes(line);
    if (!startsWithNoCase(t, "end") || t.size() < 4 || !isSpaceOrTab(t[3]))
        return false;
    t = t.sliced(3);
    qsizetype i = 0;
    while (i < t.size() && isSpaceOrTab(t[i]))
        ++i;
    t = t.sliced(i);
    if (!startsWithNoCase(t, word))
        return false;
    t = t.sliced(word.size());
    if (t.isEmpty())
        return true;
    if (!isSpaceOrTab(t[0]) && t[0] != '\'')
        return false;
    i = 0;
    while (i < t.size() && isSpaceOrTab(t[i]))
        ++i;
    t = t.sliced(i);
    if (t.startsWith('\''))
        return true;
    return startsWithNoCase(t, "rem") && (t.size() == 3 || isSpaceOrTab(t[3]));
}

ImportPlan parseVBFile(QByteArrayView bytes, const ParseInput &input)
{
    const QByteArray utf8 = text::sourceBytesAsUtf8(bytes.toByteArray());
    if (utf8.isEmpty())
        return emptyFilePlan(input);
    ImportPlan plan = VBFileParser(utf8, input).run();
    keepRepeatedProceduresAsText(plan);
    return plan;
}

} // namespace larkspan::importexport
