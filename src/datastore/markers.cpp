#include "markers.h"

#include "items.h"
#include "markertext.h"
#include "statements.h"
#include "writeunit.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

namespace larkspan::datastore {

namespace {

constexpr int AppendClassDICode = 10955;
constexpr int AddProcedureMarkerCode = 10957;
constexpr int RenameProcedureMarkerCode = 10958;
constexpr int RemoveProcedureMarkerCode = 10959;
constexpr int GetClassDICode = 10827;

const QString CrLf = QStringLiteral("\r\n");

// Every marker is touched; otherwise only the one at this index.
constexpr int AllMarkers = -1;

// The stored text, "" for a class without text or without row; nothing
// after a reported failure, so that a failed read never leads to a write.
std::optional<QString> readClassDI(const Library &lib, int code, int classID)
{
    const auto rs = runSavedQuery(lib, code, QStringLiteral("qryClassDIByClassID"), {classID});
    if (!rs)
        return std::nullopt;
    return rs->isEmpty() ? QString() : rs->value(0, 0).toString();
}

// An empty declaration text is kept as Null, as the item writers keep it.
bool writeClassDI(WriteUnit &unit, int classID, const QString &text)
{
    const QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
    return unit.run(QStringLiteral("UPDATE tblClass SET classDI = ?1 WHERE classID = ?2"), {value, classID})
        .has_value();
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool isIndent(QChar c)
{
    return c == u' ' || c == u'\t';
}

// True when the characters from `at` to `end` stand alone on their line:
// only spaces or tabs between them and the line's ends. A marker is a line
// of its own; the same characters inside a longer line (a comment that
// quotes it, the marker of a procedure whose name starts alike) are not it.
bool standsAlone(const QString &text, qsizetype at, qsizetype end)
{
    qsizetype before = at;
    while (before > 0 && isIndent(text.at(before - 1)))
        --before;
    if (before > 0 && !isLineBreak(text.at(before - 1)))
        return false;
    qsizetype after = end;
    while (after < text.size() && isIndent(text.at(after)))
        ++after;
    return after == text.size() || isLineBreak(text.at(after));
}

// The start of every marker line, in text order.
QList<qsizetype> markerPositions(const QString &text, const QString &marker)
{
    QList<qsizetype> found;
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        if (standsAlone(text, at, at + marker.size())) {
            found << at;
            at += marker.size() - 1;
        }
    }
    return found;
}

// The text with `change` (text, position) -> text made at the occurrence
// at `which` of `marker`, or at every one (AllMarkers), last first, so that
// each change leaves the places of those before it. An index beyond the
// occurrences found takes the last one, so that exactly one marker changes
// while there is any.
template <class Change>
QString changeMarkers(const QString &text, const QString &marker, int which, Change change)
{
    const QList<qsizetype> found = markerPositions(text, marker);
    if (found.isEmpty())
        return text;
    if (which != AllMarkers)
        return change(text, found.at(std::min<qsizetype>(which, found.size() - 1)));
    QString result = text;
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        result = change(result, *it);
    return result;
}

// Replaces the occurrence at `which` (AllMarkers: every one) of `marker`.
QString replaceMarker(const QString &text, const QString &marker, const QString &replacement, int which)
{
    return changeMarkers(text, marker, which, [&](QString changed, qsizetype at) {
        return changed.replace(at, marker.size(), replacement);
    });
}

// Where a procedure's marker stands among the markers of its name: the
// procedures of one name own that name's markers in the order they were
// stored, which is the order the import and the editor wrote the markers.
struct MarkerShare
{
    int others = 0;   // procedures of the name that stay in the class
    int index = 0;    // the procedure's own marker among those of its name
};

// Names are compared exactly here, as the markers are: "Foo" and "foo" are
// different procedures with different markers.
std::optional<MarkerShare> markerShare(const Library &lib, int code, int classID, const QString &name, int codeID)
{
    const auto rs = runQuery(lib, code,
                             QStringLiteral("SELECT coalesce(sum(codeID <> ?3), 0), coalesce(sum(codeID < ?3), 0) "
                                            "FROM tblCode WHERE classID = ?1 AND codeName = ?2 COLLATE BINARY"),
                             {classID, name, codeID});
    if (!rs)
        return std::nullopt;
    return MarkerShare{rs->value(0, 0).toInt(), rs->value(0, 1).toInt()};
}

// One marker while others keep the name, every marker otherwise.
int markersToTouch(const MarkerShare &share)
{
    return share.others > 0 ? share.index : AllMarkers;
}

// The start of the text's last line that holds more than blanks, when that
// line is "End Class" (any case, blanks around it allowed).
std::optional<qsizetype> lastEndClassLine(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && (isIndent(text.at(end - 1)) || isLineBreak(text.at(end - 1))))
        --end;
    qsizetype start = end;
    while (start > 0 && !isLineBreak(text.at(start - 1)))
        --start;
    if (QStringView(text).mid(start, end - start).trimmed().compare(u"End Class", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return start;
}

// A marker line of one form, blanks and tabs around it aside: where the
// marker stands in the text and the name it gives.
struct MarkerLine
{
    qsizetype at = 0;
    qsizetype size = 0;
    QString name;
};

// Every marker line of the form, in text order.
QList<MarkerLine> markerLines(const QString &text, MarkerForm form)
{
    const QString bare = procedureMarker(form, QString());
    const QString head = bare.left(bare.indexOf(u' ') + 1);   // up to "Procedure "
    const QString tail = bare.mid(head.size());
    QList<MarkerLine> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !isLineBreak(text.at(end)))
            ++end;
        qsizetype first = at;
        qsizetype last = end;
        while (first < last && isIndent(text.at(first)))
            ++first;
        while (last > first && isIndent(text.at(last - 1)))
            --last;
        const QStringView line = QStringView(text).mid(first, last - first);
        if (line.size() >= head.size() + tail.size() && line.startsWith(head) && line.endsWith(tail))
            lines.append({first, line.size(), line.mid(head.size(), line.size() - head.size() - tail.size()).toString()});
        at = end + 1;
    }
    return lines;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The word at `at` and the place after it.
QStringView wordAt(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && isWordChar(text.at(end)))
        ++end;
    return text.sliced(at, end - at);
}

// A block of Java or C# code, from its "{" to its "}".
struct CodeBlock
{
    qsizetype open = 0;
    qsizetype close = 0;
    int parent = -1;        // index of the block around it
    QString typeName;       // a class, interface, enum, record or struct: its name
    bool isNamespace = false;
};

// What a block's header (its code since the last ";", "{" or "}") declares.
void readHeader(CodeBlock &block, const QString &header)
{
    static const QStringList typeWords{QStringLiteral("class"), QStringLiteral("interface"), QStringLiteral("enum"), QStringLiteral("record"), QStringLiteral("struct")};
    const QStringView h(header);
    for (qsizetype i = 0; i < h.size();) {
        if (!isWordChar(h.at(i))) {
            ++i;
            continue;
        }
        const QStringView word = wordAt(h, i);
        i += word.size();
        if (word == u"namespace") {
            block.isNamespace = true;
            return;
        }
        if (!typeWords.contains(word))
            continue;
        // The type's name follows its keyword; "where T : class" names none.
        qsizetype at = i;
        while (at < h.size() && h.at(at).isSpace())
            ++at;
        const QStringView name = at < h.size() ? wordAt(h, at) : QStringView();
        if (!name.isEmpty() && !name.front().isDigit()) {
            block.typeName = name.toString();
            return;
        }
    }
}

// The blocks of Java or C# code, in the order they open; a block left open
// has no close (-1). Braces in comments, strings (C# verbatim strings and
// text blocks included) and character literals are no code.
QList<CodeBlock> codeBlocks(const QString &text)
{
    QList<CodeBlock> blocks;
    QList<int> open;   // the blocks open at the scan's place, innermost last
    QString header;
    const qsizetype n = text.size();
    const auto at = [&text, n](qsizetype i, QStringView what) {
        return i + what.size() <= n && QStringView(text).sliced(i, what.size()) == what;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (at(i, u"//")) {
            while (i < n && !isLineBreak(text.at(i)))
                ++i;
        } else if (at(i, u"/*")) {
            const qsizetype end = text.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (at(i, u"\"\"\"")) {
            const qsizetype end = text.indexOf(u"\"\"\"", i + 3);
            i = end < 0 ? n : end + 3;
        } else if (at(i, u"@\"") || at(i, u"$@\"") || at(i, u"@$\"")) {
            // Verbatim: a doubled quote stands for one, no escapes.
            i = text.indexOf(u'"', i) + 1;
            while (i < n && !(text.at(i) == u'"' && !at(i, u"\"\"")))
                i += at(i, u"\"\"") ? 2 : 1;
            ++i;
        } else if (c == u'"' || c == u'\'') {
            ++i;
            while (i < n && text.at(i) != c && !isLineBreak(text.at(i)))
                i += text.at(i) == u'\\' ? 2 : 1;
            ++i;
        } else {
            if (c == u'{') {
                CodeBlock block;
                block.open = i;
                block.close = -1;
                block.parent = open.isEmpty() ? -1 : open.back();
                readHeader(block, header);
                open.append(static_cast<int>(blocks.size()));
                blocks.append(block);
                header.clear();
            } else if (c == u'}') {
                header.clear();
                if (!open.isEmpty())
                    blocks[open.takeLast()].close = i;
            } else if (c == u';') {
                header.clear();
            } else {
                header += c;
            }
            ++i;
        }
    }
    return blocks;
}

// The "}" that closes the class a new method of a Java or C# class text
// belongs in, -1 when the text has none. The class is a type declared at
// the top (a C# namespace around it aside): the one named like the stored
// class (the file's name), else the one that holds the markers of the
// procedures already there, else the first. Without a type, the last "}"
// of code.
qsizetype classClosingBrace(const QString &text, const QString &className)
{
    const QList<CodeBlock> blocks = codeBlocks(text);
    const auto topLevelType = [&blocks](const CodeBlock &block) {
        if (block.typeName.isEmpty() || block.close < 0)
            return false;
        for (int p = block.parent; p >= 0; p = blocks.at(p).parent) {
            if (!blocks.at(p).isNamespace)
                return false;
        }
        return true;
    };
    QList<CodeBlock> types;
    for (const CodeBlock &block : blocks) {
        if (topLevelType(block))
            types.append(block);
    }
    const QString baseName = className.section(u'.', 0, 0);
    for (const CodeBlock &type : std::as_const(types)) {
        if (type.typeName == className || type.typeName == baseName)
            return type.close;
    }
    const QList<MarkerLine> markers = markerLines(text, MarkerForm::Brace);
    for (const CodeBlock &type : std::as_const(types)) {
        if (!markers.isEmpty() && type.open < markers.first().at && markers.first().at < type.close)
            return type.close;
    }
    if (!types.isEmpty())
        return types.first().close;
    qsizetype last = -1;
    for (const CodeBlock &block : blocks)
        last = std::max(last, block.close);
    return last;
}

constexpr int JavaScriptLanguage = 7;
constexpr int VBScriptLanguage = 8;

// The script language of this name, as a page's script tag names it:
// JavaScript (also "JScript") or VBScript; 0 for any other name.
int scriptLanguageNamed(QStringView name)
{
    if (name.compare(u"JScript", Qt::CaseInsensitive) == 0 || name.compare(u"JavaScript", Qt::CaseInsensitive) == 0)
        return JavaScriptLanguage;
    if (name.compare(u"VBScript", Qt::CaseInsensitive) == 0)
        return VBScriptLanguage;
    return 0;
}

// The language of an ASP page's "<% %>" blocks: its "<%@ Language %>"
// directive, VBScript without one.
int pageScriptLanguage(const QString &text)
{
    static const QRegularExpression directive(
        QStringLiteral("<%@[^%]*\\blanguage\\s*=\\s*[\"']?\\s*(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    return scriptLanguageNamed(directive.match(text).captured(1)) == JavaScriptLanguage ? JavaScriptLanguage
                                                                                         : VBScriptLanguage;
}

// The script language a script block's tag names: its language
// attribute, else its type, as the page reader reads them; `otherwise`
// for a tag that names neither.
int tagScriptLanguage(QStringView tag, int otherwise)
{
    static const QRegularExpression language(QStringLiteral("\\blanguage\\s*=\\s*[\"']?\\s*([\\w/]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression type(QStringLiteral("\\btype\\s*=\\s*[\"']?\\s*([\\w/]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString name = language.match(tag).captured(1);
    if (name.isEmpty())
        name = type.match(tag).captured(1).section(u'/', -1);
    return name.isEmpty() ? otherwise : scriptLanguageNamed(name);
}

// The text with the marker on a line of its own before the "</script>" of
// the page's last script block of the language (server scripts only in an
// ASP page) when that closer begins its line; nothing when there is none.
std::optional<QString> withMarkerInScriptBlock(const QString &text, const QString &marker, int language,
                                               bool serverOnly)
{
    static const QRegularExpression runat(QStringLiteral("\\brunat\\s*=\\s*[\"']?\\s*server"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A block that loads its script from a file runs nothing written in it.
    static const QRegularExpression source(QStringLiteral("\\bsrc\\s*="), QRegularExpression::CaseInsensitiveOption);
    qsizetype lastClose = -1;
    for (qsizetype open = text.indexOf(u"<script", 0, Qt::CaseInsensitive); open >= 0;) {
        const qsizetype tagEnd = text.indexOf(u'>', open);
        if (tagEnd < 0)
            break;
        const QStringView tag = QStringView(text).sliced(open, tagEnd + 1 - open);
        const qsizetype close = text.indexOf(u"</script", tagEnd, Qt::CaseInsensitive);
        if (close < 0)
            break;
        // A server script that names no language is left alone in a page:
        // which one the server gives it is the server's setting.
        const bool server = runat.match(tag).hasMatch();
        if ((!serverOnly || server) && !source.match(tag).hasMatch()
            && tagScriptLanguage(tag, serverOnly ? 0 : JavaScriptLanguage) == language)
            lastClose = close;
        open = text.indexOf(u"<script", close, Qt::CaseInsensitive);
    }
    if (lastClose < 0)
        return std::nullopt;
    qsizetype lineStart = lastClose;
    while (lineStart > 0 && isIndent(text.at(lineStart - 1)))
        --lineStart;
    if (lineStart == 0 || !isLineBreak(text.at(lineStart - 1)))
        return std::nullopt;
    return QString(text).insert(lineStart, marker + CrLf);
}

// An ASP page runs a procedure only inside a server block: the marker goes
// on a line before the "%>" of the page's last "<% %>" block when that
// closer begins its line; otherwise into a server block of its own at the
// page's end, "<% %>" in the page's language. A procedure of the other
// script language goes into the page's last server script of its language,
// or one of its own.
QString withPageMarkerAdded(const QString &text, const QString &marker, int scriptLanguageID)
{
    const int pageLanguage = pageScriptLanguage(text);
    const int language = scriptLanguageID == JavaScriptLanguage || scriptLanguageID == VBScriptLanguage
                             ? scriptLanguageID
                             : pageLanguage;
    if (language == pageLanguage) {
        // The server reads "<%" to the next "%>", whatever stands between.
        qsizetype lastClose = -1;
        for (qsizetype open = text.indexOf(u"<%"); open >= 0;) {
            const qsizetype close = text.indexOf(u"%>", open + 2);
            const QChar kind = open + 2 < text.size() ? text.at(open + 2) : QChar();
            if (close < 0) {
                // A block the text leaves open takes the marker at its end.
                if (kind != u'@' && kind != u'=')
                    return text + CrLf + marker + CrLf;
                break;
            }
            lastClose = kind != u'@' && kind != u'=' ? close : lastClose;
            open = text.indexOf(u"<%", close + 2);
        }
        if (lastClose >= 0) {
            qsizetype lineStart = lastClose;
            while (lineStart > 0 && isIndent(text.at(lineStart - 1)))
                --lineStart;
            if (lineStart > 0 && isLineBreak(text.at(lineStart - 1)))
                return QString(text).insert(lineStart, marker + CrLf);
        }
        return text + CrLf + QStringLiteral("<%") + CrLf + marker + CrLf + QStringLiteral("%>") + CrLf;
    }
    if (auto inBlock = withMarkerInScriptBlock(text, marker, language, true))
        return *inBlock;
    const QString tag = language == JavaScriptLanguage ? QStringLiteral("<script language=\"JScript\" runat=\"server\">")
                                                       : QStringLiteral("<script language=\"VBScript\" runat=\"server\">");
    return text + CrLf + tag + CrLf + marker + CrLf + QStringLiteral("</script>") + CrLf;
}

// An HTML page runs a script procedure in a script block of its language:
// the page's last one, or one of its own at the page's end. A procedure of
// no script language the page knows is appended.
QString withHtmlMarkerAdded(const QString &text, const QString &marker, int scriptLanguageID)
{
    if (scriptLanguageID != JavaScriptLanguage && scriptLanguageID != VBScriptLanguage)
        return text + CrLf + marker + CrLf;
    if (auto inBlock = withMarkerInScriptBlock(text, marker, scriptLanguageID, false))
        return *inBlock;
    const QString tag = scriptLanguageID == JavaScriptLanguage ? QStringLiteral("<script language=\"JavaScript\">")
                                                               : QStringLiteral("<script language=\"VBScript\">");
    return text + CrLf + tag + CrLf + marker + CrLf + QStringLiteral("</script>") + CrLf;
}

// What tells where a procedure's marker goes: its class's name and, in a
// page, the script language of the procedure of that name stored last.
struct MarkerPlace
{
    QString className;
    int scriptLanguageID = 0;
};

std::optional<MarkerPlace> markerPlace(const Library &lib, int code, int classID, const QString &name)
{
    const auto rs = runQuery(lib, code,
                             QStringLiteral("SELECT c.className, (SELECT l.languageID FROM tblCode cd "
                                            "JOIN tblCode_Link_Language l ON l.codeID = cd.codeID "
                                            "WHERE cd.classID = c.classID AND cd.codeName = ?2 COLLATE BINARY "
                                            "ORDER BY cd.codeID DESC LIMIT 1) FROM tblClass c WHERE c.classID = ?1"),
                             {classID, name});
    if (!rs)
        return std::nullopt;
    if (rs->isEmpty())
        return MarkerPlace{};
    return MarkerPlace{rs->value(0, 0).toString(), rs->value(0, 1).toInt()};
}

// Where a new, copied or moved-in procedure's marker goes in its class's
// text. className and scriptLanguageID (a page procedure's own script
// language, 0 for the page's) tell which class body or server block.
QString withMarkerAdded(int languageID, const QString &text, const QString &marker, const QString &className,
                        int scriptLanguageID)
{
    if (languageID == 6)
        return withPageMarkerAdded(text, marker, scriptLanguageID);
    if (languageID == 9)
        return withHtmlMarkerAdded(text, marker, scriptLanguageID);
    // A Java or C# class keeps its methods inside its body: the marker goes
    // on a line of its own before the class's closing brace, with an empty
    // line between it and the brace.
    if (languageID == 2) {
        if (text.isEmpty())
            return marker + CrLf;
        const qsizetype brace = classClosingBrace(text, className);
        if (brace >= 0) {
            qsizetype lineStart = brace;
            while (lineStart > 0 && isIndent(text.at(lineStart - 1)))
                --lineStart;
            if (lineStart == 0 || isLineBreak(text.at(lineStart - 1)))
                return QString(text).insert(lineStart, marker + CrLf + CrLf);
            return QString(text).insert(brace, CrLf + marker + CrLf + CrLf);
        }
    }
    // So does a VBScript class: the marker goes on a line before "End Class".
    if (markerFormOf(languageID) == MarkerForm::VB) {
        if (const auto endClass = lastEndClassLine(text))
            return QString(text).insert(*endClass, marker + CrLf + CrLf);
    }
    return text + CrLf + marker + CrLf;
}

// The script language a page runs a procedure of this language in: a
// language of the user's that bears a script language's name ("JScript")
// is that one. Nothing after a reported failure.
std::optional<int> pageScriptLanguageOf(const Library &lib, int code, int languageID)
{
    if (languageID <= 0 || languageID == JavaScriptLanguage || languageID == VBScriptLanguage)
        return languageID;
    const auto rs = runQuery(lib, code, QStringLiteral("SELECT language FROM tblLanguage WHERE languageID = ?1"),
                             {languageID});
    if (!rs)
        return std::nullopt;
    const int named = rs->isEmpty() ? 0 : scriptLanguageNamed(rs->value(0, 0).toString());
    return named != 0 ? named : languageID;
}

// The class's text with the marker of a new, copied or moved-in procedure
// added where withMarkerAdded puts it. scriptLanguageID: the procedure's
// own script language when the caller knows it (a copy, a move, a new
// procedure of the editor); 0 takes the one stored for the procedure of
// that name. Nothing after a reported failure.
std::optional<QString> textWithMarkerAdded(const Library &lib, int code, int languageID, int classID,
                                           const QString &text, const QString &name, int scriptLanguageID)
{
    const auto place = markerPlace(lib, code, classID, name);
    if (!place)
        return std::nullopt;
    int script = scriptLanguageID > 0 ? scriptLanguageID : place->scriptLanguageID;
    if (languageID == 6 || languageID == 9) {
        const auto known = pageScriptLanguageOf(lib, code, script);
        if (!known)
            return std::nullopt;
        script = *known;
    }
    return withMarkerAdded(languageID, text, procedureMarker(markerFormOf(languageID), name), place->className, script);
}

// The end of the line that starts at or after `at`, its line end included.
qsizetype endOfLine(const QString &text, qsizetype at)
{
    while (at < text.size() && !isLineBreak(text.at(at)))
        ++at;
    if (at < text.size() && text.at(at) == u'\r')
        ++at;
    if (at < text.size() && text.at(at) == u'\n')
        ++at;
    return at;
}

qsizetype startOfLine(const QString &text, qsizetype at)
{
    while (at > 0 && !isLineBreak(text.at(at - 1)))
        --at;
    return at;
}

using Line = MarkerText::Line;
constexpr Line NoLine = MarkerText::End;

// The lines of a text that hold more than blanks, trimmed.
QStringList filledLines(const QString &text)
{
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line.toString();
    }
    return lines;
}

// From `at` on (a line, or the text's end): past the lines of the text that
// match `lines` in order, blank lines skipped; the line after the last
// matched one.
Line pastMatchingLines(const MarkerText &text, Line at, const QStringList &lines)
{
    Line end = at;
    for (const QString &wanted : lines) {
        Line next = end;
        for (; next != NoLine; next = text.next(next)) {
            const QStringView line = text.content(next).trimmed();
            if (!line.isEmpty()) {
                if (line != wanted)
                    return end;
                end = text.next(next);
                break;
            }
        }
        if (next == NoLine)
            return end;
    }
    return end;
}

// Back from line `at`: before the lines of the text that match `lines` from
// their last one back, blank lines skipped; the first matched line.
Line beforeMatchingLines(const MarkerText &text, Line at, const QStringList &lines)
{
    Line start = at;
    for (auto wanted = lines.crbegin(); wanted != lines.crend(); ++wanted) {
        Line previous = text.previous(start);
        for (; previous != NoLine; previous = text.previous(previous)) {
            const QStringView line = text.content(previous).trimmed();
            if (!line.isEmpty()) {
                if (line != *wanted)
                    return start;
                start = previous;
                break;
            }
        }
        if (previous == NoLine)
            return start;
    }
    return start;
}

// Puts a marker's lines in before line `at` (or at the text's end), after
// a line break first when `breakFirst`; they end with one.
void insertMarkerLines(MarkerText &text, Line at, QString lines, bool breakFirst)
{
    if (lines.isEmpty() || !isLineBreak(lines.back()))
        lines += CrLf;
    if (breakFirst)
        lines.prepend(CrLf);
    text.insert(at, lines);
}

// A marker's lines on the line after its neighbour's; next to its nearest
// neighbour, after the lines of `textBetween` that follow that one.
void placeAfter(MarkerText &text, Line neighbour, const QString &lines, const QString *textBetween)
{
    Line end = text.next(neighbour);
    if (textBetween && !textBetween->isEmpty())
        end = pastMatchingLines(text, end, filledLines(*textBetween));
    insertMarkerLines(text, end, lines, end == NoLine && !text.endsWithLineEnd());
}

// A marker's lines on the line before its neighbour's; next to its nearest
// neighbour, before the lines of `textBetween` that come before that one.
void placeBefore(MarkerText &text, Line neighbour, const QString &lines, const QString *textBetween)
{
    Line start = neighbour;
    if (textBetween && !textBetween->isEmpty())
        start = beforeMatchingLines(text, start, filledLines(*textBetween));
    insertMarkerLines(text, start, lines, false);
}

// The first line of a marker's lines.
QStringView firstLineOf(const QString &lines)
{
    qsizetype end = 0;
    while (end < lines.size() && !isLineBreak(lines.at(end)))
        ++end;
    return QStringView(lines).first(end);
}

// Markers placed between two asks whether to stop: a few milliseconds.
constexpr qsizetype MarkersBetweenStops = 256;

bool stopNow(const MarkerStop &stop, qsizetype placed)
{
    return stop && placed % MarkersBetweenStops == 0 && stop();
}

// Places the file's added markers in turn. A marker placed before stands in
// the text: the nearest neighbour before each is looked for no further back
// than the one added before it, and only the first looks on after itself.
// False when stopped.
bool placeFileMarkers(MarkerText &text, const FileMarkers &markers, const MarkerStop &stop)
{
    QList<QStringView> markerLines;
    markerLines.reserve(markers.lines.size());
    for (const QString &lines : markers.lines)
        markerLines << firstLineOf(lines);
    const auto between = [&markers](qsizetype i) {
        static const QString none;
        return i < markers.textBetween.size() ? &markers.textBetween.at(i) : &none;
    };
    for (qsizetype k = 0; k < markers.added.size(); ++k) {
        if (stopNow(stop, k))
            return false;
        const qsizetype i = markers.added.at(k);
        const QString &lines = markers.lines.at(i);
        bool placed = false;
        for (qsizetype j = i - 1; j >= 0 && !placed; --j) {
            const Line found = text.find(markerLines.at(j));
            if (found != NoLine) {
                placeAfter(text, found, lines, j == i - 1 ? between(i) : nullptr);
                placed = true;
            }
        }
        for (qsizetype j = i + 1; j < markerLines.size() && !placed; ++j) {
            const Line found = text.find(markerLines.at(j));
            if (found != NoLine) {
                placeBefore(text, found, lines, j == i + 1 ? between(i + 1) : nullptr);
                placed = true;
            }
        }
        if (!placed)
            insertMarkerLines(text, NoLine, lines, true);
    }
    return true;
}

// The procedure's name, class and class language; nothing when it is not
// stored (without a report) or the read failed (reported).
struct CodePlace
{
    QString name;
    int classID = 0;
    int languageID = 0;
};

std::optional<CodePlace> codePlace(const Library &lib, int code, int codeID)
{
    const auto rs = runQuery(lib, code,
                             QStringLiteral("SELECT cd.codeName, cd.classID, c.languageID FROM tblCode cd "
                                            "LEFT JOIN tblClass c ON c.classID = cd.classID WHERE cd.codeID = ?1"),
                             {codeID});
    if (!rs || rs->isEmpty())
        return std::nullopt;
    return CodePlace{rs->value(0, 0).toString(), rs->value(0, 1).toInt(), rs->value(0, 2).toInt()};
}

// The text without the marker line that holds `at`: the whole line with its
// line end, and the line end that adding the marker brought beside it (the
// empty line after it, or, on the text's last line, the line end before
// it), so that adding and removing a marker leaves the text as it was.
QString withoutMarkerLine(const QString &text, qsizetype at)
{
    qsizetype start = startOfLine(text, at);
    qsizetype end = endOfLine(text, at);
    // A "<% %>" or script block that holds the marker alone, as adding it
    // to a page brought it, goes with it.
    if (start > 0 && end < text.size()) {
        qsizetype previousEnd = start;
        if (previousEnd > 0 && text.at(previousEnd - 1) == u'\n')
            --previousEnd;
        if (previousEnd > 0 && text.at(previousEnd - 1) == u'\r')
            --previousEnd;
        const qsizetype previousStart = startOfLine(text, previousEnd);
        const QStringView previous = QStringView(text).sliced(previousStart, previousEnd - previousStart).trimmed();
        const qsizetype nextEnd = endOfLine(text, end);
        const QStringView next = QStringView(text).sliced(end, nextEnd - end).trimmed();
        const bool percentBlock = previous == u"<%" && next == u"%>";
        const bool scriptBlock = previous.startsWith(u"<script", Qt::CaseInsensitive) && previous.endsWith(u'>')
                                 && next.compare(u"</script>", Qt::CaseInsensitive) == 0;
        if (percentBlock || scriptBlock) {
            start = previousStart;
            end = nextEnd;
        }
    }
    if (end < text.size() && isLineBreak(text.at(end))) {
        end = endOfLine(text, end);
    } else if (end == text.size() && start > 0) {
        --start;
        if (start > 0 && text.at(start) == u'\n' && text.at(start - 1) == u'\r')
            --start;
    }
    return QString(text).remove(start, end - start);
}

// Takes markers out of a class text read inside the open unit; `which` as
// replaceMarker. A text without the marker is not written again.
bool removeMarkerFrom(WriteUnit &unit, int classID, const QString &text, const QString &marker, int which)
{
    const QString changed = changeMarkers(text, marker, which, withoutMarkerLine);
    return changed == text || writeClassDI(unit, classID, changed);
}

bool renameMarkerIn(const Library &lib, WriteUnit &unit, int languageID, int classID, const QString &newName,
                    const QString &oldName, int which)
{
    const MarkerForm form = markerFormOf(languageID);
    const auto text = readClassDI(lib, RenameProcedureMarkerCode, classID);
    if (!text)
        return false;
    if (text->isEmpty()) {
        // A page runs the procedure only inside a script block: the marker
        // goes where an added one would.
        if (form == MarkerForm::Page) {
            const auto placed = textWithMarkerAdded(lib, RenameProcedureMarkerCode, languageID, classID, *text,
                                                    newName, 0);
            return placed && writeClassDI(unit, classID, *placed);
        }
        return writeClassDI(unit, classID, procedureMarker(form, newName) + CrLf);
    }
    const QString changed =
        replaceMarker(*text, procedureMarker(form, oldName), procedureMarker(form, newName), which);
    return changed == *text || writeClassDI(unit, classID, changed);
}

// The names of the text's marker lines in the form, in text order.
QStringList markerNames(const QString &text, MarkerForm form)
{
    QStringList names;
    for (const MarkerLine &line : markerLines(text, form))
        names << line.name;
    return names;
}

} // namespace

MarkerForm markerFormOf(int languageID)
{
    switch (languageID) {
    case 2:
    case 4:
    case 5:
    case 7:
        return MarkerForm::Brace;
    case 6:
    case 9:
        return MarkerForm::Page;
    default:
        return MarkerForm::VB;
    }
}

QString procedureMarker(MarkerForm form, const QString &name)
{
    switch (form) {
    case MarkerForm::Brace: return QStringLiteral("/***Procedure ") + name + QStringLiteral("***/");
    case MarkerForm::Page: return QStringLiteral("<!--**Procedure ") + name + QStringLiteral("**-->");
    case MarkerForm::VB: break;
    }
    return QStringLiteral("'***Procedure ") + name + QStringLiteral("***");
}

QString getClassDI(const Library &lib, int classID)
{
    return readClassDI(lib, GetClassDICode, classID).value_or(QString());
}

bool appendClassDI(Library &lib, int classID, const QString &text)
{
    WriteUnit unit(lib, AppendClassDICode);
    if (!unit)
        return false;
    const auto stored = readClassDI(lib, AppendClassDICode, classID);
    if (!stored)
        return false;
    return writeClassDI(unit, classID, *stored + CrLf + text) && unit.commit();
}

bool addProcedureMarker(Library &lib, int languageID, int classID, const QString &name, int scriptLanguageID)
{
    WriteUnit unit(lib, AddProcedureMarkerCode);
    if (!unit)
        return false;
    const auto text = readClassDI(lib, AddProcedureMarkerCode, classID);
    if (!text)
        return false;
    const auto changed =
        textWithMarkerAdded(lib, AddProcedureMarkerCode, languageID, classID, *text, name, scriptLanguageID);
    return changed && writeClassDI(unit, classID, *changed) && unit.commit();
}

bool renameProcedureMarker(Library &lib, int languageID, int classID, const QString &newName,
                           const QString &oldName, int codeID)
{
    if (newName == oldName)
        return true;
    WriteUnit unit(lib, RenameProcedureMarkerCode);
    if (!unit)
        return false;
    // Without the procedure's identifier its row already holds the new name,
    // so every row still holding the old one is another procedure, and the
    // first marker of the name is the one renamed.
    const auto share = markerShare(lib, RenameProcedureMarkerCode, classID, oldName, codeID);
    return share && renameMarkerIn(lib, unit, languageID, classID, newName, oldName, markersToTouch(*share))
           && unit.commit();
}

bool removeProcedureMarker(Library &lib, int codeID, int languageID)
{
    const MarkerForm form = markerFormOf(languageID);
    WriteUnit unit(lib, RemoveProcedureMarkerCode);
    if (!unit)
        return false;
    const auto rs =
        runSavedQuery(lib, RemoveProcedureMarkerCode, QStringLiteral("qryClassCodeRSByCodeID"), {codeID});
    if (!rs)
        return false;
    if (rs->isEmpty())
        return true;
    const QString text = rs->text(0, u"classDI");
    if (text.isEmpty())
        return true;
    const QString name = rs->text(0, u"codeName");
    const int classID = static_cast<int>(rs->integer(0, u"classID"));
    const auto share = markerShare(lib, RemoveProcedureMarkerCode, classID, name, codeID);
    return share && removeMarkerFrom(unit, classID, text, procedureMarker(form, name), markersToTouch(*share))
           && unit.commit();
}

bool renameCodeWithMarker(Library &lib, int codeID, const QString &newName)
{
    WriteUnit unit(lib, RenameProcedureMarkerCode);
    if (!unit)
        return false;
    const auto place = codePlace(lib, RenameProcedureMarkerCode, codeID);
    if (!place)
        return false;
    return renameCode(lib, codeID, newName)
           && renameProcedureMarker(lib, place->languageID, place->classID, newName, place->name, codeID)
           && unit.commit();
}

bool moveProcedureMarker(Library &lib, int codeID, int fromClassID, const QString &oldName)
{
    WriteUnit unit(lib, AddProcedureMarkerCode);
    if (!unit)
        return false;
    const auto place = codePlace(lib, AddProcedureMarkerCode, codeID);
    if (!place)
        return false;
    if (place->classID == fromClassID)
        return renameProcedureMarker(lib, place->languageID, fromClassID, place->name, oldName, codeID)
               && unit.commit();

    // The row has left the old class: every procedure of the old name there is another one.
    const auto fromLanguage = runSavedQuery(lib, RemoveProcedureMarkerCode,
                                            QStringLiteral("qryLanguageIDByClassID"), {fromClassID});
    if (!fromLanguage)
        return false;
    if (!fromLanguage->isEmpty()) {
        const MarkerForm fromForm = markerFormOf(fromLanguage->value(0, 0).toInt());
        const auto share = markerShare(lib, RemoveProcedureMarkerCode, fromClassID, oldName, codeID);
        const auto text = readClassDI(lib, RemoveProcedureMarkerCode, fromClassID);
        if (!share || !text
            || !removeMarkerFrom(unit, fromClassID, *text, procedureMarker(fromForm, oldName), markersToTouch(*share)))
            return false;
    }
    // In a page it runs in the script it was written in: its own script
    // language, else the language of the class it came from, as a copy's.
    const auto script = runQuery(lib, AddProcedureMarkerCode,
                                 QStringLiteral("SELECT languageID FROM tblCode_Link_Language WHERE codeID = ?1"),
                                 {codeID});
    if (!script)
        return false;
    const int scriptLanguageID = !script->isEmpty() ? script->value(0, 0).toInt()
                                 : !fromLanguage->isEmpty() ? fromLanguage->value(0, 0).toInt()
                                                            : 0;
    return addProcedureMarker(lib, place->languageID, place->classID, place->name, scriptLanguageID) && unit.commit();
}

namespace {

// Every marker line of another form that names one of `names` in the form
// given, each in its place, its indentation kept.
QString withMarkerForm(const QString &text, const QSet<QString> &names, MarkerForm form)
{
    // The marker lines of the other forms, last first, so that each
    // replacement leaves the places of those before it as they were.
    QList<MarkerLine> found;
    for (const MarkerForm other : {MarkerForm::VB, MarkerForm::Brace, MarkerForm::Page}) {
        if (other != form)
            found += markerLines(text, other);
    }
    std::sort(found.begin(), found.end(), [](const MarkerLine &a, const MarkerLine &b) { return a.at > b.at; });
    QString changed = text;
    for (const MarkerLine &line : std::as_const(found)) {
        if (names.contains(line.name))
            changed.replace(line.at, line.size, procedureMarker(form, line.name));
    }
    return changed;
}

} // namespace

bool rewriteProcedureMarkers(Library &lib, int classID, int languageID)
{
    WriteUnit unit(lib, RenameProcedureMarkerCode);
    if (!unit)
        return false;
    const auto text = readClassDI(lib, RenameProcedureMarkerCode, classID);
    const auto rows = runQuery(lib, RenameProcedureMarkerCode,
                               QStringLiteral("SELECT codeName FROM tblCode WHERE classID = ?1"), {classID});
    if (!text || !rows)
        return false;
    QSet<QString> names;
    for (int row = 0; row < rows->rowCount(); ++row)
        names.insert(rows->value(row, 0).toString());
    const QString changed = withMarkerForm(*text, names, markerFormOf(languageID));
    return (changed == *text || writeClassDI(unit, classID, changed)) && unit.commit();
}

QString withMarkersPlaced(const QString &text, const FileMarkers &markers)
{
    MarkerText lines(text);
    placeFileMarkers(lines, markers, {});
    return lines.text();
}

MarkersPlaced placeProcedureMarkers(Library &lib, int classID, const FileMarkers &markers, const MarkerStop &stop)
{
    if (markers.added.isEmpty())
        return MarkersPlaced::Written;
    WriteUnit unit(lib, AppendClassDICode);
    if (!unit)
        return MarkersPlaced::Failed;
    const auto text = readClassDI(lib, AppendClassDICode, classID);
    if (!text)
        return MarkersPlaced::Failed;
    MarkerText lines(*text);
    if (!placeFileMarkers(lines, markers, stop))
        return MarkersPlaced::Stopped;
    return writeClassDI(unit, classID, lines.text()) && unit.commit() ? MarkersPlaced::Written
                                                                        : MarkersPlaced::Failed;
}

namespace {

// The marker of a procedure none of whose neighbours the text holds goes
// where addProcedureMarker puts a new procedure's. Into a Java or C# class
// body or a page's script blocks, where the whole text is read to find the
// place; otherwise at the end, or before a VBScript class's "End Class".
bool addMarkerLine(const Library &lib, MarkerText &text, int languageID, int classID, const QString &name)
{
    if (languageID == 2 || languageID == 6 || languageID == 9) {
        const auto added = textWithMarkerAdded(lib, AddProcedureMarkerCode, languageID, classID, text.text(), name, 0);
        if (!added)
            return false;
        text.setText(*added);
        return true;
    }
    const MarkerForm form = markerFormOf(languageID);
    const QString marker = procedureMarker(form, name);
    if (form == MarkerForm::VB) {
        // The last line that holds more than blanks, when it is "End Class".
        Line last = text.last();
        while (last != NoLine && std::all_of(text.content(last).cbegin(), text.content(last).cend(), isIndent))
            last = text.previous(last);
        if (last != NoLine && text.content(last).trimmed().compare(u"End Class", Qt::CaseInsensitive) == 0) {
            text.insert(last, marker + CrLf + CrLf);
            return true;
        }
    }
    text.insert(NoLine, CrLf + marker + CrLf);
    return true;
}

} // namespace

MarkersPlaced keepProcedureMarkers(Library &lib, int classID, int languageID, const QString &oldText,
                                   const MarkerStop &stop)
{
    WriteUnit unit(lib, AddProcedureMarkerCode);
    if (!unit)
        return MarkersPlaced::Failed;
    const auto text = readClassDI(lib, AddProcedureMarkerCode, classID);
    const auto rows = runQuery(lib, AddProcedureMarkerCode,
                               QStringLiteral("SELECT codeName FROM tblCode WHERE classID = ?1 ORDER BY codeID"),
                               {classID});
    if (!text || !rows)
        return MarkersPlaced::Failed;
    const MarkerForm form = markerFormOf(languageID);
    // How many markers each name has in the new text, against how many
    // procedures bear it.
    const QStringList newNames = markerNames(*text, form);
    QSet<QString> placed(newNames.cbegin(), newNames.cend());
    QHash<QString, int> present;
    for (const QString &name : newNames)
        ++present[name];
    QStringList missing;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString name = rows->value(row, 0).toString();
        if (present[name]-- <= 0)
            missing << name;
    }
    if (missing.isEmpty())
        return unit.commit() ? MarkersPlaced::Written : MarkersPlaced::Failed;

    // Each missing procedure's neighbours are the markers of the old text,
    // its own name's aside: before it the nearest the text holds, else
    // after it. Where each name stood in the old text, how many of the old
    // markers name a procedure the new text or a marker kept gave a place
    // (the neighbours that count), and which old markers the text holds.
    const QStringList oldOrder = markerNames(oldText, form);
    QHash<QString, QList<qsizetype>> oldPlaces;
    for (qsizetype i = 0; i < oldOrder.size(); ++i)
        oldPlaces[oldOrder.at(i)].append(i);
    qsizetype placedOld = 0;
    for (const QString &name : oldOrder)
        placedOld += placed.contains(name) ? 1 : 0;
    MarkerText changed(*text);
    std::set<qsizetype> held;
    int heldAsOf = -1;
    const auto findHeld = [&] {
        held.clear();
        for (qsizetype i = 0; i < oldOrder.size(); ++i) {
            if (changed.find(procedureMarker(form, oldOrder.at(i))) != NoLine)
                held.insert(i);
        }
        heldAsOf = changed.rewrites();
    };
    findHeld();

    for (qsizetype k = 0; k < missing.size(); ++k) {
        if (stopNow(stop, k))
            return MarkersPlaced::Stopped;
        const QString &name = missing.at(k);
        const QString marker = procedureMarker(form, name);
        const auto own = oldPlaces.constFind(name);
        const qsizetype self = own == oldPlaces.cend() ? -1 : own->first();
        const qsizetype ownPlaces = own == oldPlaces.cend() ? 0 : own->size();
        // Beside its old neighbours when the new text has any of them;
        // otherwise where a new procedure's marker goes.
        const bool neighbour = self >= 0 && placedOld - (placed.contains(name) ? ownPlaces : 0) > 0;
        if (!placed.contains(name)) {
            placed.insert(name);
            placedOld += ownPlaces;
        }
        const QString lines = marker + CrLf;
        if (!neighbour) {
            if (!addMarkerLine(lib, changed, languageID, classID, name))
                return MarkersPlaced::Failed;
        } else if (const auto before = held.lower_bound(self); before != held.cbegin()) {
            // No old marker before the first of its name bears its name.
            placeAfter(changed, changed.find(procedureMarker(form, oldOrder.at(*std::prev(before)))), lines, nullptr);
        } else {
            auto after = held.upper_bound(self);
            while (after != held.cend() && oldOrder.at(*after) == name)
                ++after;
            if (after != held.cend())
                placeBefore(changed, changed.find(procedureMarker(form, oldOrder.at(*after))), lines, nullptr);
            else
                insertMarkerLines(changed, NoLine, lines, true);
        }
        // The text holds the marker now; an insertion that changed what was
        // there may have changed which others it holds.
        if (changed.rewrites() != heldAsOf) {
            findHeld();
        } else if (own != oldPlaces.cend()) {
            for (const qsizetype i : *own)
                held.insert(i);
        }
    }
    return writeClassDI(unit, classID, changed.text()) && unit.commit() ? MarkersPlaced::Written
                                                                          : MarkersPlaced::Failed;
}

} // namespace larkspan::datastore
