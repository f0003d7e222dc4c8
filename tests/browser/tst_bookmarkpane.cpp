// The favorites pane: the current topic, Add, Display and Remove, their
// enabling, and favorites whose item was deleted or moved meanwhile.
#include "browser/bookmarkpane.h"
#include "browser/mainwindow.h"
#include "browser/pageview.h"
#include "browser/pagewindow.h"
#include "browser/panewindow.h"
#include "browser/statuspanels.h"
#include "datastore/cascades.h"
#include "panefixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace larkspan::browser;
using namespace larkspan::testsupport;

namespace {

// Contents on the left, favorites on the right.
const QString ContentsAndFavorites = u"leftChildIndex = 1, rightChildIndex = 4"_qs;

// Dereferences the favorites pane without a check, so it is only called once the favorites pane is
// loaded: at start under ContentsAndFavorites, or after its status panel was clicked.
BookmarkPane &paneOf(StartedWindow &s)
{
    return *bookmarkPaneOf(s.w->loadedPane(Pane::Bookmark));
}

// Finds the button by object name among the favorites pane window's children. Callers dereference
// the result at once, so a misspelt name stops the test instead of failing one check.
QPushButton *button(StartedWindow &s, const QString &name)
{
    return s.w->loadedPane(Pane::Bookmark)->findChild<QPushButton *>(name);
}

// Keys come in the list's own order, so the expected lists in addFromThePage are ordered; tests
// that do not assert an order sort the result first.
QStringList rowKeys(const BookmarkPane &pane)
{
    QStringList keys;
    for (int i = 0; i < pane.list().topLevelItemCount(); ++i)
        keys << BookmarkPane::keyOf(pane.list().topLevelItem(i));
    return keys;
}

// Only the first selected row counts; an empty string means nothing is selected, which no real key
// can be.
QString selectedKey(const BookmarkPane &pane)
{
    const auto rows = pane.list().selectedItems();
    return rows.isEmpty() ? QString() : BookmarkPane::keyOf(rows.first());
}

// Shows the item on the page the way the contents tree does.
void showOnPage(StartedWindow &s, int id, const QString &kind)
{
    // A failed QVERIFY here returns from this helper only, skipping the topic update, and the
    // calling test goes on with its own checks.
    QVERIFY(s.w->openOnPage(id, kind));
    // The topic box and the Add button's enabling that the tests read next come from this update,
    // not from opening the page alone.
    updateFavoriteTopic(*s.w);
}

// Contents and favorites shown, the favorites table holding `rows` (SQL
// value lists of appID, classID, codeID).
std::unique_ptr<StartedWindow> startWithFavorites(const QString &rows = {},
                                                  const QString &panes = ContentsAndFavorites)
{
    // Each call builds a fresh library and window, so no test sees another's favorites. The rows
    // text follows "VALUES " as it stands, so "(2, 2, 1), (2, 2, NULL)" inserts two rows. Callers
    // must check `started` before using the window.
    return std::make_unique<StartedWindow>(smallLibraryWith(panes,
                                                            [rows](TempLibrary &t) {
                                                                // An empty `rows` skips the INSERT, which would
                                                                // otherwise end in a bare VALUES and fail.
                                                                if (!rows.isEmpty())
                                                                    t.exec(u"INSERT INTO tblFavorite (appID, "
                                                                           "classID, codeID) VALUES "_qs
                                                                           + rows);
                                                            }),
                                           paneWindowNames());
}

// Counts the library's favorite rows, so a test can check that the table and the open list agree,
// including that no duplicate was written.
int favorites(TempLibrary &t)
{
    return t.count(u"tblFavorite"_qs);
}

} // namespace

// Every test starts its own window on its own library through startWithFavorites, so no state
// carries over between slots or data rows.
class tst_BookmarkPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addFromThePage_data();
    void addFromThePage();
    void addNeedsATopicAndATag();
    void addWhileAnotherProgramWrites();
    void clearedPageLeavesNothingToAdd();
    void addOfAnItemDeletedElsewhere_data();
    void addOfAnItemDeletedElsewhere();
    void displayShowsTheFavorite_data();
    void displayShowsTheFavorite();
    void displayOfADeletedItemKeepsThePage();
    void removeByTheFavoritesOwnIdentifiers_data();
    void removeByTheFavoritesOwnIdentifiers();
    void deleteTakesItsFavoritesFromTheList_data();
    void deleteTakesItsFavoritesFromTheList();
    void emptyListDisablesDisplayAndRemove();
    void enabledFromTheFirstMomentOfASession_data();
    void enabledFromTheFirstMomentOfASession();
    void pathJoinsWithThePlatformSeparator_data();
    void pathJoinsWithThePlatformSeparator();
    void bookmarkPanelRefreshesTheTopic();
    void rightButtonPopsUpTheFavoritesMenu();
};

void tst_BookmarkPane::initTestCase()
{
    // Test mode points QStandardPaths at test locations, keeping the program's files away from the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_BookmarkPane::addFromThePage_data()
{
    QTest::addColumn<QString>("existing");     // favorites already there, as SQL values
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("keys");     // the rows afterwards, in the list's order
    QTest::addColumn<QString>("path");         // the new row's path column

    // A row's key is its kind letter and identifier: a favorite with a codeID is "c<codeID>", one
    // with a NULL codeID is "f<classID>". The path is the application's name and the class's name,
    // because the small library's classes have no path of their own.
    QTest::newRow("procedure") << QString() << 1 << u"c"_qs << QStringList{u"c1"_qs} << u"Alpha/Parser"_qs;
    // Adding a procedure that is already a favorite keeps one row, in the list and in the table.
    QTest::newRow("procedure already a favorite") << u"(2, 2, 1)"_qs << 1 << u"c"_qs << QStringList{u"c1"_qs}
                                                  << u"Alpha/Parser"_qs;
    // The class favorite (codeID NULL) is a row apart from its procedure's favorite, and the list
    // puts c1 before f2.
    QTest::newRow("class beside its procedure") << u"(2, 2, 1)"_qs << 2 << u"f"_qs
                                                << QStringList{u"c1"_qs, u"f2"_qs} << u"Alpha/Parser"_qs;
    // Adding the class again finds its existing row (2, 2, NULL) and writes no second one.
    QTest::newRow("class already a favorite") << u"(2, 2, NULL)"_qs << 2 << u"f"_qs << QStringList{u"f2"_qs}
                                              << u"Alpha/Parser"_qs;
}

void tst_BookmarkPane::addFromThePage()
{
    QFETCH(QString, existing);
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QStringList, keys);
    QFETCH(QString, path);

    auto started = startWithFavorites(existing);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    showOnPage(s, id, kind);
    // Add is enabled only because showOnPage put an item on the page and filled the topic.
    QVERIFY(button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    QTest::mouseClick(button(s, u"cmdFvrtAdd"_qs), Qt::LeftButton);

    QCOMPARE(rowKeys(pane), keys);
    // Comparing the table's count with the expected keys catches a duplicate written to the
    // library but hidden from the list.
    QCOMPARE(favorites(s.t), keys.size());
    // The expected key is built as the row data builds it, e.g. kind "c" and id 1 give "c1".
    const QString key = kind + QString::number(id);
    // The added row, or the one already there, ends up selected, which is what enables Remove
    // below.
    QCOMPARE(selectedKey(pane), key);
    QCOMPARE(pane.row(key)->text(1), path);
    QVERIFY(button(s, u"cmdFvrtRemove"_qs)->isEnabled());
    QVERIFY(s.t.messages.shown.isEmpty());
}

// The button needs an item on the page, while the popup's Add needs only a topic in the box; the
// steps below show the two apart.
void tst_BookmarkPane::addNeedsATopicAndATag()
{
    auto started = startWithFavorites();
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    QAction *popupAdd = s.action(u"mnuBkmkHideAdd"_qs);
    QVERIFY(!button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    QVERIFY(!popupAdd->isEnabled());

    // A topic typed by hand with nothing on the page: the popup's Add is
    // offered, and does nothing.
    pane.topicBox().setText(u"anything"_qs);
    // With the page still empty the button stays off, though the typed topic already turns the
    // popup item on.
    QVERIFY(!button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    QVERIFY(popupAdd->isEnabled());
    // Triggering the popup's Add here files nothing and shows no row, since there is no page item
    // to file.
    popupAdd->trigger();
    QCOMPARE(favorites(s.t), 0);
    QCOMPARE(pane.list().topLevelItemCount(), 0);

    showOnPage(s, 2, u"c"_qs);
    // Showing procedure 2 replaces the typed topic with its name, and the popup's Add then files
    // it as c2.
    QCOMPARE(pane.topicBox().text(), u"tokenize"_qs);
    popupAdd->trigger();
    QCOMPARE(rowKeys(pane), QStringList{u"c2"_qs});
}

// Another program holds the library's writing past a statement's wait:
// one plain box says so, nothing is added, and Add works once it is done.
void tst_BookmarkPane::addWhileAnotherProgramWrites()
{
    auto started = startWithFavorites();
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    showOnPage(s, 1, u"c"_qs);
    {
        // The hold lasts to the end of this block, so the click meets a library that another
        // connection is writing.
        LibraryHeldElsewhere other(s.t.path(), s.t.db(), LibraryHeldElsewhere::Hold::Writing);
        QVERIFY(other.holds());
        QTest::mouseClick(button(s, u"cmdFvrtAdd"_qs), Qt::LeftButton);
        // A positive wait count shows that Add really tried to write and waited, rather than
        // giving up before reaching the library.
        QVERIFY(other.waits() > 0);
    }
    // Exactly one box, with the library's busy text and the suffix, titled as an information box.
    QCOMPARE(s.t.messages.shownTexts(),
             QStringList{larkspan::datastore::LibraryBusyText + u" Please try again in a moment."_qs});
    QCOMPARE(s.t.messages.last().title, u"Larkspan Information"_qs);
    QCOMPARE(favorites(s.t), 0);
    QCOMPARE(rowKeys(pane), QStringList());
    // With the hold released and the messages cleared, the same click must now succeed and show
    // nothing.
    s.t.messages.clear();
    QTest::mouseClick(button(s, u"cmdFvrtAdd"_qs), Qt::LeftButton);
    QCOMPARE(rowKeys(pane), QStringList{u"c1"_qs});
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_BookmarkPane::clearedPageLeavesNothingToAdd()
{
    auto started = startWithFavorites();
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    showOnPage(s, 1, u"c"_qs);
    QCOMPARE(pane.topicBox().text(), u"parse"_qs);
    // Clearing the page also empties the topic box, which turns off both the button and the
    // popup's Add.
    s.action(u"mnuEditDisplayClear"_qs)->trigger();
    QCOMPARE(pane.topicBox().text(), QString());
    QVERIFY(!button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    QVERIFY(!s.action(u"mnuBkmkHideAdd"_qs)->isEnabled());
}

void tst_BookmarkPane::addOfAnItemDeletedElsewhere_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("deleted");
    // Each node key names its levels; the row deletes the deepest one, so "a2f2" deletes class 2
    // and with it the procedure on the page.
    QTest::newRow("the procedure") << 2 << u"c"_qs << u"a2f2c2"_qs;
    QTest::newRow("the class of the procedure") << 2 << u"c"_qs << u"a2f2"_qs;
    QTest::newRow("the class") << 2 << u"f"_qs << u"a2f2"_qs;
    QTest::newRow("the application of the class") << 2 << u"f"_qs << u"a2"_qs;
}

// The page keeps showing an item that another copy of the program deleted
// (a delete in this one clears the page). Add cannot file it any more:
// instead of an error report it says the item is gone and lets the page
// go, as Export Current Code does.
void tst_BookmarkPane::addOfAnItemDeletedElsewhere()
{
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QString, deleted);
    auto started = startWithFavorites();
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    showOnPage(s, id, kind);
    // The cascade of the deleted node's level, with no window told of it.
    const int deletedID = deleted.mid(deleted.lastIndexOf(QRegularExpression(u"[afc]"_qs)) + 1).toInt();
    // The level is picked by the deepest letter present: "c" deletes a procedure, else "f" a
    // class, else an application. "a2f2" has no "c" and goes to deleteClass.
    const bool gone = deleted.contains(u'c')   ? larkspan::datastore::deleteCode(s.t.lib(), deletedID)
                      : deleted.contains(u'f') ? larkspan::datastore::deleteClass(s.t.lib(), deletedID)
                                               : larkspan::datastore::deleteApplication(s.t.lib(), deletedID);
    QVERIFY(gone);
    // Dropped so that the comparison below sees only what Add shows.
    s.t.messages.shown.clear();

    // No window was told of the delete, so the page still holds the item and Add is still offered.
    QVERIFY(button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    QTest::mouseClick(button(s, u"cmdFvrtAdd"_qs), Qt::LeftButton);
    QCOMPARE(s.t.messages.shownTexts(), QStringList{u"This Class or Code has been deleted."_qs});
    QCOMPARE(favorites(s.t), 0);
    QCOMPARE(pane.list().topLevelItemCount(), 0);
    // The page is emptied of both tag and text, and with it the Add button and Export Current are
    // turned off.
    QVERIFY(s.w->page()->view()->tag().isEmpty());
    QVERIFY(s.w->page()->view()->storedText().isEmpty());
    QVERIFY(!button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    QVERIFY(!s.action(u"mnuEditHideExport"_qs)->isEnabled());
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

void tst_BookmarkPane::displayShowsTheFavorite_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QString>("topic");

    // Selection is appID, classID, codeID after Display; a class favorite leaves codeID 0. The
    // topic is the displayed item's name.
    QTest::newRow("class") << u"f2"_qs << QList<int>{2, 2, 0} << u"Parser"_qs;
    QTest::newRow("procedure") << u"c4"_qs << QList<int>{4, 4, 4} << u"helper"_qs;
    // Procedure 3 belongs to the reserved class 1 of application 1, and Display still selects and
    // shows it.
    QTest::newRow("procedure of the reserved class") << u"c3"_qs << QList<int>{1, 1, 3} << u"loose"_qs;
}

void tst_BookmarkPane::displayShowsTheFavorite()
{
    QFETCH(QString, key);
    QFETCH(QList<int>, selection);
    QFETCH(QString, topic);

    auto started = startWithFavorites(u"(2, 2, NULL), (4, 4, 4), (1, 1, 3)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    // The page is closed, and another procedure was current before.
    s.w->page()->close();
    s.w->state().currentCodeID = 2;
    s.w->loadedPane(Pane::Bookmark)->show();
    pane.list().setCurrentItem(pane.row(key));
    // Enter on the current row runs Display, the same path as the Display button.
    QTest::keyClick(&pane.list(), Qt::Key_Return);

    QVERIFY(s.w->state().pageShown);
    QCOMPARE(s.w->page()->view()->tag(), key);
    QVERIFY(!s.w->page()->view()->storedText().isEmpty());
    const BrowserState &state = s.w->state();
    QCOMPARE(QList<int>({state.currentAppID, state.currentClassID, state.currentCodeID}), selection);
    QCOMPARE(pane.topicBox().text(), topic);
    QVERIFY(button(s, u"cmdFvrtAdd"_qs)->isEnabled());
    // The page's commands follow it.
    QVERIFY(s.w->menus().isEnabled(u"mnuFilePrint"_qs));
}

void tst_BookmarkPane::displayOfADeletedItemKeepsThePage()
{
    // A favorite left behind by a procedure that is gone.
    auto started = startWithFavorites(u"(2, 2, 99)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    showOnPage(s, 1, u"c"_qs);
    const QString text = s.w->page()->view()->storedText();
    pane.list().setCurrentItem(pane.row(u"c99"_qs));
    s.action(u"mnuBkmkHideDisplay"_qs)->trigger();

    // Display refuses with this box and leaves the page's text and tag as they were; the dead
    // favorite also stays in the list.
    QCOMPARE(s.t.messages.shownTexts(), QStringList{u"This code snippet has been deleted."_qs});
    QCOMPARE(s.w->page()->view()->storedText(), text);
    QCOMPARE(s.w->page()->view()->tag(), u"c1"_qs);   // the page still names what it shows
    QCOMPARE(rowKeys(pane), QStringList{u"c99"_qs});
}

void tst_BookmarkPane::removeByTheFavoritesOwnIdentifiers_data()
{
    QTest::addColumn<QString>("change");   // what happened to the library after the list was filled
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("left");

    // The four favorites are f2 (2, 2, NULL), c1 (2, 2, 1), c2 (2, 2, 2) and c4 (4, 4, 4). Remove
    // goes by the favorite row's own identifiers, so it still finds its row after the item was
    // deleted or moved.
    QTest::newRow("class favorite") << QString() << u"f2"_qs
                                    << QStringList{u"c1"_qs, u"c2"_qs, u"c4"_qs};
    QTest::newRow("procedure favorite") << QString() << u"c1"_qs
                                        << QStringList{u"c2"_qs, u"c4"_qs, u"f2"_qs};
    QTest::newRow("procedure deleted") << u"DELETE FROM tblCode WHERE codeID = 4"_qs << u"c4"_qs
                                       << QStringList{u"c1"_qs, u"c2"_qs, u"f2"_qs};
    QTest::newRow("class deleted") << u"DELETE FROM tblClass WHERE classID = 2"_qs << u"f2"_qs
                                   << QStringList{u"c1"_qs, u"c2"_qs, u"c4"_qs};
    // After the move, procedure 1 lives in class 4 while its favorite still says class 2; Remove
    // still takes out c1.
    QTest::newRow("procedure moved to another class")
        << u"UPDATE tblCode SET classID = 4 WHERE codeID = 1"_qs << u"c1"_qs
        << QStringList{u"c2"_qs, u"c4"_qs, u"f2"_qs};
    QTest::newRow("class moved to another application")
        << u"UPDATE tblClass SET appID = 3 WHERE classID = 2"_qs << u"f2"_qs
        << QStringList{u"c1"_qs, u"c2"_qs, u"c4"_qs};
}

void tst_BookmarkPane::removeByTheFavoritesOwnIdentifiers()
{
    QFETCH(QString, change);
    QFETCH(QString, key);
    QFETCH(QStringList, left);

    auto started = startWithFavorites(u"(2, 2, NULL), (2, 2, 1), (2, 2, 2), (4, 4, 4)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    // The change is made after the list was filled, so the list keeps the identifiers it read at
    // start.
    if (!change.isEmpty())
        s.t.exec(change);
    pane.list().setCurrentItem(pane.row(key));
    QTest::mouseClick(button(s, u"cmdFvrtRemove"_qs), Qt::LeftButton);

    QStringList keys = rowKeys(pane);
    // Sorted, because only which rows are left is checked, not their order.
    keys.sort();
    QCOMPARE(keys, left);
    QCOMPARE(favorites(s.t), left.size());
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_BookmarkPane::deleteTakesItsFavoritesFromTheList_data()
{
    QTest::addColumn<QString>("deleted");   // the node deleted from the contents tree
    QTest::addColumn<QStringList>("left");

    // Deleting class 2 takes f2 and the favorites of its procedures c1 and c2, leaving c4;
    // deleting application 4 takes c4 through class 4.
    QTest::newRow("procedure") << u"a2f2c2"_qs << QStringList{u"c1"_qs, u"c4"_qs, u"f2"_qs};
    QTest::newRow("class with its procedures") << u"a2f2"_qs << QStringList{u"c4"_qs};
    QTest::newRow("application") << u"a4"_qs << QStringList{u"c1"_qs, u"c2"_qs, u"f2"_qs};
}

// An item deleted from the tree takes its favorites, and those of the
// procedures below it, out of the open list at once; the row the user had
// selected stays selected, and Display never meets a favorite that is gone.
void tst_BookmarkPane::deleteTakesItsFavoritesFromTheList()
{
    QFETCH(QString, deleted);
    QFETCH(QStringList, left);

    auto started = startWithFavorites(u"(2, 2, NULL), (2, 2, 1), (2, 2, 2), (4, 4, 4)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    // The first key left survives in every row, so selecting it first tests that the selection
    // outlives the delete.
    const QString kept = left.first();
    pane.list().setCurrentItem(pane.row(kept));
    s.selectNode(deleted);
    // This scripted answer lets the delete go ahead; in tst_commands answer 7 leaves the class and
    // its procedures in place.
    s.t.messages.answers = {6};
    s.action(u"mnuFileDelete"_qs)->trigger();
    QVERIFY(s.t.messages.last().text.endsWith(u"has been successfully deleted."_qs));

    QStringList keys = rowKeys(pane);
    keys.sort();
    QCOMPARE(keys, left);
    QCOMPARE(favorites(s.t), left.size());
    QCOMPARE(selectedKey(pane), kept);
    QVERIFY(button(s, u"cmdFvrtDisplay"_qs)->isEnabled());
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

void tst_BookmarkPane::emptyListDisablesDisplayAndRemove()
{
    auto started = startWithFavorites(u"(2, 2, 1)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    // Enabling is recomputed from the list as it stands: the one row is there, but none is
    // selected yet.
    pane.adjustButton();
    QVERIFY(button(s, u"cmdFvrtDisplay"_qs)->isEnabled());
    QVERIFY(s.action(u"mnuBkmkHideRemove"_qs)->isEnabled());

    // Enter and a double-click without a selected row do nothing.
    pane.list().clearSelection();
    // With no row selected, Enter displays nothing and the page keeps an empty tag.
    QTest::keyClick(&pane.list(), Qt::Key_Return);
    QCOMPARE(s.w->page()->view()->tag(), QString());

    pane.list().setCurrentItem(pane.row(u"c1"_qs));
    // Removing the only row must turn off Display and Remove on both the buttons and the popup.
    s.action(u"mnuBkmkHideRemove"_qs)->trigger();
    QCOMPARE(pane.list().topLevelItemCount(), 0);
    for (const QString &name : {u"cmdFvrtDisplay"_qs, u"cmdFvrtRemove"_qs})
        QVERIFY2(!button(s, name)->isEnabled(), qPrintable(name));
    QVERIFY(!s.action(u"mnuBkmkHideDisplay"_qs)->isEnabled());
    QVERIFY(!s.action(u"mnuBkmkHideRemove"_qs)->isEnabled());
}

// A session that starts with the panes shown enables what the first
// session, which showed them by hand, enabled.
void tst_BookmarkPane::enabledFromTheFirstMomentOfASession_data()
{
    QTest::addColumn<QString>("existing");
    QTest::newRow("no favorites") << QString();
    QTest::newRow("one favorite") << u"(2, 2, 1)"_qs;
}

void tst_BookmarkPane::enabledFromTheFirstMomentOfASession()
{
    QFETCH(QString, existing);
    auto started = startWithFavorites(existing);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    // Display and Remove follow whether any favorite exists, while Add stays off because the page
    // starts empty.
    const bool rows = !existing.isEmpty();
    for (const QString &name : {u"cmdFvrtDisplay"_qs, u"cmdFvrtRemove"_qs})
        QVERIFY2(button(s, name)->isEnabled() == rows, qPrintable(name));
    QVERIFY(!button(s, u"cmdFvrtAdd"_qs)->isEnabled());   // nothing on the page
    QCOMPARE(s.action(u"mnuBkmkHideDisplay"_qs)->isEnabled(), rows);
    QCOMPARE(s.action(u"mnuBkmkHideRemove"_qs)->isEnabled(), rows);
    QVERIFY(!s.action(u"mnuBkmkHideAdd"_qs)->isEnabled());
    // No node of the contents tree is selected.
    for (const QString &item : {u"mnuFileDelete"_qs, u"mnuFileExportSel"_qs, u"mnuClassHideDelete"_qs,
                                u"mnuClassHideRename"_qs, u"mnuEditApp"_qs, u"mnuEditCode"_qs})
        QVERIFY2(!s.action(item)->isEnabled(), qPrintable(item));
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_BookmarkPane::pathJoinsWithThePlatformSeparator_data()
{
    QTest::addColumn<QVariant>("classPath");   // the class's path in its application
    QTest::addColumn<QString>("shown");
    // A class with no path shows its own name. A backslash path is shown with "/", and an absolute
    // path is joined without a doubled separator: "Alpha" and "/home/dev/parser.cls" give
    // "Alpha/home/dev/parser.cls".
    QTest::newRow("no path: the class's name") << QVariant() << u"Alpha/Parser"_qs;
    QTest::newRow("relative path") << QVariant(u"lib/parser.cls"_qs) << u"Alpha/lib/parser.cls"_qs;
    QTest::newRow("made elsewhere") << QVariant(u"lib\\parser.cls"_qs) << u"Alpha/lib/parser.cls"_qs;
    QTest::newRow("absolute path") << QVariant(u"/home/dev/parser.cls"_qs) << u"Alpha/home/dev/parser.cls"_qs;
}

void tst_BookmarkPane::pathJoinsWithThePlatformSeparator()
{
    QFETCH(QVariant, classPath);
    QFETCH(QString, shown);
    auto started = startWithFavorites(u"(2, 2, 1), (2, 2, NULL)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    // A null QVariant binds SQL NULL, clearing the class's path for the first data row.
    s.t.exec(u"UPDATE tblClass SET classPathInApp = ?1 WHERE classID = 2"_qs, {classPath});
    BookmarkPane &pane = paneOf(s);
    // The list keeps the paths it read at start; refilling it picks up the changed path.
    pane.fillFavorites();
    // The procedure's favorite shows its class's path as well as the class's own favorite does.
    for (const QString &key : {u"c1"_qs, u"f2"_qs})
        QCOMPARE(pane.row(key)->text(1), shown);
}

void tst_BookmarkPane::bookmarkPanelRefreshesTheTopic()
{
    // The favorites pane is not shown at start: the index holds its side.
    auto started = startWithFavorites({}, u"leftChildIndex = 1, rightChildIndex = 2"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    QVERIFY(!s.w->state().bookmarkShown);
    QVERIFY(s.w->openOnPage(2, u"f"_qs));
    // Clicking the favorites status panel shows the pane and fills its topic from the class
    // already on the page.
    s.w->statusPanelClicked(StatusPanel::Bookmark);
    QVERIFY(s.w->state().bookmarkShown);
    QCOMPARE(paneOf(s).topicBox().text(), u"Parser"_qs);
    QVERIFY(button(s, u"cmdFvrtAdd"_qs)->isEnabled());
}

void tst_BookmarkPane::rightButtonPopsUpTheFavoritesMenu()
{
    auto started = startWithFavorites(u"(2, 2, NULL), (2, 2, 1), (4, 4, 4)"_qs);
    StartedWindow &s = *started;
    QVERIFY(s.started);
    BookmarkPane &pane = paneOf(s);
    showOnPage(s, 2, u"c"_qs);
    // Typing over the topic takes the buttons along at once.
    pane.topicBox().clear();
    QVERIFY(!s.action(u"mnuBkmkHideAdd"_qs)->isEnabled());
    pane.topicBox().setText(u"tokenize"_qs);

    QMenu *menu = s.w->menus().menu(u"mnuBkmkHide"_qs);
    rightClick(pane.list(), pane.list().indexFromItem(pane.row(u"c1"_qs)));
    // The popup appears asynchronously after the click, so the check polls until it is visible.
    QTRY_VERIFY(menu->isVisible());
    for (const QString &item : {u"mnuBkmkHideDisplay"_qs, u"mnuBkmkHideRemove"_qs, u"mnuBkmkHideAdd"_qs})
        QVERIFY2(s.action(item)->isEnabled(), qPrintable(item));
    // Pictures are written only when LARKSPAN_SHOTS names a folder; the menu is hidden before the
    // pane and window shots so it does not cover them.
    saveShotWithMenu(*s.w, *menu, u"bookmark-popup"_qs);
    menu->hide();
    saveShot(*s.w->loadedPane(Pane::Bookmark), u"bookmark-pane"_qs);
    saveShot(*s.w, u"bookmark-main-window"_qs);
}

// QTEST_MAIN builds the application and runs the private slots in declared order; the moc include
// that follows is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_BookmarkPane)
#include "tst_bookmarkpane.moc"
