// The find dialog: the search itself, the sequence of Find Next presses on
// the page's stored text, F3 on the page and in the zoom window, and the
// window's unloading.
#include "browser/finddialog.h"
#include "browser/pageview.h"
#include "browser/zoomwindow.h"

#include <QTest>   // before the fixture, whose helpers verify

#include "commandfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;

namespace {

// Every not-found box's text is compared with this string, word for word.
const QString NotFound = u"Search string not found."_qs;

// A started main window whose page holds `text`. The browser's own
// windows open for real here.
struct WithPage : StartedWindow
{
    explicit WithPage(const QString &text) : StartedWindow(larkspan::testsupport::fillSmallLibrary, {})
    {
        // The stored text is set after start-up, and the searches run over it. The long-page test
        // shows the search keeps to the part the page displays.
        w->page()->view()->setStoredText(text);
    }
};

// qobject_cast gives null when the registered window is not a FindDialog.
FindDialog *findDialog(StartedWindow &s)
{
    return qobject_cast<FindDialog *>(s.registry.window(FindWindowName));
}

// Sets all three controls on every call, so options from an earlier call never carry over. setText
// goes through the same change handling as typing, so the Find Next button follows it.
void typeFindText(FindDialog &find, const QString &text, bool wholeWord = false, bool matchCase = false)
{
    find.findChild<QLineEdit *>(u"txtFind"_qs)->setText(text);
    find.findChild<QCheckBox *>(u"chckWord"_qs)->setChecked(wholeWord);
    find.findChild<QCheckBox *>(u"chckCase"_qs)->setChecked(matchCase);
}

// Runs `act` on the modal window once it is up.
void whenModal(const std::function<void(QWidget *)> &act)
{
    // The zero-delay shot runs once the modal window's event loop is turning. act is captured by
    // value, so the callback outlives the caller's frame.
    QTimer::singleShot(0, [act] {
        // If no modal window is active when the timer fires, act is skipped. The caller's checks
        // then fail on whatever act should have set.
        if (QWidget *modal = QApplication::activeModalWidget())
            act(modal);
    });
}

void dropClosedWindows()
{
    // Deletes objects queued with deleteLater now rather than on a later pass of the event loop,
    // so a window that deletes itself on closing is gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_Find : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void findInText_data();
    void findInText();
    void findNextSequence_data();
    void findNextSequence();
    void matchesAreSelectedOnThePage();
    void typingStartsAgainAtTheBeginning();
    void findNextWaitsForAText();
    void f3OnThePage();
    void closingUnloadsTheWindow();
    void findOwnerComesWithTheRequest();
    void zoomWindowTextIsSearched();
    void aLongPageIsSearchedWhereItIsShown();
};

void tst_Find::findInText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("expected");

    // Positions are zero-based, with -1 for no match: "parse" in "Sub Parse()" starts at 4.
    QTest::newRow("case ignored") << u"Sub Parse()"_qs << u"parse"_qs << 0 << false << false << 4;
    QTest::newRow("case matched") << u"Parse parse"_qs << u"parse"_qs << 0 << false << true << 6;
    QTest::newRow("non-ASCII case ignored") << u"Größe ÄRGER"_qs << u"ärger"_qs << 0 << false << false << 6;
    // from is the first index tried. From 1 in "abcabc", the match at 0 is skipped and 3 is found.
    QTest::newRow("from skips earlier") << u"abcabc"_qs << u"abc"_qs << 1 << false << false << 3;
    // From 1 in "aaa", "aa" is found at 1, so a match may start inside the previous one.
    QTest::newRow("overlap found") << u"aaa"_qs << u"aa"_qs << 1 << false << false << 1;
    QTest::newRow("whole word skips part") << u"wordy word"_qs << u"word"_qs << 0 << true << false << 6;
    // The underscore counts as a word character. The "word" inside "my_word" is skipped, and the
    // match is the free word at 8.
    QTest::newRow("underscore joins a word") << u"my_word word"_qs << u"word"_qs << 0 << true << false << 8;
    QTest::newRow("punctuation ends a word") << u"(word)"_qs << u"word"_qs << 0 << true << false << 1;
    // CR LF is two characters, so "word" after "x\r\n" starts at 3, and both the line break and
    // punctuation end a word.
    QTest::newRow("line end ends a word") << u"x\r\nword\r\n"_qs << u"word"_qs << 0 << true << false << 3;
    QTest::newRow("whole word and case") << u"word word Word"_qs << u"Word"_qs << 0 << true << true << 10;
    QTest::newRow("none") << u"abc"_qs << u"d"_qs << 0 << false << false << -1;
    // from equal to the length finds nothing instead of failing.
    QTest::newRow("from past the end") << u"abc"_qs << u"c"_qs << 3 << false << false << -1;
    // An empty text to find gives -1 rather than a match at from.
    QTest::newRow("empty text to find") << u"abc"_qs << QString() << 0 << false << false << -1;
}

void tst_Find::findInText()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, from);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(int, expected);
    // The braces build the options in the order whole word, then match case.
    QCOMPARE(larkspan::browser::findInText(text, what, from, {wholeWord, matchCase}), expected);
}

void tst_Find::findNextSequence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("matchCase");
    // One entry per Find Next: the match's position, or -1 for "not found".
    QTest::addColumn<QList<int>>("presses");

    // After the last match, a press reports not found (-1), and the press after that starts again
    // from the beginning. For "e" in "eel" this gives 0, 1, -1, 0.
    QTest::newRow("match at 1 right after 0") << u"eel"_qs << u"e"_qs << false << false << QList<int>{0, 1, -1, 0};
    QTest::newRow("repeated word") << u"abcabc"_qs << u"abc"_qs << false << false << QList<int>{0, 3, -1, 0};
    QTest::newRow("overlapping matches") << u"aaa"_qs << u"aa"_qs << false << false << QList<int>{0, 1, -1, 0};
    // With both options, only "Word" at 10 counts. After the not-found press, the search comes
    // back to 10.
    QTest::newRow("both options") << u"word word Word"_qs << u"Word"_qs << true << true << QList<int>{10, -1, 10};
    // Each press without a match gives -1 again, and each shows its own message.
    QTest::newRow("nothing at all") << u"abc"_qs << u"x"_qs << false << false << QList<int>{-1, -1};
    // Positions count the CR LF pairs of the stored text: "ab" is found at 0, 4 and 8.
    QTest::newRow("positions keep CR LF") << u"ab\r\nab\r\nab"_qs << u"ab"_qs << false << false
                                          << QList<int>{0, 4, 8, -1};
}

void tst_Find::findNextSequence()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(bool, wholeWord);
    QFETCH(bool, matchCase);
    QFETCH(QList<int>, presses);

    WithPage s(text);
    QVERIFY(s.started);
    FindDialog *find = findDialog(s);
    QVERIFY(find);
    // The page is named as the owner, so the dialog searches the page's stored text.
    find->setFindOwner(FindOwner::Page);
    typeFindText(*find, what, wholeWord, matchCase);
    // Counts the expected messages: each not-found press adds exactly one box, and no other press
    // adds any.
    int notFound = 0;
    for (int i = 0; i < presses.size(); ++i) {
        find->findChild<QPushButton *>(u"cmdFindNext"_qs)->click();
        QCOMPARE(find->lastFindPos(), presses.at(i));
        if (presses.at(i) < 0) {
            ++notFound;
            QCOMPARE(find->state(), FindDialog::State::NotFound);
        }
        QCOMPARE(s.t.messages.shown.size(), notFound);
    }
    // Every box shown must be the not-found information box with the program's title.
    for (const auto &box : s.t.messages.shown) {
        QCOMPARE(box.text, NotFound);
        QCOMPARE(box.title, u"Larkspan Information"_qs);
    }
}

void tst_Find::matchesAreSelectedOnThePage()
{
    WithPage s(u"Sub a()\r\n  b = Parse(x)\r\nEnd Sub"_qs);
    FindDialog *find = findDialog(s);
    find->setFindOwner(FindOwner::Page);
    typeFindText(*find, u"parse"_qs);
    find->findNext();
    PageView *view = s.w->page()->view();
    // "Parse" starts at 15. "Sub a()" takes 7 characters, CR LF brings that to 9, the two blanks
    // to 11, and "b = " to 15.
    QCOMPARE(find->lastFindPos(), 15);
    // The view's selection starts at the found position and is as long as the text found.
    QCOMPARE(view->selectionStart(), 15);
    QCOMPARE(view->selectionLength(), 5);
    QCOMPARE(view->textCursor().selectedText(), u"Parse"_qs);
}

void tst_Find::typingStartsAgainAtTheBeginning()
{
    WithPage s(u"abcabc"_qs);
    FindDialog *find = findDialog(s);
    find->setFindOwner(FindOwner::Page);
    typeFindText(*find, u"abc"_qs);
    // Two presses reach the second "abc", at 3.
    find->findNext();
    find->findNext();
    QCOMPARE(find->lastFindPos(), 3);
    // A real key edit turns the text into "ab" and puts the dialog back in its Fresh state.
    QTest::keyClick(find->findChild<QLineEdit *>(u"txtFind"_qs), Qt::Key_Backspace);
    QCOMPARE(find->state(), FindDialog::State::Fresh);
    find->findNext();
    QCOMPARE(find->lastFindPos(), 0);   // "ab" from the beginning
}

void tst_Find::findNextWaitsForAText()
{
    WithPage s(u"abc"_qs);
    FindDialog *find = findDialog(s);
    auto *button = find->findChild<QPushButton *>(u"cmdFindNext"_qs);
    // With an empty text, Find Next starts disabled.
    QVERIFY(!button->isEnabled());
    typeFindText(*find, u"b"_qs);
    QVERIFY(button->isEnabled());
    // The text is cleared again and findNext is called directly, past the disabled button. It must
    // show no message.
    typeFindText(*find, QString());
    find->findNext();
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_Find::f3OnThePage()
{
    WithPage s(u"one two one"_qs);
    PageView *view = s.w->page()->view();

    // No text yet: the dialog comes up for one, without holding up the page.
    QTest::keyClick(view, Qt::Key_F3);
    // loaded returns null when the window is not loaded, which closingUnloadsTheWindow relies on.
    auto *find = qobject_cast<FindDialog *>(s.registry.loaded(FindWindowName));
    QVERIFY(find);
    QVERIFY(find->isVisible());
    QVERIFY(!find->isModal());
    QCOMPARE(find->findOwner(), FindOwner::Page);
    QCOMPARE(find->state(), FindDialog::State::Fresh);

    // With a text, F3 finds the next match at once.
    typeFindText(*find, u"one"_qs);
    // The dialog is hidden first, so the checks below show that F3 searches without bringing it
    // up.
    find->hide();
    QTest::keyClick(view, Qt::Key_F3);
    QCOMPARE(find->lastFindPos(), 0);
    QTest::keyClick(view, Qt::Key_F3);
    // "one" again at 8, since "one two " is eight characters.
    QCOMPARE(find->lastFindPos(), 8);
    QCOMPARE(view->textCursor().selectedText(), u"one"_qs);
    QVERIFY(!find->isVisible());
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_Find::closingUnloadsTheWindow()
{
    WithPage s(u"abcabc"_qs);
    // The QPointer turns null once the dialog is deleted, which is what unloading means here.
    QPointer<FindDialog> find = findDialog(s);
    find->setFindOwner(FindOwner::Page);
    typeFindText(*find, u"abc"_qs);
    find->show();
    find->findNext();
    // Cancel closes the dialog after a search. Its deferred deletion then runs in
    // dropClosedWindows.
    find->findChild<QPushButton *>(u"cmdCancel"_qs)->click();
    dropClosedWindows();
    QVERIFY(!find);
    // The registry no longer holds the window either.
    QVERIFY(!s.registry.loaded(FindWindowName));

    // The next use is a fresh window: no text, so F3 asks for one.
    QTest::keyClick(s.w->page()->view(), Qt::Key_F3);
    find = qobject_cast<FindDialog *>(s.registry.loaded(FindWindowName));
    QVERIFY(find);
    QVERIFY(find->findText().isEmpty());
    QVERIFY(find->isVisible());
}

void tst_Find::findOwnerComesWithTheRequest()
{
    WithPage s(u"abc"_qs);
    // The menu item must be enabled, or trigger would do nothing and the checks would fail on
    // their defaults.
    QVERIFY(s.action(u"mnuEditDisplayFind"_qs)->isEnabled());
    // Page > Find shows the dialog modally on the page.
    FindOwner seen = FindOwner::None;
    bool modal = false;
    whenModal([&](QWidget *w) {
        auto *find = qobject_cast<FindDialog *>(w);
        if (find) {
            seen = find->findOwner();
            modal = find->isModal();
        }
        // Closing ends the modal loop, so trigger returns.
        w->close();
    });
    s.action(u"mnuEditDisplayFind"_qs)->trigger();
    QCOMPARE(seen, FindOwner::Page);
    QVERIFY(modal);
}

void tst_Find::zoomWindowTextIsSearched()
{
    WithPage s(u"page text"_qs);
    auto *zoom = qobject_cast<ZoomWindow *>(s.registry.window(ZoomWindowName));
    QVERIFY(zoom);
    // The line break is kept, so the second "zoom" starts at 6.
    zoom->setText(u"zoom\r\nzoom"_qs);

    FindDialog *find = findDialog(s);
    typeFindText(*find, u"zoom"_qs);
    // F3 in the zoom window makes it the owner and searches its text ...
    QTest::keyClick(zoom->content(), Qt::Key_F3);
    QCOMPARE(find->findOwner(), FindOwner::Zoom);
    QCOMPARE(find->lastFindPos(), 0);
    // ... and so does the dialog's own Find Next after it.
    find->findChild<QPushButton *>(u"cmdFindNext"_qs)->click();
    QCOMPARE(find->lastFindPos(), 6);
    QCOMPARE(zoom->content()->textCursor().selectedText(), u"zoom"_qs);
    // The page's own view keeps no selection, because the match went to the zoom window only.
    QVERIFY(!s.w->page()->view()->textCursor().hasSelection());

    // With no text, F3 in the modal zoom window asks for one modally, over it.
    find->findChild<QPushButton *>(u"cmdCancel"_qs)->click();
    dropClosedWindows();
    QWidget *asked = nullptr;
    whenModal([&](QWidget *w) {
        asked = w;
        // The window asked for must be the find window, parented to the zoom window.
        QCOMPARE(w->objectName(), FindWindowName);
        QCOMPARE(w->parentWidget(), zoom);
        w->close();
    });
    QTest::keyClick(zoom->content(), Qt::Key_F3);
    // asked stays null if no modal window came up.
    QVERIFY(asked);
}

void tst_Find::aLongPageIsSearchedWhereItIsShown()
{
    QString text = u"x = Parse(a)\r\n"_qs;
    // Grows the text until it is longer than ShownTextLimit, so the line added after the loop lies
    // past that limit.
    while (text.size() <= ShownTextLimit)
        text += u"y = y + 1\r\n"_qs;
    text += u"z = Parse(b)\r\n"_qs;   // beyond the part the page shows
    WithPage s(text);
    FindDialog *find = findDialog(s);
    find->setFindOwner(FindOwner::Page);
    typeFindText(*find, u"parse"_qs);
    find->findNext();
    PageView *view = s.w->page()->view();
    // "x = " puts the first match at 4.
    QCOMPARE(find->lastFindPos(), 4);
    QCOMPARE(view->selectionStart(), 4);
    QCOMPARE(view->textCursor().selectedText(), u"Parse"_qs);
    // The second press finds nothing: the match beyond the shown part is not offered, and exactly
    // one not-found box appears.
    find->findNext();
    QCOMPARE(find->state(), FindDialog::State::NotFound);
    QCOMPARE(s.t.messages.shown.size(), 1);
}

QTEST_MAIN(tst_Find)
#include "tst_find.moc"
