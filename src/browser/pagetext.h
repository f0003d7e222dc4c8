#pragma once

#include "datastore/connection.h"
#include "datastore/messageservice.h"
#include "datastore/search.h"

#include <QString>
#include <QStringView>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace larkspan::browser {

// The page's text as the library stores it, line ends CR LF.

// TAB characters in the text.
int countTabs(QStringView text);

// The width in twips of the page's widest line, for the right margin of a
// page that does not wrap: 121 twips per character, a TAB counting 8 more
// characters. A text that begins with a line break measures its whole
// length; the last line's TABs are not weighted and every line after the
// first counts its LF. Whole numbers up to 32 bits; a larger width is
// clamped.
qint32 getTextWidth(QStringView text);

// Blank only when nothing but spaces: a line break or a TAB is content.
bool isBlankPage(QStringView text);

// A page record by position: 0 the title, 1 the text (code or declaration
// text), 2 the comment, which may be Null.
struct PageContent
{
    QString text;                 // comment + CR LF when there is one, then the text
    std::optional<QString> title; // nothing when the title is Null
};
// Nothing when the record set has no record.
std::optional<PageContent> pageContent(const datastore::RecordSet &records);

using datastore::topicKey;
// The key of a row of a topic list; empty for a row without one.
QString topicKeyOf(const QTreeWidgetItem *row);

// Replaces the list's rows by one row per record: procedure name, class,
// application, keyed by topicKey. A record whose key is already listed is
// skipped. Throws std::bad_alloc, the list unchanged, when there is no
// memory for the rows.
void fillTopicList(const datastore::RecordSet &records, QTreeWidget &list);

} // namespace larkspan::browser
