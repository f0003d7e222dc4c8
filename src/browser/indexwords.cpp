/*
 * Keeps the index pane's words packed in one buffer and serves them to the list view as a Qt
 * model. PackedWords stores the characters end to end, with a start offset for each row, so
 * inserting or removing a row moves offsets rather than strings. At start-up IndexWordModel may
 * hold only the first words plus a WordsToCome for the rest; settle() takes the rest in before any
 * count, word lookup or change, and resets the model when the arrived list does not match the
 * announced count. mergeWords adds a batch in one pass and carries the persistent indexes along.
 */
#include "indexwords.h"

#include "datastore/textmatch.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace larkspan::browser {

qsizetype PackedWords::startOf(qsizetype row) const
{
    // Past the last row this answers the total length, so startOf(size()) is the end of the last
    // word and at() needs no special case for it.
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

void PackedWords::append(const PackedWords &from, qsizetype first, qsizetype end)
{
    if (first >= end)
        return;
    const qsizetype start = from.startOf(first);
    // The subtraction may wrap as unsigned, but adding it to each start wraps back: with starts
    // [0, 3, 7] over "catdogsfish", appending rows 1 to 3 to an empty list gives starts [0, 4]
    // over "dogsfish".
    const auto shift = static_cast<quint32>(m_chars.size()) - static_cast<quint32>(start);
    for (qsizetype row = first; row < end; ++row)
        m_starts.push_back(from.m_starts[row] + shift);
    m_chars.append(QStringView(from.m_chars).mid(start, from.startOf(end) - start));
}

void PackedWords::insert(qsizetype row, QStringView word)
{
    // Inserting at size() appends, since startOf then answers the end. Every later start moves by
    // the word's length: "ant" at row 0 of starts [0, 3] gives [0, 3, 6].
    const qsizetype start = startOf(row);
    m_chars.insert(start, word);
    auto at = m_starts.insert(m_starts.begin() + row, static_cast<quint32>(start));
    for (auto it = at + 1; it != m_starts.end(); ++it)
        *it += static_cast<quint32>(word.size());
}

void PackedWords::remove(qsizetype first, qsizetype last)
{
    // The rows first to last are one run of characters, from the start of first to the start of
    // last + 1; the starts after the erased ones move back by that run's length.
    const qsizetype start = startOf(first);
    const qsizetype length = startOf(last + 1) - start;
    m_chars.remove(start, length);
    auto from = m_starts.erase(m_starts.begin() + first, m_starts.begin() + last + 1);
    for (auto it = from; it != m_starts.end(); ++it)
        *it -= static_cast<quint32>(length);
}

void PackedWords::reserve(qsizetype characters, qsizetype rows)
{
    m_chars.reserve(characters);
    m_starts.reserve(rows);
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
    // While the rest is still being read, the view is told the announced count, so its scroll bar
    // covers the whole list from the start.
    return static_cast<int>(m_rest ? m_announced : m_words.size());
}

QVariant IndexWordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Later keeps a differing list from resetting the model while the view is inside this call.
    if (index.row() >= m_words.size())
        settle(Settle::Later);
    // Still beyond the words held: the read failed or brought another count, and the queued reset
    // brings the view in line.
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
        // Only the count is compared: when it matches, the rows the view already knows keep their
        // numbers and no signal is sent.
        if (all && all->size() == m_announced) {
            m_words = std::move(*all);
            return;
        }
        // A failed read gives an empty list as the arrived one, so the model resets to no words.
        m_differing = all ? std::move(*all) : PackedWords();
        if (how == Settle::Later) {
            QMetaObject::invokeMethod(self, &IndexWordModel::resetToArrived, Qt::QueuedConnection);
            return;
        }
    }
    // Also reached with no rest pending: a reset left queued by a Later settle is done here at
    // once, and the queued call then finds nothing.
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

QList<int> IndexWordModel::mergeWords(const QStringList &words)
{
    settle(Settle::Announce);
    // The words in the list's order; an import hands them over in order
    // already, and then they are only checked.
    const auto before = [](QStringView a, QStringView b) { return datastore::compareIgnoringCase(a, b) < 0; };
    // Indexes into words, sorted stably when the words are out of order: of words equal apart from
    // letter case, the one given first comes first and is the one kept.
    std::vector<qsizetype> order(static_cast<size_t>(words.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (!std::is_sorted(words.cbegin(), words.cend(), before)) {
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int c = datastore::compareIgnoringCase(words.at(a), words.at(b));
            return c < 0 || (c == 0 && a < b);
        });
    }
    // Where each new word goes: before that row of the list as it is.
    struct Place
    {
        qsizetype row;
        qsizetype word;
    };
    std::vector<Place> places;
    const qsizetype count = m_words.size();
    // from only moves forward: the words come in ascending order, so each search starts at the
    // previous word's place.
    qsizetype from = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !before(words.at(order[i - 1]), words.at(order[i])))
            continue;   // the same word again, letter case aside: the first spelling stays
        const QString &word = words.at(order[i]);
        // Gallops from the last place, then halves: many words cost about
        // one pass over the list, a few cost a search each.
        qsizetype low = from;
        qsizetype high = from;
        // Example: from 0 and a word that belongs before row 10 tests rows 0, 2 and 5 (each before
        // it), then row 10, which is not, leaving low 6 and high 10 for the halving.
        for (qsizetype step = 1; high < count && before(m_words.at(high), word); step *= 2) {
            low = high + 1;
            high = low + step;
        }
        high = std::min(high, count);
        while (low < high) {
            const qsizetype mid = low + (high - low) / 2;
            if (before(m_words.at(mid), word))
                low = mid + 1;
            else
                high = mid;
        }
        from = low;
        if (low < count && !before(word, m_words.at(low)))
            continue;   // the list holds it
        // Several new words share one row when they fall between the same neighbours; they keep
        // their sorted order.
        places.push_back({low, order[i]});
    }
    if (places.empty())
        return {};

    qsizetype added = 0;
    for (const Place &place : places)
        added += words.at(place.word).size();
    PackedWords merged;
    merged.reserve(m_words.characters() + added, count + qsizetype(places.size()));
    qsizetype copied = 0;
    for (const Place &place : places) {
        merged.append(m_words, copied, place.row);
        merged.append(words.at(place.word));
        copied = place.row;
    }
    merged.append(m_words, copied, count);

    // Every row moves down by the new words placed before it.
    emit layoutAboutToBeChanged();
    const QModelIndexList moved = persistentIndexList();
    m_words = std::move(merged);
    QModelIndexList to;
    to.reserve(moved.size());
    for (const QModelIndex &index : moved) {
        // This counts the new words placed at or before the old row: with places at rows 2, 2 and
        // 5, old row 2 moves to 4 and old row 5 to 8.
        const auto after = std::upper_bound(places.begin(), places.end(), qsizetype(index.row()),
                                            [](qsizetype row, const Place &place) { return row < place.row; });
        to.append(this->index(index.row() + static_cast<int>(after - places.begin()), index.column()));
    }
    changePersistentIndexList(moved, to);
    emit layoutChanged();

    QList<int> rows;
    rows.reserve(qsizetype(places.size()));
    // The i-th new word has i new words before it: places at rows 2, 2 and 5 give new rows 2, 3
    // and 7.
    for (size_t i = 0; i < places.size(); ++i)
        rows.append(static_cast<int>(places[i].row + qsizetype(i)));
    return rows;
}

void IndexWordModel::removeWords(int first, int last)
{
    settle(Settle::Announce);
    beginRemoveRows({}, first, last);
    m_words.remove(first, last);
    endRemoveRows();
}

} // namespace larkspan::browser
