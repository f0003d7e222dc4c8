// The procedure editor through the program's own windows: the frame's
// questions and roads, the Save road's checks, moves, markers, script
// languages and the contents tree.
#include "editorfixture.h"

#include "browser/pageview.h"
#include "browser/pagewindow.h"
#include "datastore/cascades.h"
#include "datastore/items.h"
#include "datastore/markers.h"
#include "editing/codeeditor.h"
#include "editing/languagechooser.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::CodeEditor;

namespace {

// Answers queued before the click that raises a question; each name says which button is picked.
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Cancel = 2;

// Closing or New asks this while a new, unsaved procedure has any change, and a class preset from
// the tree counts as one.
const QString NewCodeQuestion = u"You are adding a new code, but have not saved it.\r\nWould you like to save it?"_qs;

// The small library plus a C class with brace markers and an ASP page:
//   application 2 "Alpha": class 5 "Shapes" (C) holding procedure 5 "area"
//   application 4 "Gamma": class 6 "Page" (ASP)
void fillWithMarkers(TempLibrary &t)
{
    fillSmallLibrary(t);
    // The marker in class 5's text belongs to procedure 5, "area". Class 6 starts with NULL text,
    // so its first page procedure has to create the text that holds its marker.
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classDI) VALUES "
           "(5, 'Shapes', 2, 5, '#include <math.h>\r\n/***Procedure area***/\r\n'), (6, 'Page', 4, 6, NULL)"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (5, 'area', 'int area() { return 1; }', 5)"_qs);
}

// The small library plus a second class "Parser" in "Alpha", as an
// application imported from a folder tree holds them:
//   class 2 "Parser" (one/Parser.cls), class 7 "Parser" (two/Parser.cls)
//   holding procedure 7 "second"
void fillWithTwinClasses(TempLibrary &t)
{
    fillSmallLibrary(t);
    // Class 2 gets a path first, so the twins differ only by path.
    t.exec(u"UPDATE tblClass SET classPathInApp = 'one/Parser.cls' WHERE classID = 2"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classPathInApp) VALUES "
           "(7, 'Parser', 2, 1, 'two/Parser.cls')"_qs);
    // Procedure 7 gives the second twin a procedure that can be opened at a2f7c7.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (7, 'second', 'Sub second()', 7)"_qs);
}

class TestCodeEditor : public QObject
{
    Q_OBJECT

private:
    // Nothing is selected here, so callers select a node first when the preset matters.
    CodeEditor *openNew(EditorWindow &e)
    {
        e.action(u"mnuFileNewCode"_qs)->trigger();
        return e.window<CodeEditor>(editing::CodeEditorName);
    }

    // The edit action edits the procedure at the selected node, so the key is selected before the
    // trigger.
    CodeEditor *openEdit(EditorWindow &e, const QString &key)
    {
        e.selectNode(key);
        e.action(u"mnuEditCode"_qs)->trigger();
        return e.window<CodeEditor>(editing::CodeEditorName);
    }

    // Code typed with LF line ends is stored with CRLF, as newProcedureUnderASelectedProcedure
    // checks.
    static void fill(CodeEditor &d, const QString &name, const QString &code)
    {
        d.txtCodeName->setText(name);
        d.txtCode->setPlainText(code);
    }

    static QString classDI(EditorWindow &e, int classID) { return datastore::getClassDI(e.t.lib(), classID); }

private slots:
    void closingAsksOnlyWhenSomethingChanged()
    {
        EditorWindow e;
        QVERIFY(e.started);
        // With no node selected, the dialog starts with the application placeholder, an empty
        // class list and the keywords button disabled until a save.
        e.selectNode(QString());
        CodeEditor *d = openNew(e);
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->cboAppName->currentText(), u"Select an application"_qs);
        QCOMPARE(d->cboClassName->count(), 0);
        QVERIFY(!d->cmdKeywords->isEnabled());
        // QPointer becomes null when the dialog is deleted; the deletion comes after close
        // returns, so QTRY_VERIFY polls for it.
        QPointer<CodeEditor> guard(d);
        d->close();
        QTRY_VERIFY(guard.isNull());
        // Nothing changed, so closing asked no question.
        QVERIFY(e.t.messages.shown.isEmpty());
    }

    // A new dialog opened on a class counts its preset class as a change.
    // Cancel keeps it, Yes whose save fails a check keeps it too (the edits
    // are not lost), No closes it.
    void askSaveRoads()
    {
        EditorWindow e;
        // Selecting class 2 presets Alpha and Parser, which counts as a change.
        e.selectNode(u"a2f2"_qs);
        CodeEditor *d = openNew(e);
        QCOMPARE(d->cboAppName->currentText(), u"Alpha"_qs);
        QCOMPARE(d->cboClassName->currentText(), u"Parser"_qs);
        QPointer<CodeEditor> guard(d);

        // Cancel stops the close, and the dialog stays visible.
        e.t.messages.answers = {Cancel};
        d->close();
        QVERIFY(d->isVisible());
        QCOMPARE(e.t.messages.last().text, NewCodeQuestion);
        QCOMPARE(e.t.messages.last().title, u"Larkspan Question"_qs);

        e.t.messages.answers = {Yes};   // the name is empty: the save stops
        d->close();
        QVERIFY(d->isVisible());
        // The check's message has its own title, which differs from the question's.
        QCOMPARE(e.t.messages.last().text, u"Please enter code name."_qs);
        QCOMPARE(e.t.messages.last().title, u"Add Or Modify Code"_qs);

        d->txtCodeName->setText(u"typed"_qs);
        e.t.messages.answers = {Cancel};
        // New asks the same question; Cancel keeps the typed name.
        d->cmdAddNew_Click();
        QCOMPARE(d->txtCodeName->text(), u"typed"_qs);

        e.t.messages.answers = {No};
        // No clears every box and sets the application back to its placeholder, while the date box
        // is refilled rather than left empty.
        d->cmdAddNew_Click();
        QCOMPARE(d->txtCodeName->text(), QString());
        QCOMPARE(d->cboAppName->currentText(), u"Select an application"_qs);
        QVERIFY(!d->txtDate->text().isEmpty());

        // Cleared: nothing counts as changed any more.
        e.t.messages.clear();
        d->close();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(e.t.messages.shown.isEmpty());
        // Still four procedures, so no road stored anything.
        QCOMPARE(e.t.count(u"tblCode"_qs), 4);
    }

    void updateWordingNamesTheFirstChangedField()
    {
        EditorWindow e;
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        QCOMPARE(d->txtCodeName->text(), u"parse"_qs);
        // The application box is disabled for a saved procedure outside Application Undefined.
        QVERIFY(!d->cboAppName->isEnabled());
        d->txtCode->setPlainText(u"Sub parse(x)\nEnd Sub"_qs);
        // Both code and date change; the question names Code and covers the rest with "possibly
        // other information".
        d->txtDate->setText(u"1/2/2003"_qs);
        e.t.messages.answers = {Cancel};
        d->close();
        QCOMPARE(e.t.messages.last().text,
                 u"You have changed Code, and possibly other information.\r\nWould you like to update the changes?"_qs);
        // No closes without saving.
        e.t.messages.answers = {No};
        d->close();
    }

    void newProcedureUnderASelectedProcedure()
    {
        EditorWindow e;
        // Selecting a procedure presets its class and application, but the dialog still starts a
        // new record.
        e.selectNode(u"a2f2c1"_qs);
        CodeEditor *d = openNew(e);
        // codeID 0 marks a record that has not been saved yet.
        QCOMPARE(d->codeID(), 0);
        fill(*d, u"it's new"_qs, u"Sub added()\nEnd Sub"_qs);
        d->txtCodeComment->setPlainText(u"A comment"_qs);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The code information has been successfully saved."_qs);
        const int id = d->codeID();
        QVERIFY(id > 4);
        QCOMPARE(d->txtCodeID->text(), QString::number(id));
        // The keywords button is enabled once the procedure has an ID.
        QVERIFY(d->cmdKeywords->isEnabled());
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = ?1"_qs, {id}).toString(), u"it's new"_qs);
        QCOMPARE(e.t.scalar(u"SELECT code FROM tblCode WHERE codeID = ?1"_qs, {id}).toString(),
                 u"Sub added()\r\nEnd Sub"_qs);
        // The selected procedure served only as a preset and is left unchanged.
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), u"parse"_qs);
        // The node key is the class key 'a2f2' followed by "c" and the new code ID.
        QCOMPARE(e.nodeText(u"a2f2c"_qs + QString::number(id)), u"it's new"_qs);
        QCOMPARE(e.w->state().currentClassID, 2);
        QCOMPARE(e.w->state().currentAppID, 2);
        // Saved: the next save has nothing to store.
        d->cmdSave->click();
        // This second message differs from the first save's and confirms the record was already
        // saved.
        QCOMPARE(e.t.messages.last().text, u"Changes to the procedure have been successfully saved."_qs);
    }

    // The dialog edits the record it was opened with, wherever the tree's
    // selection goes afterwards.
    void recordStaysFixedWhileTheSelectionMoves()
    {
        EditorWindow e;
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        // Selecting another procedure and editing again does not retarget the open dialog: codeID
        // stays 1.
        e.selectNode(u"a4f4c4"_qs);
        e.action(u"mnuEditCode"_qs)->trigger();
        QCOMPARE(d->codeID(), 1);
        d->txtCodeName->setText(u"parseAll"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), u"parseAll"_qs);
        // Procedure 4, selected last, is untouched.
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 4"_qs).toString(), u"helper"_qs);
        QCOMPARE(e.nodeText(u"a2f2c1"_qs), u"parseAll"_qs);
        // A second save with another change does not re-label from a stale flag.
        e.t.messages.answers = {Yes};
        d->txtCode->setPlainText(u"Sub parseAll()\nEnd Sub"_qs);
        d->cmdSave->click();
        // The code change is saved and reported with the full save message.
        QCOMPARE(e.t.messages.last().text, u"The code information has been successfully saved."_qs);
    }

    void checksRefuseAndWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        // This message is the one every refused date list gets.
        const QString dateMessage = u"Please enter a correct date.\r\n\r\n If there are more than one dates, please "
                                    "separate them with a semicolon(;)."_qs;
        QTest::newRow("no name") << "" << "Alpha" << "Parser" << "x" << "" << "Please enter code name.";
        // The placeholder in other letter case is refused just like the placeholder itself.
        QTest::newRow("placeholder app") << "n" << "select AN application" << "Parser" << "x" << ""
                                         << "Please select an application.";
        QTest::newRow("empty app") << "n" << "" << "Parser" << "x" << "" << "Please select an application.";
        QTest::newRow("placeholder class") << "n" << "Alpha" << "Select a class" << "x" << ""
                                           << "Please select a class.";
        // Code made only of spaces counts as no code.
        QTest::newRow("no code") << "n" << "Alpha" << "Parser" << "  " << "" << "Please enter code.";
        // A date list ending in a semicolon is refused.
        QTest::newRow("bad date") << "n" << "Alpha" << "Parser" << "x" << "3/4/2001;" << dateMessage;
        QTest::newRow("unknown application") << "n" << "Nowhere" << "Parser" << "x" << ""
                                             << "Please select an application.";
        // A class name not in the application's list is refused like the placeholder.
        QTest::newRow("unknown class") << "n" << "Alpha" << "Nothing" << "x" << "" << "Please select a class.";
        QTest::newRow("name over 255 characters") << QString(256, u'n') << "Alpha" << "Parser" << "x" << ""
                                                  << "The name you specified is too long (over 255 characters).";
        // "tokenize" already exists in class Parser, so a new procedure of that name is refused.
        QTest::newRow("duplicate") << "tokenize" << "Alpha" << "Parser" << "x" << ""
                                   << "A procedure named 'tokenize' already exists in the current class 'Parser'.  "
                                      "Please use a unique name for your new procedure.";
    }

    void checksRefuseAndWriteNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, app);
        QFETCH(QString, cls);
        QFETCH(QString, code);
        QFETCH(QString, date);
        QFETCH(QString, message);
        EditorWindow e;
        // With nothing selected, only the typed boxes decide which check fails.
        e.selectNode(QString());
        CodeEditor *d = openNew(e);
        fill(*d, name, code);
        d->cboAppName->setEditText(app);
        d->cboClassName->setEditText(cls);
        d->txtDate->setText(date);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, message);
        // A refusal shows this style and writes nothing: still four rows, and the dialog still has
        // no ID.
        QCOMPARE(e.t.messages.last().style, 16);
        QCOMPARE(e.t.count(u"tblCode"_qs), 4);
        QCOMPARE(d->codeID(), 0);
    }

    // A saved procedure renamed to more than 255 characters is refused and
    // keeps its stored name; 255 characters, each outside the Basic
    // Multilingual Plane (two UTF-16 units), are stored whole.
    void longNameIsRefusedNotCut()
    {
        EditorWindow e;
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        // 256 characters, one past the limit.
        const QString tooLong = QString(256, u'n');
        d->txtCodeName->setText(tooLong);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The name you specified is too long (over 255 characters)."_qs);
        QCOMPARE(e.t.messages.last().style, 16);
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), u"parse"_qs);
        // The refused name stays in the box, so the user can shorten it.
        QCOMPARE(d->txtCodeName->text(), tooLong);

        // Here 255 code points each take two UTF-16 units, 510 units in all; this still saves, so
        // the limit counts characters, not UTF-16 units.
        const QString wide = QString::fromUcs4(std::u32string(255, U'\U0001D49C').data(), 255);
        d->txtCodeName->setText(wide);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The code information has been successfully saved."_qs);
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), wide);
        QCOMPARE(e.nodeText(u"a2f2c1"_qs), wide);
    }

    void renameOntoAnotherProcedureIsRefused()
    {
        EditorWindow e;
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        // Procedure "tokenize" already sits in class Parser, so renaming procedure 1 onto it is
        // refused.
        d->txtCodeName->setText(u"tokenize"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().style, 16);
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), u"parse"_qs);
        // Its own name in another letter case is its own.
        d->txtCodeName->setText(u"Parse"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), u"Parse"_qs);
    }

    void renameInACClassRenamesItsMarker()
    {
        EditorWindow e(fillWithMarkers);
        // Procedure 5 "area" sits in the C class Shapes, whose stored text holds its marker.
        CodeEditor *d = openEdit(e, u"a2f5c5"_qs);
        d->txtCodeName->setText(u"surface"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // The marker is renamed in place, and the include line and line ends around it stay as
        // they were.
        QCOMPARE(classDI(e, 5), u"#include <math.h>\r\n/***Procedure surface***/\r\n"_qs);
        QCOMPARE(e.nodeText(u"a2f5c5"_qs), u"surface"_qs);
    }

    void newProcedureInACClassGetsItsMarker()
    {
        EditorWindow e(fillWithMarkers);
        e.selectNode(u"a2f5"_qs);
        CodeEditor *d = openNew(e);
        fill(*d, u"volume"_qs, u"int volume() { return 2; }"_qs);
        e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        QVERIFY(classDI(e, 5).contains(u"/***Procedure volume***/"_qs));
        // Exactly two markers: area's and volume's, so a save adds one and never repeats it.
        QCOMPARE(classDI(e, 5).count(u"/***Procedure "_qs), 2);
    }

    // The page of the procedure's class shows the markers a save changed.
    void classPageShowsTheSavedMarkers_data()
    {
        QTest::addColumn<QString>("node");   // empty: a new procedure
        QTest::addColumn<QString>("name");
        QTest::newRow("new procedure") << QString() << u"volume"_qs;
        QTest::newRow("renamed procedure") << u"a2f5c5"_qs << u"surface"_qs;
    }

    void classPageShowsTheSavedMarkers()
    {
        QFETCH(QString, node);
        QFETCH(QString, name);
        EditorWindow e(fillWithMarkers);
        // Class 5's page is open, so the page must pick up the marker the save writes into the
        // class text.
        QVERIFY(e.w->openOnPage(5, u"f"_qs));
        CodeEditor *d = nullptr;
        if (node.isEmpty()) {
            e.selectNode(u"a2f5"_qs);
            d = openNew(e);
            fill(*d, name, u"int volume() { return 2; }"_qs);
            e.t.messages.answers = {No};   // no keywords
        } else {
            d = openEdit(e, node);
            d->txtCodeName->setText(name);
            e.t.messages.answers = {Yes};
        }
        d->cmdSave->click();
        QVERIFY(classDI(e, 5).contains(u"/***Procedure "_qs + name + u"***/"_qs));
        // The page shows the class text as stored now, and its tag still names class 5.
        QCOMPARE(e.w->page()->view()->storedText(), classDI(e, 5));
        QCOMPARE(e.w->page()->view()->tag(), u"f5"_qs);
    }

    // A procedure waiting in "Application Undefined" moves to a class of
    // another application: its node and its marker follow.
    void moveFromApplicationUndefined()
    {
        EditorWindow e(fillWithMarkers);
        // Node a1f1c3 is procedure 3, "loose", in class 1 under Application Undefined.
        CodeEditor *d = openEdit(e, u"a1f1c3"_qs);
        // Only a procedure under Application Undefined may change its application.
        QVERIFY(d->cboAppName->isEnabled());
        e.selectNode(u"a2f5"_qs);   // the class's node is loaded
        d->cboAppName->setEditText(u"Alpha"_qs);
        d->cboClassName->setEditText(u"Shapes"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The code information has been successfully saved."_qs);
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = 3"_qs).toInt(), 5);
        // The move writes the procedure's marker into the target class's text.
        QVERIFY(classDI(e, 5).contains(u"/***Procedure loose***/"_qs));
        // The old node goes away, and the node under Shapes keeps the name.
        QVERIFY(!e.tree().contains(u"a1f1c3"_qs));
        QCOMPARE(e.nodeText(u"a2f5c3"_qs), u"loose"_qs);
        QCOMPARE(e.w->state().currentClassID, 5);
    }

    void moveOntoATakenNameIsRefused()
    {
        EditorWindow e;
        // Procedure 3 now shares the name "parse" with procedure 1 in class Parser.
        e.t.exec(u"UPDATE tblCode SET codeName = 'parse' WHERE codeID = 3"_qs);
        CodeEditor *d = openEdit(e, u"a1f1c3"_qs);
        d->cboAppName->setEditText(u"Alpha"_qs);
        d->cboClassName->setEditText(u"Parser"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // A refused move is worded "in the class", unlike the "in the current class" of a new
        // duplicate.
        QVERIFY(e.t.messages.last().text.startsWith(u"A procedure named 'parse' already exists in the class 'Parser'."_qs));
        // The class box goes back to the procedure's stored class.
        QCOMPARE(d->cboClassName->currentText(), u"Class/Module Undefined"_qs);
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = 3"_qs).toInt(), 1);
    }

    void pageScriptLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("chooserOpens");
        QTest::addColumn<int>("language");   // -1: nothing stored
        // Saved into the ASP page class, this code is stored as languageID 8 without asking.
        QTest::newRow("vbscript") << "Sub go()\nEnd Sub\n" << false << 8;
        // The "}" inside a string does not stop the code from being stored as languageID 7.
        QTest::newRow("javascript") << "function go() { return \"}\" + 1; }" << false << 7;
        // This differs from the vbscript row only by its missing final line end, and that alone
        // makes the save open the chooser.
        QTest::newRow("chooser cancelled") << "Sub go()\nEnd Sub" << true << -1;
        // "print 1" matches no script, so the chooser opens; picking C stores languageID 5.
        QTest::newRow("chooser picks C") << "print 1" << true << 5;
    }

    void pageScriptLanguage()
    {
        QFETCH(QString, code);
        QFETCH(bool, chooserOpens);
        QFETCH(int, language);
        EditorWindow e(fillWithMarkers);
        // The script runs when the chooser opens. The -1 row returns without choosing, which that
        // row counts as cancelled.
        e.registry.scripts.insert(editing::LanguageChooserName, [language](QWidget *w) {
            auto *chooser = qobject_cast<editing::LanguageChooser *>(w);
            QVERIFY(chooser);
            if (language <= 0)
                return;
            // Exactly one list entry must be named "C".
            const auto items = chooser->lstLanguage->findItems(u"C"_qs, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            chooser->lstLanguage->setCurrentItem(items.first());
            chooser->cmdOK->click();
        });
        // Node a4f6 is class 6, the ASP page.
        e.selectNode(u"a4f6"_qs);
        CodeEditor *d = openNew(e);
        fill(*d, u"go"_qs, code);
        e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        // modalOpened records whether the chooser was shown.
        QCOMPARE(e.registry.modalOpened.contains(editing::LanguageChooserName), chooserOpens);
        if (language < 0) {
            // After a cancelled choice the procedure row is still stored, four plus one, but no
            // language link is written.
            QCOMPARE(e.t.count(u"tblCode"_qs), 5);
            QCOMPARE(e.t.count(u"tblCode_Link_Language"_qs), 0);
            return;
        }
        QCOMPARE(e.t.scalar(u"SELECT languageID FROM tblCode_Link_Language WHERE codeID = ?1"_qs, {d->codeID()}).toInt(),
                 language);
        // The page class keeps its markers in its own form.
        QVERIFY(classDI(e, 6).contains(u"<!--**Procedure go**-->"_qs));
    }

    // A page procedure's comment is written into the page's script above
    // its code: the first save already gives it its script's comment style,
    // so that the exported page still runs.
    void newPageProcedureCommentTakesItsScriptStyle_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("commentStart");
        QTest::newRow("vbscript") << "Function go()\nEnd Function\n" << "'*";
        QTest::newRow("javascript") << "function go() { return 1; }" << "/*";
    }

    void newPageProcedureCommentTakesItsScriptStyle()
    {
        QFETCH(QString, code);
        QFETCH(QString, commentStart);
        EditorWindow e(fillWithMarkers);
        e.selectNode(u"a4f6"_qs);
        CodeEditor *d = openNew(e);
        fill(*d, u"go"_qs, code);
        d->txtCodeComment->setPlainText(u"Goes on"_qs);
        // A comment is given, so no keyword question comes and no answer is queued.
        d->cmdSave->click();
        QVERIFY(d->codeID() > 0);
        const QString stored =
            e.t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = ?1"_qs, {d->codeID()}).toString();
        QVERIFY2(stored.startsWith(commentStart) && stored.contains(u"Goes on"_qs), qPrintable(stored));
    }

    // A new procedure without comment asks for keywords: Cancel stores
    // nothing, No stores it without. A comment makes the keyword row and is
    // stored in the class language's style while the box keeps the text.
    void keywordsAndComment()
    {
        EditorWindow e;
        e.selectNode(u"a4f4"_qs);
        CodeEditor *d = openNew(e);
        fill(*d, u"twice"_qs, u"int twice(int x)\n{\n  return 2 * x;\n}"_qs);
        e.t.messages.answers = {Cancel};
        // With no comment, the save asks about keywords; Cancel stops it before any row is
        // written.
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text,
                 u"Would you like to add keywords to this procedure?\r\n\r\nKeywords help to find this procedure easily."_qs);
        QCOMPARE(e.t.count(u"tblCode"_qs), 4);
        QCOMPARE(d->codeID(), 0);
        e.t.messages.answers = {No};
        d->cmdSave->click();
        QVERIFY(d->codeID() > 4);
        // No stores the procedure with no keyword row.
        QCOMPARE(e.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = ?1"_qs, {d->codeID()}).toInt(), 0);

        d->txtCodeComment->setPlainText(u"Doubles the number"_qs);
        e.t.messages.answers = {Yes};
        // The record is saved now, so Yes answers the update question.
        d->cmdSave->click();
        const QString stored =
            e.t.scalar(u"SELECT codeComment FROM tblCode WHERE codeID = ?1"_qs, {d->codeID()}).toString();
        QVERIFY2(stored.startsWith(u"/*"_qs) && stored.contains(u"Doubles the number"_qs), qPrintable(stored));
        QCOMPARE(d->txtCodeComment->toPlainText(), u"Doubles the number"_qs);
        const int keywordID = e.t.scalar(u"SELECT keywordID FROM tblCode WHERE codeID = ?1"_qs, {d->codeID()}).toInt();
        QVERIFY(keywordID > 0);
        // The dialog's keyword value is the ID of the keyword row the save made.
        QCOMPARE(d->keywords().savedValue(), QString::number(keywordID));
        // The comment's words are indexed: "Doubles" appears once in tblSearchWord.
        QVERIFY(e.t.scalar(u"SELECT COUNT(*) FROM tblSearchWord WHERE searchWord = 'Doubles'"_qs).toInt() == 1);
        e.verifySound();
    }

    // The class a procedure is saved in is the one its boxes were filled
    // with or picked from the list, never another class that shares its
    // name, and a rename of that class meanwhile does not lock the dialog.
    void savedInTheClassTheBoxesName_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("classID");
        // Editing procedure 7 saves into twin 7, not into class 2 of the same name.
        QTest::newRow("saved procedure of the second twin") << "edit a2f7c7" << 7;
        // Class 2 is renamed while the dialog is open, and the save still lands in class 2.
        QTest::newRow("saved procedure, class renamed meanwhile") << "rename a2f2c1" << 2;
        QTest::newRow("new procedure, second twin preset from the tree") << "new a2f7" << 7;
        QTest::newRow("new procedure, second twin picked from the list") << "pick a2" << 7;
    }

    void savedInTheClassTheBoxesName()
    {
        QFETCH(QString, road);
        QFETCH(int, classID);
        EditorWindow e(fillWithTwinClasses);
        // The first word of the row selects the road, and the rest is the node key.
        const QString how = road.section(u' ', 0, 0);
        const QString key = road.section(u' ', 1);
        CodeEditor *d = nullptr;
        if (how == u"edit"_qs || how == u"rename"_qs) {
            d = openEdit(e, key);
            if (how == u"rename"_qs)
                QVERIFY(datastore::renameClass(e.t.lib(), 2, u"Reader"_qs));
            d->txtCodeComment->setPlainText(u"Now commented"_qs);
        } else {
            e.selectNode(key);
            d = openNew(e);
            if (how == u"pick"_qs) {
                QCOMPARE(d->cboAppName->currentText(), u"Alpha"_qs);
                // The last entry is the second Parser, since the list runs Empty, Parser, Parser.
                const int twin = d->cboClassName->count() - 1;
                QCOMPARE(d->cboClassName->itemText(twin), u"Parser"_qs);
                d->cboClassName->setCurrentIndex(twin);
                // setCurrentIndex does not emit activated, so the test emits it as a user's pick
                // would.
                emit d->cboClassName->activated(twin);
            }
            QCOMPARE(d->cboClassName->currentText(), u"Parser"_qs);
            fill(*d, u"added"_qs, u"Sub added()\nEnd Sub"_qs);
            d->txtCodeComment->setPlainText(u"A comment"_qs);
        }
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The code information has been successfully saved."_qs);
        const int codeID = d->codeID();
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = ?1"_qs, {codeID}).toInt(), classID);
        QCOMPARE(e.w->state().currentClassID, classID);
        if (how == u"edit"_qs)
            QVERIFY(e.tree().contains(u"a2f7c7"_qs));
        e.verifySound();
    }

    // Twins of one name in one application: the class list tells them apart
    // by their paths, and the Class Path box shows a class's whole path
    // after a pick and when preset from the tree, as the editor of a saved
    // procedure of that class does.
    void twinClassesToldApartByPath()
    {
        EditorWindow e(fillWithTwinClasses);
        CodeEditor *d = openEdit(e, u"a2f7c7"_qs);
        // The path box of a saved procedure shows its class's whole path.
        const QString shownForSaved = d->txtClassPath->text();
        QCOMPARE(shownForSaved, u"two/Parser.cls"_qs);
        QPointer<CodeEditor> guard(d);
        d->close();
        QTRY_VERIFY(guard.isNull());

        // Only the application is selected, so the class list holds all of Alpha's classes.
        e.selectNode(u"a2"_qs);
        d = openNew(e);
        QStringList names;
        QStringList shown;
        for (int i = 0; i < d->cboClassName->count(); ++i) {
            names << d->cboClassName->itemText(i);
            // itemText gives the bare name, while the shown text adds the path after two spaces; a
            // class without a path is shown bare.
            shown << d->cboClassName->model()->index(i, 0).data(Qt::DisplayRole).toString();
        }
        QCOMPARE(names, (QStringList{u"Empty"_qs, u"Parser"_qs, u"Parser"_qs}));
        QCOMPARE(shown, (QStringList{u"Empty"_qs, u"Parser  (one/Parser.cls)"_qs, u"Parser  (two/Parser.cls)"_qs}));
        d->cboClassName->setCurrentIndex(2);
        // The pick fills the path box just as opening a saved procedure of that class does.
        emit d->cboClassName->activated(2);
        QCOMPARE(d->cboClassName->currentText(), u"Parser"_qs);
        QCOMPARE(d->txtClassPath->text(), shownForSaved);
        guard = d;
        // No lets the dialog close without saving the pick.
        e.t.messages.answers = {No};
        d->close();
        QTRY_VERIFY(guard.isNull());

        e.selectNode(u"a2f7"_qs);
        d = openNew(e);
        // A twin preset from its tree node shows the same whole path.
        QCOMPARE(d->txtClassPath->text(), shownForSaved);
    }

    // A procedure deleted while its dialog is open: the save says so and
    // the dialog keeps the text, also when closing asked to save it.
    void savingADeletedProcedureKeepsTheText()
    {
        EditorWindow e;
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        // The procedure is deleted from the library while its dialog stays open.
        QVERIFY(datastore::deleteCode(e.t.lib(), 1));
        d->txtCode->setPlainText(u"Sub parse(text)\nEnd Sub"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"This code snippet has been deleted."_qs);
        QCOMPARE(e.t.messages.last().style, 16);
        // Closing with Yes tries the save again, gets the same refusal and stays open.
        e.t.messages.answers = {Yes};
        d->close();
        QVERIFY(d->isVisible());
        QCOMPARE(e.t.messages.last().text, u"This code snippet has been deleted."_qs);
        QCOMPARE(d->txtCode->toPlainText(), u"Sub parse(text)\nEnd Sub"_qs);
        // Only the deleted row is gone; the dialog's text was not stored.
        QCOMPARE(e.t.count(u"tblCode"_qs), 3);
    }

    // Keywords typed for a new procedure whose save was then abandoned are
    // stored nowhere (the procedure's save writes them with it), and go to
    // no other item: the next new procedure is asked for its own.
    void abandonedKeywordRowGoesToNoOtherItem()
    {
        EditorWindow e(fillWithMarkers);
        // The keywords window script types two words and clicks its own Save.
        e.registry.scripts.insert(editing::KeywordsWindowName, [](QWidget *w) {
            auto *keywords = w->findChild<QPlainTextEdit *>(u"txtKeywords"_qs);
            QVERIFY(keywords);
            keywords->setPlainText(u"tokens lexer"_qs);
            w->findChild<QPushButton *>(u"cmdSave"_qs)->click();
        });
        e.selectNode(u"a4f6"_qs);
        CodeEditor *d = openNew(e);
        fill(*d, u"procA"_qs, u"print 1"_qs);
        e.t.messages.answers = {Yes};   // add keywords; the language choice is then cancelled
        d->cmdSave->click();
        // Five procedure rows but no keyword row, so the keywords typed were not stored.
        QCOMPARE(e.t.count(u"tblCode"_qs), 5);
        QCOMPARE(e.t.count(u"tblKeyword"_qs), 0);

        e.t.messages.answers = {No};   // New: drop procA
        // No answers New's unsaved question and drops procA.
        d->cmdAddNew_Click();
        d->cboAppName->setEditText(u"Gamma"_qs);
        d->cboClassName->setEditText(u"Util"_qs);
        fill(*d, u"procB"_qs, u"int procB() { return 0; }"_qs);
        e.t.messages.clear();
        e.t.messages.answers = {No};   // no keywords for procB
        d->cmdSave->click();
        // procB is asked for its own keywords rather than inheriting the earlier ones.
        QCOMPARE(e.t.messages.shownTexts().first(),
                 u"Would you like to add keywords to this procedure?\r\n\r\nKeywords help to find this procedure easily."_qs);
        QVERIFY(d->codeID() > 0);
        // procB is stored with a NULL keywordID, and no keyword row was written at all.
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblCode WHERE codeID = ?1 AND keywordID IS NULL"_qs, {d->codeID()})
                     .toInt(),
                 1);
        QCOMPARE(e.t.count(u"tblKeyword"_qs), 0);
        e.verifySound();
    }

    // Quitting the program with unsaved edits asks first; Cancel, or a Yes
    // whose save stops at a check, keeps the program running with the main
    // window and the dialog as they were.
    void quittingKeepsUnsavedEdits_data()
    {
        QTest::addColumn<bool>("byExit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("quits");
        // Each answer is tried through both roads, File > Exit and the window's close box.
        for (const bool byExit : {false, true}) {
            const char *road = byExit ? "File > Exit" : "close box";
            QTest::addRow("%s: cancel", road) << byExit << "parse" << Cancel << false;
            // The empty name makes Yes's save stop at the name check.
            QTest::addRow("%s: yes, failing check", road) << byExit << "" << Yes << false;
            QTest::addRow("%s: no", road) << byExit << "parse" << No << true;
            QTest::addRow("%s: yes", road) << byExit << "parse" << Yes << true;
        }
    }

    void quittingKeepsUnsavedEdits()
    {
        QFETCH(bool, byExit);
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(bool, quits);
        EditorWindow e;
        QVERIFY(e.w->isVisible());
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        QPointer<CodeEditor> guard(d);
        d->txtCodeName->setText(name);
        d->txtCode->setPlainText(u"Sub parse(text)\nEnd Sub"_qs);
        e.t.messages.answers = {answer, Yes};   // the save's own update question
        if (byExit)
            e.action(u"mnuFileExit"_qs)->trigger();
        else
            e.w->close();
        // Quitting first asks the dialog's changed-code question.
        QVERIFY(e.t.messages.shown.first().text.startsWith(u"You have changed Code"_qs));
        // The main window stays visible and loaded exactly when quitting is stopped.
        QCOMPARE(e.w->isVisible(), !quits);
        QCOMPARE(e.w->state().mainUnloaded, quits);
        if (quits) {
            // On quit the dialog is deleted along with the main window.
            QTRY_VERIFY(guard.isNull());
            return;
        }
        QVERIFY(guard && d->isVisible());
        QCOMPARE(d->txtCodeName->text(), name);
        QCOMPARE(d->txtCode->toPlainText(), u"Sub parse(text)\nEnd Sub"_qs);
        // The library connection is still open, so the later save can reach it.
        QVERIFY(e.t.lib().connection());
        // Still running: the edit saves.
        d->txtCodeName->setText(u"parse"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The code information has been successfully saved."_qs);
    }

    void emptiedDateBoxClearsTheDates()
    {
        EditorWindow e;
        // These two rows give procedure 1 a date, so the dialog opens with the date box filled.
        e.t.exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (1, '2001-03-04')"_qs);
        e.t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (1, 1, 3)"_qs);
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        QVERIFY(!d->txtDate->text().isEmpty());
        d->txtDate->clear();
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // An emptied box deletes procedure 1's date links.
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tbl_date_link WHERE ownerTableID = 3 AND ownerID = 1"_qs).toInt(), 0);
        e.verifySound();
    }

    // Texts that begin with U+FEFF, which a UTF-8 decoder may take for a
    // byte-order mark, come into the boxes whole and are saved back whole.
    void leadingByteOrderMarkKeptThroughASave()
    {
        // U+FEFF at the start of both name and code.
        const QString mark(QChar(0xFEFF));
        EditorWindow e([&mark](TempLibrary &t) {
            fillSmallLibrary(t);
            t.exec(u"UPDATE tblCode SET codeName = ?1, code = ?2 WHERE codeID = 1"_qs,
                   {mark + u"leadname"_qs, mark + u"Sub leadname()\r\nEnd Sub"_qs});
        });
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        // The mark reaches the box intact.
        QCOMPARE(d->txtCodeName->text(), mark + u"leadname"_qs);
        d->txtCode->setPlainText(d->txtCode->toPlainText() + u"\n' more"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // Name and code are stored with the mark, and the typed LF is stored as CRLF.
        QCOMPARE(e.t.scalar(u"SELECT codeName = ?1 AND code = ?2 FROM tblCode WHERE codeID = 1"_qs,
                            {mark + u"leadname"_qs, mark + u"Sub leadname()\r\nEnd Sub\r\n' more"_qs})
                     .toInt(),
                 1);
    }

    // A procedure too long to show whole is shown in part, read-only, and
    // saving the record's other fields keeps its code whole.
    void aLongProcedureIsSavedWhole()
    {
        EditorWindow e;
        QString code = u"Sub parse(x)"_qs;
        // Lines are added until the code is just past ShownTextLimit, so the dialog cannot show it
        // whole.
        while (code.size() <= browser::ShownTextLimit)
            code += u"\r\n    x = x + 1"_qs;
        code += u"\r\nEnd Sub"_qs;
        e.t.exec(u"UPDATE tblCode SET code = ?1 WHERE codeID = 1"_qs, {code});
        CodeEditor *d = openEdit(e, u"a2f2c1"_qs);
        // The box is read-only and starts with a notice instead of the code.
        QVERIFY(d->txtCode->isReadOnly());
        QVERIFY(d->txtCode->toPlainText().startsWith(u"[This text has "_qs));
        d->txtCodeName->setText(u"parseAll"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs).toString(), u"parseAll"_qs);
        // Saving the rename leaves the full code in place, not the shortened text the box showed.
        QCOMPARE(e.t.scalar(u"SELECT code FROM tblCode WHERE codeID = 1"_qs).toString(), code);
    }
};

} // namespace

QTEST_MAIN(TestCodeEditor)
#include "tst_codeeditor.moc"
