// The three item editors while the record they show changes elsewhere: in
// another program on the same library, or in another window of this one
// (a rename in the contents tree). A Save writes only what the user changed,
// takes in what was stored meanwhile or asks when both changed a field,
// never writes a keyword row it did not make, keeps every character the
// user did not change, and says when its record is gone.
#include "editorfixture.h"
#include "otherprogram.h"

#include "datastore/cascades.h"
#include "datastore/cleanup.h"
#include "datastore/keywords.h"
#include "datastore/keywordtexts.h"
#include "datastore/languages.h"
#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/copydialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>

#include <utility>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::EditorFrame;

namespace {

constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Cancel = 2;

// The parts of an editor the tests use, by the item kind it edits.
struct Editor
{
    EditorFrame *dialog = nullptr;
    QLineEdit *name = nullptr;
    QPlainTextEdit *comment = nullptr;

    void save() const { dialog->findChild<QPushButton *>(u"cmdSave"_qs)->click(); }
};

Editor openEditor(EditorWindow &e, const QString &kind, const QString &key)
{
    e.selectNode(key);
    if (kind == u"procedure"_qs) {
        e.action(u"mnuEditCode"_qs)->trigger();
        auto *d = e.window<editing::CodeEditor>(editing::CodeEditorName);
        return {d, d->txtCodeName, d->txtCodeComment};
    }
    if (kind == u"class"_qs) {
        e.action(u"mnuEditClass"_qs)->trigger();
        auto *d = e.window<editing::ClassEditor>(editing::ClassEditorName);
        return {d, d->txtClassName, d->txtClassComment};
    }
    e.action(u"mnuEditApp"_qs)->trigger();
    auto *d = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
    return {d, d->txtName, d->txtComment};
}

// The item's row: its table, key column and comment column.
struct ItemRow
{
    QString table;
    QString key;
    QString nameColumn;
    QString commentColumn;
    int ownerType;
};

ItemRow itemRow(const QString &kind)
{
    if (kind == u"procedure"_qs)
        return {u"tblCode"_qs, u"codeID"_qs, u"codeName"_qs, u"codeComment"_qs, 3};
    if (kind == u"class"_qs)
        return {u"tblClass"_qs, u"classID"_qs, u"className"_qs, u"classComment"_qs, 2};
    return {u"tblApplication"_qs, u"appID"_qs, u"appName"_qs, u"appComment"_qs, 1};
}

// Deletes the item with everything under it, as the contents tree does.
bool deleteItem(datastore::Library &lib, const QString &kind, int id)
{
    if (kind == u"procedure"_qs)
        return datastore::deleteCode(lib, id);
    return kind == u"class"_qs ? datastore::deleteClass(lib, id) : datastore::deleteApplication(lib, id);
}

QVariant stored(EditorWindow &e, const ItemRow &row, const QString &column, int id)
{
    return e.t.scalar(u"SELECT %1 FROM %2 WHERE %3 = ?1"_qs.arg(column, row.table, row.key), {id});
}

// Runs `act` (another program's write) while the first question is open.
void whileFirstAsked(ScriptedMessages &messages, std::function<void()> act)
{
    messages.whileAsking = [act = std::move(act), done = false](const QString &) mutable {
        if (!std::exchange(done, true))
            act();
    };
}

const QString ClassGone = u"This class has been deleted."_qs;
const QString AppGone = u"This application has been deleted."_qs;
const QString CodeGone = u"This code snippet has been deleted."_qs;

// The item of each kind the tests delete, with its editor's Author button
// and what the editor says of it once it is gone.
struct DeletedRow
{
    const char *kind;
    const char *key;
    int id;
    const char *authorButton;
    QString sentence;
};

const DeletedRow DeletedRows[] = {{"procedure", "a2f2c1", 1, "cmdAuthor", CodeGone},
                                  {"class", "a2f2", 2, "cmdAuthor", ClassGone},
                                  {"application", "a2", 2, "cmdAuthors", AppGone}};

// The small library and class 8 "Stray", waiting in "Application Undefined",
// and procedure 9 "parse" in class 3 "Empty" of "Alpha".
void fillWithStrays(TempLibrary &t)
{
    fillSmallLibrary(t);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (8, 'Stray', 1, 1)"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (9, 'parse', 'Sub parse()', 3)"_qs);
}

// Procedure 1 "parse" of class 2 "Parser" of application 2 "Alpha".
void addKindRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("id");
    QTest::newRow("procedure") << u"procedure"_qs << u"a2f2c1"_qs << 1;
    QTest::newRow("class") << u"class"_qs << u"a2f2"_qs << 2;
    QTest::newRow("application") << u"application"_qs << u"a2"_qs << 2;
}

class TestConcurrentSaves : public QObject
{
    Q_OBJECT

private slots:
    // Copy 2 changes a field copy 1 shows (before copy 1's save, or while
    // its update question is open); copy 1 changes the comment only and
    // saves: copy 2's value stays.
    void saveWritesOnlyWhatTheUserChanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");   // the field copy 2 changes
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("whileAsked");
        for (const bool whileAsked : {false, true}) {
            const char *when = whileAsked ? ", while asked" : "";
            QTest::addRow("procedure: code%s", when) << u"procedure"_qs << u"a2f2c1"_qs << 1 << u"code"_qs
                                                     << u"Sub parse()\r\n    x = 1\r\nEnd Sub"_qs << whileAsked;
            QTest::addRow("class: declarations%s", when) << u"class"_qs << u"a2f2"_qs << 2 << u"classDI"_qs
                                                         << u"Option Explicit\r\nDim count"_qs << whileAsked;
            QTest::addRow("application: location%s", when) << u"application"_qs << u"a2"_qs << 2 << u"appPath"_qs
                                                           << u"/src/alpha"_qs << whileAsked;
        }
    }

    void saveWritesOnlyWhatTheUserChanged()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, whileAsked);
        EditorWindow e;
        OtherCopy other(e.t);
        const ItemRow row = itemRow(kind);
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        const QString change = u"UPDATE %1 SET %2 = ?1 WHERE %3 = ?2"_qs.arg(row.table, column, row.key);
        if (whileAsked) {
            e.t.messages.whileAsking = [&, done = false](const QString &) mutable {
                if (!std::exchange(done, true))
                    QVERIFY(other.exec(change, {value, id}));
            };
        } else {
            QVERIFY(other.exec(change, {value, id}));
        }

        d.comment->setPlainText(u"Reads tokens."_qs);
        e.t.messages.answers = {Yes, Yes};   // asked again after a write meanwhile
        d.save();
        QVERIFY2(e.t.messages.last().text.contains(u"successfully saved"_qs), qPrintable(e.t.messages.last().text));
        QCOMPARE(stored(e, row, column, id).toString(), value);
        QVERIFY(stored(e, row, row.commentColumn, id).toString().contains(u"Reads tokens."_qs));
        e.verifySound();
    }

    // A rename in the contents tree while the editor is open: the editor's
    // next save keeps it, and its name box follows it.
    void treeRenameStaysThroughASave_data() { addKindRows(); }

    void treeRenameStaysThroughASave()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        EditorWindow e;
        const ItemRow row = itemRow(kind);
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        const QString renamed = d.name->text() + u"Renamed"_qs;

        e.selectNode(key);
        e.action(u"mnuClassHideRename"_qs)->trigger();
        auto *label = e.tree().viewport()->findChild<QLineEdit *>();
        QVERIFY(label);
        label->setText(renamed);
        QTest::keyClick(label, Qt::Key_Return);
        QTRY_VERIFY(!e.tree().viewport()->findChild<QLineEdit *>());
        QCOMPARE(stored(e, row, row.nameColumn, id).toString(), renamed);

        d.comment->setPlainText(d.comment->toPlainText() + u"\nOne more line."_qs);
        e.t.messages.answers = {Yes};
        d.save();
        QCOMPARE(stored(e, row, row.nameColumn, id).toString(), renamed);
        QCOMPARE(d.name->text(), renamed);
        QCOMPARE(e.nodeText(key), renamed);
        QVERIFY(stored(e, row, row.commentColumn, id).toString().contains(u"One more line."_qs));
    }

    // Copy 1 opens item P, whose keyword row is the largest; copy 2 deletes
    // P's keywords and gives item C its first ones; copy 1 renames P and
    // saves. C's row is a new one, P points at none, and deleting P leaves
    // C its keywords.
    void staleKeywordRowJoinsNoItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("otherType");
        QTest::addColumn<int>("otherID");
        QTest::newRow("procedure") << u"procedure"_qs << u"a2f2c1"_qs << 1 << 2 << 4;
        QTest::newRow("class") << u"class"_qs << u"a2f2"_qs << 2 << 3 << 4;
        QTest::newRow("application") << u"application"_qs << u"a2"_qs << 2 << 2 << 4;
    }

    void staleKeywordRowJoinsNoItems()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(int, otherType);
        QFETCH(int, otherID);
        EditorWindow e;
        const ItemRow row = itemRow(kind);
        const ItemRow otherRow = itemRow(otherType == 2 ? u"class"_qs : u"procedure"_qs);
        const int loaded = datastore::insertKeyword(e.t.lib(), u"lexing words"_qs, 1);
        QVERIFY(datastore::setOwnerKeywordID(e.t.lib(), datastore::KeywordOwner(row.ownerType), loaded, id));
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);

        OtherCopy other(e.t);
        QVERIFY(datastore::deleteOrphans(other.lib, {datastore::IdSet::One, loaded}));
        QVERIFY(datastore::clearKeywordID(other.lib, id, row.ownerType));
        QVERIFY(datastore::deleteKeywordRows(other.lib, {datastore::IdSet::One, loaded}));
        const int given = datastore::insertKeyword(other.lib, u"fresh words"_qs, 1);
        QVERIFY(datastore::setOwnerKeywordID(other.lib, datastore::KeywordOwner(otherType), given, otherID));
        QVERIFY2(given != loaded, "a deleted keyword row's key was handed out again");

        d.name->setText(d.name->text() + u"2"_qs);
        e.t.messages.answers = {Yes};
        d.save();
        QVERIFY(stored(e, row, u"keywordID"_qs, id).isNull());
        QCOMPARE(stored(e, otherRow, u"keywordID"_qs, otherID).toInt(), given);

        QVERIFY(deleteItem(e.t.lib(), kind, id));
        QCOMPARE(e.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = ?1"_qs, {given}).toString(),
                 u"fresh words"_qs);
        e.verifySound();
    }

    // Text the user did not change is stored as it was, character for
    // character; text the user typed keeps every character typed.
    void everyCharacterTheUserDidNotChangeStays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");   // the text that holds the characters
        QTest::addColumn<QString>("box");      // the box of that text
        QTest::addColumn<QString>("typed");    // appended to that box; "" edits the name only
        QTest::newRow("procedure, name changed") << u"procedure"_qs << u"a2f2c1"_qs << 1 << u"code"_qs
                                                 << u"txtCode"_qs << QString();
        QTest::newRow("procedure, code typed into") << u"procedure"_qs << u"a2f2c1"_qs << 1 << u"code"_qs
                                                    << u"txtCode"_qs << u"\n' x\u00a0y\u2028z"_qs;
        QTest::newRow("class, name changed") << u"class"_qs << u"a2f2"_qs << 2 << u"classDI"_qs
                                             << u"txtClassDI"_qs << QString();
        QTest::newRow("class, declarations typed into") << u"class"_qs << u"a2f2"_qs << 2 << u"classDI"_qs
                                                        << u"txtClassDI"_qs << u"\nDim b\u00a0c"_qs;
    }

    void everyCharacterTheUserDidNotChangeStays()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        const QString odd = u"Sub parse()\r\n  s = \"a\u00a0b\"\u2028t = 1\u2029u = 2\nEnd Sub"_qs;
        EditorWindow e;
        const ItemRow row = itemRow(kind);
        e.t.exec(u"UPDATE %1 SET %2 = ?1 WHERE %3 = ?2"_qs.arg(row.table, column, row.key), {odd, id});
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        auto *text = d.dialog->findChild<QPlainTextEdit *>(box);
        QVERIFY(text);
        if (typed.isEmpty()) {
            d.name->setText(d.name->text() + u"2"_qs);
        } else {
            text->moveCursor(QTextCursor::End);
            text->insertPlainText(typed);
        }
        e.t.messages.answers = {Yes};
        d.save();
        QVERIFY2(e.t.messages.last().text.contains(u"successfully saved"_qs), qPrintable(e.t.messages.last().text));
        QCOMPARE(stored(e, row, column, id).toString(), odd + QString(typed).replace(u"\n"_qs, u"\r\n"_qs));
    }

    // Shift+Enter in a text box ends a line, as it looks: no line
    // separator reaches the stored code.
    void shiftEnterEndsALine()
    {
        EditorWindow e;
        const Editor d = openEditor(e, u"procedure"_qs, u"a2f2c1"_qs);
        auto *code = qobject_cast<editing::CodeEditor *>(d.dialog)->txtCode;
        code->moveCursor(QTextCursor::End);
        QTest::keyClick(code, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(code, u"' done"_qs);
        e.t.messages.answers = {Yes};
        d.save();
        QCOMPARE(e.t.scalar(u"SELECT code FROM tblCode WHERE codeID = 1"_qs).toString(),
                 u"Sub parse()\r\nEnd Sub\r\n' done"_qs);
    }

    // Copy 2 deletes the item copy 1 edits: copy 1's save says so, keeps
    // the text, and the node leaves copy 1's tree; closing asks and says
    // so again, keeping the dialog open, and No closes it.
    void aDeletedItemIsSaidAndItsTextKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("title");
        const QStringList sentences{u"This code snippet has been deleted."_qs, u"This class has been deleted."_qs,
                                    u"This application has been deleted."_qs};
        const QStringList titles{u"Add Or Modify Code"_qs, u"Add Or Modify A Class/Module"_qs,
                                 u"Add Or Modify An Application"_qs};
        const char *const rows[] = {"procedure", "class", "application"};
        const char *const keys[] = {"a2f2c1", "a2f2", "a2"};
        const int ids[] = {1, 2, 2};
        for (int i = 0; i < 3; ++i)
            QTest::addRow("%s", rows[i]) << QString::fromLatin1(rows[i]) << QString::fromLatin1(keys[i]) << ids[i]
                                         << sentences.at(i) << titles.at(i);
    }

    void aDeletedItemIsSaidAndItsTextKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QString, sentence);
        QFETCH(QString, title);
        EditorWindow e;
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        QPointer<EditorFrame> guard(d.dialog);
        OtherCopy other(e.t);
        QVERIFY(deleteItem(other.lib, kind, id));

        d.comment->setPlainText(u"Kept words."_qs);
        e.t.messages.answers = {Yes};
        d.save();
        QCOMPARE(e.t.messages.last().text, sentence);
        QCOMPARE(e.t.messages.last().title, title);
        QCOMPARE(e.t.messages.last().style & 16, 16);
        QCOMPARE(d.comment->toPlainText(), u"Kept words."_qs);
        QVERIFY(!e.tree().contains(key));

        e.t.messages.clear();
        e.t.messages.answers = {Yes};
        d.dialog->close();
        QVERIFY(guard && d.dialog->isVisible());
        QCOMPARE(e.t.messages.last().text, sentence);
        e.t.messages.answers = {No};
        d.dialog->close();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(e.t.messages.unexpected.isEmpty());
    }

    // The item is deleted while its editor is open: the Author and Keyword
    // buttons refuse as Save does, open no dialog and write nothing for it.
    void buttonsOfADeletedItemWriteNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sentence");
        for (const DeletedRow &r : DeletedRows) {
            for (const char *button : {r.authorButton, "cmdKeywords"})
                QTest::addRow("%s %s", r.kind, button) << QString::fromLatin1(r.kind) << QString::fromLatin1(r.key)
                                                      << r.id << QString::fromLatin1(button) << r.sentence;
        }
    }

    void buttonsOfADeletedItemWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QString, button);
        QFETCH(QString, sentence);
        EditorWindow e;
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        // What the user would do in the dialogs: add an author, save keywords.
        e.registry.scripts.insert(u"fAuthors"_qs, [](QWidget *w) {
            w->findChild<QPushButton *>(u"cmdAdd"_qs)->click();
            w->findChild<QLineEdit *>(u"txtAuthorFName"_qs)->setText(u"Ann"_qs);
            w->findChild<QLineEdit *>(u"txtAuthorLName"_qs)->setText(u"Lee"_qs);
            w->findChild<QPushButton *>(u"cmdSave"_qs)->click();
        });
        e.registry.scripts.insert(u"fKeywords"_qs, [](QWidget *w) {
            w->findChild<QPlainTextEdit *>(u"txtKeywords"_qs)->setPlainText(u"orphan words"_qs);
            w->findChild<QPushButton *>(u"cmdSave"_qs)->click();
        });
        QVERIFY(deleteItem(e.t.lib(), kind, id));
        const QStringList tables{u"tblAuthor"_qs, u"tbl_Author_Link"_qs, u"tblKeyword"_qs, u"tblSearchWord"_qs};
        QList<int> before;
        for (const QString &table : tables)
            before << e.t.count(table);

        e.t.messages.clear();
        d.dialog->findChild<QPushButton *>(button)->click();
        QCOMPARE(e.t.messages.shownTexts(), QStringList{sentence});
        QCOMPARE(e.t.messages.last().style & 16, 16);
        QVERIFY(e.registry.modalOpened.isEmpty());
        for (qsizetype i = 0; i < tables.size(); ++i)
            QCOMPARE(e.t.count(tables.at(i)), before.at(i));
        QVERIFY(!e.tree().contains(key));
        e.verifySound();
    }

    // A save whose owner (the application of a class, the class of a
    // procedure) another program deletes while a question is open writes
    // nothing, names the owner's kind, and the owner's node leaves the tree.
    // The box that named the owner offers it no more and shows its
    // placeholder: a save run by closing and Yes asks for another owner.
    void aSaveIntoAnOwnerDeletedMeanwhileWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");      // selected to open a new item, else the item edited
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("app");      // typed into the boxes; "" leaves them
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("goneKind");
        QTest::addColumn<int>("goneID");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("goneKey");
        QTest::addColumn<QString>("check");    // answers 0 or the stored owner
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("box");      // the box that named the owner
        QTest::addColumn<QString>("placeholder");
        const QString appBox = u"Select an application"_qs;
        const QString classBox = u"Select a class"_qs;
        QTest::newRow("new class, application deleted")
            << u"class"_qs << u"a3"_qs << true << u"Beta"_qs << QString() << u"application"_qs << 3 << AppGone
            << u"a3"_qs << u"SELECT COUNT(*) FROM tblClass WHERE className = 'Lexer'"_qs << 0 << u"cmbAppName"_qs
            << appBox;
        QTest::newRow("new procedure, class deleted")
            << u"procedure"_qs << u"a2f3"_qs << true << QString() << QString() << u"class"_qs << 3 << ClassGone
            << u"a2f3"_qs << u"SELECT COUNT(*) FROM tblCode WHERE codeName = 'lex'"_qs << 0 << u"cboClassName"_qs
            << classBox;
        QTest::newRow("new procedure, application deleted")
            << u"procedure"_qs << u"a2f3"_qs << true << QString() << QString() << u"application"_qs << 2 << AppGone
            << u"a2"_qs << u"SELECT COUNT(*) FROM tblCode WHERE codeName = 'lex'"_qs << 0 << u"cboAppName"_qs
            << appBox;
        QTest::newRow("procedure moved, class deleted")
            << u"procedure"_qs << u"a1f1c3"_qs << false << u"Alpha"_qs << u"Empty"_qs << u"class"_qs << 3
            << ClassGone << u"a2f3"_qs << u"SELECT classID FROM tblCode WHERE codeID = 3"_qs << 1
            << u"cboClassName"_qs << classBox;
        QTest::newRow("class moved, application deleted")
            << u"class"_qs << u"a1f8"_qs << false << u"Beta"_qs << QString() << u"application"_qs << 3 << AppGone
            << u"a3"_qs << u"SELECT appID FROM tblClass WHERE classID = 8"_qs << 1 << u"cmbAppName"_qs << appBox;
    }

    void aSaveIntoAnOwnerDeletedMeanwhileWritesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(bool, isNew);
        QFETCH(QString, app);
        QFETCH(QString, cls);
        QFETCH(QString, goneKind);
        QFETCH(int, goneID);
        QFETCH(QString, sentence);
        QFETCH(QString, goneKey);
        QFETCH(QString, check);
        QFETCH(int, expected);
        QFETCH(QString, box);
        QFETCH(QString, placeholder);
        EditorWindow e(fillWithStrays);
        OtherCopy other(e.t);
        EditorFrame *d = nullptr;
        if (isNew) {
            e.selectNode(key);
            if (kind == u"class"_qs) {
                e.action(u"mnuFileNewClass"_qs)->trigger();
                auto *c = e.window<editing::ClassEditor>(editing::ClassEditorName);
                c->txtClassName->setText(u"Lexer"_qs);
                c->cmbLanguage->setEditText(u"C"_qs);
                d = c;
            } else {
                e.action(u"mnuFileNewCode"_qs)->trigger();
                auto *c = e.window<editing::CodeEditor>(editing::CodeEditorName);
                c->txtCodeName->setText(u"lex"_qs);
                c->txtCode->setPlainText(u"Sub lex()\r\nEnd Sub"_qs);
                d = c;
            }
        } else {
            d = openEditor(e, kind, key).dialog;
        }
        QVERIFY(d);
        if (auto *c = qobject_cast<editing::ClassEditor *>(d); c && !app.isEmpty())
            c->cmbAppName->setEditText(app);
        if (auto *c = qobject_cast<editing::CodeEditor *>(d); c && !app.isEmpty()) {
            c->cboAppName->setEditText(app);
            c->cboClassName->setEditText(cls);
        }
        auto *ownerBox = d->findChild<QComboBox *>(box);
        QVERIFY(ownerBox);
        const QString named = EditorFrame::boxText(ownerBox);
        // The keywords question of a new item, the update question of a saved one.
        whileFirstAsked(e.t.messages, [&] { QVERIFY(deleteItem(other.lib, goneKind, goneID)); });
        e.t.messages.answers = {isNew ? No : Yes};
        d->findChild<QPushButton *>(u"cmdSave"_qs)->click();

        QCOMPARE(e.t.messages.last().text, sentence);
        QCOMPARE(e.t.messages.last().title, d->msgTitle());
        QCOMPARE(e.t.messages.last().style & 16, 16);
        QCOMPARE(e.t.scalar(check).toInt(), expected);
        QVERIFY(!e.tree().contains(goneKey));
        QCOMPARE(d->recordID() == 0, isNew);
        QCOMPARE(EditorFrame::boxText(ownerBox), placeholder);
        QCOMPARE(ownerBox->findText(named, Qt::MatchFixedString), -1);

        e.t.messages.clear();
        e.t.messages.answers = {Yes};   // save it
        d->close();
        QCOMPARE(e.t.messages.last().text, u"Please select "_qs + (box.contains(u"Class"_qs) ? u"a class."_qs
                                                                                          : u"an application."_qs));
        QCOMPARE(e.t.scalar(check).toInt(), expected);
        QVERIFY(e.t.messages.unexpected.isEmpty());
        e.verifySound();
    }

    // A new item's keywords, typed in the dialog its save offers, while
    // another program deletes the item's class or application (while the
    // keywords question is open, or after the keywords dialog's Save): no
    // keyword row, search word or link is written, nothing says "saved",
    // the owner's sentence is shown and its node leaves the tree.
    void keywordsOfANewItemWhoseOwnerIsDeletedAreNotWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("goneKind");
        QTest::addColumn<int>("goneID");
        QTest::addColumn<QString>("goneKey");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("whileAsked");   // else after the keywords dialog's Save
        for (const bool whileAsked : {true, false}) {
            const char *when = whileAsked ? "while asked" : "after the keywords' Save";
            QTest::addRow("new procedure, class deleted %s", when)
                << u"procedure"_qs << u"class"_qs << 3 << u"a2f3"_qs << ClassGone << whileAsked;
            QTest::addRow("new procedure, application deleted %s", when)
                << u"procedure"_qs << u"application"_qs << 2 << u"a2"_qs << AppGone << whileAsked;
            QTest::addRow("new class, application deleted %s", when)
                << u"class"_qs << u"application"_qs << 3 << u"a3"_qs << AppGone << whileAsked;
        }
    }

    void keywordsOfANewItemWhoseOwnerIsDeletedAreNotWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, goneKind);
        QFETCH(int, goneID);
        QFETCH(QString, goneKey);
        QFETCH(QString, sentence);
        QFETCH(bool, whileAsked);
        EditorWindow e(fillWithStrays);
        OtherCopy other(e.t);
        const int keywords = datastore::insertKeyword(e.t.lib(), u"lexing words"_qs, 1);
        QVERIFY(datastore::setOwnerKeywordID(e.t.lib(), datastore::KeywordOwner::Code, keywords, 4));
        QVERIFY(datastore::saveSearchWords(e.t.lib(), keywords, u"lexing words"_qs, u" "_qs));
        EditorFrame *d = nullptr;
        if (kind == u"class"_qs) {
            e.selectNode(u"a3"_qs);
            e.action(u"mnuFileNewClass"_qs)->trigger();
            auto *c = e.window<editing::ClassEditor>(editing::ClassEditorName);
            c->txtClassName->setText(u"Lexer"_qs);
            c->cmbLanguage->setEditText(u"C"_qs);
            d = c;
        } else {
            e.selectNode(u"a2f3"_qs);
            e.action(u"mnuFileNewCode"_qs)->trigger();
            auto *c = e.window<editing::CodeEditor>(editing::CodeEditorName);
            c->txtCodeName->setText(u"lex"_qs);
            c->txtCode->setPlainText(u"Sub lex()\r\nEnd Sub"_qs);
            d = c;
        }
        QVERIFY(d);
        // Procedure 4 of "Gamma" keeps its keywords whatever goes.
        const QStringList tables{u"tblKeyword"_qs, u"tblSearchWord"_qs, u"tblKeyword_link_searchWord"_qs};
        QList<int> before;
        for (const QString &table : tables)
            before << e.t.count(table);
        if (whileAsked)
            whileFirstAsked(e.t.messages, [&] { QVERIFY(deleteItem(other.lib, goneKind, goneID)); });
        e.registry.scripts.insert(u"fKeywords"_qs, [&](QWidget *w) {
            w->findChild<QPlainTextEdit *>(u"txtKeywords"_qs)->setPlainText(u"orphan words"_qs);
            w->findChild<QPushButton *>(u"cmdSave"_qs)->click();
            QVERIFY(!w->isVisible());
            if (!whileAsked)
                QVERIFY(deleteItem(other.lib, goneKind, goneID));
        });
        e.t.messages.answers = {Yes};   // add keywords
        d->findChild<QPushButton *>(u"cmdSave"_qs)->click();

        const QString question = u"Would you like to add keywords to this "_qs + kind + u"?\r\n\r\n"
                                 "Keywords help to find this "_qs + kind + u" easily."_qs;
        for (qsizetype i = 0; i < tables.size(); ++i)
            QCOMPARE(e.t.count(tables.at(i)), before.at(i));
        QCOMPARE(e.t.count(u"tblClass WHERE className = 'Lexer'"_qs) + e.t.count(u"tblCode WHERE codeName = 'lex'"_qs), 0);
        e.verifySound();
        QCOMPARE(e.t.messages.shownTexts(), (QStringList{question, sentence}));
        QCOMPARE(e.t.messages.last().title, d->msgTitle());
        QCOMPARE(e.t.messages.last().style & 16, 16);
        QVERIFY(!e.tree().contains(goneKey));
        QCOMPARE(d->recordID(), 0);
        QVERIFY(e.t.messages.unexpected.isEmpty());
    }

    // A class's language that another program deletes while a question is
    // open is not written into the class: the save is refused as for a
    // language that names nothing.
    void aLanguageDeletedMeanwhileIsNotWritten_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("new class") << u"a3"_qs << true;
        QTest::newRow("saved class") << u"a2f3"_qs << false;
    }

    void aLanguageDeletedMeanwhileIsNotWritten()
    {
        QFETCH(QString, key);
        QFETCH(bool, isNew);
        EditorWindow e;
        OtherCopy other(e.t);
        const int zig = datastore::saveLanguage(e.t.lib(), u"Zig"_qs);
        QVERIFY(zig > 0);
        e.selectNode(key);
        e.action(isNew ? u"mnuFileNewClass"_qs : u"mnuEditClass"_qs)->trigger();
        auto *d = e.window<editing::ClassEditor>(editing::ClassEditorName);
        QVERIFY(d);
        if (isNew)
            d->txtClassName->setText(u"Lexer"_qs);
        d->cmbLanguage->setEditText(u"Zig"_qs);
        whileFirstAsked(e.t.messages, [&] { QVERIFY(datastore::deleteLanguageIfUnused(other.lib, zig)); });
        e.t.messages.answers = {isNew ? No : Yes};
        d->cmdSave->click();

        QCOMPARE(e.t.messages.last().text, u"Please select a language."_qs);
        QCOMPARE(e.t.messages.last().style & 16, 16);
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblClass WHERE languageID NOT IN "
                            "(SELECT languageID FROM tblLanguage)"_qs).toInt(), 0);
        QCOMPARE(e.t.count(u"tblClass"_qs), 4);
        QCOMPARE(e.t.scalar(u"SELECT languageID FROM tblClass WHERE classID = 3"_qs).toInt(), 1);
        QVERIFY(e.t.messages.unexpected.isEmpty());
        e.verifySound();
    }

    // The Author and Keyword dialogs of an item that another program
    // deletes while they are open write nothing for it when saved: the
    // editor says so as its Save does, the dialog closes and the node
    // leaves the tree.
    void aDialogSaveForAnItemDeletedMeanwhileWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hasKeywords");
        QTest::addColumn<QString>("sentence");
        for (const DeletedRow &r : DeletedRows) {
            const auto add = [&](const char *what, const char *button, bool hasKeywords) {
                QTest::addRow("%s, %s", r.kind, what)
                    << QString::fromLatin1(r.kind) << QString::fromLatin1(r.key) << r.id
                    << QString::fromLatin1(button) << hasKeywords << r.sentence;
            };
            add("author", r.authorButton, false);
            add("first keywords", "cmdKeywords", false);
            add("keywords rewritten", "cmdKeywords", true);
        }
    }

    void aDialogSaveForAnItemDeletedMeanwhileWritesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QString, button);
        QFETCH(bool, hasKeywords);
        QFETCH(QString, sentence);
        EditorWindow e;
        OtherCopy other(e.t);
        if (hasKeywords) {
            const int keywordID = datastore::insertKeyword(e.t.lib(), u"lexing words"_qs, 1);
            QVERIFY(datastore::setOwnerKeywordID(e.t.lib(), datastore::KeywordOwner(itemRow(kind).ownerType),
                                                 keywordID, id));
            QVERIFY(datastore::saveSearchWords(e.t.lib(), keywordID, u"lexing words"_qs, u" "_qs));
        }
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        QPointer<QWidget> dialog;
        e.registry.scripts.insert(u"fAuthors"_qs, [&](QWidget *w) {
            dialog = w;
            QVERIFY(deleteItem(other.lib, kind, id));
            w->findChild<QPushButton *>(u"cmdAdd"_qs)->click();
            w->findChild<QLineEdit *>(u"txtAuthorFName"_qs)->setText(u"Ann"_qs);
            w->findChild<QLineEdit *>(u"txtAuthorLName"_qs)->setText(u"Lee"_qs);
            w->findChild<QPushButton *>(u"cmdSave"_qs)->click();
            QVERIFY(!w->isVisible());
        });
        e.registry.scripts.insert(u"fKeywords"_qs, [&](QWidget *w) {
            dialog = w;
            QVERIFY(deleteItem(other.lib, kind, id));
            w->findChild<QPlainTextEdit *>(u"txtKeywords"_qs)->setPlainText(u"orphan words"_qs);
            w->findChild<QPushButton *>(u"cmdSave"_qs)->click();
            QVERIFY(!w->isVisible());
        });

        e.t.messages.clear();
        d.dialog->findChild<QPushButton *>(button)->click();
        QVERIFY(dialog);
        QCOMPARE(e.t.messages.shownTexts(), QStringList{sentence});
        QCOMPARE(e.t.messages.last().title, d.dialog->msgTitle());
        QCOMPARE(e.t.messages.last().style & 16, 16);
        QCOMPARE(e.t.count(u"tblAuthor"_qs), 0);
        QCOMPARE(e.t.count(u"tblKeyword"_qs), 0);
        QVERIFY(!e.tree().contains(key));
        QVERIFY(e.t.messages.unexpected.isEmpty());
        e.verifySound();
    }

    // The copy buttons of an editor whose item another program deleted
    // open no copy dialog: they say so as Save does.
    void copyButtonsOfADeletedItemOpenNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("class editor, Code") << u"class"_qs << u"a2f3"_qs << 3 << u"cmdCode"_qs
                                            << editing::AddCodeDialogName << ClassGone;
        QTest::newRow("application editor, Class") << u"application"_qs << u"a3"_qs << 3 << u"cmdClass"_qs
                                                   << editing::AddClassDialogName << AppGone;
    }

    void copyButtonsOfADeletedItemOpenNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(int, id);
        QFETCH(QString, button);
        QFETCH(QString, dialogName);
        QFETCH(QString, sentence);
        EditorWindow e;
        OtherCopy other(e.t);
        const Editor d = openEditor(e, kind, key);
        QVERIFY(d.dialog);
        QVERIFY(deleteItem(other.lib, kind, id));
        e.t.messages.clear();
        d.dialog->findChild<QPushButton *>(button)->click();
        QCOMPARE(e.t.messages.shownTexts(), QStringList{sentence});
        QCOMPARE(e.t.messages.last().style & 16, 16);
        const QWidget *copy = e.registry.loaded(dialogName);
        QVERIFY(!copy || !copy->isVisible());
        QVERIFY(!e.tree().contains(key));
    }

    // A copy whose receiving item or source another program deleted, before
    // Copy or while the name question was open, writes nothing and says
    // which item is gone; its node leaves the dialog's trees and the
    // contents tree.
    void aCopyForAnItemDeletedMeanwhileSaysSo_data()
    {
        QTest::addColumn<QString>("receivingKey");   // the receiving application or class
        QTest::addColumn<QString>("sourceKey");
        QTest::addColumn<QString>("goneKind");
        QTest::addColumn<int>("goneID");
        QTest::addColumn<QString>("goneKey");
        QTest::addColumn<bool>("whileAsked");        // deleted while the name question is open
        QTest::addColumn<QString>("sentence");
        QTest::newRow("procedure into a class deleted") << u"a2f3"_qs << u"a2f2c2"_qs << u"class"_qs << 3
                                                        << u"a2f3"_qs << false << ClassGone;
        QTest::newRow("procedure into a class deleted while asked") << u"a2f3"_qs << u"a2f2c1"_qs << u"class"_qs
                                                                    << 3 << u"a2f3"_qs << true << ClassGone;
        QTest::newRow("procedure deleted") << u"a2f3"_qs << u"a2f2c2"_qs << u"procedure"_qs << 2 << u"a2f2c2"_qs
                                           << false << CodeGone;
        QTest::newRow("class into an application deleted") << u"a3"_qs << u"a4f4"_qs << u"application"_qs << 3
                                                           << u"a3"_qs << false << AppGone;
        QTest::newRow("class deleted") << u"a3"_qs << u"a4f4"_qs << u"class"_qs << 4 << u"a4f4"_qs << false
                                       << ClassGone;
    }

    void aCopyForAnItemDeletedMeanwhileSaysSo()
    {
        QFETCH(QString, receivingKey);
        QFETCH(QString, sourceKey);
        QFETCH(QString, goneKind);
        QFETCH(int, goneID);
        QFETCH(QString, goneKey);
        QFETCH(bool, whileAsked);
        QFETCH(QString, sentence);
        EditorWindow e(fillWithStrays);
        OtherCopy other(e.t);
        e.selectNode(sourceKey);   // loads the source's branch into the contents tree
        e.selectNode(receivingKey);
        e.action(u"mnuFileExist"_qs)->trigger();
        const bool intoClass = receivingKey.contains(u'f');
        auto *d = e.window<editing::CopyDialog>(intoClass ? editing::AddCodeDialogName
                                                          : editing::AddClassDialogName);
        QVERIFY(d && d->isVisible());
        QVERIFY(d->sourceTree->contains(sourceKey));
        if (whileAsked) {
            whileFirstAsked(e.t.messages, [&] { QVERIFY(deleteItem(other.lib, goneKind, goneID)); });
            e.t.messages.answers = {Yes};
            e.t.messages.texts = {u"parse2"_qs};
        } else {
            QVERIFY(deleteItem(other.lib, goneKind, goneID));
        }
        d->sourceTree->selectNode(sourceKey);
        d->cmdCopy->click();

        QVERIFY(!e.t.messages.shown.isEmpty());
        QCOMPARE(e.t.messages.last().text, sentence);
        QCOMPARE(e.t.messages.last().title, intoClass ? u"Add Code"_qs : u"Add Class"_qs);
        QCOMPARE(e.t.messages.last().style & 16, 16);
        // No copy: no class or procedure beyond the library's own.
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblClass WHERE classID > 8"_qs).toInt(), 0);
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblCode WHERE codeID > 9"_qs).toInt(), 0);
        for (const browser::KeyedTree *tree : {&e.tree(), d->sourceTree, d->receivingTree})
            QVERIFY(!tree->contains(goneKey));
        QCOMPARE(d->cmdCopy->isEnabled(), goneKey != receivingKey);
        QVERIFY(e.t.messages.unexpected.isEmpty());
        e.verifySound();
    }

    // Both programs changed the comment: the save asks whose stays. Yes
    // writes the user's, No shows the stored one and writes nothing,
    // Cancel changes nothing.
    void bothChangedAsksWhoseStays_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("mineStored");
        QTest::newRow("yes: mine") << Yes << u"Mine."_qs << true;
        QTest::newRow("no: theirs shown") << No << u"Theirs."_qs << false;
        QTest::newRow("cancel") << Cancel << u"Mine."_qs << false;
    }

    void bothChangedAsksWhoseStays()
    {
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(bool, mineStored);
        EditorWindow e;
        OtherCopy other(e.t);
        const Editor d = openEditor(e, u"procedure"_qs, u"a2f2c1"_qs);
        QVERIFY(d.dialog);
        QVERIFY(other.exec(u"UPDATE tblCode SET codeComment = 'Theirs.', code = 'Sub parse(x)' WHERE codeID = 1"_qs));
        d.comment->setPlainText(u"Mine."_qs);
        e.t.messages.answers = {answer, Yes};
        d.save();
        QCOMPARE(e.t.messages.shown.first().text,
                 u"Since this dialog loaded the procedure, it has been changed elsewhere: Comment.\r\n\r\n"
                 "Would you like to write your changes over the stored ones? Choose No to see the stored values "
                 "instead."_qs);
        QCOMPARE(d.comment->toPlainText(), box);
        const QString comment = e.t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = 1"_qs).toString();
        QCOMPARE(comment.contains(u"Mine."_qs), mineStored);
        QCOMPARE(comment == u"Theirs."_qs, !mineStored);
        // The code, which only copy 2 changed, is its in every case.
        QCOMPARE(e.t.scalar(u"SELECT code FROM tblCode WHERE codeID = 1"_qs).toString(), u"Sub parse(x)"_qs);
        QCOMPARE(qobject_cast<editing::CodeEditor *>(d.dialog)->txtCode->toPlainText(), u"Sub parse(x)"_qs);
    }
};

} // namespace

QTEST_MAIN(TestConcurrentSaves)
#include "tst_concurrentsaves.moc"
