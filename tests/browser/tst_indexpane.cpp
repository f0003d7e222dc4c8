// The keyword index pane: type-ahead, Display with one, several and no
// items, the Index menu's delete (asked, all or nothing) and edit of words, merging and renaming a
// word, and the list following words stored elsewhere.
#include "browser/indexpane.h"
#include "browser/indexwords.h"
#include "browser/mainwindow.h"
#include "browser/pagetext.h"
#include "browser/pageview.h"
#include "browser/pagewindow.h"
#include "browser/panewindow.h"
#include "datastore/keywords.h"
#include "datastore/keywordtexts.h"
#include "datastore/textmatch.h"
#include "datastore/resultmemory.h"
#include "panefixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <atomic>

using namespace larkspan::browser;
using namespace larkspan::testsupport;
using larkspan::datastore::MessageService;

namespace {

// The index on the left, favorites on the right.
const QString IndexAndFavorites = u"leftChildIndex = 3, rightChildIndex = 4"_qs;

// Dereferences the pointer from indexPaneOf without a check, so the start-up must load the index
// pane, as the IndexAndFavorites layout does here.
IndexPane &paneOf(StartedWindow &s)
{
    return *indexPaneOf(s.w->loadedPane(Pane::Index));
}

QModelIndex entry(const QListView &list, int row)
{
    return list.model()->index(row, 0);
}

// The display text of every row, top to bottom, as the list shows it.
QStringList entries(const QListView &list)
{
    QStringList words;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        words << entry(list, i).data().toString();
    return words;
}

// Returns words in row order, not in the order they were selected.
QStringList selectedWords(const QListView &list)
{
    QStringList words;
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        if (list.selectionModel()->isRowSelected(i))
            words << entry(list, i).data().toString();
    }
    return words;
}

// Gives an empty string when no entry is current. The type-ahead rows use that to mean nothing is
// current.
QString currentWord(const QListView &list)
{
    return list.currentIndex().isValid() ? list.currentIndex().data().toString() : QString();
}

// Clears first, so only the named words end up selected.
void selectWords(QListView &list, const QStringList &words)
{
    list.clearSelection();
    const QStringList all = entries(list);
    for (const QString &word : words)
        list.selectionModel()->select(entry(list, all.indexOf(word)), QItemSelectionModel::Select);
}

// Hands the words to the pane's model as given, in the given order, without going through the
// library.
void setEntries(IndexPane &pane, const QStringList &words)
{
    PackedWords packed;
    for (const QString &word : words)
        packed.append(word);
    pane.words().setWords(std::move(packed));
}

// w000, w001 and on: a list in order, of one letter case.
QStringList numberedWords(int count)
{
    QStringList words;
    // Three digits with leading zeros, so text order matches number order: 200 gives w000 to w199.
    for (int i = 0; i < count; ++i)
        words << u"w%1"_qs.arg(i, 3, 10, QChar(u'0'));
    return words;
}

// A stand-in for the topics window with its list, as the search subsystem
// will register it.
QWidget *topicsStandIn()
{
    auto *w = new QWidget;
    auto *list = new QTreeWidget(w);
    // The list is a child of the returned widget, under the name the tests use with findChild.
    list->setObjectName(u"lstVwTopic"_qs);
    return w;
}

QStringList searchWords(TempLibrary &t)
{
    QStringList words;
    // Read straight from tblSearchWord, so it shows what is stored, apart from what the list
    // displays.
    auto rs = t.db().query(u"SELECT searchWord FROM tblSearchWord ORDER BY searchWord"_qs);
    for (const auto &row : rs->rows())
        words << row.front().toString();
    return words;
}

} // namespace

class tst_IndexPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeAhead_data();
    void typeAhead();
    void typingClearsAMouseSelection();
    void fullMatchScrollsToTheTop();
    void displayShowsWhatTheWordIndexes_data();
    void displayShowsWhatTheWordIndexes();
    void displayOfAWordWithoutItemsReloadsTheList();
    void displayWithoutMemory_oneMessageListKept();
    void enterOpensOnlyWithACurrentWord();
    void indexItemsFollowTheSelection();
    void deleteSelectedWords();
    void deleteWithNothingSelectedChangesNothing();
    void deleteIsAskedAndAllOrNothing_data();
    void deleteIsAskedAndAllOrNothing();
    void ctrlDKeepsToTheWordBox();
    void deleteOfAVeryLongList();
    void editAsksForTheWordDialog();
    void wordEdit_data();
    void wordEdit();
    void newWordsJoinTheSortedList();
    void manyNewWordsJoinInOneChange_data();
    void manyNewWordsJoinInOneChange();
    void mergedWordsStandInTheirPlace();
    void rightButtonPopsUpTheIndexMenu();
    void packedWordsFollowAPlainList();
    void wordsStillToComeAreTakenInFirst_data();
    void wordsStillToComeAreTakenInFirst();
};

void tst_IndexPane::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_IndexPane::typeAhead_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selected");   // empty: nothing selected, no current entry

    // The list every row here uses unless it gives its own.
    const QStringList abb = {u"apple"_qs, u"banana"_qs, u"band"_qs};
    QTest::newRow("beginning of a word") << abb << u"ban"_qs << u"banana"_qs;
    QTest::newRow("one letter more") << abb << u"band"_qs << u"band"_qs;
    QTest::newRow("letter case aside") << abb << u"BAN"_qs << u"banana"_qs;
    // "bane" sorts after "band", so the entry before it, "band", is chosen.
    QTest::newRow("between two words") << abb << u"bane"_qs << u"band"_qs;
    // Past the last word, the last word is chosen.
    QTest::newRow("after the last word") << abb << u"c"_qs << u"band"_qs;
    QTest::newRow("whole first word") << abb << u"apple"_qs << u"apple"_qs;
    // Before the first word there is no earlier entry, so nothing is selected and nothing is
    // current.
    QTest::newRow("before the first word") << QStringList{u"banana"_qs, u"band"_qs} << u"a"_qs << QString();
    QTest::newRow("in the middle") << QStringList{u"apple"_qs, u"banana"_qs, u"band"_qs, u"cat"_qs} << u"bane"_qs
                                   << u"band"_qs;
    QTest::newRow("nothing typed") << abb << QString() << QString();
    QTest::newRow("empty list") << QStringList() << u"ban"_qs << QString();
}

void tst_IndexPane::typeAhead()
{
    QFETCH(QStringList, list);
    QFETCH(QString, typed);
    QFETCH(QString, selected);

    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    setEntries(pane, list);
    // Something typed before, so that the last change always runs.
    pane.wordBox().setText(u"zz"_qs);
    pane.wordBox().setText(typed);

    // Display and the Index menu's delete are enabled exactly when a word is selected.
    QCOMPARE(selectedWords(pane.list()), selected.isEmpty() ? QStringList() : QStringList{selected});
    QCOMPARE(currentWord(pane.list()), selected);
    QCOMPARE(pane.displayButton().isEnabled(), !selected.isEmpty());
    QCOMPARE(s.w->menus().isEnabled(u"mnuIndexDel"_qs), !selected.isEmpty());
}

void tst_IndexPane::typingClearsAMouseSelection()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // Two words are picked as if with the mouse. Typing "le" then replaces that selection with the
    // one word type-ahead finds.
    selectWords(pane.list(), {u"alphaapp"_qs, u"tokens"_qs});
    QTest::keyClicks(&pane.wordBox(), u"le"_qs);
    QCOMPARE(selectedWords(pane.list()), QStringList{u"lexing"_qs});
}

void tst_IndexPane::fullMatchScrollsToTheTop()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    QListView &list = pane.list();
    setEntries(pane, numberedWords(200));
    // Fewer than 50 rows fit in view, so the list must scroll for the later checks to mean
    // anything.
    const int rowHeight = list.visualRect(entry(list, 0)).height();
    QVERIFY(list.viewport()->height() / rowHeight < 50);

    // Sixty entries and more after it: the entry becomes the first row in view.
    pane.wordBox().setText(u"w080"_qs);
    QCOMPARE(currentWord(list), u"w080"_qs);
    // indexAt near the top-left corner reads the first visible row. w080 has 119 entries after it.
    QCOMPARE(list.indexAt(QPoint(2, 2)).row(), 80);
    // Among the last 51: the list is scrolled to its end, the entry selected and in view.
    pane.wordBox().setText(u"w190"_qs);
    QCOMPARE(selectedWords(list), QStringList{u"w190"_qs});
    QCOMPARE(currentWord(list), u"w190"_qs);
    QVERIFY(list.viewport()->rect().contains(list.visualRect(entry(list, 199))));
    QVERIFY(list.viewport()->rect().contains(list.visualRect(entry(list, 190))));
    // 49 entries follow w150, which puts it among the last 51, so it is brought into view rather
    // than to the top.
    pane.wordBox().setText(u"w150"_qs);
    QCOMPARE(currentWord(list), u"w150"_qs);
    QVERIFY(list.viewport()->rect().contains(list.visualRect(entry(list, 150))));
    // A word that would stand between two entries shows the one before it at the top.
    pane.wordBox().setText(u"w040x"_qs);
    // "w040x" sorts between w040 and w041, so w040 becomes current and heads the view.
    QCOMPARE(currentWord(list), u"w040"_qs);
    QCOMPARE(list.indexAt(QPoint(2, 2)).row(), 40);
}

void tst_IndexPane::displayShowsWhatTheWordIndexes_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("tag");        // the page's tag afterwards
    QTest::addColumn<QString>("window");     // the window asked for, if any
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<int>("topics");         // rows in the topics list
    QTest::addColumn<QString>("favorite");   // the favorites pane's topic afterwards

    // "lexing" indexes one procedure. The page shows c1, the selection is application 2, class 2,
    // code 1, and "parse" is offered as the favorite.
    QTest::newRow("one procedure") << u"lexing"_qs << u"c1"_qs << QString() << QList<int>{2, 2, 1} << 0
                                   << u"parse"_qs;
    // The class has neither text nor comment: an empty page offers no topic.
    QTest::newRow("one class") << u"utility"_qs << u"f4"_qs << QString() << QList<int>{4, 4, 0} << 0 << QString();
    // An application asks for fApplication. It leaves class and code at 0 and the page's tag
    // empty.
    QTest::newRow("one application") << u"alphaapp"_qs << QString() << u"fApplication"_qs << QList<int>{2, 0, 0}
                                     << 0 << QString();
    // Several items fill the topics list with their three keys, and nothing is selected.
    QTest::newRow("several items") << u"shared"_qs << QString() << u"fTopicsFound"_qs << QList<int>{0, 0, 0} << 3
                                   << QString();
}

void tst_IndexPane::displayShowsWhatTheWordIndexes()
{
    QFETCH(QString, word);
    QFETCH(QString, tag);
    QFETCH(QString, window);
    QFETCH(QList<int>, selection);
    QFETCH(int, topics);
    QFETCH(QString, favorite);

    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.registry.registerWindow(u"fTopicsFound"_qs, topicsStandIn);
    IndexPane &pane = paneOf(s);
    // The user types the word's beginning and clicks Display.
    QTest::keyClicks(&pane.wordBox(), word.left(3));
    QCOMPARE(currentWord(pane.list()), word);
    QTest::mouseClick(&pane.displayButton(), Qt::LeftButton);

    QCOMPARE(s.w->page()->view()->tag(), tag);
    // At most one window request is made, and none for a single procedure or class.
    QCOMPARE(s.registry.requests.size(), window.isEmpty() ? 0 : 1);
    if (!window.isEmpty()) {
        const WindowRequest &r = s.registry.requests.first();
        QCOMPARE(r.name, window);
        QCOMPARE(r.modality, Modality::Modeless);
        QCOMPARE(r.caption, QString());   // the dialog keeps its own caption
        // The request carries the application id.
        QCOMPARE(r.appID, selection.at(0));
    }
    const BrowserState &state = s.w->state();
    QCOMPARE(QList<int>({state.currentAppID, state.currentClassID, state.currentCodeID}), selection);
    if (topics > 0) {
        auto *list = s.registry.loaded(u"fTopicsFound"_qs)->findChild<QTreeWidget *>(u"lstVwTopic"_qs);
        QStringList keys;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            keys << topicKeyOf(list->topLevelItem(i));
        // The keys are sorted before comparing, so the list's own order is not checked.
        keys.sort();
        QCOMPARE(keys, QStringList({u"c1"_qs, u"c2"_qs, u"f4"_qs}));
    }
    // The word box shows the whole word, and the word stays selected.
    QCOMPARE(pane.wordBox().text(), word);
    QCOMPARE(selectedWords(pane.list()), QStringList{word});
    QVERIFY(s.t.messages.shown.isEmpty());
    // The favorites pane offers the item now on the page.
    auto *topic = s.w->loadedPane(Pane::Bookmark)->findChild<QLineEdit *>(u"txtFavorite"_qs);
    QCOMPARE(topic->text(), favorite);
}

void tst_IndexPane::displayOfAWordWithoutItemsReloadsTheList()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // A page is opened first, so there is a state for the failed Display to keep.
    QVERIFY(s.w->openOnPage(2, u"c"_qs));
    const BrowserState before = s.w->state();
    // The word's items went by another road, and its row with them.
    s.t.exec(u"DELETE FROM tblKeyword_link_searchWord WHERE searchWordID = "
             "(SELECT searchWordID FROM tblSearchWord WHERE searchWord = 'alphaapp')"_qs);
    s.t.exec(u"DELETE FROM tblSearchWord WHERE searchWord = 'alphaapp'"_qs);
    IndexPane &pane = paneOf(s);
    pane.wordBox().setText(u"alphaapp"_qs);
    QTest::mouseClick(&pane.displayButton(), Qt::LeftButton);

    // One message, saying the word's item is gone.
    QCOMPARE(s.t.messages.shownTexts(), QStringList{u"The keyword related fuction/sub has been deleted."_qs});
    QCOMPARE(s.t.messages.last().title, u"Larkspan"_qs);
    // The list has been reloaded from the library, and "alphaapp" has left it.
    QCOMPARE(entries(pane.list()), QStringList({u"lexing"_qs, u"shared"_qs, u"tokens"_qs, u"utility"_qs}));
    // The page's tag stays c2 and the current code id is unchanged. No window is asked for.
    QCOMPARE(s.w->page()->view()->tag(), u"c2"_qs);
    QCOMPARE(s.w->state().currentCodeID, before.currentCodeID);
    QVERIFY(s.registry.requests.isEmpty());
}

// The result memory runs out at each of Display's requests in turn, from
// the look-up's to the topics list's own: each time one message says so,
// the topics list keeps the rows it had, and nothing is thrown.
void tst_IndexPane::displayWithoutMemory_oneMessageListKept()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.registry.registerWindow(u"fTopicsFound"_qs, topicsStandIn);
    IndexPane &pane = paneOf(s);
    // A first Display, with all memory granted, fills the topics list with its three rows. Every
    // later round must keep exactly these.
    QTest::keyClicks(&pane.wordBox(), u"sha"_qs);
    QTest::mouseClick(&pane.displayButton(), Qt::LeftButton);
    auto *list = s.registry.loaded(u"fTopicsFound"_qs)->findChild<QTreeWidget *>(u"lstVwTopic"_qs);
    const auto keys = [list] {
        QStringList listed;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << topicKeyOf(list->topLevelItem(i));
        return listed;
    };
    const QStringList before = keys();
    QCOMPARE(before.size(), 3);
    QVERIFY(s.t.messages.shown.isEmpty());

    // These are static so the capture-free lambda passed to setResultMemoryCheck can reach them.
    static std::atomic<int> granted{0};
    static std::atomic<int> refused{0};
    QStringList failures;
    // Round k grants the first k requests and refuses every one after, so each round moves the
    // first failure one request later.
    for (int k = 0;; ++k) {
        granted = k;
        refused = 0;
        larkspan::datastore::setResultMemoryCheck([](size_t) {
            // granted-- compares the old value, so exactly k requests pass. With k = 2, the values
            // 2 and 1 pass and 0 fails.
            if (granted-- > 0)
                return true;
            ++refused;
            return false;
        });
        s.t.messages.clear();
        // A bad_alloc escaping the click is recorded rather than ending the test, so the remaining
        // rounds still run.
        try {
            QTest::mouseClick(&pane.displayButton(), Qt::LeftButton);
        } catch (const std::bad_alloc &) {
            failures << u"request %1: thrown"_qs.arg(k);
        }
        // Checking is turned off before anything else runs, so the reads below have memory.
        larkspan::datastore::setResultMemoryCheck(nullptr);
        if (refused == 0)
            break;   // every request granted: nothing left to refuse
        const QStringList told = s.t.messages.shownTexts();
        // A round counts as failed unless exactly one message was shown, it names out of memory,
        // and the list kept its rows.
        if (told.size() != 1 || !told.first().contains(u"Error Description: out of memory"_qs) || keys() != before)
            failures << u"request %1: "_qs.arg(k) + told.join(u" / "_qs) + u" / "_qs + keys().join(u' ');
        // Bounds the loop in case refused never reaches zero.
        QVERIFY(k < 1000);
    }
    // All failing rounds are reported together.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    // The last round granted every request, so it showed no message and left the same three keys.
    QVERIFY(s.t.messages.shown.isEmpty());
    QCOMPARE(keys(), before);
}

void tst_IndexPane::enterOpensOnlyWithACurrentWord()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // "0" stands before every word: no current entry, and Enter does nothing.
    QTest::keyClicks(&pane.wordBox(), u"0"_qs);
    QCOMPARE(currentWord(pane.list()), QString());
    QTest::keyClick(&pane.wordBox(), Qt::Key_Return);
    QVERIFY(s.t.messages.shown.isEmpty());
    QVERIFY(s.registry.requests.isEmpty());

    // Backspace removes the "0" before "lex" is typed.
    QTest::keyClick(&pane.wordBox(), Qt::Key_Backspace);
    QTest::keyClicks(&pane.wordBox(), u"lex"_qs);
    QTest::keyClick(&pane.wordBox(), Qt::Key_Return);
    // Enter in the box opens lexing's item, c1.
    QCOMPARE(s.w->page()->view()->tag(), u"c1"_qs);
    // Enter in the list opens its current word too.
    pane.list().setCurrentIndex(entry(pane.list(), entries(pane.list()).indexOf(u"utility"_qs)));
    QTest::keyClick(&pane.list(), Qt::Key_Return);
    QCOMPARE(s.w->page()->view()->tag(), u"f4"_qs);
}

void tst_IndexPane::indexItemsFollowTheSelection()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // Start-up brings the items in step with a list where nothing is selected.
    QVERIFY(!s.w->menus().isEnabled(u"mnuIndexDel"_qs));
    QVERIFY(!s.w->menus().isEnabled(u"mnuIndexEdit"_qs));
    QVERIFY(!pane.displayButton().isEnabled());

    // Selecting words enables both delete and edit.
    selectWords(pane.list(), {u"lexing"_qs, u"tokens"_qs});
    QVERIFY(s.w->menus().isEnabled(u"mnuIndexDel"_qs));
    QVERIFY(s.w->menus().isEnabled(u"mnuIndexEdit"_qs));
    // The current entry is not selected: nothing for Display.
    pane.list().selectionModel()->setCurrentIndex(entry(pane.list(), 0), QItemSelectionModel::NoUpdate);
    QVERIFY(!pane.list().selectionModel()->isRowSelected(0));
    QVERIFY(!pane.displayButton().isEnabled());
    // Select makes the current row selected, and Display is enabled.
    pane.list().selectionModel()->setCurrentIndex(entry(pane.list(), 0), QItemSelectionModel::Select);
    QVERIFY(pane.displayButton().isEnabled());
}

void tst_IndexPane::deleteSelectedWords()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    selectWords(pane.list(), {u"alphaapp"_qs, u"shared"_qs, u"tokens"_qs});
    // One scripted answer: Yes to the question.
    s.t.messages.answers = {MessageService::Yes};
    s.action(u"mnuIndexDel"_qs)->trigger();

    // One question first, naming how many words go.
    QCOMPARE(s.t.messages.shownTexts(),
             QStringList{u"Are you sure you would like to delete the 3 selected index word(s)?"_qs});
    QCOMPARE(s.t.messages.last().title, u"Larkspan Question"_qs);
    // The three words leave both the list and tblSearchWord.
    QCOMPARE(entries(pane.list()), QStringList({u"lexing"_qs, u"utility"_qs}));
    QCOMPARE(searchWords(s.t), QStringList({u"lexing"_qs, u"utility"_qs}));
    // Each deleted word is now stored once as a common word.
    for (const char16_t *word : {u"alphaapp", u"shared", u"tokens"})
        QCOMPARE(s.t.count(u"tblCommonWord WHERE commonWord = '"_qs + QString::fromUtf16(word) + u'\''), 1);
    // No keyword text holds them any more; the other words stay.
    auto rs = s.t.db().query(u"SELECT keyword FROM tblKeyword ORDER BY keywordID"_qs);
    QStringList texts;
    for (const auto &row : rs->rows())
        texts << row.front().toString();
    // The four keyword rows in id order: two keep utility and lexing, and the other two hold no
    // text.
    QCOMPARE(texts, QStringList({QString(), u"utility"_qs, u"lexing"_qs, QString()}));
    // Only two links remain.
    QCOMPARE(s.t.count(u"tblKeyword_link_searchWord"_qs), 2);
    // With nothing left selected, delete is disabled again.
    QVERIFY(!s.w->menus().isEnabled(u"mnuIndexDel"_qs));
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

void tst_IndexPane::deleteIsAskedAndAllOrNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("trigger");   // makes one step of the delete fail
    // Answering No stops the delete before any statement runs.
    QTest::newRow("answered No") << int(MessageService::No) << QString();
    // Each trigger aborts one step of the delete: the common-word insert for "tokens", any keyword
    // text update, or the removal of the word rows.
    QTest::newRow("a noise word refused")
        << int(MessageService::Yes)
        << u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON tblCommonWord WHEN NEW.commonWord = 'tokens' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs;
    QTest::newRow("a keyword text refused")
        << int(MessageService::Yes)
        << u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON tblKeyword "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs;
    QTest::newRow("the word rows refused")
        << int(MessageService::Yes)
        << u"CREATE TEMP TRIGGER refuse BEFORE DELETE ON tblSearchWord "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs;
}

void tst_IndexPane::deleteIsAskedAndAllOrNothing()
{
    QFETCH(int, answer);
    QFETCH(QString, trigger);
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // Snapshots the word rows, the keyword texts, and the counts of common words and links. It is
    // taken before and after to prove nothing changed.
    const auto snapshot = [&s] {
        QStringList rows = searchWords(s.t);
        auto rs = s.t.db().query(u"SELECT keyword FROM tblKeyword ORDER BY keywordID"_qs);
        for (const auto &row : rs->rows())
            rows << row.front().toString();
        rows << QString::number(s.t.count(u"tblCommonWord"_qs))
             << QString::number(s.t.count(u"tblKeyword_link_searchWord"_qs));
        return rows;
    };
    const QStringList before = snapshot();
    const QStringList listed = entries(pane.list());
    if (!trigger.isEmpty())
        s.t.exec(trigger);
    selectWords(pane.list(), {u"shared"_qs, u"tokens"_qs});
    s.t.messages.answers = {answer};
    // The refused statement must log a warning matching "error". ignoreMessage hides it and fails
    // the test if it never comes.
    if (!trigger.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"error"_qs));
    s.action(u"mnuIndexDel"_qs)->trigger();

    // The first message is the question, whatever answer follows.
    QCOMPARE(s.t.messages.shown.first().text,
             u"Are you sure you would like to delete the 2 selected index word(s)?"_qs);
    // Nothing of the delete stays: no noise word, no keyword text changed,
    // no word row gone; the list shows the library.
    QCOMPARE(snapshot(), before);
    QCOMPARE(entries(pane.list()), listed);
    // After No there is only the question, and the selection stays for another try. After a
    // refused step there is the question and one error message.
    if (trigger.isEmpty()) {
        QCOMPARE(s.t.messages.shown.size(), 1);
        QCOMPARE(selectedWords(pane.list()), QStringList({u"shared"_qs, u"tokens"_qs}));
    } else {
        QCOMPARE(s.t.messages.shown.size(), 2);
        QCOMPARE(s.t.messages.last().title, u"Larkspan Error Message"_qs);
    }
}

void tst_IndexPane::ctrlDKeepsToTheWordBox()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // The main window is made active so Ctrl+D goes through real shortcut handling.
    QApplication::setActiveWindow(s.w.get());
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    const QStringList listed = entries(pane.list());

    // Typing into the box selects a word; Ctrl+D there is a key of the box.
    pane.wordBox().setFocus();
    QTest::keyClicks(&pane.wordBox(), u"sha"_qs);
    QCOMPARE(selectedWords(pane.list()), QStringList{u"shared"_qs});
    // Ctrl+D in the box asks nothing, leaves the list as it was, and keeps the text "sha".
    QTest::keyClick(&pane.wordBox(), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(s.t.messages.shown.isEmpty());
    QCOMPARE(entries(pane.list()), listed);
    QCOMPARE(pane.wordBox().text(), u"sha"_qs);

    // From the list the same keys are the Index menu's delete.
    pane.list().setFocus();
    // The answer is No, so the only effect is the question naming one word.
    s.t.messages.answers = {MessageService::No};
    QTest::keyClick(&pane.list(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(s.t.messages.shownTexts(),
             QStringList{u"Are you sure you would like to delete the 1 selected index word(s)?"_qs});
    QCOMPARE(entries(pane.list()), listed);
}

void tst_IndexPane::deleteWithNothingSelectedChangesNothing()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    const QStringList before = entries(pane.list());
    // Called straight on the pane, past the disabled menu item, with nothing selected.
    pane.deleteSelectedWords();
    QCOMPARE(entries(pane.list()), before);
    QCOMPARE(searchWords(s.t), before);
    // "lexing" did not become a common word.
    QCOMPARE(s.t.count(u"tblCommonWord WHERE commonWord = 'lexing'"_qs), 0);
    QVERIFY(!s.w->menus().isEnabled(u"mnuIndexDel"_qs));
}

void tst_IndexPane::deleteOfAVeryLongList()
{
    // Eight hundred long words on one keyword row: the list of words is far
    // longer than any statement text could carry, and each word still goes.
    QStringList many;
    // Each word is "word", four digits and forty q's, 48 characters in all. word0000 to word0799
    // keep their order.
    for (int i = 0; i < 800; ++i)
        many << u"word%1"_qs.arg(i, 4, 10, QChar(u'0')) + QString(40, u'q');
    StartedWindow s(smallLibraryWith(IndexAndFavorites,
                                     [many](TempLibrary &t) {
                                         // All 800 words go on code 4's keyword row as one text,
                                         // separated by blanks.
                                         giveKeywords(t, larkspan::datastore::KeywordOwner::Code, 4,
                                                      many.join(u' '));
                                     }),
                    paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // 805 words: the 800 new ones and the five the small library already lists.
    QCOMPARE(pane.words().count(), 805);
    selectWords(pane.list(), many);
    s.t.messages.answers = {MessageService::Yes};
    s.action(u"mnuIndexDel"_qs)->trigger();

    // Only those five remain. Code 4's keyword row is left with no text, and each of the 800 is
    // stored as a common word.
    QCOMPARE(pane.words().count(), 5);
    QCOMPARE(s.t.count(u"tblSearchWord"_qs), 5);
    QCOMPARE(s.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = "
                        "(SELECT keywordID FROM tblCode WHERE codeID = 4)"_qs).toString(), QString());
    QCOMPARE(s.t.count(u"tblCommonWord WHERE commonWord LIKE 'word%'"_qs), 800);
    QCOMPARE(s.t.messages.shownTexts(),
             QStringList{u"Are you sure you would like to delete the 800 selected index word(s)?"_qs});
}

void tst_IndexPane::editAsksForTheWordDialog()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // utility's keyword row is the one class 4 uses.
    const int utilityKeyword = s.t.scalar(u"SELECT keywordID FROM tblClass WHERE classID = 4"_qs).toInt();
    // Typing "util" makes utility the current word.
    QTest::keyClicks(&pane.wordBox(), u"util"_qs);
    s.action(u"mnuIndexEdit"_qs)->trigger();
    // A single modal request for fEditSearchWord, carrying the keyword row and the word.
    QCOMPARE(s.registry.requests.size(), 1);
    const WindowRequest &r = s.registry.requests.first();
    QCOMPARE(r.name, u"fEditSearchWord"_qs);
    QCOMPARE(r.modality, Modality::Modal);
    QCOMPARE(r.values.value(u"keywordID"_qs).toInt(), utilityKeyword);
    QCOMPARE(r.values.value(u"txtWord"_qs).toString(), u"utility"_qs);

    // A word that no item links any more asks for nothing.
    s.t.exec(u"DELETE FROM tblKeyword_link_searchWord WHERE searchWordID = "
             "(SELECT searchWordID FROM tblSearchWord WHERE searchWord = 'lexing')"_qs);
    pane.wordBox().setText(u"lexing"_qs);
    s.action(u"mnuIndexEdit"_qs)->trigger();
    // Still the one request from before, and no message either.
    QCOMPARE(s.registry.requests.size(), 1);
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_IndexPane::wordEdit_data()
{
    QTest::addColumn<QString>("oldWord");
    QTest::addColumn<int>("owner");          // the procedure whose keyword row is edited
    QTest::addColumn<QString>("newWord");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("listed"); // the index list afterwards
    QTest::addColumn<QString>("linked");     // the words of the edited keyword row afterwards

    const QStringList all = {u"alphaapp"_qs, u"lexing"_qs, u"shared"_qs, u"tokens"_qs, u"utility"_qs};
    // "shared" is linked by three keyword rows: merging one of them into
    // "lexing" moves that link only, and the word stays for the others.
    QTest::newRow("merge of a word others still link")
        << u"shared"_qs << 2 << u"lexing"_qs << true << all << u"lexing tokens"_qs;
    // "tokens" has no other keyword row: merged away, it leaves the list.
    QTest::newRow("merge of a word nobody else links")
        << u"tokens"_qs << 2 << u"utility"_qs << true
        << QStringList{u"alphaapp"_qs, u"lexing"_qs, u"shared"_qs, u"utility"_qs} << u"shared utility"_qs;
    // Merging onto "LEXING", letter case aside, a word the row links already. The link to "shared"
    // goes, no second lexing link is made, and "shared" stays listed.
    QTest::newRow("merge onto a word the row links already")
        << u"shared"_qs << 1 << u"LEXING"_qs << true << all << u"lexing"_qs;
    // Blanks around the new word are trimmed, so "  beta  " is stored as "beta".
    QTest::newRow("rename") << u"tokens"_qs << 2 << u"  beta  "_qs << true
                            << QStringList{u"alphaapp"_qs, u"beta"_qs, u"lexing"_qs, u"shared"_qs, u"utility"_qs}
                            << u"beta shared"_qs;
    // Only the letter case changes, and the word is renamed to "Tokens" in place.
    QTest::newRow("letter case only") << u"tokens"_qs << 2 << u"Tokens"_qs << true
                                      << QStringList{u"alphaapp"_qs, u"lexing"_qs, u"shared"_qs, u"Tokens"_qs,
                                                     u"utility"_qs}
                                      << u"shared Tokens"_qs;
    // Blanks only: refused, one message shown, nothing changed.
    QTest::newRow("empty") << u"tokens"_qs << 2 << u"   "_qs << false << all << u"shared tokens"_qs;
    // 51 characters is too long, and the edit is refused the same way.
    QTest::newRow("too long") << u"tokens"_qs << 2 << QString(51, u'z') << false << all << u"shared tokens"_qs;
}

void tst_IndexPane::wordEdit()
{
    QFETCH(QString, oldWord);
    QFETCH(int, owner);
    QFETCH(QString, newWord);
    QFETCH(bool, closes);
    QFETCH(QStringList, listed);
    QFETCH(QString, linked);

    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // ?1 is bound to the owner's code id.
    const int keywordID = s.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = ?1"_qs, {owner}).toInt();
    pane.wordBox().setText(oldWord);
    // saveSearchWordEdit returns whether the edit dialog may close: true when the edit was saved.
    QCOMPARE(pane.saveSearchWordEdit(keywordID, oldWord, newWord), closes);

    QCOMPARE(entries(pane.list()), listed);
    // The words of the edited row, sorted letter case aside, which is how linked is written.
    auto rs = s.t.db().query(u"SELECT sw.searchWord FROM tblKeyword_link_searchWord l INNER JOIN tblSearchWord sw "
                             "ON sw.searchWordID = l.searchWordID WHERE l.keywordID = ?1 "
                             "ORDER BY sw.searchWord COLLATE NOCASE"_qs,
                             {keywordID});
    QStringList words;
    for (const auto &row : rs->rows())
        words << row.front().toString();
    QCOMPARE(words.join(u' '), linked);
    // The list shows what the library holds.
    QStringList stored = searchWords(s.t);
    // tblSearchWord sorted ignoring case, to match the list's order.
    stored.sort(Qt::CaseInsensitive);
    QCOMPARE(stored, listed);
    // A refused edit shows one message, and a saved one shows none.
    QCOMPARE(s.t.messages.shown.size(), closes ? 0 : 1);
}

void tst_IndexPane::newWordsJoinTheSortedList()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    const int keywordID = s.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = 1"_qs).toInt();
    // The words are linked through the data store, not through the pane. "SHARED" matches "shared"
    // letter case aside and adds no entry. The others fall into place ignoring case, such as
    // "Moth" between "lexing" and "shared".
    for (const char16_t *word : {u"Moth", u"aardvark", u"zebra", u"SHARED"})
        larkspan::datastore::linkSearchWord(s.t.lib(), QString::fromUtf16(word), keywordID);
    QCOMPARE(entries(pane.list()), QStringList({u"aardvark"_qs, u"alphaapp"_qs, u"lexing"_qs, u"Moth"_qs,
                                                u"shared"_qs, u"tokens"_qs, u"utility"_qs, u"zebra"_qs}));
}

void tst_IndexPane::rightButtonPopsUpTheIndexMenu()
{
    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    IndexPane &pane = paneOf(s);
    // Type-ahead selects "shared", and row 0 is added to the selection.
    QTest::keyClicks(&pane.wordBox(), u"sh"_qs);
    pane.list().selectionModel()->select(entry(pane.list(), 0), QItemSelectionModel::Select);
    QMenu *menu = s.w->menus().menu(u"mnuIndex"_qs);
    // The right click lands on row 2.
    rightClick(pane.list(), pane.list().model()->index(2, 0));
    // QTRY_VERIFY polls, so the menu may come up a little after the click.
    QTRY_VERIFY(menu->isVisible());
    // With words selected, delete is enabled in the popup.
    QVERIFY(s.w->menus().isEnabled(u"mnuIndexDel"_qs));
    // Screenshots are saved with the menu open, then of the pane alone.
    saveShotWithMenu(*s.w, *menu, u"index-popup"_qs);
    menu->hide();
    saveShot(*s.w->loadedPane(Pane::Index), u"index-pane"_qs);
}

void tst_IndexPane::packedWordsFollowAPlainList()
{
    // Inserts and removals anywhere, of words of any length (empty ones
    // too), must leave the same words as a plain list would.
    PackedWords packed;
    QStringList plain;
    // A fixed seed gives the same 2000 steps on every run, so a failure repeats.
    QRandomGenerator random(7);
    for (int step = 0; step < 2000; ++step) {
        // About two thirds of the steps insert, as does every step on an empty list. The rest
        // remove rows.
        if (plain.isEmpty() || random.bounded(3) != 0) {
            const auto row = random.bounded(plain.size() + 1);
            // A run of 0 to 5 letters plus the step number, so words differ in length and each is
            // distinct.
            const QString word = QString(random.bounded(6), QChar(u'a' + step % 26)) + QString::number(step);
            // One time in ten, the empty string goes in instead.
            const QString shown = random.bounded(10) == 0 ? QString() : word;
            plain.insert(row, shown);
            // An insert at the end goes through append, so both paths are exercised.
            if (row == plain.size() - 1)
                packed.append(shown);
            else
                packed.insert(row, shown);
        } else {
            // Removes one to four rows in a row, clipped at the end. packed.remove takes the first
            // and last row, both included.
            const auto first = random.bounded(plain.size());
            const auto last = qMin(plain.size() - 1, first + random.bounded(4));
            plain.remove(first, last - first + 1);
            packed.remove(first, last);
        }
        QCOMPARE(packed.size(), plain.size());
    }
    // After squeeze, every word is compared in order with the plain list.
    packed.squeeze();
    for (qsizetype i = 0; i < plain.size(); ++i)
        QCOMPARE(packed.at(i).toString(), plain.at(i));
}

namespace {

// The rest of a list as a read would give it: `arrived`, or a failure.
class ScriptedRest final : public WordsToCome
{
public:
    // finishes refers to the caller's counter, which must outlive this object.
    ScriptedRest(std::optional<QStringList> arrived, int &finishes) : m_arrived(std::move(arrived)), m_finishes(finishes)
    {
    }
    // Counts each call. A missing list stands for a failed read and gives nullopt.
    std::optional<PackedWords> finish() override
    {
        ++m_finishes;
        if (!m_arrived)
            return std::nullopt;
        PackedWords words;
        for (const QString &word : std::as_const(*m_arrived))
            words.append(word);
        return words;
    }

private:
    std::optional<QStringList> m_arrived;
    int &m_finishes;
};

QStringList modelWords(const IndexWordModel &model)
{
    QStringList words;
    for (int row = 0; row < model.rowCount(); ++row)
        words << model.data(model.index(row), Qt::DisplayRole).toString();
    return words;
}

} // namespace

void tst_IndexPane::wordsStillToComeAreTakenInFirst_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<std::optional<QStringList>>("arrived");
    QTest::addColumn<int>("finishes");      // reads waited for by the access
    QTest::addColumn<int>("resetsAtOnce");  // by the access itself
    QTest::addColumn<QStringList>("after"); // once the event loop has run

    const QStringList all{u"alpha"_qs, u"beta"_qs, u"delta"_qs, u"epsilon"_qs, u"gamma"_qs};
    const QStringList changed{u"alpha"_qs, u"beta"_qs, u"delta"_qs, u"omega"_qs};
    // The rows on screen are there without waiting.
    QTest::newRow("a first row") << u"data 1"_qs << std::optional(all) << 0 << 0 << all;
    // Row 4 lies past the three present, so the read is finished first.
    QTest::newRow("a row past the first") << u"data 4"_qs << std::optional(all) << 1 << 0 << all;
    QTest::newRow("count") << u"count"_qs << std::optional(all) << 1 << 0 << all;
    QTest::newRow("a word past the first") << u"word 4"_qs << std::optional(all) << 1 << 0 << all;
    // Inserting "zeta" at 5 finishes the read first, so "zeta" lands after all five.
    QTest::newRow("insert") << u"insert"_qs << std::optional(all) << 1 << 0 << all + QStringList{u"zeta"_qs};
    QTest::newRow("the read's end") << u"takeRest"_qs << std::optional(all) << 1 << 0 << all;
    // Words changed by another program before the read: the list is reset
    // to them, from the event loop when the view was asking for a row.
    QTest::newRow("changed, a row past the first") << u"data 4"_qs << std::optional(changed) << 1 << 0 << changed;
    // count resets the list at once.
    QTest::newRow("changed, count") << u"count"_qs << std::optional(changed) << 1 << 1 << changed;
    // A failed read resets the list to empty.
    QTest::newRow("failed, the read's end") << u"takeRest"_qs << std::optional<QStringList>() << 1 << 1 << QStringList();
}

void tst_IndexPane::wordsStillToComeAreTakenInFirst()
{
    QFETCH(QString, access);
    QFETCH(std::optional<QStringList>, arrived);
    QFETCH(int, finishes);
    QFETCH(int, resetsAtOnce);
    QFETCH(QStringList, after);

    IndexWordModel model;
    PackedWords first;
    for (const char16_t *word : {u"alpha", u"beta", u"delta"})
        first.append(QStringView(word));
    int finished = 0;
    // Three words now, five counted, and the rest supplied by ScriptedRest.
    model.setWords(std::move(first), 5, std::make_unique<ScriptedRest>(arrived, finished));
    // rowCount reports the announced five before the rest arrives.
    QCOMPARE(model.rowCount(), 5);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    if (access.startsWith(u"data")) {
        const int row = access.section(u' ', 1).toInt();
        const QString got = model.data(model.index(row), Qt::DisplayRole).toString();
        // The row's text is checked only where it cannot change afterwards: when nothing was
        // waited for, or when the arrived list is the final one.
        if (finishes == 0 || arrived == after)
            QCOMPARE(got, after.value(row));
    } else if (access == u"count") {
        QCOMPARE(model.count(), after.size());
    } else if (access.startsWith(u"word")) {
        QCOMPARE(model.word(4).toString(), after.at(4));
    } else if (access == u"insert") {
        model.insertWord(5, u"zeta");
    } else {
        model.takeRest();
    }
    QCOMPARE(finished, finishes);
    QCOMPARE(resets.size(), resetsAtOnce);

    // Runs any reset that the access left to the event loop.
    QCoreApplication::processEvents();
    // takeRest finishes the read if it is still open. Either way, finish must have run exactly
    // once in all.
    model.takeRest();
    QCOMPARE(modelWords(model), after);
    QCOMPARE(model.count(), after.size());
    QCOMPARE(finished, 1);
}

// A keyword save or an import's batch that stores many words for the first
// time hands them to the list at once: they go in as one change of the list
// in one pass over it, and the user's view of it stays as it was: the same
// word at the top, the same words selected, the same current word. A
// selection of every word takes in none of the new ones, which Delete
// Selected Index would make noise words too.
void tst_IndexPane::manyNewWordsJoinInOneChange_data()
{
    QTest::addColumn<int>("more");               // words after w000 to w299
    QTest::addColumn<QStringList>("selected");   // empty: every word (Select All)

    QTest::newRow("two words selected") << 0 << QStringList{u"w010"_qs, u"w200"_qs};
    QTest::newRow("every word selected") << 0 << QStringList();
    QTest::newRow("every word of a long list selected") << 900 << QStringList();
}

void tst_IndexPane::manyNewWordsJoinInOneChange()
{
    QFETCH(int, more);
    QFETCH(QStringList, selected);

    StartedWindow s(smallLibraryWith(IndexAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // The window is shown, so the view has a real size for scrolling and for indexAt.
    s.w->show();
    IndexPane &pane = paneOf(s);
    QListView &list = pane.list();
    QStringList words = numberedWords(300);
    // The extra words y000 and on sort after every w word.
    for (int i = 0; i < more; ++i)
        words << u"y%1"_qs.arg(i, 3, 10, QChar(u'0'));
    setEntries(pane, words);
    // Select All, and the expected selection is then every word held before the save.
    if (selected.isEmpty()) {
        list.selectAll();
        selected = words;
    } else {
        selectWords(list, selected);
    }
    // w200 becomes current without any change to the selection.
    list.selectionModel()->setCurrentIndex(entry(list, 200), QItemSelectionModel::NoUpdate);
    // w150 is put at the top of the view.
    list.scrollTo(entry(list, 150), QAbstractItemView::PositionAtTop);
    QCOMPARE(list.indexAt(QPoint(0, 0)).data().toString(), u"w150"_qs);
    // Either one insertion or one layout change may be reported, but only one in all.
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(list.model(), &QAbstractItemModel::layoutChanged);

    const int keywordID = s.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = 1"_qs).toInt();
    // Seven words in one save. "W0105" repeats "w0105", "W200" is w200 letter case aside, and w299
    // is held already. That leaves four new words: aardvark, w0105, w150a and Zebra.
    QVERIFY(larkspan::datastore::saveSearchWords(s.t.lib(), keywordID,
                                                 u"aardvark w0105 W0105 w150a W200 Zebra w299"_qs, u" "_qs));

    QCOMPARE(inserted.size() + changed.size(), 1);
    QStringList expected = words;
    expected << u"aardvark"_qs << u"w0105"_qs << u"w150a"_qs << u"Zebra"_qs;
    // The expected order compares letters ignoring case, as the list does.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return larkspan::datastore::compareIgnoringCase(a, b) < 0;
    });
    QCOMPARE(entries(list), expected);
    QCOMPARE(list.indexAt(QPoint(0, 0)).data().toString(), u"w150"_qs);
    QCOMPARE(selectedWords(list), selected);
    QCOMPARE(currentWord(list), u"w200"_qs);
}

// Words taken in at once stand where one-by-one insertion would put them,
// letter case aside, each once: ASCII and other letters, repeats in the
// words that come, words the list holds in other letters.
void tst_IndexPane::mergedWordsStandInTheirPlace()
{
    // Accented letters in both cases, ß and two punctuation marks, so the case-blind order is
    // tried beyond ASCII.
    const QStringList letters{u"a"_qs, u"B"_qs, u"c"_qs, u"É"_qs, u"é"_qs, u"ß"_qs, u"Z"_qs, u"_"_qs, u"["_qs};
    QRandomGenerator random(11);
    // Words of one to three letters, so repeats are frequent.
    const auto word = [&] {
        QString w;
        for (int n = 1 + random.bounded(3); n > 0; --n)
            w += letters.at(random.bounded(letters.size()));
        return w;
    };
    const auto before = [](const QString &a, const QString &b) {
        return larkspan::datastore::compareIgnoringCase(a, b) < 0;
    };
    for (int round = 0; round < 40; ++round) {
        QStringList held;
        // held is built by binary insertion: a word equal to one already held, letter case aside,
        // is skipped.
        for (int n = random.bounded(60); n > 0; --n) {
            const QString w = word();
            const auto at = std::lower_bound(held.begin(), held.end(), w, before);
            if (at == held.end() || before(w, *at))
                held.insert(at, w);
        }
        QStringList coming;
        for (int n = random.bounded(40); n > 0; --n)
            coming << word();
        QStringList expected = held;
        // expected takes each coming word one at a time in the same way, including repeats within
        // coming.
        for (const QString &w : std::as_const(coming)) {
            const auto at = std::lower_bound(expected.begin(), expected.end(), w, before);
            if (at == expected.end() || before(w, *at))
                expected.insert(at, w);
        }
        IndexWordModel model;
        PackedWords packed;
        for (const QString &w : std::as_const(held))
            packed.append(w);
        model.setWords(std::move(packed));
        // A persistent index on the last held word, to see that the merge keeps the index on its
        // word.
        const QPersistentModelIndex last = held.isEmpty() ? QModelIndex() : model.index(int(held.size()) - 1);
        model.mergeWords(coming);
        QCOMPARE(modelWords(model).size(), expected.size());
        // The words are compared letter case aside.
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY(larkspan::datastore::compareIgnoringCase(modelWords(model).at(i), expected.at(i)) == 0);
        if (!held.isEmpty())
            QCOMPARE(last.data().toString(), held.last());
    }
}

QTEST_MAIN(tst_IndexPane)
#include "tst_indexpane.moc"
