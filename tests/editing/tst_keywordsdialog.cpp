// The keywords dialog through the program's own windows: opened from the
// item editors, it suggests words from the comment, writes the keyword row
// with its search words, deletes it, keeps the index list equal to the
// library's words, and hands its row back to the editor that opened it.
#include "dialogfixture.h"

#include "datastore/keywordtexts.h"
#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/keywordsdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::KeywordsDialog;

namespace {

constexpr int Yes = 6;
constexpr int No = 7;

const QString Saved = u"Changes to the keywords have been successfully saved."_qs;
const QString NotSaved = u"The keyword(s) were not saved."_qs;
const QString NoiseOnly = u"The word(s) you entered as keyword(s) are predefined noise word(s) that are considered "
                          "too common to be used as search criteria.\r\n\r\n However, you can edit the list of "
                          "noise words."_qs;

// The small library with its keywords (see panefixture.h), the index shown,
// a few noise words, and procedure 4 "helper" with a comma-separated text:
//   application 2 "Alpha": "alphaapp"; class 4 "Util": "utility shared";
//   procedure 1 "parse": "lexing shared"; procedure 2 "tokenize": "shared tokens";
//   procedure 4 "helper": "alpha,beta gamma" (words "alpha", "beta gamma").
void fillLibrary(TempLibrary &t)
{
    smallLibraryWith(u"leftChildIndex = 3, rightChildIndex = 4"_qs)(t);
    t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('the'), ('and'), ('of')"_qs);
    t.exec(u"UPDATE tblClass SET classComment = 'Reads the source text, 42 times.' WHERE classID = 2"_qs);
    const int keywordID = datastore::insertKeyword(t.lib(), u"alpha,beta gamma"_qs, 2);
    datastore::setOwnerKeywordID(t.lib(), datastore::KeywordOwner::Code, keywordID, 4);
    datastore::saveSearchWords(t.lib(), keywordID, u"alpha,beta gamma"_qs, u","_qs);
}

// The words a keyword row links, sorted.
QStringList linkedWords(EditorWindow &e, int keywordID)
{
    QStringList words;
    auto rs = e.t.db().query(u"SELECT sw.searchWord FROM tblKeyword_link_searchWord l INNER JOIN tblSearchWord sw "
                             "ON sw.searchWordID = l.searchWordID WHERE l.keywordID = ?1 ORDER BY sw.searchWord"_qs,
                             {keywordID});
    for (const auto &row : rs->rows())
        words << row.front().toString();
    return words;
}

int codeKeywordID(EditorWindow &e, int codeID)
{
    return e.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = ?1"_qs, {codeID}).toInt();
}

template <typename Editor>
Editor *openEditor(EditorWindow &e, const QString &key, const QString &command, const QString &name)
{
    e.selectNode(key);
    e.action(command)->trigger();
    return e.window<Editor>(name);
}

editing::CodeEditor *openCode(EditorWindow &e, const QString &key)
{
    return openEditor<editing::CodeEditor>(e, key, u"mnuEditCode"_qs, editing::CodeEditorName);
}

} // namespace

class tst_KeywordsDialog : public QObject
{
    Q_OBJECT

private slots:
    void suggestionFromTheCommentIsOfferedOnClose();
    void separatorChangeSplitsTheTextAgain();
    void refusedSavesKeepTheDialogAndTheRow();
    void deleteKeepsSharedWords();
    void rowGoesBackToItsOwnEditorOnly();
    void newItemGetsTheRowMadeForIt();
};

// A saved class without keywords: the dialog suggests the comment's words
// (no noise word, no number) with the first separator; closing it offers to
// save them, and Yes makes the class's keyword row.
void tst_KeywordsDialog::suggestionFromTheCommentIsOfferedOnClose()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    auto *editor = openEditor<editing::ClassEditor>(e, u"a2f2"_qs, u"mnuEditClass"_qs, editing::ClassEditorName);
    QVERIFY(editor);
    QStringList shown;
    QString change;
    e.registry.scripts[editing::KeywordsWindowName] = [&](QWidget *w) {
        auto *d = qobject_cast<KeywordsDialog *>(w);
        shown = {d->windowTitle(), d->lblName->text(), d->txtName->text(), d->txtKeywords->toPlainText(),
                 d->cboSeparator->currentText()};
        change = d->getKeywordsChange();
        QTest::keyRelease(d->cboSeparator, Qt::Key_F1);
        saveShotsAtTwoSizes(*d, u"keywords"_qs);
        e.t.messages.answers = {Yes};
    };
    editor->cmdKeywords->click();

    QCOMPARE(shown, QStringList({u"Class Keywords"_qs, u"Class:"_qs, u"Parser"_qs, u"Reads source text times"_qs,
                                 u"Space ( )"_qs}));
    QCOMPARE(change, u"Keywords"_qs);
    QCOMPARE(e.t.messages.helpUrls.size(), 1);
    QVERIFY(e.t.messages.helpUrls.constFirst().endsWith(u"#UseDocEdit"_qs));
    QCOMPARE(e.t.messages.shownTexts(),
             QStringList({u"You have changed Keywords, and possibly other information.\r\n"
                          "Would you like to update the changes?"_qs,
                          Saved}));
    QCOMPARE(e.t.messages.shownTitles(), QStringList({u"Larkspan Question"_qs, u"Add Or Modify Keywords"_qs}));
    const int keywordID = e.t.scalar(u"SELECT keywordID FROM tblClass WHERE classID = 2"_qs).toInt();
    QVERIFY(keywordID > 0);
    QCOMPARE(e.t.scalar(u"SELECT keyword || '|' || separatorID FROM tblKeyword WHERE keywordID = ?1"_qs, {keywordID})
                 .toString(),
             u"Reads source text times|1"_qs);
    QCOMPARE(linkedWords(e, keywordID), QStringList({u"Reads"_qs, u"source"_qs, u"text"_qs, u"times"_qs}));
    QCOMPARE(indexEntries(e), libraryWords(e));
    QCOMPARE(editor->keywords().savedValue(), QString::number(keywordID));
    QVERIFY(e.t.messages.unexpected.isEmpty());
}

// A stored comma text selects "Comma (,)"; choosing semicolons is a change of
// its own, and saving splits the same text at semicolons: one search word.
// The words only this row used leave the library and the index list.
void tst_KeywordsDialog::separatorChangeSplitsTheTextAgain()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    editing::CodeEditor *editor = openCode(e, u"a4f4c4"_qs);
    QVERIFY(editor);
    QString separatorShown, change;
    bool open = true;
    e.registry.scripts[editing::KeywordsWindowName] = [&](QWidget *w) {
        auto *d = qobject_cast<KeywordsDialog *>(w);
        separatorShown = d->cboSeparator->currentText();
        d->cboSeparator->setCurrentIndex(2);
        change = d->getKeywordsChange();
        d->cmdSave->click();
        open = d->isVisible();
    };
    editor->cmdKeywords->click();

    QCOMPARE(separatorShown, u"Comma (,)"_qs);
    QCOMPARE(change, u"Keyword Separator"_qs);
    QVERIFY(!open);
    QCOMPARE(e.t.messages.shownTexts(), QStringList{Saved});
    const int keywordID = codeKeywordID(e, 4);
    QCOMPARE(e.t.scalar(u"SELECT keyword || '|' || separatorID FROM tblKeyword WHERE keywordID = ?1"_qs, {keywordID})
                 .toString(),
             u"alpha,beta gamma|3"_qs);
    QCOMPARE(linkedWords(e, keywordID), QStringList{u"alpha,beta gamma"_qs});
    QCOMPARE(e.t.count(u"tblSearchWord WHERE searchWord IN ('alpha', 'beta gamma')"_qs), 0);
    QCOMPARE(indexEntries(e), libraryWords(e));
    QVERIFY(indexEntries(e).contains(u"alpha,beta gamma"_qs));
}

// Nothing changed, only noise words and numbers, an empty text: each is
// answered with its message, nothing is written and the dialog stays open,
// also when Yes to the closing question meets a refused save. No closes.
void tst_KeywordsDialog::refusedSavesKeepTheDialogAndTheRow()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    editing::CodeEditor *editor = openCode(e, u"a2f2c1"_qs);
    QVERIFY(editor);
    const int keywordID = codeKeywordID(e, 1);
    QList<bool> open;
    QList<QStringList> texts;
    e.registry.scripts[editing::KeywordsWindowName] = [&](QWidget *w) {
        auto *d = qobject_cast<KeywordsDialog *>(w);
        const auto step = [&](const std::function<void()> &act) {
            e.t.messages.clear();
            act();
            open << d->isVisible();
            texts << e.t.messages.shownTexts();
        };
        step([&] { d->cmdSave->click(); });
        step([&] {
            d->txtKeywords->setPlainText(u"The  and 12 of"_qs);
            d->cmdSave->click();
        });
        step([&] {
            d->txtKeywords->setPlainText(u" \t "_qs);
            d->cmdSave->click();
        });
        step([&] {
            d->txtKeywords->setPlainText(u"the"_qs);
            e.t.messages.answers = {Yes};
            d->cmdCancel->click();
        });
        step([&] {
            e.t.messages.answers = {No};
            d->close();
        });
    };
    editor->cmdKeywords->click();

    const QString question =
        u"You have changed Keywords, and possibly other information.\r\nWould you like to update the changes?"_qs;
    QCOMPARE(texts, (QList<QStringList>{{Saved},
                                        {NoiseOnly, NotSaved},
                                        {u"Please enter data in the Keywords TextBox."_qs},
                                        {question, NoiseOnly, NotSaved},
                                        {question}}));
    QCOMPARE(open, (QList<bool>{true, true, true, true, false}));
    QCOMPARE(e.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = ?1"_qs, {keywordID}).toString(),
             u"lexing shared"_qs);
    QCOMPARE(linkedWords(e, keywordID), QStringList({u"lexing"_qs, u"shared"_qs}));
    QCOMPARE(editor->keywords().savedValue(), QString::number(keywordID));
}

// Delete asks first; Yes drops the row, the owner's pointer and the words
// nobody else uses, and leaves the dialog open and empty. Closing then hands
// "no keywords" back to the editor.
void tst_KeywordsDialog::deleteKeepsSharedWords()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    editing::CodeEditor *editor = openCode(e, u"a2f2c1"_qs);
    QVERIFY(editor);
    const int keywordID = codeKeywordID(e, 1);
    QStringList after;
    int rowsAfterNo = 0;
    e.registry.scripts[editing::KeywordsWindowName] = [&](QWidget *w) {
        auto *d = qobject_cast<KeywordsDialog *>(w);
        e.t.messages.answers = {No};
        d->cmdDelete->click();
        rowsAfterNo = e.t.count(u"tblKeyword"_qs);
        e.t.messages.answers = {Yes};
        d->cmdDelete->click();
        after = {d->isVisible() ? u"open"_qs : u"closed"_qs, d->txtKeywords->toPlainText(),
                 QString::number(d->keywordID()), d->getKeywordsChange()};
    };
    const int rowsBefore = e.t.count(u"tblKeyword"_qs);
    editor->cmdKeywords->click();

    QCOMPARE(rowsAfterNo, rowsBefore);
    QCOMPARE(after, QStringList({u"open"_qs, QString(), u"0"_qs, QString()}));
    QCOMPARE(e.t.messages.shownTexts(), QStringList(2, u"Are you sure you would like to delete keywords?"_qs));
    QVERIFY(e.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = 1"_qs).isNull());
    QCOMPARE(e.t.count(u"tblKeyword"_qs), rowsBefore - 1);
    QCOMPARE(e.t.count(u"tblKeyword_link_searchWord WHERE keywordID = "_qs + QString::number(keywordID)), 0);
    QCOMPARE(e.t.count(u"tblSearchWord WHERE searchWord = 'lexing'"_qs), 0);
    QCOMPARE(e.t.count(u"tblSearchWord WHERE searchWord = 'shared'"_qs), 1);
    QCOMPARE(indexEntries(e), libraryWords(e));
    QCOMPARE(editor->keywords().savedValue(), u"0"_qs);
    e.verifySound();
}

// Two editors are open; the procedure editor's dialog rewrites its row
// (a word ending in a letter outside ASCII keeps it, a word now in capitals replaces its old spelling in the index) and hands it back to the
// procedure editor alone. The application editor's row and hand-back stay.
void tst_KeywordsDialog::rowGoesBackToItsOwnEditorOnly()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    auto *app = openEditor<editing::ApplicationEditor>(e, u"a2"_qs, u"mnuEditApp"_qs, editing::ApplicationEditorName);
    editing::CodeEditor *code = openCode(e, u"a2f2c2"_qs);
    QVERIFY(app && code);
    const int appKeywordID = e.t.scalar(u"SELECT keywordID FROM tblApplication WHERE appID = 2"_qs).toInt();
    const int codeKeyword = codeKeywordID(e, 2);
    const QString appSaved = app->keywords().savedValue();
    QCOMPARE(appSaved, QString::number(appKeywordID));
    e.registry.scripts[editing::KeywordsWindowName] = [&](QWidget *w) {
        auto *d = qobject_cast<KeywordsDialog *>(w);
        d->txtKeywords->setPlainText(u"  TOKENS Café\u00A0"_qs);
        d->cmdSave->click();
    };
    code->cmdKeywords->click();

    QCOMPARE(codeKeywordID(e, 2), codeKeyword);
    QCOMPARE(e.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = ?1"_qs, {codeKeyword}).toString(),
             u"TOKENS Café"_qs);
    QCOMPARE(linkedWords(e, codeKeyword), QStringList({u"Café"_qs, u"TOKENS"_qs}));
    QCOMPARE(code->keywords().savedValue(), QString::number(codeKeyword));
    QCOMPARE(app->keywords().savedValue(), appSaved);
    QCOMPARE(app->keywords().keywordID(), 0);
    QCOMPARE(e.t.scalar(u"SELECT keywordID FROM tblApplication WHERE appID = 2"_qs).toInt(), appKeywordID);
    QCOMPARE(indexEntries(e), libraryWords(e));

    // Now the application's dialog, cancelled: the procedure editor keeps its row.
    e.registry.scripts[editing::KeywordsWindowName] = [](QWidget *w) {
        qobject_cast<KeywordsDialog *>(w)->cmdCancel->click();
    };
    app->cmdKeywords->click();
    QCOMPARE(app->keywords().savedValue(), QString::number(appKeywordID));
    QCOMPARE(code->keywords().savedValue(), QString::number(codeKeyword));
}

// A new application without description: Yes to the keywords question opens
// the dialog for an item not saved yet. Its Save writes nothing and says
// nothing: the keywords are stored with the new application, in its save,
// which alone says that it saved.
void tst_KeywordsDialog::newItemGetsTheRowMadeForIt()
{
    EditorWindow e(fillLibrary);
    QVERIFY(e.started);
    e.action(u"mnuFileNewApp"_qs)->trigger();
    auto *editor = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
    QVERIFY(editor);
    editor->txtName->setText(u"Delta"_qs);
    QStringList shown;
    const int rowsBefore = e.t.count(u"tblKeyword"_qs);
    int rowsWhileOpen = -1;
    bool open = true;
    e.registry.scripts[editing::KeywordsWindowName] = [&](QWidget *w) {
        auto *d = qobject_cast<KeywordsDialog *>(w);
        shown = {d->windowTitle(), d->lblName->text(), d->txtName->text(), d->txtKeywords->toPlainText()};
        d->txtKeywords->setPlainText(u"delta tools"_qs);
        d->cmdSave->click();
        open = d->isVisible();
        rowsWhileOpen = e.t.count(u"tblKeyword"_qs);
    };
    e.t.messages.answers = {Yes};
    editor->cmdSave->click();

    QCOMPARE(shown, QStringList({u"Application Keywords"_qs, u"Application:"_qs, QString(), QString()}));
    QVERIFY(!open);
    QCOMPARE(rowsWhileOpen, rowsBefore);
    QCOMPARE(e.t.messages.shownTexts(),
             QStringList({u"Would you like to add keywords to this application?\r\n\r\n"
                          "Keywords help to find this application easily."_qs,
                          u"The application information has been successfully saved."_qs}));
    const int keywordID = e.t.scalar(u"SELECT keywordID FROM tblApplication WHERE appName = 'Delta'"_qs).toInt();
    QVERIFY(keywordID > 0);
    QCOMPARE(e.t.count(u"tblKeyword"_qs), rowsBefore + 1);
    QCOMPARE(e.t.count(u"tblApplication WHERE keywordID = "_qs + QString::number(keywordID)), 1);
    QCOMPARE(e.t.count(u"tblClass WHERE keywordID = "_qs + QString::number(keywordID)), 0);
    QCOMPARE(e.t.count(u"tblCode WHERE keywordID = "_qs + QString::number(keywordID)), 0);
    QCOMPARE(linkedWords(e, keywordID), QStringList({u"delta"_qs, u"tools"_qs}));
    QCOMPARE(editor->keywords().savedValue(), QString::number(keywordID));
    QCOMPARE(indexEntries(e), libraryWords(e));
    QVERIFY(e.t.messages.unexpected.isEmpty());
    e.verifySound();
}

QTEST_MAIN(tst_KeywordsDialog)
#include "tst_keywordsdialog.moc"
