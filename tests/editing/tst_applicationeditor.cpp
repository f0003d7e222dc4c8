// The application editor through the program's own windows.
#include "editorfixture.h"

#include "datastore/items.h"
#include "editing/applicationeditor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::ApplicationEditor;

namespace {

// Answer codes queued in e.t.messages.answers, so the questions the editor asks get these replies
// instead of waiting for a user.
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Cancel = 2;

// Every test slot builds its own EditorWindow, so each one starts from a fresh temporary small
// library and no state carries over between tests.
class TestApplicationEditor : public QObject
{
    Q_OBJECT

private:
    // Opens the editor through the File menu, as the user would; the result is null if no editor
    // of that type was loaded under that name.
    ApplicationEditor *openNew(EditorWindow &e)
    {
        e.action(u"mnuFileNewApp"_qs)->trigger();
        return e.window<ApplicationEditor>(editing::ApplicationEditorName);
    }

    // Selects the node first, then triggers Edit, so the editor opens on that node's application;
    // for "a2" this is Alpha.
    ApplicationEditor *openEdit(EditorWindow &e, const QString &key)
    {
        e.selectNode(key);
        e.action(u"mnuEditApp"_qs)->trigger();
        return e.window<ApplicationEditor>(editing::ApplicationEditorName);
    }

private slots:
    // A new application gets its root node, named as typed; a second one
    // of that name is refused.
    void newApplicationAndItsDuplicate()
    {
        EditorWindow e;
        ApplicationEditor *d = openNew(e);
        QVERIFY(d);
        QVERIFY(!d->cmdKeywords->isEnabled());
        QVERIFY(!d->txtDate->text().isEmpty());
        // The surrounding spaces and apostrophes check that the stored name and its node are
        // trimmed, while the quotes are kept whole.
        d->txtName->setText(u"  O'Brien's Tools "_qs);
        d->txtVersion->setText(u"1.2"_qs);
        e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The application information has been successfully saved."_qs);
        QCOMPARE(e.t.messages.last().title, u"Larkspan Information"_qs);
        const int id = d->recordID();
        // The small library already holds four applications, which the count of 4 later on
        // confirms, so a new ID must be above 4.
        QVERIFY(id > 4);
        QCOMPARE(d->txtID->text(), QString::number(id));
        QCOMPARE(e.w->state().currentAppID, id);
        QCOMPARE(e.nodeText(u"a"_qs + QString::number(id)), u"O'Brien's Tools"_qs);
        QCOMPARE(e.t.scalar(u"SELECT appName FROM tblApplication WHERE appID = ?1"_qs, {id}).toString(),
                 u"O'Brien's Tools"_qs);
        QCOMPARE(e.t.scalar(u"SELECT appVersion FROM tblApplication WHERE appID = ?1"_qs, {id}).toString(), u"1.2"_qs);
        QVERIFY(d->cmdKeywords->isEnabled());

        e.t.messages.answers = {No};
        // The record is saved, so Add New clears at once: both the editor's record ID and the main
        // window's current application go back to 0.
        d->cmdAddNew_Click();   // saved: nothing to ask
        QCOMPARE(d->recordID(), 0);
        QCOMPARE(e.w->state().currentAppID, 0);
        // Differs only in case, yet is refused as a duplicate, and the table stays at five rows.
        d->txtName->setText(u"o'brien's tools"_qs);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"An application named 'o'brien's tools' already exists in the "
                                            "database\r\n\r\nPlease use a unique name for your new application."_qs);
        QCOMPARE(e.t.count(u"tblApplication"_qs), 5);
    }

    // "Application Undefined" keeps its name, also when a road other than
    // the Edit menu opens it in the editor.
    void applicationUndefinedIsNeverRenamed()
    {
        EditorWindow e;
        // Opens the editor straight through the registry on application 1, without going through
        // the Edit menu.
        QVERIFY(e.registry.open({editing::ApplicationEditorName, u"Edit Application"_qs,
                                 browser::Modality::Modeless, 1}));
        auto *d = e.window<ApplicationEditor>(editing::ApplicationEditorName);
        QVERIFY(d);
        d->txtName->setText(u"Renamed"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"You cannot view or edit this application."_qs);
        QString name = u"Renamed"_qs;
        // The datastore update also refuses application 1, so the name cannot change through the
        // editor or through the library call.
        QVERIFY(!datastore::updateApplication(e.t.lib(), 1, name, {}, {}, {}, {}, 0));
        QCOMPARE(e.t.scalar(u"SELECT appName FROM tblApplication WHERE appID = 1"_qs).toString(),
                 u"Application Undefined"_qs);
        // The name field still holds the unsaved change, so closing asks a question, and No drops
        // the change.
        e.t.messages.answers = {No};
        d->close();
    }

    void renameRenamesItsNodeAndNeverTakesAnotherName()
    {
        EditorWindow e;
        ApplicationEditor *d = openEdit(e, u"a2"_qs);
        QCOMPARE(d->txtName->text(), u"Alpha"_qs);
        QCOMPARE(d->txtLanguage->text(), u"Visual Basic"_qs);
        d->txtName->setText(u"Beta"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        // "Beta" is taken, so the save is refused with a message of style 16, and the stored name
        // stays Alpha.
        QCOMPARE(e.t.messages.last().style, 16);
        QCOMPARE(e.t.scalar(u"SELECT appName FROM tblApplication WHERE appID = 2"_qs).toString(), u"Alpha"_qs);
        // A name that is free is saved, and the node's label follows it.
        d->txtName->setText(u"Alphabet"_qs);
        e.t.messages.answers = {Yes};
        d->cmdSave->click();
        QCOMPARE(e.nodeText(u"a2"_qs), u"Alphabet"_qs);
        // Saved: closing asks nothing.
        e.t.messages.clear();
        d->close();
        QVERIFY(e.t.messages.shown.isEmpty());
    }

    // A name over 255 characters is refused, new or saved, and nothing is
    // stored cut; 255 characters are stored whole.
    void longNameIsRefusedNotCut()
    {
        EditorWindow e;
        ApplicationEditor *d = openNew(e);
        // 256 characters is one over the limit: nothing is stored, and the table keeps its four
        // rows.
        d->txtName->setText(QString(256, u'a'));
        d->txtComment->setPlainText(u"Tools"_qs);
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The name you specified is too long (over 255 characters)."_qs);
        QCOMPARE(e.t.messages.last().title, u"Add Or Modify An Application"_qs);
        QCOMPARE(e.t.count(u"tblApplication"_qs), 4);
        d->txtName->setText(QString(255, u'a'));
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The application information has been successfully saved."_qs);
        QCOMPARE(e.t.scalar(u"SELECT appName FROM tblApplication WHERE appID = ?1"_qs, {d->recordID()}).toString(),
                 QString(255, u'a'));

        // On a saved record, an over-long name is refused as well, and the 255-character name
        // stored before is left as it was.
        d->txtName->setText(QString(300, u'b'));
        d->cmdSave->click();
        QCOMPARE(e.t.messages.last().text, u"The name you specified is too long (over 255 characters)."_qs);
        QCOMPARE(e.t.scalar(u"SELECT appName FROM tblApplication WHERE appID = ?1"_qs, {d->recordID()}).toString(),
                 QString(255, u'a'));
        e.t.messages.answers = {No};
        d->close();
    }

    // New with a changed name asks in the saved record's words; No clears.
    void newAsksBeforeDroppingChanges()
    {
        EditorWindow e;
        ApplicationEditor *d = openEdit(e, u"a3"_qs);
        // Application 3 has no language, which shows the editor loads empty fields as empty.
        QVERIFY(d->txtLanguage->text().isEmpty());
        d->txtComment->setPlainText(u"More words"_qs);
        // Cancel leaves record 3 loaded with its edit intact; only the later No drops the change
        // and clears the editor to a new, unsaved record.
        e.t.messages.answers = {Cancel};
        d->cmdAddNew_Click();
        QCOMPARE(e.t.messages.last().text, u"You have changed Application Description, and possibly other "
                                            "information.\r\nWould you like to update the changes?"_qs);
        QCOMPARE(d->recordID(), 3);
        e.t.messages.answers = {No};
        d->cmdAddNew_Click();
        QCOMPARE(d->recordID(), 0);
        QVERIFY(d->txtName->text().isEmpty());
        QVERIFY(!d->cmdAuthors->isEnabled());
    }

    void classButton()
    {
        EditorWindow e;
        ApplicationEditor *d = openNew(e);
        // With an empty name the Class button asks for a name; with a name but no saved record it
        // asks to save first.
        d->cmdClass->click();
        QCOMPARE(e.t.messages.last().text, u"Please enter an application name."_qs);
        QCOMPARE(e.t.messages.last().title, u"Add a New Application"_qs);
        d->txtName->setText(u"x"_qs);
        d->cmdClass->click();
        QCOMPARE(e.t.messages.last().text, u"Please save this application first."_qs);
        e.t.messages.answers = {No};
        d->close();
    }
};

} // namespace

// QTEST_MAIN creates the application and runs each private slot of the test class in turn.
QTEST_MAIN(TestApplicationEditor)
#include "tst_applicationeditor.moc"
