// The index word dialog through the program's own windows: the index pane's
// Edit opens it for the selected word, and its Save renames the word or
// merges it into another for one keyword row, with the index list kept equal
// to the library's words.
#include "dialogfixture.h"

#include "browser/indexpane.h"
#include "editing/searchworddialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::SearchWordDialog;

namespace {

// The small library's keywords (see panefixture.h), the index shown:
//   application 2: "alphaapp"; class 4: "utility shared";
//   procedure 1: "lexing shared"; procedure 2: "shared tokens".
void fillLibrary(TempLibrary &t)
{
    smallLibraryWith(u"leftChildIndex = 3, rightChildIndex = 4"_qs)(t);
}

// The words procedure codeID's keyword row links, blank-separated, sorted.
QString linkedWords(EditorWindow &e, int codeID)
{
    return e.t
        .scalar(u"SELECT group_concat(searchWord, ' ') FROM (SELECT sw.searchWord FROM tblKeyword_link_searchWord l "
                "INNER JOIN tblSearchWord sw ON sw.searchWordID = l.searchWordID INNER JOIN tblCode c "
                "ON c.keywordID = l.keywordID WHERE c.codeID = ?1 ORDER BY sw.searchWord COLLATE NOCASE)"_qs,
                {codeID})
        .toString();
}

} // namespace

class tst_SearchWordDialog : public QObject
{
    Q_OBJECT

private slots:
    void indexEditOpensTheDialog();
    void save_data();
    void save();
    void wordGoneMeanwhileRefreshesTheIndex();
};

// Index > Edit Selected Index opens the dialog on the selected word; Cancel
// changes nothing.
void tst_SearchWordDialog::indexEditOpensTheDialog()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    QVERIFY(e.action(u"mnuIndexEdit"_qs));
    auto *wordBox = e.w->loadedPane(browser::Pane::Index)->findChild<QLineEdit *>(u"txtIndex"_qs);
    QTest::keyClicks(wordBox, u"tok"_qs);
    QVERIFY(e.action(u"mnuIndexEdit"_qs)->isEnabled());
    QStringList shown;
    int keywordID = -1;
    e.registry.scripts[editing::SearchWordDialogName] = [&](QWidget *w) {
        auto *d = qobject_cast<SearchWordDialog *>(w);
        shown = {d->windowTitle(), d->lblWord->text(), d->txtWord->text(), d->lblNew->text(), d->txtNew->text()};
        keywordID = d->keywordID();
        saveShotsAtTwoSizes(*d, u"indexword"_qs);
        d->txtNew->setText(u"never"_qs);
        d->cmdCancel->click();
    };
    const QStringList before = libraryWords(e);
    e.action(u"mnuIndexEdit"_qs)->trigger();
    QCOMPARE(e.registry.modalOpened, QStringList{u"fEditSearchWord"_qs});
    QCOMPARE(shown, QStringList({u"Edit Index"_qs, u"Index to edit:"_qs, u"tokens"_qs, u"New index:"_qs, QString()}));
    QCOMPARE(keywordID, e.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = 2"_qs).toInt());
    QCOMPARE(libraryWords(e), before);
    QCOMPARE(indexEntries(e), before);
}

void tst_SearchWordDialog::save_data()
{
    QTest::addColumn<QString>("oldWord");
    QTest::addColumn<int>("codeID");       // the procedure whose keyword row is edited
    QTest::addColumn<QString>("newWord");
    QTest::addColumn<QString>("message");  // the one notice shown; "" for none
    QTest::addColumn<QString>("linked");   // the row's words afterwards
    QTest::addColumn<QString>("words");    // the library's words afterwards

    const QString all = u"alphaapp lexing shared tokens utility"_qs;
    QTest::newRow("rename, blanks (a no-break space, DEL) trimmed, letters kept")
        << u"tokens"_qs << 2 << u" \tZoë\u00A0\x7f"_qs << QString() << u"shared Zoë"_qs
        << u"alphaapp lexing shared utility Zoë"_qs;
    QTest::newRow("letter case only") << u"tokens"_qs << 2 << u"Tokens"_qs << QString() << u"shared Tokens"_qs
                                      << u"alphaapp lexing shared Tokens utility"_qs;
    QTest::newRow("an apostrophe") << u"tokens"_qs << 2 << u"token's"_qs << QString() << u"shared token's"_qs
                                   << u"alphaapp lexing shared token's utility"_qs;
    QTest::newRow("merge, others still link the old word")
        << u"shared"_qs << 2 << u"lexing"_qs << QString() << u"lexing tokens"_qs << all;
    QTest::newRow("merge, nobody else links the old word")
        << u"tokens"_qs << 2 << u"utility"_qs << QString() << u"shared utility"_qs
        << u"alphaapp lexing shared utility"_qs;
    QTest::newRow("merge onto a word the row links already")
        << u"shared"_qs << 1 << u"LEXING"_qs << QString() << u"lexing"_qs << all;
    QTest::newRow("blanks only") << u"tokens"_qs << 2 << u" \u3000 "_qs << u"Please enter a new word."_qs
                                 << u"shared tokens"_qs << all;
}

// Save: a notice keeps the dialog open with nothing changed; otherwise the
// dialog closes and the index list shows exactly the library's words.
void tst_SearchWordDialog::save()
{
    QFETCH(QString, oldWord);
    QFETCH(int, codeID);
    QFETCH(QString, newWord);
    QFETCH(QString, message);
    QFETCH(QString, linked);
    QFETCH(QString, words);

    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    bool open = false;
    e.registry.scripts[editing::SearchWordDialogName] = [&](QWidget *w) {
        auto *d = qobject_cast<SearchWordDialog *>(w);
        d->txtNew->setText(newWord);
        d->cmdSave->click();
        open = d->isVisible();
    };
    browser::indexPaneOf(e.w->loadedPane(browser::Pane::Index))->editSearchWord(0, 0, codeID, oldWord);

    QCOMPARE(open, !message.isEmpty());
    QCOMPARE(e.t.messages.shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(linkedWords(e, codeID), linked);
    QCOMPARE(libraryWords(e).join(u' '), words);
    QCOMPARE(indexEntries(e), libraryWords(e));
    e.verifySound();
}

// The word went while the dialog was open: nothing is renamed, the dialog
// closes and the index list catches up with the library.
void tst_SearchWordDialog::wordGoneMeanwhileRefreshesTheIndex()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    bool open = true;
    e.registry.scripts[editing::SearchWordDialogName] = [&](QWidget *w) {
        auto *d = qobject_cast<SearchWordDialog *>(w);
        e.t.exec(u"DELETE FROM tblKeyword_link_searchWord WHERE searchWordID = "
                 "(SELECT searchWordID FROM tblSearchWord WHERE searchWord = 'tokens')"_qs);
        e.t.exec(u"DELETE FROM tblSearchWord WHERE searchWord = 'tokens'"_qs);
        d->txtNew->setText(u"beta"_qs);
        d->cmdSave->click();
        open = d->isVisible();
    };
    browser::indexPaneOf(e.w->loadedPane(browser::Pane::Index))->editSearchWord(0, 0, 2, u"tokens"_qs);

    QVERIFY(!open);
    QVERIFY(e.t.messages.shown.isEmpty());
    QCOMPARE(libraryWords(e).join(u' '), u"alphaapp lexing shared utility"_qs);
    QCOMPARE(indexEntries(e), libraryWords(e));
}

QTEST_MAIN(tst_SearchWordDialog)
#include "tst_searchworddialog.moc"
