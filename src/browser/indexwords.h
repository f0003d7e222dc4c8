#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringView>

#include <QList>

namespace larkspan::browser {

// Words kept end to end in one buffer, with where each begins: a large
// library's index holds hundreds of thousands of words, and a string (or a
// list item) for each would cost several times their own size.
class PackedWords
{
public:
    qsizetype size() const { return m_starts.size(); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    QStringView at(qsizetype row) const;

    void append(QStringView word);
    void insert(qsizetype row, QStringView word);
    // Removes rows first to last, both included.
    void remove(qsizetype first, qsizetype last);
    // Gives back what reading in the words reserved beyond their size.
    void squeeze();

private:
    qsizetype startOf(qsizetype row) const;

    // Both grow in place where the allocator can: a list of hundreds of
    // thousands of words is read in without copying what came before.
    QString m_chars;
    QList<quint32> m_starts;
};

// The index pane's word list: one row per word, in the order the library
// reads them (letter case aside). The rows are read-only text.
class IndexWordModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QStringView word(int row) const { return m_words.at(row); }
    int count() const { return static_cast<int>(m_words.size()); }

    // Replaces every word; selection and current entry go with them.
    void setWords(PackedWords words);
    void insertWord(int row, QStringView word);
    void removeWords(int first, int last);

private:
    PackedWords m_words;
};

} // namespace larkspan::browser
