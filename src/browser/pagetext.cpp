/*
 * Helpers that measure and test page text, assemble a page from its record and fill topic lists.
 * getTextWidth scans for CR LF line ends to find the widest line and converts it to twips.
 * pageContent builds the page text from the first record's comment and body. fillTopicList builds
 * every row before it touches the list, so a failure leaves the list as it was.
 */
#include "pagetext.h"

#include <QTreeWidget>

#include <limits>

#include <memory>

namespace larkspan::browser {

namespace {
constexpr qint64 TwipsPerCharacter = 121;
constexpr qint64 TabWeight = 8;
// Item data role on column 0 that holds a row's topic key.
constexpr int TopicKeyRole = Qt::UserRole;
} // namespace

int countTabs(QStringView text)
{
    return static_cast<int>(text.count(u'\t'));
}

qint32 getTextWidth(QStringView text)
{
    const qint64 n = text.size();
    const QStringView lineEnd(u"\r\n");
    // Positions here are 0-based; `start` is the first character of a line.
    qsizetype p = text.indexOf(lineEnd);
    qint64 widest = 0;
    // A text that starts with CR LF skips the line scan and measures its whole length.
    if (p == 0) {
        widest = n;
    } else {
        qsizetype start = 0;
        while (p >= 0) {
            const qsizetype len = p - start;
            // Worked example: "ab\tc\r\nxy" (n = 8). The first line has len 4 and one TAB, so w =
            // 4 + 8 = 12, and start becomes 5 at the LF. The last stretch is n - 6 = 2, so the
            // widest is 12, or 1452 twips.
            const qint64 w = len + TabWeight * countTabs(text.mid(start, len));
            widest = std::max(widest, w);
            start = p + 1;   // the character after the CR: the next line counts its LF
            p = text.indexOf(lineEnd, start);
        }
        // The last stretch, from `start` to the end, less one character.
        if (start + 1 < n)
            widest = std::max<qint64>(widest, n - (start + 1));
    }
    const qint64 twips = widest * TwipsPerCharacter;
    // Clamps to the qint32 maximum instead of wrapping.
    return twips > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                      : static_cast<qint32>(twips);
}

bool isBlankPage(QStringView text)
{
    for (const QChar c : text) {
        // Only U+0020 counts as blank, and an empty text is blank.
        if (c != u' ')
            return false;
    }
    return true;
}

std::optional<PageContent> pageContent(const datastore::RecordSet &records)
{
    if (records.isEmpty())
        return std::nullopt;
    PageContent page;
    const QVariant comment = records.value(0, 2);
    // A Null comment adds nothing, not even the CR LF, so the page starts directly with the body.
    if (!comment.isNull())
        page.text = comment.toString() + QStringLiteral("\r\n");
    const QVariant body = records.value(0, 1);
    if (!body.isNull())
        page.text += body.toString();
    const QVariant title = records.value(0, 0);
    // A Null title leaves title empty as nullopt.
    if (!title.isNull())
        page.title = title.toString();
    return page;
}

QString topicKeyOf(const QTreeWidgetItem *row)
{
    return row ? row->data(0, TopicKeyRole).toString() : QString();
}

void fillTopicList(const datastore::RecordSet &records, QTreeWidget &list)
{
    // Columns are looked up by name, so the record set's column order does not matter.
    const int codeName = records.columnIndex(u"codeName");
    const int className = records.columnIndex(u"className");
    const int appName = records.columnIndex(u"appName");
    const int appID = records.columnIndex(u"appID");
    const int classID = records.columnIndex(u"classID");
    const int codeID = records.columnIndex(u"codeID");
    QList<QTreeWidgetItem *> rows;
    // Rows are collected first. On bad_alloc the rows already built are deleted and the exception
    // is rethrown before the list is cleared.
    try {
        for (const int r : datastore::distinctTopics(records)) {
            const QString key = topicKey(records.integer(r, appID), records.integer(r, classID),
                                         records.integer(r, codeID));
            auto row = std::make_unique<QTreeWidgetItem>(QStringList{records.value(r, codeName).toString(),
                                                                     records.value(r, className).toString(),
                                                                     records.value(r, appName).toString()});
            row->setData(0, TopicKeyRole, key);
            // The row is appended while unique_ptr still owns it, so a throwing append cannot leak
            // it; once it is in rows, the catch handler owns it.
            rows.append(row.get());
            row.release();
        }
    } catch (const std::bad_alloc &) {
        qDeleteAll(rows);
        throw;
    }
    // QTreeWidget::clear deletes the old items, and the list then takes ownership of the new rows.
    list.clear();
    list.addTopLevelItems(rows);
}

} // namespace larkspan::browser
