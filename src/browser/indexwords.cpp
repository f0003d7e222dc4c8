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
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_rest ? m_announced : m_words.size());
}

QVariant IndexWordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.row() >= m_words.size())
        settle(Settle::Later);
    if (index.row() >= m_words.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_words.at(index.row()).toString();
    return {};
}

QStringView IndexWordModel::word(int row) const
{
    settle(Settle::Announce);
    return m_words.at(row);
}

int IndexWordModel::count() const
{
    settle(Settle::Announce);
    return static_cast<int>(m_words.size());
}

void IndexWordModel::settle(Settle how) const
{
    auto *self = const_cast<IndexWordModel *>(this);
    if (m_rest) {
        std::optional<PackedWords> all = m_rest->finish();
        m_rest.reset();
        if (all && all->size() == m_announced) {
            m_words = std::move(*all);
            return;
        }
        m_differing = all ? std::move(*all) : PackedWords();
        if (how == Settle::Later) {
            QMetaObject::invokeMethod(self, &IndexWordModel::resetToArrived, Qt::QueuedConnection);
            return;
        }
    }
    if (m_differing && how == Settle::Announce)
        self->resetToArrived();
}

void IndexWordModel::resetToArrived()
{
    if (!m_differing)
        return;
    beginResetModel();
    m_words = std::move(*m_differing);
    m_differing.reset();
    endResetModel();
}

void IndexWordModel::setWords(PackedWords words)
{
    beginResetModel();
    m_rest.reset();
    m_differing.reset();
    m_words = std::move(words);
    endResetModel();
}

void IndexWordModel::setWords(PackedWords first, qsizetype count, std::unique_ptr<WordsToCome> rest)
{
    beginResetModel();
    m_differing.reset();
    m_words = std::move(first);
    m_announced = count;
    m_rest = std::move(rest);
    endResetModel();
}

void IndexWordModel::insertWord(int row, QStringView word)
{
    settle(Settle::Announce);
    beginInsertRows({}, row, row);
    m_words.insert(row, word);
    endInsertRows();
}

void IndexWordModel::removeWords(int first, int last)
{
    settle(Settle::Announce);
    beginRemoveRows({}, first, last);
    m_words.remove(first, last);
    endRemoveRows();
}

} // namespace larkspan::browser
