#pragma once

#include "importplan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace larkspan::importexport {

// Comments, authors and dates as a parser gathers them. Every comment line a
// parser keeps for an item also feeds two extractions: the item's authors
// (from "Author:", "Programmer:" and "Programer:" lines and from "Created"
// and "Modified" lines) and its dates (from "Date:" lines and the same
// "Created"/"Modified" lines). Texts are the UTF-8 bytes of sourcebytes.h.

using DateTest = std::function<bool(const QString &)>;

class NotesBuilder
{
public:
    explicit NotesBuilder(const DateTest *isDate = nullptr) : m_isDate(isDate) {}

    // Adds one comment line (followed by CR LF) and extracts from it. With an
    // empty line nothing is added and the whole comment is examined instead
    // (brace-language parsers call it so once per comment block). Of the
    // rules "Created/Modified", author label and "Date:" only the first that
    // applies is used: authors are those of the last author line, dates add up.
    void addCommentLine(QByteArrayView line);
    // A whole comment block at once, as the brace languages gather it: the
    // comment becomes the block (its lines already end with CR LF) and the
    // block is examined as one text.
    void setCommentBlock(QByteArrayView block);

    const QByteArray &comment() const { return m_comment; }
    bool commentEmpty() const { return m_comment.isEmpty(); }
    const AuthorTriples &authors() const { return m_authors; }
    const QString &dates() const { return m_dates; }

    // Takes the comment text away (the VB header phase moves a waiting
    // comment into the declaration text); authors and dates stay.
    QByteArray takeComment();
    // Hands this item's comment, authors and dates, each where the receiver
    // has none of its own, to the receiver, and empties all three here.
    void handOverTo(NotesBuilder &receiver);
    void clear();

    ItemNotes notes() const;

private:
    const DateTest *m_isDate;
    QByteArray m_comment;
    AuthorTriples m_authors;
    QString m_dates;
};

// The single rules, public for their tests.

// The "Created ..."/"Modified ..." rule on one text: a date and a name
// separated by ":", ",", "by" or "on", in either order. Changes authors
// and dates only when one of the two parts is a date.
void parseCreatedModified(QByteArrayView text, const DateTest *isDate, AuthorTriples &authors, QString &dates);
// The authors of an author line: the text after its label (up to the line's
// end), split at ";", each piece a person's name; pieces that give no name
// are left out.
AuthorTriples parseAuthors(QByteArrayView text);
QByteArrayView getAuthorText(QByteArrayView text);
// (first, middle, last) of "First Middle Last" or "Last, First Middle";
// empty when the first or the last name comes out empty.
QStringList splitPersonName(QByteArrayView text);
// 1-based position of the first (mode 1) or last (mode 2) blank, TAB, LF or
// CR; 0 when there is none.
qsizetype findWhitespace(QByteArrayView text, int mode);
// The text after the "Date:" label, trimmed; empty without the label.
QByteArrayView getDateText(QByteArrayView text);
// A separator line: a run of ten equal punctuation characters (see
// separatorRuns()) whose first occurrence begins at position 1 to 5.
bool hasSeparatorRun(QByteArrayView text);
bool isCommentLabel(QByteArrayView text);
bool isLabelLine(QByteArrayView text, int separatorCount, int commentLineNo);
// The text without leading and trailing characters other than letters and
// digits. Letters of any script count, so "José" keeps its "é".
QByteArrayView trimToAlphanumeric(QByteArrayView text);

} // namespace larkspan::importexport
