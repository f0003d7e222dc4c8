#include "indexpane.h"

#include "bookmarkpane.h"
#include "guards.h"
#include "indexwords.h"
#include "mainwindow.h"
#include "pagetext.h"
#include "panewindow.h"
#include "topicdisplay.h"
#include "treeloading.h"
#include "windowregistry.h"

#include "datastore/cleanup.h"
#include "datastore/copies.h"
#include "datastore/keywords.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "datastore/noisewords.h"
#include "datastore/search.h"
#include "datastore/textmatch.h"
#include "text/namelimits.h"
#include "text/ownertype.h"
#include "text/texttrim.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace larkspan::browser {

namespace {

const QString TopicsWindow = QStringLiteral("fTopicsFound");
const QString WordWindow = QStringLiteral("fEditSearchWord");

// Entries further down than this from the one the type-ahead finds are
// made current first, so that going back up brings the entry to the top.
constexpr int ScrollLead = 50;

// The report of a topics list that found no memory for its rows.
constexpr int FillTopicListCode = 10700;
constexpr int IndexDisplayCode = 10386;

// Capitals of each character on its own, so that lengths never change
// ("ß" stays one character).
QString upper(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result.append(c.toUpper());
    return result;
}

// The k-th character (from 1) in capitals; empty past the end.
QString upperCharAt(QStringView text, qsizetype k)
{
    return k >= 1 && k <= text.size() ? QString(text.at(k - 1).toUpper()) : QString();
}

bool isCapitalLetter(const QString &text)
{
    return !text.isEmpty() && text.at(0) >= u'A' && text.at(0) <= u'Z';
}

bool isEnter(const QEvent *event)
{
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

IndexPane::IndexPane(PaneWindow &pane, MainWindow &main, datastore::Library &lib)
    : QObject(&pane)
    , m_main(main)
    , m_lib(lib)
    , m_list(indexList(&pane))
    , m_words(indexWords(&pane))
    , m_text(pane.findChild<QLineEdit *>(QStringLiteral("txtIndex")))
    , m_display(pane.findChild<QPushButton *>(QStringLiteral("cmdIndxDisplay")))
{
    setObjectName(QStringLiteral("fIndexBehaviour"));
    Q_ASSERT(m_list && m_words && m_text && m_display);

    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
        findInList(text);
        adjustButton();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &IndexPane::adjustButton);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &IndexPane::adjustButton);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &IndexPane::display);
    connect(m_display, &QPushButton::clicked, this, &IndexPane::display);
    m_text->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    // The Index menu works on this pane's list; it is also the list's popup.
    MenuTree &menus = m_main.menus();
    connect(menus.action(QStringLiteral("mnuIndexDel")), &QAction::triggered, this, &IndexPane::deleteSelectedWords);
    connect(menus.action(QStringLiteral("mnuIndexEdit")), &QAction::triggered, this, &IndexPane::editSelectedWord);

    // Words that a keyword save stores for the first time join the list at once.
    m_lib.indexWordAdded = [this](const QString &word) { addWord(word); };
    m_lib.indexWordsAdded = [this](const QStringList &words) { addWords(words); };
}

IndexPane::~IndexPane()
{
    m_lib.indexWordAdded = nullptr;
    m_lib.indexWordsAdded = nullptr;
}

QString IndexPane::currentWord() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_words->word(current.row()).toString() : QString();
}

bool IndexPane::isSelected(int row) const
{
    return m_list->selectionModel()->isRowSelected(row);
}

void IndexPane::adjustButton()
{
    const bool anySelected = m_list->selectionModel()->hasSelection();
    m_main.menus().setEnabled(QStringLiteral("mnuIndexEdit"), anySelected);
    m_main.menus().setEnabled(QStringLiteral("mnuIndexDel"), anySelected);
    const QModelIndex current = m_list->currentIndex();
    m_display->setEnabled(current.isValid() && isSelected(current.row()));
}

void IndexPane::refreshIndex()
{
    loadIndexList(m_lib, *m_words, m_main.progress());
    adjustButton();
}

// ---- type-ahead -----------------------------------------------------------------

void IndexPane::makeCurrent(int row)
{
    const QModelIndex index = m_list->model()->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void IndexPane::markSelected(int row)
{
    const QModelIndex index = m_list->model()->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
    m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void IndexPane::clearCurrent()
{
    m_list->selectionModel()->clearCurrentIndex();
}

void IndexPane::selectListItem(int position)
{
    if (position == 0) {
        clearCurrent();
        return;
    }
    const int n = m_words->count();
    if (n - position > ScrollLead + 1) {
        makeCurrent(position + ScrollLead);
        makeCurrent(position - 1);
    } else {
        makeCurrent(n - 1);
    }
    markSelected(position - 1);
}

void IndexPane::placeFullMatch(int row)
{
    const int n = m_words->count();
    if (n - row > ScrollLead + 1) {
        makeCurrent(row + ScrollLead);
        makeCurrent(row);
    } else {
        makeCurrent(n - 1);
    }
    markSelected(row);
}

void IndexPane::findInList(const QString &text)
{
    m_list->clearSelection();
    if (text.isEmpty()) {
        clearCurrent();
        return;
    }
    // The scan keeps what it has matched from one entry to the next: each
    // later entry is first held against that beginning, and the comparison
    // goes on at the first character not matched yet. It stops at the first
    // entry at or after the typed text, relying on the list's order.
    const int n = m_words->count();
    qsizetype k = 1;
    QString c = upperCharAt(text, 1);
    QString matched;
    for (int i = 0; i < n; ++i) {
        const QStringView entry = m_words->word(i);
        if (!matched.isEmpty() && (entry.size() < matched.size() || upper(entry.left(matched.size())) != matched)) {
            selectListItem(i);
            return;
        }
        while (!c.isEmpty() && upperCharAt(entry, k) == c) {
            matched += c;
            ++k;
            if (k == text.size() + 1) {
                placeFullMatch(i);
                return;
            }
            c = upperCharAt(text, k);
        }
        const QString d = upperCharAt(entry, k);
        if (isCapitalLetter(d) && !c.isEmpty() && d.at(0).unicode() > c.at(0).unicode()) {
            selectListItem(i);
            return;
        }
    }
    if (n >= 1)
        markSelected(n - 1);
}

// ---- display --------------------------------------------------------------------

void IndexPane::display()
{
    QString word = currentWord();
    auto rows = datastore::findCodeBySearchWordName(m_lib, word);
    if (!rows)
        return;   // the look-up has reported its failure
    WindowRegistry &registry = m_main.registry();
    if (rows->rowCount() > 1) {
        if (QWidget *topics = registry.window(TopicsWindow)) {
            if (auto *list = topics->findChild<QTreeWidget *>(QStringLiteral("lstVwTopic"))) {
                try {
                    fillTopicList(*rows, *list);
                } catch (const std::bad_alloc &) {
                    // The list keeps its rows; the program goes on.
                    rows.reset();
                    m_lib.report(FillTopicListCode, datastore::outOfMemory());
                    return;
                }
            }
        }
        registry.open({TopicsWindow, QString(), Modality::Modeless});
    } else if (rows->rowCount() == 1) {
        displayTopic(m_main,
                     topicKey(rows->integer(0, u"appID"), rows->integer(0, u"classID"), rows->integer(0, u"codeID")),
                     IndexDisplayCode);
    } else {
        datastore::showInfoMessage(m_lib.messages(),
                                   QStringLiteral("The keyword related fuction/sub has been deleted."),
                                   datastore::PlainTitle);
        refreshIndex();
        return;
    }
    m_text->setText(word);
    m_main.adjustment();
}

// ---- the Index menu's work ------------------------------------------------------

QStringList IndexPane::takeSelectedItems(bool remove)
{
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    QStringList words;
    words.reserve(rows.size());
    for (const int row : std::as_const(rows))
        words.append(m_words->word(row).toString());
    if (remove) {
        // Each run of neighbouring rows leaves in one step, last run first.
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype j = i;
            while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) - 1)
                ++j;
            m_words->removeWords(rows.at(j), rows.at(i));
            i = j + 1;
        }
    }
    return words;
}

void IndexPane::deleteSelectedWords()
{
    if (m_list->selectionModel()->hasSelection()) {
        const QStringList words = takeSelectedItems(false);
        // The words leave every keyword text and become noise words: a
        // keystroke on a whole list must not do that unasked.
        const int answer = datastore::askYesNo(m_lib.messages(),
                                               QStringLiteral("Are you sure you would like to delete the %1 selected "
                                                              "index word(s)?")
                                                   .arg(words.size()),
                                               datastore::QuestionTitle);
        if (answer == datastore::MessageService::Yes) {
            BusyCursor busy;
            // The entries leave the list only once the library let the words
            // go; after a failure (reported, rolled back) the list shows the
            // library again.
            if (datastore::deleteIndexWords(m_lib, words))
                takeSelectedItems(true);
            else
                refreshIndex();
        }
    }
    adjustButton();
}

void IndexPane::editSelectedWord()
{
    const QString word = currentWord();
    const auto rows = datastore::findBySearchWord(m_lib, word);
    if (rows && rows->rowCount() > 0) {
        editSearchWord(static_cast<int>(rows->integer(0, u"appID")), static_cast<int>(rows->integer(0, u"classID")),
                       static_cast<int>(rows->integer(0, u"codeID")), word);
    }
    adjustButton();
}

void IndexPane::editSearchWord(int appID, int classID, int codeID, const QString &word)
{
    int keywordID = 0;
    switch (text::getOwnerTypeID(appID, classID, codeID)) {
    case 1: keywordID = datastore::getKeywordIDByAppID(m_lib, appID); break;
    case 2: keywordID = datastore::getKeywordIDByClassID(m_lib, classID); break;
    default: keywordID = datastore::getKeywordIDByCodeID(m_lib, codeID); break;
    }
    WindowRequest request{WordWindow, QString(), Modality::Modal, appID, classID, codeID};
    request.values.insert(QStringLiteral("keywordID"), keywordID);
    request.values.insert(QStringLiteral("txtWord"), word);
    m_main.registry().open(request);
}

bool IndexPane::saveSearchWordEdit(int keywordID, const QString &oldWord, const QString &newWord)
{
    // Blanks only: a letter of any script at either end is part of the word.
    const QString word = text::trimAll(newWord);
    if (word.isEmpty()) {
        datastore::showInfoMessage(m_lib.messages(), QStringLiteral("Please enter a new word."),
                                   datastore::InfoTitle);
        return false;
    }
    if (text::firstCharacters(word, datastore::SearchWordLength) != word) {
        datastore::showInfoMessage(m_lib.messages(),
                                   QStringLiteral("An index word cannot be longer than 50 characters."),
                                   datastore::InfoTitle);
        return false;
    }
    const int oldID = datastore::getSearchWordID(m_lib, oldWord);
    if (oldID == 0) {
        // The word went meanwhile; the list catches up with the library.
        refreshIndex();
        return true;
    }
    const int newID = datastore::getSearchWordID(m_lib, word);
    if (newID != 0 && newID != oldID) {
        // A merge moves this keyword row's link only; the old word stays
        // for the other keyword rows that still link it.
        const datastore::Relink relinked = datastore::relinkSearchWord(m_lib, keywordID, oldID, newID);
        if (relinked == datastore::Relink::NotDone)
            return false;
        if (relinked == datastore::Relink::OldWordDeleted)
            removeWord(oldWord);
        adjustButton();
        return true;
    }
    if (word == oldWord)
        return true;
    if (!datastore::renameSearchWord(m_lib, oldID, word))
        return false;
    removeWord(oldWord);
    addWord(word);
    adjustButton();
    return true;
}

int IndexPane::sortedPosition(const QString &word) const
{
    int low = 0;
    int high = m_words->count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (datastore::compareIgnoringCase(m_words->word(mid), word) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void IndexPane::addWord(const QString &word)
{
    const int row = sortedPosition(word);
    if (row < m_words->count() && datastore::compareIgnoringCase(m_words->word(row), word) == 0)
        return;   // each word is stored once, letter case aside
    m_words->insertWord(row, word);
}

void IndexPane::addWords(const QStringList &words)
{
    if (words.size() == 1) {
        addWord(words.first());
        return;
    }
    // The word the user sees first stays first, whatever goes in above it.
    const QPersistentModelIndex top = m_list->indexAt(QPoint(0, 0));
    leaveUnselected(m_words->mergeWords(words));
    if (top.isValid())
        m_list->scrollTo(top, QAbstractItemView::PositionAtTop);
}

void IndexPane::leaveUnselected(const QList<int> &rows)
{
    // A selection of every row of a long list is kept by the view as one
    // range whose ends follow their words: the new words between them
    // would be taken in, and a delete of the selection would take them too.
    QItemSelectionModel *selection = m_list->selectionModel();
    if (rows.isEmpty() || !selection->hasSelection())
        return;
    const auto at = [this](int row) { return m_words->index(row, 0); };
    QItemSelection kept;
    bool changed = false;
    for (const QItemSelectionRange &range : selection->selection()) {
        int first = range.top();
        for (auto row = std::lower_bound(rows.cbegin(), rows.cend(), first);
             row != rows.cend() && *row <= range.bottom(); ++row) {
            changed = true;
            if (*row > first)
                kept.append(QItemSelectionRange(at(first), at(*row - 1)));
            first = *row + 1;
        }
        if (first <= range.bottom())
            kept.append(QItemSelectionRange(at(first), at(range.bottom())));
    }
    if (changed)
        selection->select(kept, QItemSelectionModel::ClearAndSelect);
}

bool IndexPane::removeWord(const QString &word)
{
    const int row = sortedPosition(word);
    if (row >= m_words->count() || datastore::compareIgnoringCase(m_words->word(row), word) != 0)
        return false;
    m_words->removeWords(row, row);
    return true;
}

bool IndexPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched == m_text) {
        // The word box keeps the keys typed into it: the Index menu's
        // shortcuts act on the list's selection, not on the text.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence typed(key->keyCombination());
        for (const char16_t *name : {u"mnuIndexDel", u"mnuIndexEdit"}) {
            const QAction *action = m_main.menus().action(QString::fromUtf16(name));
            if (action && !action->shortcut().isEmpty() && action->shortcut() == typed) {
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress && isEnter(event)) {
        if (watched == m_text) {
            // Enter in the text box opens the word and goes no further.
            if (!currentWord().isEmpty())
                display();
            return true;
        }
        if (watched == m_list && !currentWord().isEmpty())
            display();
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_list->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            if (QMenu *menu = m_main.menus().menu(QStringLiteral("mnuIndex")))
                menu->popup(mouse->globalPosition().toPoint());
        }
    }
    return QObject::eventFilter(watched, event);
}

IndexPane *indexPaneOf(QWidget *indexWindow)
{
    return indexWindow ? indexWindow->findChild<IndexPane *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace larkspan::browser
