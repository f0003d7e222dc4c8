// The search pane in a started main window: the order and texts of its
// messages, a refused expression shown once with the list kept, "No topics
// found." keeping the rows, each kind of search with and without a language
// on a small library (letter case of every script, wildcards, literal *,
// apostrophes, the joined keyword form, date range ends), Display by key, the
// date dialogs and the topics window.
#include <QTest>

#include "../browser/panefixture.h"

#include "browser/pagetext.h"
#include "browser/pageview.h"
#include "datastore/search.h"
#include "search/core/topiclist.h"
#include "search/datedialogs.h"
#include "search/searchpane.h"
#include "search/searchwindows.h"
#include "search/topicswindow.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeView>

#include <algorithm>
#include <deque>

using namespace larkspan;
using namespace Qt::StringLiterals;
using browser::Pane;
using testsupport::TempLibrary;

namespace {

// Application 2 "Alpha" (keyword alphaapp): class 2 "Parser" (Visual Basic,
// declarations "Option Explicit") with procedures 1 "parse" and 2
// "tokenize", class 3 "Page" (ASP) with procedure 3 "pageProc", a
// JavaScript procedure. Application 3 "Beta": class 4 "Script"
// (JavaScript) with procedure 4 "helper" and procedure 5, stored with its
// parameter list as an import stores it, keyword "İzmir".
void fillSearchLibrary(TempLibrary &t)
{
    // Application ids start at 2 here; display_byKey later gives application 1 the keyword
    // reservedapp and expects it to be refused as the reserved application.
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'Alpha'), (3, 'Beta')"_s);
    // The Option Explicit declarations belong to class 2, and the code search for "explicit"
    // expects both of its procedures, c1 and c2, so a class's declarations count toward each
    // procedure in it.
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classDI) VALUES "
           "(2, 'Parser', 2, 1, 'Option Explicit'), (3, 'Page', 2, 6, NULL), (4, 'Script', 3, 7, NULL)"_s);
    // char(13, 10) joins the lines with CR LF, and doubled quotes inside a SQL literal store one
    // apostrophe, giving the comment O'Brien's. Procedure 5's name includes its whole parameter
    // list, so a name search finds it only by that full text or by a wildcard: "ParseJson" alone
    // finds nothing, but "ParseJson*" finds c5.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES "
           "(1, 'parse', 'Sub Parse()' || char(13, 10) || '  x = ÄRGER * 2' || char(13, 10) || 'End Sub', "
           "'Reads O''Brien''s text', 2), "
           "(2, 'tokenize', 'Sub tokenize()' || char(13, 10) || '  s = \"a*b\"' || char(13, 10) || 'End Sub', "
           "NULL, 2), "
           "(3, 'pageProc', 'function go() { return 1; }', NULL, 3), "
           "(4, 'helper', 'function helper() { return \"x_y\"; }', NULL, 4), "
           "(5, 'ParseJson(ByVal JsonString As String)', 'End Function', NULL, 4)"_s);
    // Procedure 3 sits in the ASP class but is also linked to JavaScript, so a JavaScript code
    // search for "return" lists c3 beside c4, while an ASP search lists only c3.
    t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (3, 7)"_s);
    // "shared" is given to c1 and c2 but "lexing" only to c1, so "lexing and shared" lists c1
    // alone. "lexing and tokens" lists nothing, because the two words sit on different procedures.
    testsupport::giveKeywords(t, datastore::KeywordOwner::Code, 1, u"lexing shared"_s);
    testsupport::giveKeywords(t, datastore::KeywordOwner::Code, 2, u"shared tokens"_s);
    testsupport::giveKeywords(t, datastore::KeywordOwner::Code, 4, u"it's"_s);
    testsupport::giveKeywords(t, datastore::KeywordOwner::Code, 5, u"İzmir"_s);
    // These keywords sit at class and application level, so a match on them is listed under the
    // keys f4 and a2, not under a procedure key.
    testsupport::giveKeywords(t, datastore::KeywordOwner::Class, 4, u"utility"_s);
    testsupport::giveKeywords(t, datastore::KeywordOwner::Application, 2, u"alphaapp"_s);
    // Author 2 has an empty middle name and a three-word last name, which the second-try author
    // search in authorSecondTry_wholeName relies on.
    t.exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES "
           "(1, 'Ann', 'B', 'Lee'), (2, 'Zoë', '', 'van der Berg')"_s);
    // Author 1 is linked to procedure 1 and author 2 to procedure 2, as the author searches show:
    // LEE lists c1 and ZOË lists c2.
    t.exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES (1, 1, 3), (2, 2, 3)"_s);
    t.exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (1, '2024-03-05'), (2, '2024-03-07'), (3, '2024-03-10')"_s);
    // As traced by dateSearch_rangeEndsIncludedAndSwapped, the range 7–10 March reaches date 2
    // (owner 4, listed as f4) and date 3 (owner 3, listed as a3). The single day 5 March reaches
    // date 1, listed as c1.
    t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (1, 1, 3), (4, 2, 2), (3, 3, 1)"_s);
    // Stores a fixed layout in window-size row 1, with the search pane on the right and the other
    // panes on the left.
    t.exec(u"UPDATE tblWindowSize SET tWidth = 12000, tHeight = 9000, leftChildIndex = 1, rightChildIndex = 2, "
           "leftChildWidth = 3000, rightChildWidth = 4200, fContentPos = 'left', fIndexPos = 'left', "
           "fSearchPos = 'right', fBookmarkPos = 'left', wrap = 0 WHERE w_hID = 1"_s);
}

// The exact text shown when a search matches nothing; the tests compare against it whole.
const QString NoTopics = u"No topics found."_s;
// The exact text shown when the search box is empty once stripped.
const QString EnterWords = u"Please enter search word(s) in the text box."_s;

} // namespace

// Each test runs against a freshly filled library and a started main window, both built in init.
// The registry records the windows that are asked for and runs scripts in place of interactive
// dialogs.
class tst_SearchPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void paneAttached_withItsControls();
    void messages_inOrder();
    void refusedExpression_oneMessageRowsKept();
    void nothingFound_keepsRows();
    void searches_data();
    void searches();
    void authorSecondTry_wholeName();
    void display_byKey_data();
    void display_byKey();
    void list_selectionAndDoubleClick();
    void dateDialog_searchNeedsBothPicksOfThisOpening();
    void dateSearch_rangeEndsIncludedAndSwapped();
    void calendar_typedYearIsKept_data();
    void calendar_typedYearIsKept();
    void topicsWindow_displaysAndCloses();
    void unbalancedCondition_refusedByTheStatements();
    void loneSurrogate_cannotBeSearchedFor();
    void libraryHeldElsewhere_oneWaitOneMessageRowsKept();
    void memoryRunsOut_oneMessageRowsKept();

private:
    // Returns the keys of the listed rows, sorted, so that comparisons do not depend on row order.
    QStringList listedKeys() const;
    // Sets the text, the kind and the language box, then calls listTopics directly. An empty
    // language also unchecks the box, so a language chosen by an earlier search in the same test
    // does not carry over.
    void search(QRadioButton *kind, const QString &text, const QString &language = {});
    template <class T>
    T *control(const QString &name) const
    {
        // Looks the control up by object name among the pane window's children. qFatal ends the
        // whole run, which makes a wrong name show up at once instead of as a null dereference
        // later.
        T *c = m_paneWindow->findChild<T *>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }

    // Owns the temporary library and the messages recorded from it. It is destroyed last in
    // cleanup.
    std::unique_ptr<TempLibrary> m_t;
    // Records window requests and runs the per-window scripts. The main window is built holding a
    // reference to it.
    std::unique_ptr<testsupport::RecordingRegistry> m_registry;
    std::unique_ptr<browser::MainWindow> m_w;
    // Points into the main window's search pane. Neither pointer owns its object; init sets both
    // again for every test.
    browser::PaneWindow *m_paneWindow = nullptr;
    search::SearchPane *m_pane = nullptr;
    // Dates the fCalendar script applies, one per opening, taken from the front. When the queue is
    // empty the calendar keeps today's date.
    std::deque<QDate> m_calendarPicks;
};

// The library is filled and the fCalendar script registered before the main window is constructed,
// so startUp already sees both.
void tst_SearchPane::init()
{
    m_t = std::make_unique<TempLibrary>();
    fillSearchLibrary(*m_t);
    m_registry = std::make_unique<testsupport::RecordingRegistry>();
    m_registry->available = testsupport::commandWindowNames();
    // The calendar picks the next date of the queue and closes by its Exit.
    m_registry->scripts[u"fCalendar"_s] = [this](QWidget *w) {
        auto *month = w->findChild<QCalendarWidget *>(u"MonthView1"_s);
        QCOMPARE(month->selectedDate(), QDate::currentDate());
        if (!m_calendarPicks.empty()) {
            month->setSelectedDate(m_calendarPicks.front());
            m_calendarPicks.pop_front();
        }
        testsupport::saveShot(*w, u"calendar"_s);
        w->findChild<QPushButton *>(u"cmdExit"_s)->click();
        QVERIFY(!w->isVisible());
    };
    m_w = std::make_unique<browser::MainWindow>(m_t->lib(), *m_registry,
                                                std::vector<browser::MainWindow::WindowInstaller>{
                                                    search::registerSearchWindows});
    // startUp has to succeed before the search pane can be fetched from the window.
    QVERIFY(m_w->startUp());
    m_paneWindow = m_w->paneWindow(Pane::Search);
    m_pane = search::searchPaneOf(m_paneWindow);
    QVERIFY(m_pane);
    // Drops any messages raised during start-up, so each test counts only the messages its own
    // steps raise.
    m_t->messages.clear();
}

void tst_SearchPane::cleanup()
{
    // Checks for unexpected messages before anything is torn down, so a message raised during the
    // test fails that test.
    QVERIFY2(m_t->messages.unexpected.isEmpty(), qPrintable(m_t->messages.unexpected.join(u'\n')));
    // Destroys objects in the reverse order of creation: the window holds references to both the
    // registry and the library.
    m_w.reset();
    m_registry.reset();
    m_t.reset();
    // Clears the picks so dates a test did not use cannot reach the next test's calendar.
    m_calendarPicks.clear();
}

QStringList tst_SearchPane::listedKeys() const
{
    // Column 0 of each row carries the topic key under TopicList::KeyRole, as a for procedure keys
    // like c1, f for class keys like f4 and a for application keys like a2.
    const QAbstractItemModel *rows = control<QTreeView>(u"lstVwSearch"_s)->model();
    QStringList keys;
    for (int i = 0; i < rows->rowCount(); ++i)
        keys << rows->index(i, 0).data(search::TopicList::KeyRole).toString();
    keys.sort();
    return keys;
}

void tst_SearchPane::search(QRadioButton *kind, const QString &text, const QString &language)
{
    control<QLineEdit>(u"txtSearch"_s)->setText(text);
    kind->setChecked(true);
    control<QCheckBox>(u"chckLanguage"_s)->setChecked(!language.isEmpty());
    if (!language.isEmpty())
        control<QComboBox>(u"cmbLanguage"_s)->setCurrentText(language);
    m_pane->listTopics();
}

void tst_SearchPane::paneAttached_withItsControls()
{
    // Shows the pane and checks its starting state: the keyword option is chosen, the language
    // list is off, and both buttons are disabled until there is text and rows.
    m_w->showSearchPane();
    QVERIFY(m_paneWindow->isVisible());
    // The expected title begins with two spaces.
    QCOMPARE(m_paneWindow->windowTitle(), u"  Search"_s);
    QVERIFY(control<QRadioButton>(u"optnKeyword"_s)->isChecked());
    QVERIFY(!control<QComboBox>(u"cmbLanguage"_s)->isEnabled());
    QCOMPARE(control<QComboBox>(u"cmbLanguage"_s)->currentText(), u"Select a language"_s);
    QVERIFY(!control<QPushButton>(u"cmdSrchListTopic"_s)->isEnabled());
    QVERIFY(!control<QPushButton>(u"cmdSrchDisplay"_s)->isEnabled());
    control<QCheckBox>(u"chckLanguage"_s)->setChecked(true);
    QVERIFY(control<QComboBox>(u"cmbLanguage"_s)->isEnabled());
    QVERIFY(control<QComboBox>(u"cmbLanguage"_s)->findText(u"JavaScript"_s) > 0);

    // Typed text, Enter, rows: the picture of the pane as the user sees it.
    auto *text = control<QLineEdit>(u"txtSearch"_s);
    // Typing text is enough to enable List Topics, even before the language box is unchecked.
    text->setText(u"shared or utility"_s);
    QVERIFY(control<QPushButton>(u"cmdSrchListTopic"_s)->isEnabled());
    control<QCheckBox>(u"chckLanguage"_s)->setChecked(false);
    // Return in the text box runs the search. "shared or utility" gives c1 and c2 from the
    // procedure keyword and f4 from the class keyword.
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(listedKeys(), (QStringList{u"c1"_s, u"c2"_s, u"f4"_s}));
    QVERIFY(control<QPushButton>(u"cmdSrchDisplay"_s)->isEnabled());
    // The main window is shown and exposed before the screenshot so the picture holds the laid-out
    // pane.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    testsupport::saveShot(*m_w, u"search-pane"_s);
}

void tst_SearchPane::messages_inOrder()
{
    auto &messages = m_t->messages;
    // The language first, then the text.
    control<QCheckBox>(u"chckLanguage"_s)->setChecked(true);
    m_pane->listTopics();
    QCOMPARE(messages.shownTexts(), QStringList{u"Please select a language."_s});
    QCOMPARE(messages.last().title, u"Larkspan"_s);
    QCOMPARE(messages.last().style, 64);
    messages.clear();
    control<QCheckBox>(u"chckLanguage"_s)->setChecked(false);
    // Text made only of spaces counts as no words.
    control<QLineEdit>(u"txtSearch"_s)->setText(u"   "_s);
    m_pane->listTopics();
    QCOMPARE(messages.shownTexts(), QStringList{EnterWords});
    messages.clear();
    // Enter in an empty box asks for words even with Date selected.
    control<QRadioButton>(u"optnComment"_s)->setChecked(true);
    control<QLineEdit>(u"txtSearch"_s)->clear();
    // Return pressed on the Comment option, not in the text box, still asks for words.
    QTest::keyClick(control<QRadioButton>(u"optnComment"_s), Qt::Key_Return);
    QCOMPARE(messages.shownTexts(), QStringList{EnterWords});
    messages.clear();
    // A text of one quote is empty once stripped: no author to look for.
    search(control<QRadioButton>(u"optnAuthor"_s), u"\""_s);
    QCOMPARE(messages.shownTexts(), QStringList{EnterWords});
}

void tst_SearchPane::refusedExpression_oneMessageRowsKept()
{
    // The rows from this first search must survive every refused search below.
    search(control<QRadioButton>(u"optnKeyword"_s), u"shared"_s);
    const QStringList before = listedKeys();
    QCOMPARE(before, (QStringList{u"c1"_s, u"c2"_s}));
    // Five malformed entries: a trailing operator, an unclosed bracket, an unclosed quote, a
    // call-like bracket and a misplaced not. Each is tried under three kinds of search.
    const QStringList refused[] = {{u"shared or"_s}, {u"(shared"_s}, {u"shared \"x"_s}, {u"f(x)"_s},
                                   {u"a not b"_s}};
    for (QRadioButton *kind : {control<QRadioButton>(u"optnKeyword"_s), control<QRadioButton>(u"optnAuthor"_s),
                               control<QRadioButton>(u"optnCode"_s)}) {
        for (const QStringList &text : refused) {
            m_t->messages.clear();
            search(kind, text.first());
            // Exactly one error message per refusal, its text asking for the entry to be modified,
            // and the earlier rows still listed.
            QCOMPARE(m_t->messages.shown.size(), 1);
            QCOMPARE(m_t->messages.last().title, u"Larkspan Error Message"_s);
            QVERIFY2(m_t->messages.last().text.contains(u"in your search entry. Please modify your search entry"_s),
                     qPrintable(m_t->messages.last().text));
            QCOMPARE(listedKeys(), before);
        }
    }
    // The joined form refuses as well.
    m_t->messages.clear();
    // The joined keyword form, used here with a language chosen, refuses a dangling "or" in the
    // same way.
    search(control<QRadioButton>(u"optnKeyword"_s), u"shared and or x"_s, u"Visual Basic"_s);
    QCOMPARE(m_t->messages.shown.size(), 1);
    QCOMPARE(listedKeys(), before);
    // After a refusal the busy cursor has been removed.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_SearchPane::nothingFound_keepsRows()
{
    search(control<QRadioButton>(u"optnKeyword"_s), u"shared"_s);
    // A search that finds nothing shows one message titled Search. It leaves the rows of the
    // previous search, and Display stays enabled for them.
    search(control<QRadioButton>(u"optnKeyword"_s), u"nowhere"_s);
    QCOMPARE(m_t->messages.shownTexts(), QStringList{NoTopics});
    QCOMPARE(m_t->messages.last().title, u"Search"_s);
    QCOMPARE(listedKeys(), (QStringList{u"c1"_s, u"c2"_s}));
    QVERIFY(control<QPushButton>(u"cmdSrchDisplay"_s)->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_SearchPane::searches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");
    // Each row gives the option's object name, the typed text, the language (empty means the box
    // is off) and the expected sorted keys.
    QTest::addColumn<QStringList>("keys");   // empty: "No topics found."

    const QString kw = u"optnKeyword"_s;
    QTest::newRow("keyword capitals") << kw << u"SHARED"_s << QString() << QStringList{u"c1"_s, u"c2"_s};
    // Two keywords separated by a space act as alternatives: utility lists class f4 and alphaapp
    // lists application a2.
    QTest::newRow("keyword levels") << kw << u"utility alphaapp"_s << QString()
                                    << QStringList{u"a2"_s, u"f4"_s};
    // The wildcards *, ?, [list] and [!list] apply in keyword searches. [!s]hared excludes the s
    // that "shared" begins with, so nothing is found.
    QTest::newRow("keyword star") << kw << u"shar*"_s << QString() << QStringList{u"c1"_s, u"c2"_s};
    QTest::newRow("keyword question") << kw << u"sh?red"_s << QString() << QStringList{u"c1"_s, u"c2"_s};
    QTest::newRow("keyword list") << kw << u"[st]hared"_s << QString() << QStringList{u"c1"_s, u"c2"_s};
    QTest::newRow("keyword not in list") << kw << u"[!s]hared"_s << QString() << QStringList{};
    // The apostrophe inside it's is matched as text and does not break the statement.
    QTest::newRow("keyword apostrophe") << kw << u"it's"_s << QString() << QStringList{u"c4"_s};
    // With "and", every word must sit on the same item. c1 holds lexing and shared; c2 holds
    // shared and tokens.
    QTest::newRow("keyword join one row") << kw << u"lexing and shared"_s << QString() << QStringList{u"c1"_s};
    QTest::newRow("keyword join capitals") << kw << u"Lexing AND Shared"_s << QString() << QStringList{u"c1"_s};
    QTest::newRow("keyword join two rows") << kw << u"lexing and tokens"_s << QString() << QStringList{};
    // Both c1 and c2 are listed, since c1 carries lexing and c2 carries tokens and shared.
    QTest::newRow("keyword join or part") << kw << u"lexing tokens and shared"_s << QString()
                                          << QStringList{u"c1"_s, u"c2"_s};
    // The joined form also honours the language: c1 belongs to the Visual Basic class, so a
    // JavaScript search finds none.
    QTest::newRow("keyword join language") << kw << u"lexing and shared"_s << u"JavaScript"_s << QStringList{};
    // "not" leaves out every item that has the word, whatever its other words.
    QTest::newRow("keyword join and not") << kw << u"shared and not tokens"_s << QString() << QStringList{u"c1"_s};
    // Both procedures have shared; only c1 has lexing, so "not lexing" leaves c2.
    QTest::newRow("keyword join not first") << kw << u"not lexing and shared"_s << QString() << QStringList{u"c2"_s};
    // c1 has lexing and c2 has tokens, so negating the bracket drops both.
    QTest::newRow("keyword join not of brackets") << kw << u"shared and not (tokens or lexing)"_s << QString()
                                                  << QStringList{};
    // c1 passes through lexing. c2 has tokens and no lexing, so both sides of the bracket fail for
    // it.
    QTest::newRow("keyword join or not") << kw << u"shared and (lexing or not tokens)"_s << QString()
                                         << QStringList{u"c1"_s};
    QTest::newRow("keyword join not language") << kw << u"shared and not lexing"_s << u"Visual Basic"_s
                                               << QStringList{u"c2"_s};
    // A leading single quote still finds c1 through lexing.
    QTest::newRow("keyword quoted inside") << kw << u"'lex"_s << QString() << QStringList{u"c1"_s};
    // With JavaScript, utility is found on class 4 (f4) and it's on procedure 4 (c4). Both belong
    // to the JavaScript class.
    QTest::newRow("keyword language") << kw << u"utility it's"_s << u"JavaScript"_s
                                      << QStringList{u"c4"_s, u"f4"_s};
    // An application keyword is not listed once a language is chosen.
    QTest::newRow("keyword language no app") << kw << u"alphaapp"_s << u"Visual Basic"_s << QStringList{};
    // The dotted capital İ and the all-capital İZMIR both find the keyword stored as İzmir.
    QTest::newRow("keyword dotted capital I") << kw << u"İzmir"_s << QString() << QStringList{u"c5"_s};
    QTest::newRow("keyword dotted capital I or") << kw << u"İZMIR it's"_s << QString()
                                                 << QStringList{u"c4"_s, u"c5"_s};

    const QString au = u"optnAuthor"_s;
    QTest::newRow("author capitals") << au << u"LEE"_s << QString() << QStringList{u"c1"_s};
    QTest::newRow("author non-ASCII") << au << u"ZOË"_s << QString() << QStringList{u"c2"_s};
    // Lee's procedure c1 is Visual Basic, so with JavaScript nothing is found.
    QTest::newRow("author language") << au << u"lee"_s << u"JavaScript"_s << QStringList{};

    const QString code = u"optnCode"_s;
    // Code search ignores case beyond ASCII: ärger finds the stored ÄRGER.
    QTest::newRow("code non-ASCII case") << code << u"ärger"_s << QString() << QStringList{u"c1"_s};
    // In code search * is literal: a*b finds only the quoted "a*b" in c2, not ÄRGER * 2 in c1.
    QTest::newRow("code star literal") << code << u"a*b"_s << QString() << QStringList{u"c2"_s};
    QTest::newRow("code underscore") << code << u"x_y"_s << QString() << QStringList{u"c4"_s};
    QTest::newRow("code declarations") << code << u"explicit"_s << QString() << QStringList{u"c1"_s, u"c2"_s};
    // Both words must occur: c2 also contains Sub but has no ärger.
    QTest::newRow("code and") << code << u"sub and ärger"_s << QString() << QStringList{u"c1"_s};
    // Quotes keep the spaces and the star, matching the text "= ÄRGER *" inside c1.
    QTest::newRow("code quoted") << code << u"\"= ÄRGER *\""_s << QString() << QStringList{u"c1"_s};
    QTest::newRow("code scripts") << code << u"return"_s << u"JavaScript"_s << QStringList{u"c3"_s, u"c4"_s};
    QTest::newRow("code pages") << code << u"return"_s << u"ASP"_s << QStringList{u"c3"_s};
    QTest::newRow("code other language") << code << u"return"_s << u"Visual Basic"_s << QStringList{};

    const QString name = u"optnFunction"_s;
    QTest::newRow("name whole") << name << u"PARSE"_s << QString() << QStringList{u"c1"_s};
    // Name search compares whole names, so a prefix like pars finds nothing.
    QTest::newRow("name not inside") << name << u"pars"_s << QString() << QStringList{};
    // %e finds the names ending in e: parse and tokenize. pageProc, helper and the ParseJson
    // signature end otherwise.
    QTest::newRow("name wildcard") << name << u"%e"_s << QString() << QStringList{u"c1"_s, u"c2"_s};
    // pageProc sits in the ASP class, yet a JavaScript search finds it through its own language
    // link.
    QTest::newRow("name language") << name << u"pageproc"_s << u"JavaScript"_s << QStringList{u"c3"_s};
    QTest::newRow("name signature whole") << name << u"parsejson(byval jsonstring as string)"_s << QString()
                                          << QStringList{u"c5"_s};
    QTest::newRow("name without parameters") << name << u"ParseJson"_s << QString() << QStringList{};
    QTest::newRow("name star") << name << u"ParseJson*"_s << QString() << QStringList{u"c5"_s};
    QTest::newRow("name star both sides") << name << u"*JSON*"_s << QString() << QStringList{u"c5"_s};
    QTest::newRow("name question") << name << u"p?rse"_s << QString() << QStringList{u"c1"_s};
    // Unlike *JSON*, a leading % with a trailing * finds nothing here.
    QTest::newRow("name percent first") << name << u"%json*"_s << QString() << QStringList{};
    // Both parse and the ParseJson signature match parse*, but only c5 is JavaScript.
    QTest::newRow("name star language") << name << u"parse*"_s << u"JavaScript"_s << QStringList{u"c5"_s};

    const QString comment = u"optnComment"_s;
    // Apostrophes and capitals in the typed text still match the stored comment O'Brien's.
    QTest::newRow("comment apostrophes") << comment << u"O'BRIEN'S"_s << QString() << QStringList{u"c1"_s};
    QTest::newRow("comment language") << comment << u"brien"_s << u"JavaScript"_s << QStringList{};
}

void tst_SearchPane::searches()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(QStringList, keys);
    search(control<QRadioButton>(kind), text, language);
    // An empty key list expects the one No topics message and an empty list. Any other list
    // expects no message at all.
    if (keys.isEmpty()) {
        QCOMPARE(m_t->messages.shownTexts(), QStringList{NoTopics});
        QVERIFY(listedKeys().isEmpty());
    } else {
        QVERIFY2(m_t->messages.shown.isEmpty(), qPrintable(m_t->messages.shownTexts().join(u'\n')));
        QCOMPARE(listedKeys(), keys);
    }
    // Every search, found or not, must leave no override cursor behind.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_SearchPane::authorSecondTry_wholeName()
{
    // No author is called van, der or berg: the second try finds the one
    // whose last name is the whole text.
    search(control<QRadioButton>(u"optnAuthor"_s), u"VAN DER BERG"_s);
    QCOMPARE(listedKeys(), QStringList{u"c2"_s});
    QVERIFY(m_t->messages.shown.isEmpty());
    // No author's last name is "van der lee", but the word lee matches Lee on the first try, so c1
    // is listed.
    search(control<QRadioButton>(u"optnAuthor"_s), u"van der lee"_s);
    QCOMPARE(listedKeys(), QStringList{u"c1"_s});
    search(control<QRadioButton>(u"optnAuthor"_s), u"nobody here"_s);
    QCOMPARE(m_t->messages.shownTexts(), QStringList{NoTopics});
}

void tst_SearchPane::display_byKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    // The expected currentAppID, currentClassID and currentCodeID after Display. 9, 9, 9 means
    // none of them was changed.
    QTest::addColumn<QList<int>>("selection");   // app, class, code
    QTest::addColumn<QString>("node");             // the contents tree's selected node afterwards
    QTest::newRow("procedure") << u"lexing"_s << u"c1"_s << QList<int>{2, 2, 1} << u"a2f2c1"_s;
    QTest::newRow("class") << u"utility"_s << u"f4"_s << QList<int>{3, 4, 0} << u"a3f4"_s;
    QTest::newRow("application") << u"alphaapp"_s << u"a2"_s << QList<int>{2, 0, 0} << u"a2"_s;
    // The reserved application changes neither the state nor the contents tree, which stays on a3.
    QTest::newRow("application undefined") << u"reservedapp"_s << u"a1"_s << QList<int>{9, 9, 9} << u"a3"_s;
}

void tst_SearchPane::display_byKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QList<int>, selection);
    QFETCH(QString, node);
    // Gives application 1 a keyword so the reserved application can be listed and chosen.
    testsupport::giveKeywords(*m_t, datastore::KeywordOwner::Application, 1, u"reservedapp"_s);
    browser::KeyedTree &tree = *browser::contentsTree(m_w->loadedPane(Pane::Contents));
    // The tree and the state are first moved to values no row produces, so the checks can see what
    // Display sets and what it leaves alone.
    QVERIFY(tree.selectNode(u"a3"_s));   // the tree's selection is elsewhere
    browser::BrowserState &state = m_w->state();
    state.currentAppID = 9;
    state.currentClassID = 9;
    state.currentCodeID = 9;
    const bool pageWasShown = state.pageShown;
    const QString tagBefore = m_w->pageTag();
    search(control<QRadioButton>(u"optnKeyword"_s), text);
    auto *list = control<QTreeView>(u"lstVwSearch"_s);
    QCOMPARE(list->model()->rowCount(), 1);
    list->setCurrentIndex(list->model()->index(0, 0));
    // Return on the current row displays it.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE((QList<int>{state.currentAppID, state.currentClassID, state.currentCodeID}), selection);
    QCOMPARE(tree.selectedKey(), node);
    if (key == u"a1"_s) {
        // The reserved application is neither shown nor edited.
        QCOMPARE(m_t->messages.shownTexts(), QStringList{u"You cannot view or edit this application."_s});
        QVERIFY(m_registry->requests.isEmpty());
        return;
    }
    // An application row asks for the fApplication window with appID 2 and no caption. It leaves
    // the page shown and its tag as they were.
    if (key.startsWith(u'a')) {
        QCOMPARE(m_registry->requests.size(), 1);
        QCOMPARE(m_registry->requests.first().name, u"fApplication"_s);
        QCOMPARE(m_registry->requests.first().appID, 2);
        QVERIFY(m_registry->requests.first().caption.isEmpty());
        QCOMPARE(state.pageShown, pageWasShown);
        QCOMPARE(m_w->pageTag(), tagBefore);
    } else {
        // A procedure or class row shows the page tagged with the row's key and opens no window.
        QVERIFY(state.pageShown);
        QCOMPARE(m_w->pageTag(), key);
        QVERIFY(m_registry->requests.isEmpty());
    }
    QVERIFY(m_t->messages.shown.isEmpty());
    if (key.startsWith(u'c')) {
        // Edit > Procedure edits the procedure on the page.
        m_w->menus().action(u"mnuEditCode"_s)->trigger();
        QCOMPARE(m_registry->requests.constLast().codeID, selection.at(2));
    }
}

void tst_SearchPane::list_selectionAndDoubleClick()
{
    m_w->showSearchPane();
    auto *list = control<QTreeView>(u"lstVwSearch"_s);
    auto *displayButton = control<QPushButton>(u"cmdSrchDisplay"_s);
    QStringList headers;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        headers << list->model()->headerData(c, Qt::Horizontal).toString();
    // The list has three columns, Procedure, Class and Application, and no root decoration.
    QCOMPARE(headers, (QStringList{u"Procedure"_s, u"Class"_s, u"Application"_s}));
    QVERIFY(!list->rootIsDecorated());

    search(control<QRadioButton>(u"optnKeyword"_s), u"shared"_s);
    QCOMPARE(listedKeys(), (QStringList{u"c1"_s, u"c2"_s}));
    // The columns keep their widths through the new rows.
    QCOMPARE(list->header()->sectionSize(0), 80);
    QCOMPARE(list->header()->sectionSize(1), 80);
    QVERIFY(displayButton->isEnabled());
    // Rows, but none selected: Display shows nothing.
    QVERIFY(!list->currentIndex().isValid());
    const QString tagBefore = m_w->pageTag();
    displayButton->click();
    QCOMPARE(m_w->pageTag(), tagBefore);
    // The row chosen by a click, in any column, is the one displayed.
    const QModelIndex second = list->model()->index(1, 2);
    const QString key = list->model()->index(1, 0).data(search::TopicList::KeyRole).toString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    displayButton->click();
    QCOMPARE(m_w->pageTag(), key);
    // A new search leaves no row selected.
    search(control<QRadioButton>(u"optnKeyword"_s), u"lexing"_s);
    QCOMPARE(listedKeys(), QStringList{u"c1"_s});
    displayButton->click();
    QCOMPARE(m_w->pageTag(), key);
    // A double click displays its row.
    const QPoint first = list->visualRect(list->model()->index(0, 1)).center();
    // A single click first, then a double click on the same cell, displays row 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(m_w->pageTag(), u"c1"_s);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_SearchPane::dateDialog_searchNeedsBothPicksOfThisOpening()
{
    // The dialog script counts its openings. Only the first opening picks both dates and searches.
    bool searched = false;
    int openings = 0;
    m_registry->scripts[u"fAddDate"_s] = [&](QWidget *w) {
        ++openings;
        auto *from = w->findChild<QLineEdit *>(u"txtDateFrom"_s);
        auto *to = w->findChild<QLineEdit *>(u"txtDateTo"_s);
        auto *searchButton = w->findChild<QPushButton *>(u"cmdSearch"_s);
        QCOMPARE(w->windowTitle(), u"Add Date"_s);
        QVERIFY(from->isReadOnly() && to->isReadOnly());
        QVERIFY(from->text().isEmpty() && to->text().isEmpty());
        QVERIFY(!searchButton->isEnabled());
        // Queues one pick for the From calendar. The From field shows it in the locale's short
        // format, and Search stays disabled until To is picked too.
        m_calendarPicks = {QDate(2024, 3, 5)};
        w->findChild<QPushButton *>(u"cmdFrom"_s)->click();
        QCOMPARE(from->text(), QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
        QVERIFY(!searchButton->isEnabled());
        if (openings == 1) {
            m_calendarPicks = {QDate(2024, 3, 7)};
            w->findChild<QPushButton *>(u"cmdTo"_s)->click();
            QVERIFY(searchButton->isEnabled());
            testsupport::saveShot(*w, u"date-dialog"_s);
            searchButton->click();
            searched = true;
        } else {
            // The To date of the last opening is stored, but not picked in this one.
            w->findChild<QPushButton *>(u"cmdExit"_s)->click();
        }
        QVERIFY(!w->isVisible());
    };
    m_w->showSearchPane();
    // Clicking the Date option opens the dialog once. The picked 5–7 March range lists c1 (date 1)
    // and f4 (date 2).
    control<QRadioButton>(u"optnDate"_s)->click();
    QCOMPARE(openings, 1);
    QVERIFY(searched);
    QCOMPARE(listedKeys(), (QStringList{u"c1"_s, u"f4"_s}));
    // A double click sent straight to the already chosen Date option opens the dialog a second
    // time.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control<QRadioButton>(u"optnDate"_s), &doubleClick);
    QCOMPARE(openings, 2);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_SearchPane::dateSearch_rangeEndsIncludedAndSwapped()
{
    // The pane's own date search uses the dates of the last pick, From and
    // To in either order.
    auto *calendar = qobject_cast<search::CalendarDialog *>(m_registry->window(u"fCalendar"_s));
    QVERIFY(calendar);
    // Sets the first date through prepare(true) and closes the dialog accepted, then sets the
    // second through prepare(false) and closes it rejected.
    const auto pickDates = [&](QDate from, QDate to) {
        calendar->prepare(true);
        calendar->findChild<QCalendarWidget *>()->setSelectedDate(from);
        calendar->done(QDialog::Accepted);
        calendar->prepare(false);
        calendar->findChild<QCalendarWidget *>()->setSelectedDate(to);
        calendar->done(QDialog::Rejected);
    };
    // From later than To is still searched: 10 down to 7 March lists a3 (date 3) and f4 (date 2),
    // with both ends included.
    pickDates(QDate(2024, 3, 10), QDate(2024, 3, 7));
    search(control<QRadioButton>(u"optnDate"_s), u"ignored"_s);
    QCOMPARE(listedKeys(), (QStringList{u"a3"_s, u"f4"_s}));
    pickDates(QDate(2024, 3, 5), QDate(2024, 3, 5));
    // The typed text is ignored by the date search, and the language applies: 5 March with Visual
    // Basic lists c1.
    search(control<QRadioButton>(u"optnDate"_s), u"x"_s, u"Visual Basic"_s);
    QCOMPARE(listedKeys(), QStringList{u"c1"_s});
    // 6 March carries no date link, so the search shows No topics.
    pickDates(QDate(2024, 3, 6), QDate(2024, 3, 6));
    search(control<QRadioButton>(u"optnDate"_s), u"x"_s);
    QCOMPARE(m_t->messages.shownTexts(), QStringList{NoTopics});
}

// A year typed into the calendar's year box is the year the calendar shows
// and the date it gives when it closes, the day and month selected kept:
// left with Return the calendar stays open on it, left with Tab the focus
// reaches Exit and closes it.
void tst_SearchPane::calendar_typedYearIsKept_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("staysOpen");
    // The key is stored as an int because Qt::Key is not a registered test data type; it is cast
    // back when pressed.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
}

void tst_SearchPane::calendar_typedYearIsKept()
{
    QFETCH(int, key);
    QFETCH(bool, staysOpen);
    auto *calendar = qobject_cast<search::CalendarDialog *>(m_registry->window(u"fCalendar"_s));
    QVERIFY(calendar);
    calendar->prepare(true);
    calendar->show();
    QVERIFY(QTest::qWaitForWindowActive(calendar));
    auto *month = calendar->findChild<QCalendarWidget *>(u"MonthView1"_s);
    // These are QCalendarWidget's own internal year button and year spin box, found by their
    // object names.
    auto *yearButton = month->findChild<QToolButton *>(u"qt_calendar_yearbutton"_s);
    auto *yearBox = month->findChild<QSpinBox *>(u"qt_calendar_yearedit"_s);
    QVERIFY(yearButton && yearBox);
    const QDate today = QDate::currentDate();
    // Today's day and month moved to 2021, with the day cut to the month's length in 2021, as 29
    // becomes 28 for February.
    const QDate typed(2021, today.month(), std::min(today.day(), QDate(2021, today.month(), 1).daysInMonth()));

    // Clicking the year button shows the spin box. QTRY waits until it is visible and focused.
    QTest::mouseClick(yearButton, Qt::LeftButton);
    QTRY_VERIFY(yearBox->isVisible() && yearBox->hasFocus());
    // Selecting all first makes the typed digits replace the shown year.
    yearBox->selectAll();
    QTest::keyClicks(yearBox, u"2021"_s);
    QTest::keyClick(yearBox, Qt::Key(key));
    if (staysOpen) {
        QVERIFY(calendar->isVisible());
        QCOMPARE(month->yearShown(), 2021);
        QCOMPARE(month->selectedDate(), typed);
        calendar->findChild<QPushButton *>(u"cmdExit"_s)->click();
    }
    // In both rows the calendar ends up closed, keeping the typed year with the selected day and
    // month.
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(month->selectedDate(), typed);
}

void tst_SearchPane::topicsWindow_displaysAndCloses()
{
    QWidget *window = m_registry->window(u"fTopicsFound"_s);
    QVERIFY(window);
    auto *list = window->findChild<QTreeWidget *>(u"lstVwTopic"_s);
    QVERIFY(list);
    QString word = u"shared"_s;
    // "shared" gives two rows, procedures c1 and c2, which fill the window's list.
    const auto rows = datastore::findCodeBySearchWordName(m_t->lib(), word);
    QVERIFY(rows && rows->rowCount() == 2);
    browser::fillTopicList(*rows, *list);
    // The window is opened modeless, so the test can go on clicking it while it is shown.
    QVERIFY(m_registry->open({u"fTopicsFound"_s, QString(), browser::Modality::Modeless}));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), u"Topics Found"_s);
    testsupport::saveShot(*window, u"topics-window"_s);
    // Display without a selection does nothing.
    QTest::mouseClick(window->findChild<QPushButton *>(u"cmdDisplay"_s), Qt::LeftButton);
    QVERIFY(window->isVisible());
    list->setCurrentItem(list->topLevelItem(1));
    const QString key = browser::topicKeyOf(list->topLevelItem(1));
    QTest::mouseClick(window->findChild<QPushButton *>(u"cmdDisplay"_s), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(m_w->state().pageShown);
    QCOMPARE(m_w->pageTag(), key);
    // Both procedures listed belong to class 2 of application 2, so either choice sets these ids.
    QCOMPARE(m_w->state().currentClassID, 2);
    QCOMPARE(m_w->state().currentAppID, 2);
    // The contents tree follows the page.
    QCOMPARE(browser::contentsTree(m_w->loadedPane(Pane::Contents))->selectedKey(), u"a2f2"_s + key);
    // Grown, the list takes the room.
    QVERIFY(m_registry->open({u"fTopicsFound"_s, QString(), browser::Modality::Modeless}));
    // After the resize, a short wait lets the layout run before the list's size is read.
    window->resize(900, 700);
    QTest::qWait(10);
    QVERIFY(list->height() > 500 && list->width() > 800);
    QTest::mouseClick(window->findChild<QPushButton *>(u"cmdCancel"_s), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_SearchPane::unbalancedCondition_refusedByTheStatements()
{
    // A bracket that closes the statement's own owner or language test.
    datastore::SqlCondition closing = datastore::SqlCondition::equals(datastore::SearchColumn::AuthorLName, u"Lee"_s);
    closing.append(datastore::SearchBracket::Close).append(datastore::SearchOperator::Or)
        .append(datastore::SearchBracket::Open)
        .append(datastore::SqlCondition::equals(datastore::SearchColumn::AuthorLName, u"Ray"_s));
    // Refused with one message, whose text holds the number checked next.
    QVERIFY(!datastore::findByAuthorWhereLanguage(m_t->lib(), closing, 7));
    QCOMPARE(m_t->messages.shown.size(), 1);
    QVERIFY(m_t->messages.last().text.contains(u"10854"_s));
    // An Open bracket that is never closed.
    datastore::SqlCondition open;
    open.append(datastore::SearchBracket::Open).append(
        datastore::SqlCondition::equals(datastore::SearchColumn::SearchWord, u"a"_s));
    // Each refusal below adds one message: after these two and the one at 651 the count reaches 4.
    QVERIFY(!datastore::findBySearchWordWhere(m_t->lib(), open));
    const auto joins = datastore::SqlCondition::joinedSearchWords(1, open);
    QVERIFY(!datastore::findBySearchWordsJoin(m_t->lib(), joins, 1));
    // A balanced condition on joined word 1. Asking for two joined words with it is refused;
    // asking for one is carried out with no new message.
    const auto balanced = datastore::SqlCondition::joinedSearchWords(
        1, datastore::SqlCondition::equals(datastore::SearchField::joinedSearchWord(1), u"a"_s));
    QVERIFY(!datastore::findBySearchWordsJoin(m_t->lib(), balanced, 2));
    QCOMPARE(m_t->messages.shown.size(), 4);
    QVERIFY(datastore::findBySearchWordsJoin(m_t->lib(), balanced, 1));
    QCOMPARE(m_t->messages.shown.size(), 4);
}

void tst_SearchPane::loneSurrogate_cannotBeSearchedFor()
{
    search(control<QRadioButton>(u"optnKeyword"_s), u"shared"_s);
    const QStringList before = listedKeys();
    // 0xD800 is a high surrogate with no low half after it, so the string is not valid UTF-16.
    const QString broken = u"sha"_s + QChar(0xD800) + u"red"_s;
    for (const QString &kind : {u"optnKeyword"_s, u"optnAuthor"_s, u"optnFunction"_s, u"optnCode"_s,
                                u"optnComment"_s}) {
        m_t->messages.clear();
        // Each kind shows the same single error message, keeps the rows and leaves no busy cursor.
        search(control<QRadioButton>(kind), broken);
        QCOMPARE(m_t->messages.shownTexts(),
                 QStringList{u"There is a character in your search entry that cannot be searched for. Please "
                             "modify your search entry and try again."_s});
        QCOMPARE(m_t->messages.last().title, u"Larkspan Error Message"_s);
        QCOMPARE(listedKeys(), before);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
}

void tst_SearchPane::libraryHeldElsewhere_oneWaitOneMessageRowsKept()
{
    search(control<QRadioButton>(u"optnKeyword"_s), u"shared"_s);
    const QStringList before = listedKeys();
    // Held in an optional so the holder can be released before the last search, which must then
    // work again.
    std::optional<testsupport::LibraryHeldElsewhere> other(std::in_place, m_t->path(), m_t->db());
    QVERIFY(other->holds());
    const std::pair<QString, QString> searches[] = {
        {u"optnKeyword"_s, u"lexing"_s},  {u"optnKeyword"_s, u"lexing and shared"_s},
        {u"optnAuthor"_s, u"lee"_s},      {u"optnFunction"_s, u"parse"_s},
        {u"optnCode"_s, u"ärger"_s},      {u"optnComment"_s, u"brien"_s}};
    QStringList failures;
    for (const auto &[kind, text] : searches) {
        // Resets the holder's wait count, so each search must wait exactly once.
        other->countAgain();
        m_t->messages.clear();
        search(control<QRadioButton>(kind), text);
        // Failures are collected rather than asserted, so one run reports every kind that went
        // wrong, and the holder is still released.
        if (other->waits() != 1 || m_t->messages.shown.size() != 1 || listedKeys() != before
            || !m_t->messages.last().text.startsWith(u"Another program is using the library"_s))
            failures << kind + u' ' + text + u": "_s + QString::number(other->waits()) + u" waits, "_s
                            + m_t->messages.shownTexts().join(u" / "_s);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
    // Released before QVERIFY2, which returns from the function on failure.
    other.reset();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    m_t->messages.clear();
    search(control<QRadioButton>(u"optnKeyword"_s), u"lexing"_s);
    QCOMPARE(listedKeys(), QStringList{u"c1"_s});
}

void tst_SearchPane::memoryRunsOut_oneMessageRowsKept()
{
    search(control<QRadioButton>(u"optnKeyword"_s), u"shared"_s);
    const QStringList before = listedKeys();
    QVERIFY(!before.isEmpty());
    const std::pair<QString, QString> searches[] = {
        {u"optnKeyword"_s, u"lexing"_s}, {u"optnAuthor"_s, u"lee"_s}, {u"optnFunction"_s, u"parse"_s},
        {u"optnCode"_s, u"ärger"_s},     {u"optnComment"_s, u"brien"_s}};
    QStringList failures;
    // Every result is refused as too large, so each kind of search meets the out-of-memory path.
    datastore::setResultMemoryCheck([](size_t) { return false; });
    for (const auto &[kind, text] : searches) {
        m_t->messages.clear();
        search(control<QRadioButton>(kind), text);
        if (m_t->messages.shown.size() != 1 || listedKeys() != before
            || !m_t->messages.last().text.contains(u"Error Description: out of memory"_s))
            failures << kind + u' ' + text + u": "_s + m_t->messages.shownTexts().join(u" / "_s);
        if (QGuiApplication::overrideCursor())
            failures << kind + u": the pointer stayed busy"_s;
    }
    // Restored before QVERIFY2 returns on a failure, so later tests run without the check.
    datastore::setResultMemoryCheck(nullptr);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    m_t->messages.clear();
    // With the check removed, the same library searches normally again.
    search(control<QRadioButton>(u"optnKeyword"_s), u"lexing"_s);
    QCOMPARE(listedKeys(), QStringList{u"c1"_s});
}

// QTEST_MAIN creates the application object that the widgets need and runs every private slot,
// with init and cleanup around each one.
QTEST_MAIN(tst_SearchPane)
#include "tst_searchpane.moc"
