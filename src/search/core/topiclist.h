#pragma once

#include "datastore/connection.h"

#include <QAbstractTableModel>

#include <vector>

namespace larkspan::search {

// The topics a search found, as the search pane lists them: one row per
// topic key (datastore::distinctTopics), in the order of the result, with
// the procedure, class and application names in three columns. The result
// is kept as the search returned it; a row's texts are made only when a
// view asks for them, so a list of a hundred thousand topics costs no more
// to show than the rows on the screen.
class TopicList final : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The topic key of a row, on its first column.
    static constexpr int KeyRole = Qt::UserRole;
    enum Column { Procedure, Class, Application, ColumnCount };

    explicit TopicList(QObject *parent = nullptr);

    // Replaces every row by the topics of `rows` (a search's result); throws
    // std::bad_alloc, the rows unchanged, when there is no memory for them.
    void setRecords(datastore::RecordSet rows);
    // The key of a listed row; empty for a row that is not listed.
    QString keyAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    datastore::RecordSet m_records;
    std::vector<int, datastore::ResultAllocator<int>> m_listed;   // the record of each row
    int m_field[ColumnCount] = {-1, -1, -1};   // the name field of each column
    int m_appID = -1;
    int m_classID = -1;
    int m_codeID = -1;
};

} // namespace larkspan::search
