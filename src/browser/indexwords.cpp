#include "indexwords.h"

namespace larkspan::browser {

qsizetype PackedWords::startOf(qsizetype row) const
{
    return row < size() ? static_cast<qsizetype>(m_starts[row]) : m_chars.size();
}

QStringView PackedWords::at(qsizetype row) const
{
    const qsizetype start = startOf(row);
    return QStringView(m_chars).mid(start, startOf(row + 1) - start);
}

void PackedWords::append(QStringView word)
{
    m_starts.push_back(static_cast<quint32>(m_chars.size()));
    m_chars.append(word);
}

void PackedWords::insert(qsizetype row, QStringView word)
{
    const qsizetype start = startOf(row);
    m_chars.insert(start, word);
    auto at = m_starts.insert(m_starts.begin() + row, static_cast<quint32>(start));
    for (auto it = at + 1; it != m_starts.end(); ++it)
        *it += static_cast<quint32>(word.size());
}

void PackedWords::remove(qsizetype first, qsizetype last)
{
    const qsizetype start = startOf(first);
    const qsizetype length = startOf(last + 1) - start;
    m_chars.remove(start, length);
    auto from = m_starts.erase(m_starts.begin() + first, m_starts.begin() + last + 1);
    for (auto it = from; it != m_starts.end(); ++it)
        *it -= static_cast<quint32>(length);
}

void PackedWords::squeeze()
{
    m_chars.squeeze();
    m_starts.squeeze();
}

int IndexWordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant IndexWordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return word(index.row()).toString();
    return {};
}

void IndexWordModel::setWords(PackedWords words)
{
    beginResetModel();
    m_words = std::move(words);
    endResetModel();
}

void IndexWordModel::insertWord(int row, QStringView word)
{
    beginInsertRows({}, row, row);
    m_words.insert(row, word);
    endInsertRows();
}

void IndexWordModel::removeWords(int first, int last)
{
    beginRemoveRows({}, first, last);
    m_words.remove(first, last);
    endRemoveRows();
}

} // namespace larkspan::browser
