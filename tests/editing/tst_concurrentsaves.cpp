// The three item editors while the record they show changes elsewhere: in
// another program on the same library, or in another window of this one
// (a rename in the contents tree). A Save writes only what the user changed,
// takes in what was stored meanwhile or asks when both changed a field,
// never writes a keyword row it did not make, keeps every character the
// user did not change, and says when its record is gone.
#include "editorfixture.h"

#include "datastore/cascades.h"
#include "datastore/cleanup.h"
#include "datastore/keywords.h"
#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"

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

// Another program: its own connection to the same library file.
struct OtherProgram
{
    explicit OtherProgram(TempLibrary &t) : lib(messages, t.folder()) { datastore::openDatabase(lib); }
    ~OtherProgram() { datastore::closeDatabase(lib); }

    bool exec(const QString &sql, const datastore::Params &params = {})
    {
        return lib.connection() && lib.connection()->execute(sql, params).ok();
    }

    ScriptedMessages messages;
    datastore::Library lib;
};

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
        OtherProgram other(e.t);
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

        OtherProgram other(e.t);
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
        OtherProgram other(e.t);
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
        struct Row
        {
            const char *kind;
            const char *key;
            int id;
            const char *authorButton;
            const char *sentence;
        };
        const Row rows[] = {{"procedure", "a2f2c1", 1, "cmdAuthor", "This code snippet has been deleted."},
                            {"class", "a2f2", 2, "cmdAuthor", "This class has been deleted."},
                            {"application", "a2", 2, "cmdAuthors", "This application has been deleted."}};
        for (const Row &r : rows) {
            for (const char *button : {r.authorButton, "cmdKeywords"})
                QTest::addRow("%s %s", r.kind, button) << QString::fromLatin1(r.kind) << QString::fromLatin1(r.key)
                                                      << r.id << QString::fromLatin1(button)
                                                      << QString::fromLatin1(r.sentence);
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
        OtherProgram other(e.t);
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
