/*
 * Keeps a text as a linked list of lines, each with its own line end, so that marker lines can be
 * found by their content and new lines put in between without rebuilding the whole text. Lines
 * live in m_lines and are joined by previous/next indexes, and m_byText chains every line of equal
 * trimmed content through nextSame. Line contents are views into m_text or into blocks that keep()
 * copies inserted text into, so that storage must outlive every line. Each line's gap and original
 * flag give its order in the text without walking the list. Only setText and the joining case of
 * insert lay out all the lines anew.
 */
#include "markertext.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace larkspan::datastore {

namespace {

// Text put in is kept in blocks of at least this many characters.
constexpr qsizetype KeptBlock = 64 * 1024;

bool isIndent(QChar c)
{
    return c == u' ' || c == u'\t';
}

qsizetype leadingIndent(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && isIndent(text.at(n)))
        ++n;
    return n;
}

// For a text of only spaces and tabs this counts the whole text, the same as leadingIndent.
qsizetype trailingIndent(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && isIndent(text.at(text.size() - 1 - n)))
        ++n;
    return n;
}

// The text without the spaces and tabs around it.
QStringView withoutIndent(QStringView text)
{
    // A line of only spaces and tabs yields the empty view, so blank lines are never indexed or
    // found.
    const qsizetype lead = leadingIndent(text);
    if (lead == text.size())
        return {};
    return text.sliced(lead, text.size() - lead - trailingIndent(text));
}

// True when the marker stands alone on the line: the line is the marker with
// only spaces or tabs before and after it. The caller knows that both are
// the same text once their own spaces and tabs around it are left out.
bool standsAloneOn(QStringView line, QStringView marker)
{
    // The marker may carry its own indentation. The line needs at least as much, and its innermost
    // spaces and tabs must equal the marker's. For example, marker "  X" on line "\t  X" gives
    // lineLead 3 and markerLead 2, and line.sliced(1, 2) is "  ", which matches.
    const qsizetype markerLead = leadingIndent(marker);
    const qsizetype markerTrail = trailingIndent(marker);
    const qsizetype lineLead = leadingIndent(line);
    const qsizetype lineTrail = trailingIndent(line);
    return lineLead >= markerLead && lineTrail >= markerTrail
        && line.sliced(lineLead - markerLead, markerLead) == marker.first(markerLead)
        && line.sliced(line.size() - lineTrail, markerTrail) == marker.last(markerTrail);
}

} // namespace

MarkerText::MarkerText(const QString &text)
{
    build(text);
}

// Unlike the constructor, counts each rebuild in m_rewrites.
void MarkerText::setText(const QString &text)
{
    build(text);
    ++m_rewrites;
}

// Cuts at CR, LF or CRLF, taking CRLF as one end. "a\r\nb" gives ("a", CrLf) and ("b", None). The
// text's end yields a piece only when characters follow the last line end, so the empty text
// yields none.
template <class OnPiece>
void MarkerText::split(QStringView text, OnPiece piece)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        Ending ending = c == u'\n' ? Ending::Lf : Ending::Cr;
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ending = Ending::CrLf;
        piece(Piece{text.sliced(start, i - start), ending});
        i += ending == Ending::CrLf ? 2 : 1;
        start = i;
    }
    if (start < n)
        piece(Piece{text.sliced(start), Ending::None});
}

QStringView MarkerText::endingText(Ending ending)
{
    switch (ending) {
    case Ending::Cr: return u"\r";
    case Ending::Lf: return u"\n";
    case Ending::CrLf: return u"\r\n";
    case Ending::None: break;
    }
    return {};
}

// Counts the lines first so both containers are reserved once. Each original line's gap is its own
// index, and m_originals, the count, is the gap of lines later added at the end. The kept blocks
// are cleared because every line now views m_text.
void MarkerText::build(const QString &text)
{
    m_text = text;
    m_kept.clear();
    m_keptNext = nullptr;
    m_keptLeft = 0;
    m_lines.clear();
    m_byText.clear();
    m_first = End;
    m_last = End;
    qsizetype lines = 0;
    split(m_text, [&lines](const Piece &) { ++lines; });
    m_lines.reserve(size_t(lines));
    m_byText.reserve(lines);
    m_originals = static_cast<int>(lines);
    split(m_text, [this](const Piece &piece) { link(add(piece, static_cast<int>(m_lines.size()), true), End); });
}

// The node is indexed but not yet linked; the caller links it.
MarkerText::Line MarkerText::add(Piece piece, int gap, bool original)
{
    const Line line = static_cast<Line>(m_lines.size());
    m_lines.push_back(Node{piece.content, piece.ending, End, End, End, gap, original});
    index(line);
    return line;
}

// Puts the line just before `before`, or last when `before` is End.
void MarkerText::link(Line line, Line before)
{
    Node &node = m_lines[size_t(line)];
    const Line after = before == End ? m_last : m_lines[size_t(before)].previous;
    node.previous = after;
    node.next = before;
    if (after == End)
        m_first = line;
    else
        m_lines[size_t(after)].next = line;
    if (before == End)
        m_last = line;
    else
        m_lines[size_t(before)].previous = line;
}

// The chain follows the order lines were added, not their order in the text.
void MarkerText::index(Line line)
{
    const QStringView key = withoutIndent(content(line));
    if (key.isEmpty())
        return;
    SameLines &same = m_byText[key];
    if (same.last == End)
        same.first = line;
    else
        m_lines[size_t(same.last)].nextSame = line;
    same.last = line;
}

// Walks the chain to find the line's predecessor, and drops the map entry once its chain is empty.
void MarkerText::unindex(Line line)
{
    const QStringView key = withoutIndent(content(line));
    const auto it = m_byText.find(key);
    if (key.isEmpty() || it == m_byText.end())
        return;
    Line before = End;
    for (Line other = it->first; other != End && other != line; other = m_lines[size_t(other)].nextSame)
        before = other;
    const Line after = m_lines[size_t(line)].nextSame;
    m_lines[size_t(line)].nextSame = End;
    if (before == End)
        it->first = after;
    else
        m_lines[size_t(before)].nextSame = after;
    if (it->last == line)
        it->last = before;
    if (it->first == End)
        m_byText.erase(it);
}

// When the current block has too little room, the rest of it is left unused and a new block of at
// least KeptBlock characters, or of the text's size, is taken. Blocks stay until build, and their
// storage never moves, so the returned views stay valid.
QStringView MarkerText::keep(QStringView text)
{
    if (m_keptLeft < text.size()) {
        const qsizetype size = std::max(KeptBlock, text.size());
        m_kept.push_back(std::make_unique<char16_t[]>(size_t(size)));
        m_keptNext = m_kept.back().get();
        m_keptLeft = size;
    }
    std::memcpy(m_keptNext, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    const QStringView kept(m_keptNext, text.size());
    m_keptNext += text.size();
    m_keptLeft -= text.size();
    return kept;
}

QString MarkerText::text() const
{
    qsizetype size = 0;
    for (Line line = m_first; line != End; line = next(line))
        size += content(line).size() + endingText(m_lines[size_t(line)].ending).size();
    QString text;
    text.reserve(size);
    for (Line line = m_first; line != End; line = next(line))
        text.append(content(line)).append(endingText(m_lines[size_t(line)].ending));
    return text;
}

bool MarkerText::endsWithLineEnd() const
{
    return m_last != End && m_lines[size_t(m_last)].ending != Ending::None;
}

// Lines put in before original line g carry gap g and come after original g - 1 and before
// original g.
bool MarkerText::comesBefore(Line a, Line b) const
{
    const Node &x = m_lines[size_t(a)];
    const Node &y = m_lines[size_t(b)];
    if (x.gap != y.gap)
        return x.gap < y.gap;
    // The lines put in before an original line come before it.
    if (x.original || y.original)
        return y.original && !x.original;
    // Two lines put in before the same original line: from each in turn, on
    // until one meets the other or that original line.
    for (Line p = a, q = b;;) {
        p = next(p);
        if (p == b)
            return true;
        if (p == End || m_lines[size_t(p)].original)
            return false;
        q = next(q);
        if (q == a)
            return false;
        if (q == End || m_lines[size_t(q)].original)
            return true;
    }
}

// Among the lines of equal trimmed content, the first in text order that the marker stands alone
// on. The chain's order may differ from the text's, hence comesBefore. End when none is found, or
// when the marker is blank.
MarkerText::Line MarkerText::find(QStringView marker) const
{
    const QStringView key = withoutIndent(marker);
    if (key.isEmpty())
        return End;
    const auto it = m_byText.constFind(key);
    if (it == m_byText.cend())
        return End;
    Line found = End;
    for (Line line = it->first; line != End; line = m_lines[size_t(line)].nextSame) {
        if (standsAloneOn(content(line), marker) && (found == End || comesBefore(line, found)))
            found = line;
    }
    return found;
}

void MarkerText::insert(Line before, QStringView lines)
{
    if (lines.isEmpty())
        return;
    const Line after = before == End ? m_last : previous(before);
    // When the text to insert ends without a line end, it would join the following line.
    const bool endsOpen = !(lines.back() == u'\r' || lines.back() == u'\n');
    // Where the lines would join a line end beside them into one (a CR
    // before, an LF after), or run on into the line after, the lines are
    // taken anew from the whole text.
    const bool joins = (after != End && m_lines[size_t(after)].ending == Ending::Cr && lines.front() == u'\n')
                       || (before != End && endsOpen)
                       || (before != End && lines.back() == u'\r' && content(before).isEmpty()
                           && m_lines[size_t(before)].ending == Ending::Lf);
    // Rebuilds from the whole text, with the lines placed before `before` or at the end, so the
    // split reads the merged line ends as they will be read again.
    if (joins) {
        QString whole;
        for (Line line = m_first; line != End; line = next(line)) {
            if (line == before)
                whole += lines;
            whole.append(content(line)).append(endingText(m_lines[size_t(line)].ending));
        }
        if (before == End)
            whole += lines;
        setText(whole);
        return;
    }
    // Only the last line can lack a line end, so this case arises when appending at the end.
    if (after != End && m_lines[size_t(after)].ending == Ending::None) {
        // At the end of a text whose last line has no line end: that line
        // goes on with the lines.
        QString joined = content(after).toString();
        joined += lines;
        bool first = true;
        // The first piece becomes the old last line's content, re-indexed only if it changed. The
        // later pieces are appended as new lines with gap m_originals.
        split(keep(joined), [&](const Piece &piece) {
            if (!std::exchange(first, false)) {
                link(add(piece, m_originals, false), End);
                return;
            }
            if (piece.content != content(after)) {
                unindex(after);
                m_lines[size_t(after)].content = piece.content;
                index(after);
                ++m_rewrites;
            }
            m_lines[size_t(after)].ending = piece.ending;
        });
        return;
    }
    const int gap = before == End ? m_originals : m_lines[size_t(before)].gap;
    split(keep(lines), [&](const Piece &piece) { link(add(piece, gap, false), before); });
}

} // namespace larkspan::datastore
