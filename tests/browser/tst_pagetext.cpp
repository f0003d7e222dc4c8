// The page's text rules: widths, blankness, the page record, topic keys, and
// the read-only page's key filter.
#include "browser/pagetext.h"
#include "browser/pageview.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace larkspan::browser;
using larkspan::datastore::RecordSet;

class tst_PageText : public QObject
{
    Q_OBJECT

private slots:
    void textWidth_data();
    void textWidth();
    void blankPage_data();
    void blankPage();
    void pageContentJoinsCommentAndText();
    void topicKeysComeFromIdentifiers();
    void keyTable_data();
    void keyTable();
    void keysNeverChangeThePage_data();
    void keysNeverChangeThePage();
    void navigationKeysReachThePage();
    void f3AsksForTheNextMatch();
    void storedTextKeepsLineEnds();
    void pageFontIsFixedPitch();
};

void tst_PageText::textWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("twips");
    // Expected values are multiples of 121, one step per counted character; the row names say
    // which characters count.
    QTest::newRow("last line's TAB unweighted") << u"ab\r\nc\td"_qs << 3 * 121;
    QTest::newRow("later lines count their LF") << u"a\tb\r\nab\r\n"_qs << 11 * 121;
    QTest::newRow("one line: n - 1") << u"abcdef"_qs << 5 * 121;
    QTest::newRow("one character") << u"a"_qs << 0;
    QTest::newRow("empty") << QString() << 0;
    // Here the count is the whole text including line breaks: 2 + 3 + 2 + 8 = 15.
    QTest::newRow("leading break: whole length") << u"\r\nabc\r\nabcdefgh"_qs << 15 * 121;
    // 5000 TABs are expected to give 45000 steps. Times 121 that is 5445000, which must come out
    // exactly rather than wrap around.
    QTest::newRow("many TABs do not overflow") << QString(5000, u'\t') + u"\r\n"_qs << 45000 * 121;
}

void tst_PageText::textWidth()
{
    QFETCH(QString, text);
    QFETCH(int, twips);
    QCOMPARE(getTextWidth(text), twips);
}

void tst_PageText::blankPage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    // Only empty text or spaces are blank; a line break or a TAB makes the page non-blank.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("spaces") << u"    "_qs << true;
    QTest::newRow("line break") << u"\r\n"_qs << false;
    QTest::newRow("TAB") << u"\t"_qs << false;
    QTest::newRow("text") << u"  x "_qs << false;
}

void tst_PageText::blankPage()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QCOMPARE(isBlankPage(text), blank);
    PageView view;
    view.setStoredText(text);
    // The view's blankness follows the same rule, applied to its stored text.
    QCOMPARE(view.isBlank(), blank);
}

void tst_PageText::pageContentJoinsCommentAndText()
{
    const QStringList columns{u"codeName"_qs, u"code"_qs, u"codeComment"_qs};
    // No rows give no content at all.
    QVERIFY(!pageContent(RecordSet(columns, {})));

    // A null comment adds nothing to the text, and codeName becomes the title.
    const auto nullComment = pageContent(RecordSet(columns, {{u"Run"_qs, u"Sub Run()"_qs, QVariant()}}));
    QVERIFY(nullComment);
    QCOMPARE(nullComment->text, u"Sub Run()"_qs);
    QCOMPARE(nullComment->title, std::optional<QString>(u"Run"_qs));

    // An empty but non-null comment still adds a CR LF before the code, so null and empty comments
    // give different text.
    const auto emptyComment = pageContent(RecordSet(columns, {{u"Run"_qs, u"Sub Run()"_qs, u""_qs}}));
    QCOMPARE(emptyComment->text, u"\r\nSub Run()"_qs);

    // A comment with null code and null name gives the comment plus CR LF as text, and no title.
    const auto both = pageContent(RecordSet(columns, {{QVariant(), QVariant(), u"' note"_qs}}));
    QCOMPARE(both->text, u"' note\r\n"_qs);
    QVERIFY(!both->title);
}

void tst_PageText::topicKeysComeFromIdentifiers()
{
    // The key names the most specific nonzero identifier: procedure as c, then class as f, else
    // application as a.
    QCOMPARE(topicKey(2, 0, 0), u"a2"_qs);
    QCOMPARE(topicKey(2, 7, 0), u"f7"_qs);
    QCOMPARE(topicKey(2, 7, 9), u"c9"_qs);

    const QStringList columns{u"codeName"_qs, u"className"_qs, u"appName"_qs, u"appID"_qs, u"classID"_qs,
                              u"codeID"_qs};
    // Keys expected from these rows: c9, a2 and f7, then c9 again, which is dropped, then c10.
    const RecordSet rows(columns, {
                                      // A procedure that is really called "N/A" is a procedure.
                                      {u"N/A"_qs, u"Tools"_qs, u"Kit"_qs, 2, 7, 9},
                                      {u"N/A"_qs, u"N/A"_qs, u"Kit"_qs, 2, 0, 0},
                                      {u"N/A"_qs, u"Tools"_qs, u"Kit"_qs, 2, 7, 0},
                                      // The same item twice: listed once, and the rows after it still come.
                                      {u"N/A"_qs, u"Tools"_qs, u"Kit"_qs, 2, 7, 9},
                                      {u"Run"_qs, u"Tools"_qs, u"Kit"_qs, 2, 7, 10},
                                  });
    QTreeWidget list;
    list.setColumnCount(3);
    // This old row must be gone afterwards; four items rather than five shows that fillTopicList
    // clears the list first.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{u"old"_qs}));
    fillTopicList(rows, list);
    QCOMPARE(list.topLevelItemCount(), 4);
    QStringList keys;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        keys << topicKeyOf(list.topLevelItem(i));
    QCOMPARE(keys, (QStringList{u"c9"_qs, u"a2"_qs, u"f7"_qs, u"c10"_qs}));
    // The columns hold the procedure, class and application names, in that order.
    QCOMPARE(list.topLevelItem(3)->text(0), u"Run"_qs);
    QCOMPARE(list.topLevelItem(3)->text(1), u"Tools"_qs);
    QCOMPARE(list.topLevelItem(3)->text(2), u"Kit"_qs);
}

void tst_PageText::keyTable_data()
{
    // The second column adds 1 for Shift, 2 for Ctrl and 4 for Alt, as the row names pair them;
    // the first column is the key code the row names.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("passes");
    QTest::newRow("arrow") << 37 << 0 << true;
    QTest::newRow("shift+arrow") << 40 << 1 << true;
    QTest::newRow("F3") << 114 << 0 << true;
    QTest::newRow("letter") << int('K') << 0 << false;
    QTest::newRow("shift+letter") << int('K') << 1 << false;
    QTest::newRow("home") << 36 << 0 << false;
    QTest::newRow("page down") << 34 << 0 << false;
    QTest::newRow("TAB") << 9 << 0 << false;
    QTest::newRow("ctrl+C") << int('C') << 2 << true;
    QTest::newRow("ctrl+A") << int('A') << 2 << true;
    QTest::newRow("ctrl+V") << int('V') << 2 << false;
    QTest::newRow("ctrl+X") << int('X') << 2 << false;
    QTest::newRow("ctrl+insert") << 45 << 2 << false;
    QTest::newRow("ctrl+shift+end") << 35 << 3 << true;
    QTest::newRow("ctrl+shift+V") << int('V') << 3 << false;
    QTest::newRow("ctrl+shift+delete") << 46 << 3 << false;
    QTest::newRow("alt+F") << int('F') << 4 << true;
    QTest::newRow("ctrl+alt+E") << int('E') << 6 << false;
    // Ctrl+Alt+Q passes though Ctrl+Alt+E does not, so the table is decided key by key within each
    // modifier set.
    QTest::newRow("ctrl+alt+Q") << int('Q') << 6 << true;
    QTest::newRow("ctrl+shift+alt+V") << int('V') << 7 << true;
}

void tst_PageText::keyTable()
{
    QFETCH(int, key);
    QFETCH(int, shift);
    QFETCH(bool, passes);
    QCOMPARE(pageKeyPasses(key, shift), passes);
}

void tst_PageText::keysNeverChangeThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
    QTest::newRow("shift+insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0;
    QTest::newRow("enter") << int(Qt::Key_Return) << 0;
    QTest::newRow("letter") << int(Qt::Key_Q) << 0;
    QTest::newRow("TAB") << int(Qt::Key_Tab) << 0;
}

void tst_PageText::keysNeverChangeThePage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    PageView view;
    view.setStoredText(u"Sub Run()\r\n    x = 1\r\nEnd Sub"_qs);
    // Three characters are selected, so keys that act on a selection are tried with one in place.
    view.selectStored(4, 3);
    const QString shown = view.toPlainText();
    QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Both the shown text and the stored CR LF text must stay exactly as they were.
    QCOMPARE(view.toPlainText(), shown);
    QCOMPARE(view.storedText(), u"Sub Run()\r\n    x = 1\r\nEnd Sub"_qs);
}

void tst_PageText::navigationKeysReachThePage()
{
    PageView view;
    view.setStoredText(u"abc\r\ndef"_qs);
    view.selectStored(0, 0);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    // Two Shift+Right presses grew the selection from 0 to 2 characters, so navigation keys get
    // through.
    QCOMPARE(view.selectionLength(), 2);
    // Home is cancelled: the caret and the selection stay.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(view.selectionLength(), 2);
}

void tst_PageText::f3AsksForTheNextMatch()
{
    PageView view;
    QSignalSpy spy(&view, &PageView::findNextRequested);
    QTest::keyClick(&view, Qt::Key_F3);
    // F3 emits findNextRequested once; F4 adds nothing.
    QCOMPARE(spy.count(), 1);
    QTest::keyClick(&view, Qt::Key_F4);
    QCOMPARE(spy.count(), 1);
}

void tst_PageText::storedTextKeepsLineEnds()
{
    PageView view;
    view.setStoredText(u"ab\r\ncd\r\nef"_qs);
    // The view shows plain line feeds, while storedText keeps the CR LF pairs it was given.
    QCOMPARE(view.toPlainText(), u"ab\ncd\nef"_qs);
    QCOMPARE(view.storedText(), u"ab\r\ncd\r\nef"_qs);
    // Positions are those of the stored text: "cd" starts at 4.
    view.selectStored(4, 2);
    QCOMPARE(view.textCursor().selectedText(), u"cd"_qs);
    QCOMPARE(view.selectionStart(), 4);
    QCOMPARE(view.selectionLength(), 2);
    view.selectStored(1, 4);   // "b", CR LF, "c"
    // Length is counted in stored positions: 1 + 2 + 1 = 4.
    QCOMPARE(view.selectionLength(), 4);
}

void tst_PageText::pageFontIsFixedPitch()
{
    // Both the shared page font and a new view's font must resolve to a fixed-pitch face.
    QVERIFY(QFontInfo(PageView::pageFont()).fixedPitch());
    PageView view;
    QVERIFY(QFontInfo(view.font()).fixedPitch());
}

// QTEST_MAIN makes a QApplication, which the PageView and QTreeWidget used here need.
QTEST_MAIN(tst_PageText)
#include "tst_pagetext.moc"
