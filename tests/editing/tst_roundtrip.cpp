// A library filled by hand through the program's own windows: two
// applications, a class, procedures created, renamed and moved, and the
// class copied into the other application. Afterwards the library is sound
// and every procedure of a class with markers has exactly one marker.
#include "editorfixture.h"

#include "datastore/browsequeries.h"
#include "datastore/markers.h"
#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/copydialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;

namespace {

constexpr int Yes = 6;
constexpr int No = 7;

class TestRoundTrip : public QObject
{
    Q_OBJECT

private:
    static void closeSaved(QWidget *w)
    {
        QPointer<QWidget> guard(w);
        w->close();
        QTRY_VERIFY(guard.isNull());
    }

    static int newApplication(EditorWindow &e, const QString &name)
    {
        e.action(u"mnuFileNewApp"_qs)->trigger();
        auto *d = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
        d->txtName->setText(name);
        d->txtComment->setPlainText(u"Tools for the "_qs + name);
        d->cmdSave->click();
        const int id = d->recordID();
        closeSaved(d);
        return id;
    }

    // The procedure goes to the selected class, or, with nothing selected,
    // to the class typed into the boxes.
    static int newProcedure(EditorWindow &e, const QString &selected, const QString &name,
                            const QString &appName = {}, const QString &className = {})
    {
        e.selectNode(selected);
        e.action(u"mnuFileNewCode"_qs)->trigger();
        auto *d = e.window<editing::CodeEditor>(editing::CodeEditorName);
        if (!appName.isEmpty()) {
            d->cboAppName->setEditText(appName);
            d->cboClassName->setEditText(className);
        }
        d->txtCodeName->setText(name);
        d->txtCode->setPlainText(u"int "_qs + name + u"(int x)\n{\n  return x;\n}"_qs);
        e.t.messages.answers = {No};   // no keywords
        d->cmdSave->click();
        const int id = d->codeID();
        closeSaved(d);
        return id;
    }

    // Every procedure of the class stands once in its declaration text.
    static void verifyMarkers(EditorWindow &e, int classID)
    {
        const QString text = datastore::getClassDI(e.t.lib(), classID);
        const auto rs = datastore::openClassCodeIDsNames(e.t.lib(), classID);
        QVERIFY(rs);
        QStringList names;
        for (int r = 0; r < rs->rowCount(); ++r)
            names << rs->text(r, u"codeName");
        QCOMPARE(text.count(u"/***Procedure "_qs), names.size());
        for (const QString &name : names)
            QCOMPARE(text.count(datastore::procedureMarker(datastore::MarkerForm::Brace, name)), 1);
    }

private slots:
    void libraryFilledByHand()
    {
        EditorWindow e(nullptr);
        QVERIFY(e.started);
        const int shop = newApplication(e, u"Shop"_qs);
        const int depot = newApplication(e, u"Depot"_qs);
        QVERIFY(shop > 1 && depot > shop);

        // A C class in Shop, then two procedures: one in it, one waiting in
        // "Application Undefined".
        e.selectNode(u"a"_qs + QString::number(shop));
        e.action(u"mnuFileNewClass"_qs)->trigger();
        auto *cls = e.window<editing::ClassEditor>(editing::ClassEditorName);
        cls->txtClassName->setText(u"Cart"_qs);
        cls->cmbLanguage->setEditText(u"C"_qs);
        cls->txtClassComment->setPlainText(u"The shopping cart"_qs);
        cls->cmdSave->click();
        const int cart = cls->recordID();
        closeSaved(cls);
        const QString cartKey = u"a%1f%2"_qs.arg(shop).arg(cart);
        QVERIFY(e.tree().contains(cartKey));

        const int add = newProcedure(e, cartKey, u"add"_qs);
        const int remove =
            newProcedure(e, QString(), u"remove"_qs, u"Application Undefined"_qs, u"Class/Module Undefined"_qs);
        QVERIFY(e.tree().contains(u"a1f1c"_qs + QString::number(remove)));
        QVERIFY(add > 0 && remove > add);
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = ?1"_qs, {remove}).toInt(), 1);

        // Edit: rename one.
        e.selectNode(cartKey + u"c"_qs + QString::number(add));
        e.action(u"mnuEditCode"_qs)->trigger();
        auto *code = e.window<editing::CodeEditor>(editing::CodeEditorName);
        code->txtCodeName->setText(u"addItem"_qs);
        e.t.messages.answers = {Yes};
        code->cmdSave->click();
        closeSaved(code);

        // Move the waiting one into the cart.
        e.selectNode(u"a1f1c"_qs + QString::number(remove));
        e.action(u"mnuEditCode"_qs)->trigger();
        code = e.window<editing::CodeEditor>(editing::CodeEditorName);
        code->cboAppName->setEditText(u"Shop"_qs);
        code->cboClassName->setEditText(u"Cart"_qs);
        e.t.messages.answers = {Yes};
        code->cmdSave->click();
        closeSaved(code);
        QCOMPARE(e.t.scalar(u"SELECT classID FROM tblCode WHERE codeID = ?1"_qs, {remove}).toInt(), cart);
        QVERIFY(e.tree().contains(cartKey + u"c"_qs + QString::number(remove)));
        QVERIFY(!e.tree().contains(u"a1f1c"_qs + QString::number(remove)));
        verifyMarkers(e, cart);

        // Copy the class into Depot from Depot's own editor.
        e.selectNode(u"a"_qs + QString::number(depot));
        e.action(u"mnuEditApp"_qs)->trigger();
        auto *app = e.window<editing::ApplicationEditor>(editing::ApplicationEditorName);
        QCOMPARE(app->recordID(), depot);
        app->cmdClass->click();
        auto *copy = e.window<editing::CopyDialog>(editing::AddClassDialogName);
        QVERIFY(copy && copy->isVisible());
        QCOMPARE(copy->receivingName(), u"Depot"_qs);
        QVERIFY(copy->sourceTree->selectNode(cartKey));
        copy->cmdCopy->click();
        copy->close();
        closeSaved(app);
        const int copied = e.t.scalar(u"SELECT classID FROM tblClass WHERE appID = ?1"_qs, {depot}).toInt();
        QVERIFY(copied > cart);
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblCode WHERE classID = ?1"_qs, {copied}).toInt(), 2);
        verifyMarkers(e, copied);

        QVERIFY(e.t.messages.unexpected.isEmpty());
        e.verifySound();
    }
};

} // namespace

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
