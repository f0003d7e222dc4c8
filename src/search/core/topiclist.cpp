/*
 * Presents a search's RecordSet as a flat three-column table with one row per distinct topic.
 * m_listed maps each table row to the index of its record. setRecords resolves the column
 * positions by name once, so data() and keyAt() read only the cell asked for. Until setRecords
 * runs, no rows are listed.
 */
#include "topiclist.h"

#include "datastore/search.h"

namespace larkspan::search {

TopicList::TopicList(QObject *parent) : QAbstractTableModel(parent) {}

void TopicList::setRecords(datastore::RecordSet rows)
{
    // Made before the rows are replaced: a list that finds no memory for it
    // (std::bad_alloc) keeps the rows it had.
    auto listed = datastore::distinctTopics(rows);
    // Views drop their indexes at begin and re-read every row after endResetModel, so the swap
    // below is never seen half done.
    beginResetModel();
    m_records = std::move(rows);
    m_listed = std::move(listed);
    // Column positions are looked up by name once per result, not once per cell.
    m_field[Procedure] = m_records.columnIndex(u"codeName");
    m_field[Class] = m_records.columnIndex(u"className");
    m_field[Application] = m_records.columnIndex(u"appName");
    m_appID = m_records.columnIndex(u"appID");
    m_classID = m_records.columnIndex(u"classID");
    m_codeID = m_records.columnIndex(u"codeID");
    endResetModel();
}

QString TopicList::keyAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // r is the record behind the table row, so rows skipped as duplicate topics never reach the
    // key.
    const int r = m_listed[static_cast<size_t>(row)];
    return datastore::topicKey(m_records.integer(r, m_appID), m_records.integer(r, m_classID),
                               m_records.integer(r, m_codeID));
}

int TopicList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_listed.size());
}

int TopicList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TopicList::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are out of range or belong to another model, and any child index, since
    // the table is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_records.value(m_listed[static_cast<size_t>(index.row())], m_field[index.column()]).toString();
    case KeyRole:
        // The key is given only on the Procedure column; the other columns answer an empty
        // QVariant for this role.
        return index.column() == Procedure ? QVariant(keyAt(index.row())) : QVariant();
    default:
        return {};
    }
}

QVariant TopicList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Procedure: return QStringLiteral("Procedure");
    case Class: return QStringLiteral("Class");
    case Application: return QStringLiteral("Application");
    default: return {};
    }
}

} // namespace larkspan::search
