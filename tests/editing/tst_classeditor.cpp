// The class editor through the program's own windows.
#include "editorfixture.h"

#include "browser/pageview.h"
#include "browser/pagewindow.h"
#include "browser/printing.h"
#include "datastore/items.h"
#include "datastore/markers.h"
#include "editing/classeditor.h"
#include "editing/copydialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::ClassEditor;
using editing::EditorFrame;

namespace {

// Answers are queued in e.t.messages.answers before the click that raises the question, and each
// name says which button the answer picks.
constexpr int Yes = 6;
constexpr int No = 7;

// The small library plus class 7 "Waiting" in "Application Undefined".
void fillWithWaitingClass(TempLibrary &t)
{
    // The small library holds four classes, because the refusal test counts 4 rows in tblClass, so
    // the class added here is the only one in Application Undefined that the tests use.
    fillSmallLibrary(t);
    // appID 1 puts the class under node a1 with key a1f7, and languageID 5 is the ID
    // newClassInALoadedApplication expects for a typed "c".
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (7, 'Waiting', 1, 5)"_qs);
}

// The small library with a second class "Parser" in "Alpha", as import
// keeps two files of one name in two folders:
//   class 2 "Parser" (one/Parser.cls), class 7 "Parser" (two/Parser.cls)
void fillWithTwinClasses(TempLibrary &t)
{
    fillSmallLibrary(t);
    // Class 2 gets a path first, so the twin inserted next differs from it only by path; both stay
    // in appID 2, Alpha.
    t.exec(u"UPDATE tblClass SET classPathInApp = 'one/Parser.cls' WHERE classID = 2"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classPathInApp) VALUES "
           "(7, 'Parser', 2, 1, 'two/Parser.cls')"_qs);
}

// Each slot builds its own EditorWindow, drives the dialogs through their widgets, and then reads
// the library e.t directly with SQL to see what a save really wrote.
class TestClassEditor : public QObject
{
    Q_OBJECT

private:
    // The selection comes first because a new class dialog is preset from the selected node's
    // application; an empty key leaves both boxes on their placeholders. The result is null if no
    // dialog opened, which callers verify.
    ClassEditor *openNew(EditorWindow &e, const QString &selected)
    {
        e.selectNode(selected);
        e.action(u"mnuFileNewClass"_qs)->trigger();
        return e.window<ClassEditor>(editing::ClassEditorName);
    }

    // The edit action edits the class at the selected node, so the key must be selected before the
    // trigger.
    ClassEditor *openEdit(EditorWindow &e, const QString &key)
    {
        e.selectNode(key);
        e.action(u"mnuEditClass"_qs)->trigger();
        return e.window<ClassEditor>(editing::ClassEditorName);
    }

private slots:
    // Each row passes every check before the one it names and fails there, so the rows together
    // pin down the order in which Save checks its fields.
    void checksInTheirOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("message");
        // Name and application are empty too, yet the language message wins: the language is
        // checked before both.
        QTest::newRow("placeholder language first") << "" << "SELECT A LANGUAGE" << "" << "Please select a language.";
        QTest::newRow("name") << "" << "C" << "Alpha" << "Please enter class/module name.";
        // This is one character past the 255-character limit.
        QTest::newRow("name over 255 characters") << QString(256, u'K') << "C" << "Alpha"
                                                  << "The name you specified is too long (over 255 characters).";
        // The application placeholder typed back as text is not taken as a selection.
        QTest::newRow("application") << "K" << "C" << "Select an application" << "Please select an application.";
        // A name missing from the list gets the same message as the placeholder.
        QTest::newRow("unknown language") << "K" << "Cobol" << "Alpha" << "Please select a language.";
        QTest::newRow("unknown application") << "K" << "C" << "Nowhere" << "Please select an application.";
        // The stored class is "Parser", so the duplicate check ignores letter case, and the
        // message echoes the name as typed.
        QTest::newRow("duplicate") << "parser" << "C" << "Alpha"
                                   << "A class named 'parser' already exists in the current application 'Alpha'.  "
                                      "Please use a unique name for your new class.";
    }

    void checksInTheirOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(QString, app);
        QFETCH(QString, message);
        EditorWindow e;
        ClassEditor *d = openNew(e, QString());
        QVERIFY(d);
        // With nothing selected, a new dialog starts on both placeholders.
        QCOMPARE(d->cmbLanguage->currentText(), u"Select a language"_qs);
        QCOMPARE(d->cmbAppName->currentText(), u"Select an application"_qs);
        d->txtClassName->setText(name);
        // The boxes are editable, so typed text stands in for a pick; this lets the rows reach
        // names that are not in the lists.
        d->cmbLanguage->setEditText(language);
        d->cmbAppName->setEditText(app);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, message);
        QCOMPARE(e.t.messages.last().title, u"Add Or Modify A Class/Module"_qs);
        // Still four classes: no refusal wrote a row.
        QCOMPARE(e.t.count(u"tblClass"_qs), 4);
    }

    // A new class is preset to the selected node's application; saved into
    // a loaded application it gets its node, the comment is stored in the
    // language's style while the box keeps the typed text.
    void newClassInALoadedApplication()
    {
        EditorWindow e;
        // a2f2c1 is a procedure node under Alpha, so the preset reaches up to the node's
        // application.
        ClassEditor *d = openNew(e, u"a2f2c1"_qs);
        QCOMPARE(d->cmbAppName->currentText(), u"Alpha"_qs);
        d->txtClassName->setText(u"Lexer"_qs);
        d->cmbLanguage->setEditText(u"c"_qs);
        d->txtClassComment->setPlainText(u"Splits text into tokens"_qs);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"Changes to the class information have been successfully saved."_qs);
        // recordID holds the saved class's ID. It must be above 4, which means a new row beyond
        // the small library's classes.
        const int id = d->recordID();
        QVERIFY(id > 4);
        QCOMPARE(e.w->state().currentClassID, id);
        // A class node's key is "a", the application ID, "f" and the class ID, so a2f plus the ID
        // places it under Alpha.
        QCOMPARE(e.nodeText(u"a2f"_qs + QString::number(id)), u"Lexer"_qs);
        QCOMPARE(e.t.scalar(u"SELECT languageID FROM tblClass WHERE classID = ?1"_qs, {id}).toInt(), 5);
        const QString stored = e.t.scalar(u"SELECT classComment FROM tblClass WHERE classID = ?1"_qs, {id}).toString();
        QVERIFY2(stored.startsWith(u"/*"_qs), qPrintable(stored));
        QCOMPARE(d->txtClassComment->toPlainText(), u"Splits text into tokens"_qs);
        // A comment was given, so a keyword row is made without asking; no answer was queued for
        // this save.
        QVERIFY(e.t.scalar(u"SELECT keywordID FROM tblClass WHERE classID = ?1"_qs, {id}).toInt() > 0);
        e.verifySound();
    }

    void newClassInAnUnloadedApplicationWaitsForItsExpansion()
    {
        EditorWindow e;
        // Gamma's first child is a placeholder, so its subtree has not been loaded yet.
        QVERIFY(browser::isPlaceholderKey(e.tree().firstChildKey(u"a4"_qs)));
        e.selectNode(QString());
        ClassEditor *d = openNew(e, QString());
        d->txtClassName->setText(u"More"_qs);
        d->cmbLanguage->setEditText(u"C++"_qs);
        d->cmbAppName->setEditText(u"Gamma"_qs);
        // With no comment, the save asks about keywords; No stores the class without them.
        e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        QVERIFY(d->recordID() > 4);
        // The class is stored, but no node is added under the unloaded application, and the
        // placeholder stays, so the class appears only when Gamma is expanded.
        QVERIFY(!e.tree().contains(u"a4f"_qs + QString::number(d->recordID())));
        QVERIFY(browser::isPlaceholderKey(e.tree().firstChildKey(u"a4"_qs)));
    }

    void languageChangeRestylesTheProcedureComments()
    {
        EditorWindow e;
        // Class 2 is Parser in Alpha, stored as Visual Basic.
        ClassEditor *d = openEdit(e, u"a2f2"_qs);
        QCOMPARE(d->cmbLanguage->currentText(), u"Visual Basic"_qs);
        // An existing class outside Application Undefined cannot change its application;
        // moveOutOfApplicationUndefined shows the box enabled for a class under a1.
        QVERIFY(!d->cmbAppName->isEnabled());
        d->cmbLanguage->setEditText(u"Java/C#"_qs);
        // Yes confirms the update of an existing class.
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // Another message follows the confirmation, so the confirmation is read one before the
        // last.
        QCOMPARE(e.t.messages.shown.at(e.t.messages.shown.size() - 2).text,
                 u"You are updating an existing class.\r\n\r\nThis action cannot be undone.  Are you sure you'd like "
                 "to update the current class?"_qs);
        const QString comment = e.t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = 1"_qs).toString();
        QVERIFY2(comment.startsWith(u"/*"_qs) && comment.contains(u"Parses."_qs), qPrintable(comment));
        // Java/C# is stored as languageID 2.
        QCOMPARE(e.t.scalar(u"SELECT languageID FROM tblClass WHERE classID = 2"_qs).toInt(), 2);
    }

    // After a save the page shows what the library holds, and Print prints
    // it: the class itself, or one of its procedures whose comment the new
    // language restyled.
    void pageShowsWhatWasSaved_data()
    {
        // The id and kind together make the page tag, kind followed by id: "f" for a class page
        // and "c" for a procedure page.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pageSql");   // the page's text as the library holds it
        QTest::addColumn<QString>("title");
        // The title expected is "Reader", the new class name set during the edit.
        QTest::newRow("the class") << 2 << "f"
                                   << "SELECT classComment || char(13, 10) || classDI FROM tblClass WHERE classID = 2"
                                   << "Reader";
        // Procedure 1 keeps its name, so its page title stays "parse", while its comment is
        // restyled by the language change.
        QTest::newRow("a procedure of the class") << 1 << "c"
                                                  << "SELECT codeComment || char(13, 10) || code FROM tblCode "
                                                     "WHERE codeID = 1"
                                                  << "parse";
    }

    void pageShowsWhatWasSaved()
    {
        QFETCH(int, id);
        QFETCH(QString, kind);
        QFETCH(QString, pageSql);
        QFETCH(QString, title);
        EditorWindow e;
        // The page is opened before the edit, so after the save it must refresh itself to match.
        QVERIFY(e.w->openOnPage(id, kind));
        const browser::PageView *page = e.w->page()->view();
        // The text shown before the edit is kept so the test can prove the save changed it.
        const QString before = page->storedText();

        ClassEditor *d = openEdit(e, u"a2f2"_qs);
        d->txtClassName->setText(u"Reader"_qs);
        d->txtClassComment->setPlainText(u"Reads and checks source text"_qs);
        d->txtClassDI->setPlainText(u"Option Explicit\nDim depth"_qs);
        d->cmbLanguage->setEditText(u"Java/C#"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"Changes to the class information have been successfully saved."_qs);

        const QString stored = e.t.scalar(pageSql).toString();
        // The stored text differs from the old one, so the match on the next line cannot hold by
        // accident.
        QVERIFY(stored != before);
        QCOMPARE(page->storedText(), stored);
        QCOMPARE(page->tag(), kind + QString::number(id));
        QCOMPARE(e.w->state().currentTopic, title);
        // The library stores CRLF line ends, and the printed document is compared with them turned
        // into LF.
        QCOMPARE(browser::printDocument(*page)->toPlainText(), QString(stored).replace(u"\r\n"_qs, u"\n"_qs));
    }

    void renameOntoAnotherClassIsRefused()
    {
        EditorWindow e;
        // Class 3 is "Empty" in Alpha; renaming it to "Parser" collides with class 2 in the same
        // application.
        ClassEditor *d = openEdit(e, u"a2f3"_qs);
        d->txtClassName->setText(u"Parser"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // The refusal is asserted by its message style, and the stored name must stay unchanged.
        QCOMPARE(e.t.messages.last().style, 16);
        QCOMPARE(e.t.scalar(u"SELECT className FROM tblClass WHERE classID = 3"_qs).toString(), u"Empty"_qs);
        // The same dialog saves once it is given a free name, and the tree node is relabelled.
        d->txtClassName->setText(u"Full"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.nodeText(u"a2f3"_qs), u"Full"_qs);
    }

    // Classes of one application are told apart by name and path: a class
    // sharing its name with another saves, and only taking both its twin's
    // name and path is refused.
    void twinsAreToldApartByNameAndPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        // The path stays as stored, so only the comment changes.
        QTest::newRow("comment change only") << "two/Parser.cls" << false;
        // A path no class uses lets the class keep its twin's name.
        QTest::newRow("another free path") << "three/Parser.cls" << false;
        // This path differs from class 2's "one/Parser.cls" only in letter case and is still
        // refused, so the path comparison ignores case.
        QTest::newRow("the twin's path") << "ONE/parser.cls" << true;
    }

    void twinsAreToldApartByNameAndPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        EditorWindow e(fillWithTwinClasses);
        ClassEditor *d = openEdit(e, u"a2f7"_qs);
        // Node a2f7 opens the twin, class 7, which shares the name "Parser" with class 2.
        QCOMPARE(d->txtClassName->text(), u"Parser"_qs);
        d->txtClassComment->setPlainText(u"The second parser"_qs);
        d->txtClassPathInApp->setText(path);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text,
                 refused ? u"A class named 'Parser' already exists in the current application 'Alpha'.  Please use a "
                           "unique name for your new class."_qs
                         : u"Changes to the class information have been successfully saved."_qs);
        // The comment is non-null only if the save went through, so a refusal also writes none of
        // the other fields.
        QCOMPARE(e.t.scalar(u"SELECT classComment IS NOT NULL FROM tblClass WHERE classID = 7"_qs).toBool(), !refused);
        // The class stays in Alpha either way.
        QCOMPARE(e.t.scalar(u"SELECT appID FROM tblClass WHERE classID = 7"_qs).toInt(), 2);
    }

    // An application renamed in the tree while one of its classes is open:
    // the class still saves into it.
    void applicationRenamedWhileOpen()
    {
        EditorWindow e;
        ClassEditor *d = openEdit(e, u"a2f2"_qs);
        // The application is renamed in the library while the dialog still holds the name it was
        // opened with.
        QVERIFY(datastore::renameApplication(e.t.lib(), 2, u"Alef"_qs));
        d->txtClassComment->setPlainText(u"Reads more source text"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"Changes to the class information have been successfully saved."_qs);
        // The class is neither moved away from application 2 nor does the save add an application
        // row for the old name: the count stays 4.
        QCOMPARE(e.t.scalar(u"SELECT appID FROM tblClass WHERE classID = 2"_qs).toInt(), 2);
        QCOMPARE(e.t.count(u"tblApplication"_qs), 4);
    }

    // A class waiting in "Application Undefined" moves to an application:
    // its node moves with it.
    void moveOutOfApplicationUndefined()
    {
        EditorWindow e(fillWithWaitingClass);
        ClassEditor *d = openEdit(e, u"a1f7"_qs);
        // A class under Application Undefined may change its application, unlike class 2 in
        // languageChangeRestylesTheProcedureComments.
        QVERIFY(d->cmbAppName->isEnabled());
        QVERIFY(e.tree().contains(u"a1f7"_qs));
        e.selectNode(u"a2f2"_qs);   // Alpha's node is loaded
        d->cmbAppName->setEditText(u"Alpha"_qs);
        d->txtClassName->setText(u"Settled"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.scalar(u"SELECT appID FROM tblClass WHERE classID = 7"_qs).toInt(), 2);
        // The old node under a1 is removed, and a node with the new name appears under a2.
        QVERIFY(!e.tree().contains(u"a1f7"_qs));
        QCOMPARE(e.nodeText(u"a2f7"_qs), u"Settled"_qs);
        // The main window's current application follows the moved class.
        QCOMPARE(e.w->state().currentAppID, 2);
    }

    // A procedure copied in with the Code button gives the class text its
    // marker: the editor's box (unless the user changed it) and the page
    // show the text as stored, and no Save writes the older text over it
    // unasked.
    void procedureCopiedInWithTheCodeButton_data()
    {
        // This decides whether the user edited the declarations box before the copy wrote into the
        // stored class text.
        QTest::addColumn<bool>("typedBeforeCopy");
        QTest::newRow("line typed after the copy") << false;
        QTest::newRow("line typed before the copy") << true;
    }

    void procedureCopiedInWithTheCodeButton()
    {
        QFETCH(bool, typedBeforeCopy);
        EditorWindow e;
        // This runs before openEdit, which moves the selection to a2f3.
        e.selectNode(u"a2f2c1"_qs);   // the contents tree holds Parser's procedures
        ClassEditor *d = openEdit(e, u"a2f3"_qs);
        // Class 3's page is open so the test can check that the copied marker reaches it.
        QVERIFY(e.w->openOnPage(3, u"f"_qs));
        const QString typed = u"Option Explicit"_qs;
        if (typedBeforeCopy)
            d->txtClassDI->setPlainText(typed);

        d->cmdCode->click();
        auto *copy = e.window<editing::CopyDialog>(editing::AddCodeDialogName);
        QVERIFY(copy);
        copy->sourceTree->selectNode(u"a2f2c1"_qs);
        copy->cmdCopy->click();
        copy->close();
        const QString marker = u"'***Procedure parse***"_qs;
        const QString copied = datastore::getClassDI(e.t.lib(), 3);
        QVERIFY2(copied.contains(marker), qPrintable(copied));
        // An untouched box is refilled with the stored text, with CRLF shown as LF. A box the user
        // typed in keeps the typed text.
        QCOMPARE(d->txtClassDI->toPlainText(), typedBeforeCopy ? typed : QString(copied).replace(u"\r\n"_qs, u"\n"_qs));
        QVERIFY(e.w->page()->view()->storedText().contains(marker));

        // Typed after the copy, the box already holds the copied text, so Yes saves the marker
        // together with the added line. Typed before, the save asks first, and No keeps the stored
        // text.
        if (!typedBeforeCopy) {
            d->txtClassDI->setPlainText(d->txtClassDI->toPlainText() + u"Dim depth"_qs);
            e.t.messages.answers = {Yes};
        } else {
            e.t.messages.answers = {No};   // the stored text, not mine
        }
        // Clearing the log makes shown.first() the first question this save asks.
        e.t.messages.clear();
        d->cmdSave->click();
        const QString stored = datastore::getClassDI(e.t.lib(), 3);
        QVERIFY2(stored.contains(marker), qPrintable(stored));
        QCOMPARE(stored.contains(u"Dim depth"_qs), !typedBeforeCopy);
        QCOMPARE(e.t.messages.shown.first().text.startsWith(u"Since this dialog loaded the class"_qs), typedBeforeCopy);
        if (typedBeforeCopy)
            QCOMPARE(EditorFrame::boxText(d->txtClassDI), stored);
        QVERIFY(e.t.messages.unexpected.isEmpty());
    }

    void codeButton()
    {
        EditorWindow e;
        // The fixture's window scripts are cleared, so nothing drives a window the Code button
        // might open.
        e.registry.scripts.clear();
        ClassEditor *d = openNew(e, QString());
        d->cmdCode->click();
        // The Code button checks the name first, under its own title.
        QCOMPARE(e.t.messages.last().text, u"Please enter class/module name."_qs);
        QCOMPARE(e.t.messages.last().title, u"Add a New Code"_qs);
        d->txtClassName->setText(u"x"_qs);
        d->cmdCode->click();
        // With a name but no saved record, Code refuses, because the class must exist before code
        // can be added to it.
        QCOMPARE(e.t.messages.last().text, u"Please save this class/module first."_qs);
        // No answers the unsaved-changes question that closing asks.
        e.t.messages.answers = {No};
        d->close();
    }
};

} // namespace

QTEST_MAIN(TestClassEditor)
#include "tst_classeditor.moc"
