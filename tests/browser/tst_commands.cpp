// The main window's commands: which window each asks for, with which
// caption, modality, selection and values; the refusals; the page commands
// (copy, clear, select all, wrap) and compaction from the Utilities menu.
#include "browser/bookmarkpane.h"
#include "browser/commands.h"
#include "browser/pagetext.h"
#include "browser/pageview.h"
#include "browser/panelayout.h"
#include "browser/topicdisplay.h"
#include "browser/zoomwindow.h"
#include "commandfixture.h"
#include "../datastore/libraryinvariants.h"
#include "datastore/cascades.h"
#include "otherprogram.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;
using larkspan::testsupport::TempLibrary;

namespace {

using Ids = QList<int>;

// What a row expects of the registry: no request at all, or one request.
struct Expected
{
    QString window;   // empty: nothing is opened
    QString caption;
    Modality modality = Modality::Modeless;
    Ids ids;          // appID, classID, codeID of the request
    QVariantMap values;
    bool owned = false;
};

// The selection the user had before the command: an item that the command
// must not be fooled by.
const Ids Stale{4, 4, 4};

Ids stateIds(const BrowserState &s) { return {s.currentAppID, s.currentClassID, s.currentCodeID}; }

} // namespace

Q_DECLARE_METATYPE(Expected)

class tst_Commands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandAsksForItsWindow_data();
    void commandAsksForItsWindow();
    void exportCurrentOfADeletedItemClearsThePage();
    void deleteSelectedContentAsksFirst();
    void deleteClearsThePageOfWhatIsGone_data();
    void deleteClearsThePageOfWhatIsGone();
    void deleteOfAnItemDeletedElsewhereSaysSo_data();
    void deleteOfAnItemDeletedElsewhereSaysSo();
    void editOfAnItemDeletedElsewhereOpensNothing_data();
    void editOfAnItemDeletedElsewhereOpensNothing();
    void commandsOfAnEmptyPageDoNothing();
    void copyClearAndSelectAll();
    void wrapTogglesMarksAndMargin();
    void zoomCommandsActOnTheZoomText();
    void helpOpensTheStartPage();
    void pageEditOpensAWindowOwnedByTheMainWindow();
    void compactionKeepsEveryRowAndNoTemporaryFile();
    void compactionThatCannotReopenClosesTheProgram();
};

void tst_Commands::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Commands::commandAsksForItsWindow_data()
{
    QTest::addColumn<QString>("node");      // the tree's selected node ("" none)
    QTest::addColumn<QString>("page");      // the item shown on the page ("" none)
    QTest::addColumn<QString>("item");      // the menu item the user runs
    QTest::addColumn<bool>("enabled");      // whether the menus offer it
    QTest::addColumn<Expected>("expected");
    QTest::addColumn<Ids>("selection");     // the current selection afterwards
    QTest::addColumn<QString>("notice");    // the information box, if any

    const auto modeless = [](const QString &w, const QString &c, Ids ids, QVariantMap v = {}) {
        return Expected{w, c, Modality::Modeless, ids, v};
    };
    const auto modal = [](const QString &w, const QString &c, Ids ids, QVariantMap v = {}) {
        return Expected{w, c, Modality::Modal, ids, v};
    };
    const Expected none;
    const QString appMsg = u"You cannot view or edit this application."_qs;
    const QString classMsg = u"You cannot view or edit this class."_qs;
    const auto label = [](const QString &text) { return QVariantMap{{u"lblExport"_qs, text}}; };

    // File > New keeps the dialogs' own captions; the procedure dialog is told codeID 0.
    QTest::newRow("new application") << u"a2f2"_qs << QString() << u"mnuFileNewApp"_qs << true
                                     << modeless(u"fApplication"_qs, {}, {0, 4, 4}) << Ids{0, 4, 4} << QString();
    QTest::newRow("new class") << u"a2f2"_qs << QString() << u"mnuFileNewClass"_qs << true
                               << modeless(u"fClass"_qs, {}, {0, 0, 0}) << Ids{0, 0, 0} << QString();
    QTest::newRow("new procedure") << u"a2f2"_qs << QString() << u"mnuFileNewCode"_qs << true
                                   << modeless(u"fCode"_qs, {}, {0, 0, 0}) << Ids{0, 0, 4} << QString();

    // Add New by the node's kind; without a node it is a new application,
    // whatever was selected before.
    QTest::newRow("add new on a procedure") << u"a2f2c1"_qs << QString() << u"mnuClassHideAdd"_qs << true
                                            << modeless(u"fCode"_qs, {}, {0, 0, 0}) << Ids{0, 0, 1} << QString();
    QTest::newRow("add new on a class") << u"a2f2"_qs << QString() << u"mnuClassHideAdd"_qs << true
                                        << modeless(u"fCode"_qs, {}, {0, 0, 0}) << Ids{0, 0, 0} << QString();
    QTest::newRow("add new on an application") << u"a2"_qs << QString() << u"mnuClassHideAdd"_qs << true
                                               << modeless(u"fClass"_qs, {}, {0, 0, 0}) << Ids{0, 0, 0}
                                               << QString();
    QTest::newRow("add new without a node") << QString() << QString() << u"mnuClassHideAdd"_qs << true
                                            << modeless(u"fApplication"_qs, {}, {0, 0, 0}) << Ids{0, 0, 0}
                                            << QString();

    QTest::newRow("add existing on a class") << u"a2f2"_qs << QString() << u"mnuFileExist"_qs << true
                                             << modeless(u"fAddCode"_qs, u"Add Procedure"_qs, {2, 2, 0})
                                             << Ids{2, 2, 0} << QString();
    QTest::newRow("add existing on an application")
        << u"a2"_qs << QString() << u"mnuClassHideAddExist"_qs << true
        << modeless(u"fAddClass"_qs, u"Add Class"_qs, {2, 0, 0}) << Ids{2, 0, 0} << QString();
    QTest::newRow("add existing on a procedure") << u"a2f2c1"_qs << QString() << u"mnuFileExist"_qs << false
                                                 << none << Stale << QString();

    // The tree popup's Edit by the node's kind, the reserved items refused.
    QTest::newRow("popup edit procedure") << u"a2f2c1"_qs << QString() << u"mnuClassHideEdit"_qs << true
                                          << modeless(u"fCode"_qs, u"Edit Procedure"_qs, {2, 2, 1}) << Ids{2, 2, 1}
                                          << QString();
    QTest::newRow("popup edit class") << u"a2f2"_qs << QString() << u"mnuClassHideEdit"_qs << true
                                      << modeless(u"fClass"_qs, u"Edit Class"_qs, {2, 2, 0}) << Ids{2, 2, 0}
                                      << QString();
    QTest::newRow("popup edit application") << u"a2"_qs << QString() << u"mnuClassHideEdit"_qs << true
                                            << modeless(u"fApplication"_qs, u"Edit Application"_qs, {2, 0, 0})
                                            << Ids{2, 0, 0} << QString();
    QTest::newRow("popup edit reserved class") << u"a1f1"_qs << QString() << u"mnuClassHideEdit"_qs << true
                                               << none << Ids{1, 1, 0} << classMsg;
    QTest::newRow("popup edit reserved application") << u"a1"_qs << QString() << u"mnuClassHideEdit"_qs << true
                                                     << none << Ids{1, 0, 0} << appMsg;

    // Edit > Application, Class/Module, Procedure read one level of the node
    // and leave the other two identifiers alone.
    QTest::newRow("edit application") << u"a2"_qs << QString() << u"mnuEditApp"_qs << true
                                      << modeless(u"fApplication"_qs, u"Edit Application"_qs, {2, 4, 4})
                                      << Ids{2, 4, 4} << QString();
    QTest::newRow("edit reserved application") << u"a1"_qs << QString() << u"mnuEditApp"_qs << true << none
                                               << Ids{1, 4, 4} << appMsg;
    QTest::newRow("edit application on a class") << u"a2f2"_qs << QString() << u"mnuEditApp"_qs << false << none
                                                 << Stale << QString();
    QTest::newRow("edit class") << u"a2f3"_qs << QString() << u"mnuEditClass"_qs << true
                                << modeless(u"fClass"_qs, u"Edit Class"_qs, {4, 3, 4}) << Ids{4, 3, 4} << QString();
    QTest::newRow("edit reserved class") << u"a1f1"_qs << QString() << u"mnuEditClass"_qs << true << none
                                         << Ids{4, 1, 4} << classMsg;
    // The selected node counts, not the procedure another pane put on the page.
    QTest::newRow("edit procedure") << u"a2f2c2"_qs << u"c4"_qs << u"mnuEditCode"_qs << true
                                    << modeless(u"fCode"_qs, u"Edit Procedure"_qs, {4, 4, 2}) << Ids{4, 4, 2}
                                    << QString();
    QTest::newRow("rename reserved class") << u"a1f1"_qs << QString() << u"mnuClassHideRename"_qs << true << none
                                           << Stale << u"You cannot edit this name."_qs;

    // Export Selected Content, modeless, labelled by the node's kind.
    QTest::newRow("export application")
        << u"a2"_qs << QString() << u"mnuFileExportSel"_qs << true
        << modeless(u"fExport"_qs, u"Export Code File(s)"_qs, {2, 0, 0}, label(u"Export application: Alpha"_qs))
        << Ids{2, 0, 0} << QString();
    QTest::newRow("export class")
        << u"a2f2"_qs << QString() << u"mnuClassHideExport"_qs << true
        << modeless(u"fExport"_qs, u"Export Code File(s)"_qs, {2, 2, 0}, label(u"Export class: Parser"_qs))
        << Ids{2, 2, 0} << QString();
    QTest::newRow("export procedure")
        << u"a2f2c1"_qs << QString() << u"mnuFileExportSel"_qs << true
        << modeless(u"fExport"_qs, u"Export Code File(s)"_qs, {2, 2, 1}, label(u"Export procedure: parse"_qs))
        << Ids{2, 2, 1} << QString();

    // Export Current Code, modal, names the page's item with all three
    // identifiers, whatever the selection was.
    QTest::newRow("export current procedure")
        << QString() << u"c1"_qs << u"mnuFileExportCurrent"_qs << true
        << modal(u"fExport"_qs, u"Export Code File(s)"_qs, {2, 2, 1}, label(u"Export procedure: parse"_qs))
        << Ids{2, 2, 1} << QString();
    QTest::newRow("export current class")
        << QString() << u"f2"_qs << u"mnuEditHideExport"_qs << true
        << modal(u"fExport"_qs, u"Export Code File(s)"_qs, {2, 2, 0}, label(u"Export class: Parser"_qs))
        << Ids{2, 2, 0} << QString();
    QTest::newRow("export current of the undefined class")
        << QString() << u"c3"_qs << u"mnuFileExportCurrent"_qs << true
        << modal(u"fExport"_qs, u"Export Code File(s)"_qs, {1, 1, 3}, label(u"Export procedure: loose"_qs))
        << Ids{1, 1, 3} << QString();

    // The page popup's Edit, owned by the main window.
    Expected editCode = modeless(u"fCode"_qs, u"Edit Procedure"_qs, {4, 4, 1});
    editCode.owned = true;
    QTest::newRow("page edit procedure") << QString() << u"c1"_qs << u"mnuEditHideEdit"_qs << true << editCode
                                         << Stale << QString();
    Expected editClass = modeless(u"fClass"_qs, u"Edit Class"_qs, {4, 2, 4}, {{u"txtClassID"_qs, u"2"_qs}});
    editClass.owned = true;
    QTest::newRow("page edit class") << QString() << u"f2"_qs << u"mnuEditHideEdit"_qs << true << editClass
                                     << Ids{4, 2, 4} << QString();

    const QVariantMap pageOwner{{u"findOwner"_qs, 1}};
    QTest::newRow("page find") << QString() << u"c1"_qs << u"mnuEditDisplayFind"_qs << true
                               << modal(u"fFind"_qs, {}, {0, 0, 0}, pageOwner) << Stale << QString();
    QTest::newRow("page popup find") << QString() << u"c1"_qs << u"mnuEditHideFind"_qs << true
                                     << modal(u"fFind"_qs, {}, {0, 0, 0}, pageOwner) << Stale << QString();

    QTest::newRow("import") << QString() << QString() << u"mnuFileImport"_qs << true
                            << modeless(u"fImport"_qs, u"Import From Text Code File(s)"_qs, Stale) << Stale
                            << QString();
    QTest::newRow("languages") << QString() << QString() << u"mnuEditLanguage"_qs << true
                               << modal(u"fLanguage"_qs, u"Edit Language"_qs, Stale) << Stale << QString();
    QTest::newRow("noise words") << QString() << QString() << u"mnuEditNoise"_qs << true
                                 << modal(u"fCommonWord"_qs, u"Noise Words"_qs, Stale) << Stale << QString();
    QTest::newRow("configuration") << QString() << QString() << u"mnuUtilityConfig"_qs << true
                                   << modal(u"fConfigure"_qs, u"Configuration"_qs, Stale) << Stale << QString();
}

void tst_Commands::commandAsksForItsWindow()
{
    QFETCH(QString, node);
    QFETCH(QString, page);
    QFETCH(QString, item);
    QFETCH(bool, enabled);
    QFETCH(Expected, expected);
    QFETCH(Ids, selection);
    QFETCH(QString, notice);

    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    if (!page.isEmpty())
        QVERIFY(w.openOnPage(page.mid(1).toInt(), page.left(1)));
    s.selectNode(node);
    BrowserState &state = w.state();
    state.currentAppID = Stale[0];
    state.currentClassID = Stale[1];
    state.currentCodeID = Stale[2];
    s.t.messages.clear();

    QAction *action = s.action(item);
    QVERIFY(action);
    QCOMPARE(action->isEnabled(), enabled);
    action->trigger();

    if (expected.window.isEmpty()) {
        QVERIFY(s.registry.requests.isEmpty());
    } else {
        QCOMPARE(s.registry.requests.size(), 1);
        const WindowRequest &r = s.registry.requests.first();
        QCOMPARE(r.name, expected.window);
        QCOMPARE(r.caption, expected.caption);
        QCOMPARE(r.modality, expected.modality);
        if (expected.window != u"fFind"_qs)
            QCOMPARE((Ids{r.appID, r.classID, r.codeID}), expected.ids);
        QCOMPARE(r.values, expected.values);
        QCOMPARE(r.owner, expected.owned ? static_cast<QWidget *>(&w) : nullptr);
    }
    QCOMPARE(stateIds(state), selection);
    if (notice.isEmpty()) {
        QVERIFY2(s.t.messages.shown.isEmpty(), qPrintable(s.t.messages.shownTexts().join(u'|')));
    } else {
        QCOMPARE(s.t.messages.shownTexts(), QStringList{notice});
        QCOMPARE(s.t.messages.last().title, u"Larkspan Information"_qs);
    }
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

void tst_Commands::exportCurrentOfADeletedItemClearsThePage()
{
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.openOnPage(4, u"c"_qs));
    // Another program (or a stale page) lost the procedure meanwhile.
    s.t.exec(u"DELETE FROM tblCode WHERE codeID = 4"_qs);
    w.state().currentAppID = 2;
    s.t.messages.clear();

    s.action(u"mnuFileExportCurrent"_qs)->trigger();
    QVERIFY(s.registry.requests.isEmpty());
    QCOMPARE(s.t.messages.shownTexts(), QStringList{u"This Class or Code has been deleted."_qs});
    QCOMPARE(s.t.messages.last().title, u"Larkspan Error Message"_qs);
    QCOMPARE(s.t.messages.last().style & 0xF0, 16);
    QVERIFY(w.page()->view()->storedText().isEmpty());
    QVERIFY(w.page()->view()->tag().isEmpty());
    QCOMPARE(w.state().currentAppID, 2);   // a refusal changes nothing else
    // With the page cleared nothing offers to act on its item any more.
    for (const char16_t *name : {u"mnuFileExportCurrent", u"mnuEditHideExport", u"mnuEditHideEdit", u"mnuFilePrint"})
        QVERIFY2(!s.action(QString::fromUtf16(name))->isEnabled(), qPrintable(QString::fromUtf16(name)));
}

void tst_Commands::deleteSelectedContentAsksFirst()
{
    StartedWindow s;
    QVERIFY(s.started);
    s.selectNode(u"a2f2"_qs);
    s.t.messages.answers = {7};
    s.action(u"mnuFileDelete"_qs)->trigger();
    QCOMPARE(s.t.count(u"tblCode WHERE classID = 2"_qs), 2);
    QVERIFY(s.tree().contains(u"a2f2"_qs));

    s.t.messages.answers = {6};
    s.action(u"mnuClassHideDelete"_qs)->trigger();
    QCOMPARE(s.t.count(u"tblClass WHERE classID = 2"_qs), 0);
    QCOMPARE(s.t.count(u"tblCode WHERE classID = 2"_qs), 0);
    QVERIFY(!s.tree().contains(u"a2f2"_qs));
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

// A delete that takes the item on the page with it, or the class or
// application it belongs to, clears the page; a page of another item stays.
void tst_Commands::deleteClearsThePageOfWhatIsGone_data()
{
    QTest::addColumn<QString>("shown");     // the page's tag
    QTest::addColumn<QString>("deleted");   // the node deleted
    QTest::addColumn<bool>("cleared");
    QTest::newRow("the procedure on the page") << u"c1"_qs << u"a2f2c1"_qs << true;
    QTest::newRow("the class of the procedure on the page") << u"c1"_qs << u"a2f2"_qs << true;
    QTest::newRow("the application of the class on the page") << u"f2"_qs << u"a2"_qs << true;
    QTest::newRow("another procedure") << u"c1"_qs << u"a2f2c2"_qs << false;
    QTest::newRow("another application") << u"c4"_qs << u"a2"_qs << false;
}

void tst_Commands::deleteClearsThePageOfWhatIsGone()
{
    QFETCH(QString, shown);
    QFETCH(QString, deleted);
    QFETCH(bool, cleared);
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.openOnPage(shown.mid(1).toInt(), shown.left(1)));
    const QString text = w.page()->view()->storedText();
    QVERIFY(!text.isEmpty());
    s.selectNode(deleted);
    s.t.messages.clear();
    s.t.messages.answers = {6};
    s.action(u"mnuFileDelete"_qs)->trigger();
    QVERIFY(s.t.messages.last().text.endsWith(u"has been successfully deleted."_qs));
    QCOMPARE(w.page()->view()->tag().isEmpty(), cleared);
    QCOMPARE(w.page()->view()->storedText(), cleared ? QString() : text);
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

// What another copy of the program deletes: the item of a node, with the
// kind, identifier and sentence the program says of it.
struct GoneItem
{
    int kind;   // 1 application, 2 class, 3 procedure
    int id;
    QString sentence;
};

bool deleteElsewhere(larkspan::datastore::Library &lib, const GoneItem &item)
{
    using namespace larkspan::datastore;
    return item.kind == 3 ? deleteCode(lib, item.id) : item.kind == 2 ? deleteClass(lib, item.id)
                                                                      : deleteApplication(lib, item.id);
}

const GoneItem GoneCode{3, 1, u"This code snippet has been deleted."_qs};
const GoneItem GoneClass{2, 2, u"This class has been deleted."_qs};
const GoneItem GoneApp{1, 2, u"This application has been deleted."_qs};

Q_DECLARE_METATYPE(GoneItem)

// Another copy of the program deleted the item first: Delete on its node
// says it has been deleted (not that it was deleted now), deletes nothing
// else, drops its node and clears the page that showed it.
void tst_Commands::deleteOfAnItemDeletedElsewhereSaysSo_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<GoneItem>("gone");
    QTest::newRow("procedure") << u"a2f2c1"_qs << GoneCode;
    QTest::newRow("class") << u"a2f2"_qs << GoneClass;
    QTest::newRow("application") << u"a2"_qs << GoneApp;
}

void tst_Commands::deleteOfAnItemDeletedElsewhereSaysSo()
{
    QFETCH(QString, node);
    QFETCH(GoneItem, gone);
    StartedWindow s;
    QVERIFY(s.started);
    larkspan::testsupport::OtherCopy other(s.t);
    QVERIFY(s.w->openOnPage(1, u"c"_qs));
    s.selectNode(node);
    QVERIFY(deleteElsewhere(other.lib, gone));
    const QStringList tables{u"tblApplication"_qs, u"tblClass"_qs, u"tblCode"_qs};
    QList<int> before;
    for (const QString &table : tables)
        before << s.t.count(table);
    s.t.messages.clear();
    s.t.messages.answers = {6};
    s.action(u"mnuFileDelete"_qs)->trigger();

    QCOMPARE(s.t.messages.shownTexts().size(), 2);
    QVERIFY(s.t.messages.shownTexts().first().startsWith(u"Are you sure you want to delete"_qs));
    QCOMPARE(s.t.messages.last().text, gone.sentence);
    QCOMPARE(s.t.messages.last().title, u"Larkspan Information"_qs);
    QCOMPARE(s.t.messages.last().style & 0xF0, 16);
    QVERIFY(!s.tree().contains(node));
    QVERIFY(s.w->page()->view()->tag().isEmpty());
    for (qsizetype i = 0; i < tables.size(); ++i)
        QCOMPARE(s.t.count(tables.at(i)), before.at(i));
    QCOMPARE(larkspan::testsupport::danglingReferences(s.t.db()), QStringList());
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

// Another copy of the program deleted the item: Edit on its node (the
// popup's Edit, the Edit menu, a double-click on an application), or the
// page's Edit, opens no editor, says so, and the node leaves the tree (the
// page that shows the item is cleared).
void tst_Commands::editOfAnItemDeletedElsewhereOpensNothing_data()
{
    QTest::addColumn<QString>("node");   // selected; "" for the page's Edit
    QTest::addColumn<QString>("item");   // the menu item; "" for a double-click on the node, "topic"
                                         // for a search or index list's Display of its topic
    QTest::addColumn<GoneItem>("gone");
    QTest::newRow("procedure, popup Edit") << u"a2f2c1"_qs << u"mnuClassHideEdit"_qs << GoneCode;
    QTest::newRow("procedure, Edit > Procedure") << u"a2f2c1"_qs << u"mnuEditCode"_qs << GoneCode;
    QTest::newRow("class, popup Edit") << u"a2f2"_qs << u"mnuClassHideEdit"_qs << GoneClass;
    QTest::newRow("class, Edit > Class/Module") << u"a2f2"_qs << u"mnuEditClass"_qs << GoneClass;
    QTest::newRow("application, popup Edit") << u"a2"_qs << u"mnuClassHideEdit"_qs << GoneApp;
    QTest::newRow("application, Edit > Application") << u"a2"_qs << u"mnuEditApp"_qs << GoneApp;
    QTest::newRow("application, double-click") << u"a2"_qs << QString() << GoneApp;
    QTest::newRow("application, a list's Display") << u"a2"_qs << u"topic"_qs << GoneApp;
    QTest::newRow("procedure on the page, page Edit") << QString() << u"mnuEditHideEdit"_qs << GoneCode;
    QTest::newRow("class on the page, page Edit") << QString() << u"mnuEditHideEdit"_qs << GoneClass;
}

void tst_Commands::editOfAnItemDeletedElsewhereOpensNothing()
{
    QFETCH(QString, node);
    QFETCH(QString, item);
    QFETCH(GoneItem, gone);
    StartedWindow s;
    QVERIFY(s.started);
    larkspan::testsupport::OtherCopy other(s.t);
    QVERIFY(s.w->openOnPage(gone.id, gone.kind == 3 ? u"c"_qs : u"f"_qs));
    s.selectNode(node.isEmpty() ? u"a4"_qs : node);
    QVERIFY(deleteElsewhere(other.lib, gone));
    s.t.messages.clear();
    if (item.isEmpty()) {
        contentsPaneOf(s.w->loadedPane(Pane::Contents))->openSelected();
    } else if (item == u"topic"_qs) {
        larkspan::browser::displayTopic(*s.w, u"a"_qs + QString::number(gone.id), 10638);
    } else {
        QVERIFY(s.action(item)->isEnabled());
        s.action(item)->trigger();
    }

    QVERIFY(s.registry.requests.isEmpty());
    QCOMPARE(s.t.messages.shownTexts(), QStringList{gone.sentence});
    QCOMPARE(s.t.messages.last().title, u"Larkspan Information"_qs);
    QCOMPARE(s.t.messages.last().style & 0xF0, 16);
    if (node.isEmpty())
        QVERIFY(s.w->page()->view()->tag().isEmpty());
    else
        QVERIFY(!s.tree().contains(node));
    QCOMPARE(larkspan::testsupport::danglingReferences(s.t.db()), QStringList());
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

// Commands that a road could still reach with an empty page or an untagged
// one do nothing: no error report, no window.
void tst_Commands::commandsOfAnEmptyPageDoNothing()
{
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    // A page filled without an item, as a failed road leaves it.
    w.page()->view()->setStoredText(u"Sub x()"_qs);
    w.page()->view()->setTag(QString());
    w.adjustment();
    for (const char16_t *name : {u"mnuFileExportCurrent", u"mnuEditHideExport", u"mnuEditHideEdit"}) {
        QAction *a = s.action(QString::fromUtf16(name));
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        a->setEnabled(true);   // as if some road had left it on
        a->trigger();
    }
    QVERIFY(s.registry.requests.isEmpty());
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_Commands::copyClearAndSelectAll()
{
    StartedWindow s([](TempLibrary &t) {
        larkspan::testsupport::fillSmallLibrary(t);
        t.exec(u"UPDATE tblWindowSize SET rightChildIndex = 4"_qs);   // favorites shown
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.openOnPage(1, u"c"_qs));
    updateFavoriteTopic(w);   // as every road that shows an item does
    PageView *view = w.page()->view();
    QCOMPARE(view->storedText(), u"'Parses.\r\nSub parse()\r\nEnd Sub"_qs);

    QVERIFY(!s.action(u"mnuEditDisplayCopy"_qs)->isEnabled());
    s.action(u"mnuEditDisplaySelectAll"_qs)->trigger();
    QCOMPARE(view->selectionStart(), 0);
    QCOMPARE(view->selectionLength(), view->storedText().size());
    QVERIFY(s.action(u"mnuEditDisplayCopy"_qs)->isEnabled());
    QVERIFY(s.action(u"mnuEditHideCopy"_qs)->isEnabled());

    QGuiApplication::clipboard()->setText(u"before"_qs);
    view->selectStored(10, 10);   // "Sub parse("
    s.action(u"mnuEditHideCopy"_qs)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"Sub parse("_qs);
    view->selectStored(7, 8);     // across the line break
    s.action(u"mnuEditDisplayCopy"_qs)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u".\nSub p"_qs);

    auto *topic = w.loadedPane(Pane::Bookmark)->findChild<QLineEdit *>(u"txtFavorite"_qs);
    QVERIFY(topic);
    QVERIFY(!topic->text().isEmpty());
    s.action(u"mnuEditHideClear"_qs)->trigger();
    QVERIFY(view->storedText().isEmpty());
    QVERIFY(view->tag().isEmpty());
    QVERIFY(topic->text().isEmpty());
    for (const char16_t *name : {u"mnuFilePrint", u"mnuFileExportCurrent", u"mnuEditDisplaySelectAll",
                                 u"mnuEditDisplayFind", u"mnuEditHideEdit", u"mnuEditHideExport"})
        QVERIFY2(!s.action(QString::fromUtf16(name))->isEnabled(), qPrintable(QString::fromUtf16(name)));
    QVERIFY(s.action(u"mnuEditDisplayClear"_qs)->isEnabled());
    QVERIFY(s.action(u"mnuEditDisplay"_qs)->isEnabled());
}

void tst_Commands::wrapTogglesMarksAndMargin()
{
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(!w.state().wrap);
    QVERIFY(w.openOnPage(4, u"c"_qs));
    PageView *view = w.page()->view();
    QAction *pageWrap = s.action(u"mnuEditDisplayWrap"_qs);
    QAction *popupWrap = s.action(u"mnuEditHideWrap"_qs);
    QVERIFY(pageWrap->isChecked());
    QVERIFY(popupWrap->isChecked());

    // Off: no line is broken, the margin is the widest line.
    popupWrap->trigger();
    QVERIFY(w.state().wrap);
    QVERIFY(!pageWrap->isChecked());
    QVERIFY(!popupWrap->isChecked());
    QCOMPARE(view->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(view->rightMargin(), getTextWidth(view->storedText()));

    // On again: lines break 500 twips before the box's right edge.
    pageWrap->trigger();
    QVERIFY(!w.state().wrap);
    QVERIFY(pageWrap->isChecked());
    QVERIFY(popupWrap->isChecked());
    const qint32 margin = layout::toTwips(view->width()) - 500;
    QCOMPARE(view->rightMargin(), margin);
    QCOMPARE(view->lineWrapMode(), QTextEdit::FixedPixelWidth);
    QCOMPARE(view->lineWrapColumnOrWidth(), layout::toPixels(margin));

    // The last state is what the program saves on its way out.
    popupWrap->trigger();
    w.close();
    QVERIFY(s.t.lib().connection() == nullptr);
    larkspan::datastore::openDatabase(s.t.lib());
    QCOMPARE(s.t.scalar(u"SELECT wrap FROM tblWindowSize WHERE w_hID = 1"_qs).toBool(), true);
}

void tst_Commands::zoomCommandsActOnTheZoomText()
{
    StartedWindow s;
    QVERIFY(s.started);
    auto *zoom = qobject_cast<ZoomWindow *>(s.registry.window(ZoomWindowName));
    QVERIFY(zoom);
    zoom->setText(u"first\r\nsecond"_qs);

    s.action(u"mnuZoomHideSelect"_qs)->trigger();
    QCOMPARE(zoom->content()->selectionLength(), 13);
    s.action(u"mnuZoomHideCopy"_qs)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"first\nsecond"_qs);
    // Without a selection Copy leaves an empty clipboard.
    zoom->content()->selectStored(0, 0);
    s.action(u"mnuZoomHideCopy"_qs)->trigger();
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

    s.action(u"mnuZoomHideFind"_qs)->trigger();
    QCOMPARE(s.registry.requests.size(), 1);
    QCOMPARE(s.registry.requests.first().name, u"fFind"_qs);
    QCOMPARE(s.registry.requests.first().modality, Modality::Modal);
    QCOMPARE(s.registry.requests.first().values.value(u"findOwner"_qs).toInt(), 2);
}

void tst_Commands::helpOpensTheStartPage()
{
    StartedWindow s;
    QVERIFY(s.started);
    s.action(u"mnuHelpHelp"_qs)->trigger();
    QCOMPARE(s.t.messages.helpUrls, QStringList{QDir(s.t.folder()).filePath(u"help/default.htm"_qs)});
}

void tst_Commands::pageEditOpensAWindowOwnedByTheMainWindow()
{
    StartedWindow s(larkspan::testsupport::fillSmallLibrary, {});
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    // A procedure dialog of our own making, as the editing subsystem will register one.
    s.registry.registerWindow(u"fCode"_qs, [] { return new QWidget; });
    QVERIFY(w.openOnPage(1, u"c"_qs));
    // Registered after the menus were built, the item stays off: run the command itself.
    w.findChild<Commands *>()->editPageItem();
    QWidget *dialog = s.registry.loaded(u"fCode"_qs);
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(&w));
    QVERIFY(dialog->isWindow());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), u"Edit Procedure"_qs);
}

void tst_Commands::compactionKeepsEveryRowAndNoTemporaryFile()
{
    StartedWindow s;
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    // Something to reclaim: rows written and deleted again.
    for (int i = 0; i < 200; ++i)
        t.exec(u"INSERT INTO tblCode (codeName, code, classID) VALUES (?1, ?2, 3)"_qs,
               {u"gone%1"_qs.arg(i), QString(2000, u'x')});
    t.exec(u"DELETE FROM tblCode WHERE codeName LIKE 'gone%'"_qs);
    const QStringList tables{u"tblApplication"_qs, u"tblClass"_qs,   u"tblCode"_qs,
                             u"tblKeyword"_qs,     u"tblSearchWord"_qs, u"tblWindowSize"_qs,
                             u"tblLanguage"_qs,    u"tblSavedQuery"_qs};
    QMap<QString, int> before;
    for (const QString &table : tables)
        before.insert(table, t.count(table));
    const qint64 sizeBefore = QFileInfo(t.path()).size();
    // A temporary file left over from an earlier failed compaction.
    {
        QFile leftover(t.lib().compactionPath());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("left over");
    }
    t.messages.clear();

    s.action(u"mnuUtilityCompactDB"_qs)->trigger();
    QCOMPARE(t.messages.shownTexts(),
             QStringList{u"The database has been successfully compacted (and repaired if there were any errors)."_qs});
    QCOMPARE(t.messages.last().title, u"Larkspan Information"_qs);
    QVERIFY(!QFileInfo::exists(t.lib().compactionPath()));
    QCOMPARE(QDir(t.folder()).entryList({u"*.mde"_qs}, QDir::Files), QStringList{u"BVQ_JQ.mde"_qs});
    QVERIFY(t.lib().connection());
    QVERIFY(QFileInfo(t.path()).size() < sizeBefore);
    for (const QString &table : tables)
        QCOMPARE(t.count(table), before.value(table));
    // The program goes on working on the reopened library.
    QVERIFY(w.isVisible());
    QVERIFY(w.openOnPage(2, u"c"_qs));
    QCOMPARE(w.page()->view()->storedText(), u"Sub tokenize()\r\nEnd Sub"_qs);
}

void tst_Commands::compactionThatCannotReopenClosesTheProgram()
{
    StartedWindow s;
    QVERIFY(s.started);
    TempLibrary &t = s.t;
    MainWindow &w = *s.w;
    // The library disappears between the compaction and its reopening.
    t.lib().busyPointer = [&t](bool on) {
        if (!on)
            QFile::remove(t.path());
    };
    t.messages.clear();
    s.action(u"mnuUtilityCompactDB"_qs)->trigger();
    QVERIFY(t.lib().abortRequested);
    QVERIFY(t.messages.shownTexts().last().contains(u"Connection to Larkspan database failed."_qs));
    QVERIFY(!w.isVisible());
    QVERIFY(w.state().mainUnloaded);
}

QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
