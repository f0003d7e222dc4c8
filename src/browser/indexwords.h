#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QList>

#include <memory>
#include <optional>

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
    // Appends the rows first to end (not included) of another list.
    void append(const PackedWords &from, qsizetype first, qsizetype end);
    void insert(qsizetype row, QStringView word);
    // Removes rows first to last, both included.
    void remove(qsizetype first, qsizetype last);
    // Room for so many characters and rows in all, made at once.
    void reserve(qsizetype characters, qsizetype rows);
    // Gives back what reading in the words reserved beyond their size.
    void squeeze();
    qsizetype characters() const { return m_chars.size(); }

private:
    qsizetype startOf(qsizetype row) const;

    // Both grow in place where the allocator can: a list of hundreds of
    // thousands of words is read in without copying what came before.
    QString m_chars;
    QList<quint32> m_starts;
};

// The words of a list that is still being read, after its first ones:
// finish() waits for the read's end and answers every word, the first ones
// included, or nothing after a failure (reported).
class WordsToCome
{
public:
    virtual ~WordsToCome() = default;
    virtual std::optional<PackedWords> finish() = 0;
};

// The index pane's word list: one row per word, in the order the library
// reads them (letter case aside). The rows are read-only text.
//
// At start-up the list may know how many words there are and hold only the
// first of them while the rest are still read: the view asks for the rows
// it shows, and those are there. The rest are taken in when the read ends
// (takeRest), or as soon as anything asks for a word past the first ones,
// which then waits for them; count(), word() and every change take them in
// first, so the pane always works on the whole list.
class IndexWordModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QStringView word(int row) const;
    int count() const;

    // Replaces every word; selection and current entry go with them.
    void setWords(PackedWords words);
    // The same for a list of `count` words of which `first` are the first;
    // `rest` gives all of them.
    void setWords(PackedWords first, qsizetype count, std::unique_ptr<WordsToCome> rest);
    void insertWord(int row, QStringView word);
    // Takes in many words at once, each in its place in the list's order
    // (letter case aside), in one pass over the list; a word the list holds
    // already, in any letter case, and a repeat among them are left out.
    // The rows already there keep their persistent indexes (the current
    // mark with them). Answers the rows the new words took, in order.
    QList<int> mergeWords(const QStringList &words);
    void removeWords(int first, int last);

    // Takes in the words still to come, waiting for them if need be.
    void takeRest() { settle(Settle::Announce); }

private:
    enum class Settle { Announce, Later };
    // Takes in the rest. Rows that differ from those announced (a failed
    // read, or another program that changed the words before the read)
    // reset the list: at once, or from the event loop when the view is
    // asking for a row and must not see the list change under it.
    void settle(Settle how) const;
    void resetToArrived();

    // The rest are taken in from const calls as well: the list's words stay
    // the same, only where they are kept changes.
    mutable PackedWords m_words;
    mutable std::unique_ptr<WordsToCome> m_rest;
    mutable std::optional<PackedWords> m_differing;
    qsizetype m_announced = 0;
};

} // namespace larkspan::browser
