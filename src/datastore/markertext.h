#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace larkspan::datastore {

// A class text held as its lines, for marker lines put into it one after
// another (a re-import that places the markers of thousands of procedures):
// a marker line is found through an index of the lines, not by a search of
// the whole text, and a line put in moves none of the others. The text it
// gives back is the one the same insertions make on the whole string. A
// line ends at a CR, an LF or a CR LF; the last one may have no line end.
// The lines are read where they stand, in the text it was given and in the
// text put in, not copied one by one.
class MarkerText
{
public:
    using Line = int;                 // a line's handle
    static constexpr Line End = -1;   // the place after the last line

    explicit MarkerText(const QString &text);

    QString text() const;
    // The text ends with a line end (false for an empty text).
    bool endsWithLineEnd() const;

    Line first() const { return m_first; }
    Line last() const { return m_last; }
    Line next(Line line) const { return m_lines[size_t(line)].next; }
    Line previous(Line line) const { return m_lines[size_t(line)].previous; }
    // The line without its line end.
    QStringView content(Line line) const { return m_lines[size_t(line)].content; }

    // The first line, in the text's order, that the marker stands alone on:
    // only spaces or tabs before and after it. End when there is none.
    Line find(QStringView marker) const;

    // Puts `lines` in before `before` (End: after the last line), exactly as
    // inserting it into the string at that line's start would.
    void insert(Line before, QStringView lines);
    // Takes the lines of a whole text anew (a change made on the string);
    // every handle is void.
    void setText(const QString &text);

    // How often a line already in the text changed with a change: the last
    // line, which had no line end, ran on into what was put after it, or
    // all lines were taken anew (setText, or an insertion that joined a
    // line end beside it into one, or ran on into the line after it; every
    // handle is void then). What was found in the text before may have
    // changed.
    int rewrites() const { return m_rewrites; }

private:
    enum class Ending : quint8 { None, Cr, Lf, CrLf };
    struct Node
    {
        QStringView content;
        Ending ending = Ending::None;
        Line previous = End;
        Line next = End;
        Line nextSame = End;   // the next line put in with the same key
        // The original line this one stands before (the number of original
        // lines for one after them all); for an original line its own number.
        int gap = 0;
        bool original = false;
    };
    struct Piece
    {
        QStringView content;
        Ending ending = Ending::None;
    };

    // Calls `piece` for each line of the text, in order.
    template <class OnPiece>
    static void split(QStringView text, OnPiece piece);
    static QStringView endingText(Ending ending);
    void build(const QString &text);
    Line add(Piece piece, int gap, bool original);
    void link(Line line, Line before);
    void index(Line line);
    void unindex(Line line);
    // Keeps text put in where it stays: its lines are read there.
    QStringView keep(QStringView text);
    // True when line a comes before line b in the text.
    bool comesBefore(Line a, Line b) const;

    QString m_text;   // the text the lines were first read from
    // Text put in since, in blocks that never move.
    std::vector<std::unique_ptr<char16_t[]>> m_kept;
    char16_t *m_keptNext = nullptr;   // where the last block has room
    qsizetype m_keptLeft = 0;         // for so many characters
    std::vector<Node> m_lines;
    Line m_first = End;
    Line m_last = End;
    int m_originals = 0;
    int m_rewrites = 0;
    // The first and the last line put in of each text without the spaces
    // and tabs around it (the others follow the first through nextSame);
    // blank lines are left out.
    struct SameLines
    {
        Line first = End;
        Line last = End;
    };
    QHash<QStringView, SameLines> m_byText;
};

} // namespace larkspan::datastore
