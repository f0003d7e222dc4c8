#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListView;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class IndexWordModel;
class MainWindow;
class PaneWindow;

// The behaviour of `fIndex`: type-ahead from the text box into the sorted
// word list, Display of what a word indexes, and the Index menu's work on
// the selected words (delete, edit). It keeps the list in step with the
// library: a word stored for the first time is added in its sorted place.
class IndexPane final : public QObject
{
    Q_OBJECT

public:
    IndexPane(PaneWindow &pane, MainWindow &main, datastore::Library &lib);
    ~IndexPane() override;

    QListView &list() const { return *m_list; }
    IndexWordModel &words() const { return *m_words; }
    QLineEdit &wordBox() const { return *m_text; }
    QPushButton &displayButton() const { return *m_display; }

    // The Index menu's items follow the selection, Display the current word.
    void adjustButton();
    // Reads the whole word list from the library again.
    void refreshIndex();

    // Selects the first word that begins with the typed text (letter case
    // aside) and brings it to the top of the list; else the word after
    // which the text would stand; nothing when it would stand first.
    void findInList(const QString &text);

    // Shows what the current word indexes: one class or procedure on the
    // page, one application in its dialog, several items in the topics
    // list; a word that indexes nothing any more is dropped by a reload.
    void display();

    // Index > Delete Selected Index: the selected words become noise words
    // and leave every keyword text and the index.
    void deleteSelectedWords();
    // Index > Edit Selected Index: opens the word dialog for the current
    // word and the first item that carries it.
    void editSelectedWord();
    // Opens the word dialog on the keyword row of the given owner.
    void editSearchWord(int appID, int classID, int codeID, const QString &word);
    // What the word dialog's Save does with its new word for one keyword
    // row: an existing word takes over this row's link (the old word stays
    // while other keyword rows still link it), any other word renames the
    // old one. The list follows. False, with a notice, for an empty word
    // or one the library refused; the dialog then stays open.
    bool saveSearchWordEdit(int keywordID, const QString &oldWord, const QString &newWord);

    // The selected words, last first; with `remove` they leave the list.
    QStringList takeSelectedItems(bool remove);
    // Adds a word in its sorted place unless the list holds it already.
    void addWord(const QString &word);
    // The same for many words (an import's batch), in one pass over the
    // list; the word shown at the top of the list stays there, and the
    // selection and the current entry stay on their words.
    void addWords(const QStringList &words);
    // Removes the word's entry; false when the list does not hold it.
    bool removeWord(const QString &word);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list's text: the current entry's word, empty without one.
    QString currentWord() const;
    bool isSelected(int row) const;
    void makeCurrent(int row);
    void markSelected(int row);
    void clearCurrent();
    // Marks entry position - 1, scrolled to the top where the list allows.
    void selectListItem(int position);
    void placeFullMatch(int row);
    // Where the word stands (or would stand) in the sorted list.
    int sortedPosition(const QString &word) const;
    // Unselects these rows (in order) where the selection took them in.
    void leaveUnselected(const QList<int> &rows);

    MainWindow &m_main;
    datastore::Library &m_lib;
    QListView *m_list;
    IndexWordModel *m_words;
    QLineEdit *m_text;
    QPushButton *m_display;
};

// The pane's behaviour, attached to the `fIndex` window; null for any other.
IndexPane *indexPaneOf(QWidget *indexWindow);

} // namespace larkspan::browser
