// The contents pane: the menu items it switches and captions per node kind,
// opening a node by double-click and Enter, the reserved items' refusals,
// renaming in place, the tree popup and deleting from it.
#include "browser/contentspane.h"
#include "browser/keyedtree.h"
#include "browser/mainwindow.h"
#include "browser/nodekeys.h"
#include "browser/pageview.h"
#include "browser/pagewindow.h"
#include "browser/panewindow.h"
#include "browser/statuspanels.h"
#include "text/namelimits.h"
#include "panefixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

using namespace larkspan::browser;
using namespace larkspan::testsupport;

namespace {

// Contents on the left, favorites on the right.
const QString ContentsAndFavorites = u"leftChildIndex = 1, rightChildIndex = 4"_qs;

// The twelve items that follow the selected node.
const QStringList NodeItems = {u"mnuFileExportSel"_qs,   u"mnuFileExist"_qs,        u"mnuFileDelete"_qs,
                               u"mnuEditApp"_qs,         u"mnuEditClass"_qs,        u"mnuEditCode"_qs,
                               u"mnuClassHideEdit"_qs,   u"mnuClassHideExport"_qs,  u"mnuClassHideDelete"_qs,
                               u"mnuClassHideRename"_qs, u"mnuClassHideAdd"_qs,     u"mnuClassHideAddExist"_qs};

// Dereferences the looked-up pane without a check, so the caller must have started a window whose
// contents pane is loaded.
ContentsPane &paneOf(StartedWindow &s)
{
    return *contentsPaneOf(s.w->loadedPane(Pane::Contents));
}

QString caption(StartedWindow &s, const QString &item)
{
    // The raw action text is returned, mnemonic ampersands included, which is why the design
    // captions below expect "&Edit" and "Expor&t".
    return s.action(item)->text();
}

QStringList enabledItems(StartedWindow &s)
{
    // The result follows the fixed order of NodeItems, not the order in which items were enabled.
    // Every expected list compared against it must keep that order. For example, mnuEditApp comes
    // after mnuFileDelete and before mnuClassHideEdit.
    QStringList on;
    for (const QString &item : NodeItems) {
        if (s.w->menus().isEnabled(item))
            on << item;
    }
    return on;
}

// The node's row on the screen, its branch expanded and the tree in view.
QPoint nodePoint(KeyedTree &tree, const QString &key)
{
    // The branch is shown and scrolled into view first, since an item outside the viewport has no
    // usable rectangle to aim a click at.
    QTreeWidgetItem *item = tree.node(key);
    tree.scrollToItem(item);
    // The rectangle is in viewport coordinates, which is why callers send their mouse events to
    // tree.viewport() rather than to the tree itself.
    return tree.visualItemRect(item).center();
}

QLineEdit *openEditor(KeyedTree &tree)
{
    // The in-place label editor is looked up as a QLineEdit child of the viewport, so nullptr
    // means no edit is open. A closed editor can stay a child until the event loop deletes it,
    // which is why callers wait for it to vanish with QTRY_VERIFY.
    return tree.viewport()->findChild<QLineEdit *>();
}

} // namespace

// Each private slot runs as one test. A slot ending in _data supplies the rows, and the slot of
// the same name without that suffix runs once per row and fetches each column with QFETCH.
class tst_ContentsPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menusFollowTheNodeKind_data();
    void menusFollowTheNodeKind();
    void closeBoxDisablesAndShowingAgainRestores();
    void doubleClickOpensTheNode_data();
    void doubleClickOpensTheNode();
    void enterActsAsDoubleClickAndGoesNoFurther();
    void openingAProcedureRefreshesTheFavoriteTopic();
    void reservedLabelsCannotBeEdited_data();
    void reservedLabelsCannotBeEdited();
    void labelEditEnds_data();
    void labelEditEnds();
    void renameInPlaceThroughTheEditor();
    void refusedRenameKeepsTheLabelAndAsksOnce();
    void renameNotStoredEndsTheEdit_data();
    void renameNotStoredEndsTheEdit();
    void refusedEditClosesItsEditorOnce_data();
    void refusedEditClosesItsEditorOnce();
    void enterEndsARenameOnlyAndTheTopicFollows();
    void actionOnAnItemDeletedElsewhereDropsItsNode_data();
    void actionOnAnItemDeletedElsewhereDropsItsNode();
    void rightButtonPopsUpTheTreeMenu();
    void deleteFromThePopupAsksFirst();
};

void tst_ContentsPane::initTestCase()
{
    // Test mode points QStandardPaths at test-only locations, so whatever the window writes there
    // stays apart from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_ContentsPane::menusFollowTheNodeKind_data()
{
    // Each row may select a node before the one under test, selects its key (an empty key clears
    // the selection), and then names the node items that must be enabled and six captions that
    // must be shown.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("captions");   // Edit, Delete, Export, Add New, Add Existing (File and popup)

    // An application enables ten of the twelve node items: all except mnuEditClass and
    // mnuEditCode.
    const QStringList onApp = {u"mnuFileExportSel"_qs,   u"mnuFileExist"_qs,       u"mnuFileDelete"_qs,
                               u"mnuEditApp"_qs,         u"mnuClassHideEdit"_qs,   u"mnuClassHideExport"_qs,
                               u"mnuClassHideDelete"_qs, u"mnuClassHideRename"_qs, u"mnuClassHideAdd"_qs,
                               u"mnuClassHideAddExist"_qs};
    const QStringList appCaptions = {u"Edit Application"_qs, u"Delete Application"_qs, u"Export Application"_qs,
                                     u"Add New Class"_qs, u"Add Existing Class"_qs, u"Add Existing Class"_qs};
    // A class enables the same ten as an application, with mnuEditClass in place of mnuEditApp.
    const QStringList onClass = {u"mnuFileExportSel"_qs,   u"mnuFileExist"_qs,       u"mnuFileDelete"_qs,
                                 u"mnuEditClass"_qs,       u"mnuClassHideEdit"_qs,   u"mnuClassHideExport"_qs,
                                 u"mnuClassHideDelete"_qs, u"mnuClassHideRename"_qs, u"mnuClassHideAdd"_qs,
                                 u"mnuClassHideAddExist"_qs};
    const QStringList classCaptions = {u"Edit Class/Module"_qs, u"Delete Class/Module"_qs,
                                       u"Export Class/Module"_qs, u"Add New Procedure"_qs,
                                       u"Add Existing Procedure"_qs, u"Add Existing Procedure"_qs};
    // A procedure enables eight items. The two Add Existing items are off, yet their captions
    // below still name a procedure.
    const QStringList onCode = {u"mnuFileExportSel"_qs,  u"mnuFileDelete"_qs,       u"mnuEditCode"_qs,
                                u"mnuClassHideEdit"_qs,  u"mnuClassHideExport"_qs,  u"mnuClassHideDelete"_qs,
                                u"mnuClassHideRename"_qs, u"mnuClassHideAdd"_qs};
    const QStringList codeCaptions = {u"Edit Procedure"_qs, u"Delete Procedure"_qs, u"Export Procedure"_qs,
                                      u"Add New Procedure"_qs, u"Add Existing Procedure"_qs,
                                      u"Add Existing Procedure"_qs};
    // The design captions, which nothing has changed yet.
    const QStringList designCaptions = {u"&Edit"_qs, u"&Delete"_qs, u"Expor&t"_qs, u"Add New Application"_qs,
                                        u"Add Existing Class"_qs, u"Add Exi&sting"_qs};

    // With no node selected, only Add New stays enabled, and the captions are the ones the design
    // gives.
    QTest::newRow("nothing selected") << QString() << QString() << QStringList{u"mnuClassHideAdd"_qs}
                                      << designCaptions;
    QTest::newRow("application") << QString() << u"a2"_qs << onApp << appCaptions;
    // A reserved application expects exactly the menus and captions of an ordinary one. Its
    // refusal comes when it is opened, not in the menus.
    QTest::newRow("reserved application") << QString() << u"a1"_qs << onApp << appCaptions;
    QTest::newRow("class") << QString() << u"a2f2"_qs << onClass << classCaptions;
    QTest::newRow("reserved class") << QString() << u"a1f1"_qs << onClass << classCaptions;
    QTest::newRow("procedure") << QString() << u"a2f2c1"_qs << onCode << codeCaptions;
    QTest::newRow("procedure of the reserved class") << QString() << u"a1f1c3"_qs << onCode << codeCaptions;
    // Losing the selection recaptions Add New only; the kind captions stay.
    QStringList afterCode = codeCaptions;
    // Index 3 is the Add New caption. Only that entry goes back to naming an application, while
    // the others keep their procedure wording.
    afterCode[3] = u"Add New Application"_qs;
    // This row selects a procedure first and then clears the selection, to show which captions
    // survive the loss of a node.
    QTest::newRow("nothing after a procedure") << u"a2f2c1"_qs << QString() << QStringList{u"mnuClassHideAdd"_qs}
                                               << afterCode;
}

void tst_ContentsPane::menusFollowTheNodeKind()
{
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, captions);

    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // The earlier selection is made only for rows that give one, so most rows start from the
    // window as it was loaded.
    if (!before.isEmpty())
        s.selectNode(before);
    s.selectNode(key);

    QCOMPARE(enabledItems(s), enabled);
    // The order here must match the captions column: Edit, Delete, Export, Add New, then the File
    // menu's and the popup's Add Existing.
    const QStringList shown = {caption(s, u"mnuClassHideEdit"_qs),   caption(s, u"mnuClassHideDelete"_qs),
                               caption(s, u"mnuClassHideExport"_qs), caption(s, u"mnuClassHideAdd"_qs),
                               caption(s, u"mnuFileExist"_qs),       caption(s, u"mnuClassHideAddExist"_qs)};
    QCOMPARE(shown, captions);

    // The click made the node the current selection.
    const BrowserState &state = s.w->state();
    // The three IDs start at zero, so a row with an empty key expects all three state IDs to be
    // zero. Otherwise they must equal the parts splitNodeKey reads from the key.
    int app = 0;
    int cls = 0;
    int code = 0;
    // splitNodeKey is handed the message sink, so the empty check after it covers any notice
    // raised while parsing the key as well as any raised by the selection.
    if (!key.isEmpty())
        splitNodeKey(key, app, cls, code, s.t.messages);
    QCOMPARE(QList<int>({state.currentAppID, state.currentClassID, state.currentCodeID}), QList<int>({app, cls, code}));
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_ContentsPane::closeBoxDisablesAndShowingAgainRestores()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.selectNode(u"a2f2"_qs);
    QVERIFY(s.w->menus().isEnabled(u"mnuEditClass"_qs));

    // The pane is closed through its own window, as its close box would do, and the state records
    // that the contents are hidden.
    s.w->loadedPane(Pane::Contents)->close();
    QVERIFY(!s.w->state().contentsShown);
    // Only these seven items are checked while the pane is hidden. The remaining mnuClassHide
    // items are not asserted here.
    for (const QString &item : {u"mnuFileExportSel"_qs, u"mnuFileExist"_qs, u"mnuFileDelete"_qs, u"mnuEditApp"_qs,
                                u"mnuEditClass"_qs, u"mnuEditCode"_qs, u"mnuClassHideEdit"_qs})
        QVERIFY2(!s.w->menus().isEnabled(item), qPrintable(item));

    // The status bar brings the pane back, and the menus follow its node again.
    s.w->statusPanelClicked(StatusPanel::Contents);
    QVERIFY(s.w->state().contentsShown);
    // The expected list equals the class list from menusFollowTheNodeKind_data, because a2f2 is
    // still the selected node after the pane comes back.
    QCOMPARE(enabledItems(s),
             QStringList({u"mnuFileExportSel"_qs, u"mnuFileExist"_qs, u"mnuFileDelete"_qs, u"mnuEditClass"_qs,
                          u"mnuClassHideEdit"_qs, u"mnuClassHideExport"_qs, u"mnuClassHideDelete"_qs,
                          u"mnuClassHideRename"_qs, u"mnuClassHideAdd"_qs, u"mnuClassHideAddExist"_qs}));
}

void tst_ContentsPane::doubleClickOpensTheNode_data()
{
    QTest::addColumn<QString>("key");
    // A class opens on the page just as a procedure does, with its own tag. An application leaves
    // the page closed and asks for the fApplication window instead.
    QTest::addColumn<QString>("tag");        // the page's tag afterwards
    QTest::addColumn<QString>("request");    // the window asked for, if any
    QTest::addColumn<QString>("refusal");    // the notice, if any

    QTest::newRow("procedure") << u"a2f2c1"_qs << u"c1"_qs << QString() << QString();
    QTest::newRow("procedure of the reserved class") << u"a1f1c3"_qs << u"c3"_qs << QString() << QString();
    QTest::newRow("class") << u"a2f2"_qs << u"f2"_qs << QString() << QString();
    QTest::newRow("application") << u"a2"_qs << QString() << u"fApplication"_qs << QString();
    // Both reserved rows open nothing and ask for nothing. They only show their notice.
    QTest::newRow("reserved class") << u"a1f1"_qs << QString() << QString()
                                    << u"You cannot view or edit this class."_qs;
    QTest::newRow("reserved application") << u"a1"_qs << QString() << QString()
                                          << u"You cannot view or edit this application."_qs;
}

void tst_ContentsPane::doubleClickOpensTheNode()
{
    QFETCH(QString, key);
    QFETCH(QString, tag);
    QFETCH(QString, request);
    QFETCH(QString, refusal);

    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // The page is closed: opening an item brings it back.
    s.w->page()->close();
    QVERIFY(!s.w->state().pageShown);
    s.selectNode(key);
    KeyedTree &tree = s.tree();
    // A double-click arrives after the press of its first click.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, nodePoint(tree, key));
    // The point is computed again for the second event rather than reused from the press.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, nodePoint(tree, key));

    PageView *page = s.w->page()->view();
    QCOMPARE(page->tag(), tag);
    QCOMPARE(s.w->state().pageShown, !tag.isEmpty());
    if (!tag.isEmpty())
        QVERIFY(!page->storedText().isEmpty());
    // At most one window request may follow, and only the application row makes one.
    QCOMPARE(s.registry.requests.size(), request.isEmpty() ? 0 : 1);
    if (!request.isEmpty()) {
        const WindowRequest &r = s.registry.requests.first();
        QCOMPARE(r.name, request);
        // The requested editor is modeless and carries the application's ID, which is 2 for key
        // a2.
        QCOMPARE(r.caption, u"Edit Application"_qs);
        QCOMPARE(r.modality, Modality::Modeless);
        QCOMPARE(r.appID, 2);
    }
    if (refusal.isEmpty()) {
        QVERIFY(s.t.messages.shown.isEmpty());
    } else {
        // shownTexts must hold exactly the one refusal, so no second notice may accompany it.
        QCOMPARE(s.t.messages.shownTexts(), QStringList{refusal});
        QCOMPARE(s.t.messages.last().title, u"Larkspan Information"_qs);
    }
}

void tst_ContentsPane::enterActsAsDoubleClickAndGoesNoFurther()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.selectNode(u"a2f2c2"_qs);
    KeyedTree &tree = s.tree();
    // The spy counts itemActivated signals from the tree. A count of zero shows that the pane
    // handles the Return key before the tree's own activation runs.
    QSignalSpy activated(&tree, &QTreeWidget::itemActivated);
    QTest::keyClick(&tree, Qt::Key_Return);
    // The selected procedure, c2, is now on the page.
    QCOMPARE(s.w->page()->view()->tag(), u"c2"_qs);
    QCOMPARE(activated.count(), 0);   // the tree never saw the key

    // The keypad's Enter is swallowed in the same way as Return.
    QTest::keyClick(&tree, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(activated.count(), 0);
    // Other keys still move through the tree.
    QTest::keyClick(&tree, Qt::Key_Up);
    // Up moves the selection from c2 to c1, and the state's code ID follows it. This shows the key
    // filter only takes the Enter keys.
    QCOMPARE(tree.selectedKey(), u"a2f2c1"_qs);
    QCOMPARE(s.w->state().currentCodeID, 1);
}

void tst_ContentsPane::openingAProcedureRefreshesTheFavoriteTopic()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // This is checked first because the topic field is looked up inside the loaded favorites pane.
    QVERIFY(s.w->state().bookmarkShown);
    auto *topic = s.w->loadedPane(Pane::Bookmark)->findChild<QLineEdit *>(u"txtFavorite"_qs);
    s.selectNode(u"a2f2c2"_qs);
    paneOf(s).openSelected();
    // Opening a procedure puts its name into the favorites topic. Opening a class puts in the
    // class's name, as the next check shows.
    QCOMPARE(topic->text(), u"tokenize"_qs);
    s.selectNode(u"a2f2"_qs);
    paneOf(s).openSelected();
    QCOMPARE(topic->text(), u"Parser"_qs);
    // A class without text shows an empty page, and so no topic to add.
    s.selectNode(u"a4f4"_qs);
    paneOf(s).openSelected();
    QCOMPARE(topic->text(), QString());
}

void tst_ContentsPane::reservedLabelsCannotBeEdited_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("editable");

    // Each key is tried once with F2 and once with the popup's Rename, and editable says whether
    // an editor may open either way.
    QTest::newRow("reserved application") << u"a1"_qs << false;
    QTest::newRow("reserved class") << u"a1f1"_qs << false;
    // The names guard, not the identifiers.
    QTest::newRow("reserved name in other letters") << u"a2f5"_qs << false;
    QTest::newRow("ordinary class") << u"a2f3"_qs << true;
    // A procedure is editable even when it sits under the reserved class.
    QTest::newRow("procedure of the reserved class") << u"a1f1c3"_qs << true;
}

void tst_ContentsPane::reservedLabelsCannotBeEdited()
{
    QFETCH(QString, key);
    QFETCH(bool, editable);

    StartedWindow s(smallLibraryWith(ContentsAndFavorites, [](TempLibrary &t) {
                        // The extra class goes under application 2, alongside the ordinary
                        // classes.
                        t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) "
                               "VALUES (5, 'CLASS/MODULE undefined', 2, 1)"_qs);
                    }),
                    paneWindowNames());
    QVERIFY(s.started);
    s.selectNode(key);
    KeyedTree &tree = s.tree();
    // The label is kept so the final check can show that neither attempt changed the node's text.
    const QString label = tree.node(key)->text(0);

    // F2, and the popup's Rename, which tells why it refuses.
    QTest::keyClick(&tree, Qt::Key_F2);
    QCOMPARE(openEditor(tree) != nullptr, editable);
    // Any editor that did open is cancelled with Escape, so no name is stored.
    if (QLineEdit *editor = openEditor(tree))
        QTest::keyClick(editor, Qt::Key_Escape);
    // The test waits for the cancelled editor to go, so it cannot be counted as an editor opened
    // by Rename.
    QTRY_VERIFY(!openEditor(tree));
    s.action(u"mnuClassHideRename"_qs)->trigger();
    QCOMPARE(openEditor(tree) != nullptr, editable);
    QCOMPARE(s.t.messages.shownTexts(), editable ? QStringList() : QStringList{u"You cannot edit this name."_qs});
    if (QLineEdit *editor = openEditor(tree))
        QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(tree.node(key)->text(0), label);
}

void tst_ContentsPane::labelEditEnds_data()
{
    QTest::addColumn<QString>("newText");
    // kept is the value afterLabelEdit returns: true when the label keeps its old text because the
    // new one was refused.
    QTest::addColumn<bool>("kept");          // the label keeps its old text
    QTest::addColumn<QString>("stored");     // the class's name in the library afterwards
    QTest::addColumn<QString>("box");        // the notice, if any

    // 256 characters is one over the limit and is refused with a notice, while 255 is accepted and
    // stored whole.
    const QString tooLong(256, u'x');
    const QString longest(255, u'y');
    // An empty name is refused silently, and the class keeps the name Parser.
    QTest::newRow("empty") << QString() << true << u"Parser"_qs << QString();
    QTest::newRow("256 characters") << tooLong << true << u"Parser"_qs
                                    << u"The name you specified is too long (over 255 characters)."_qs;
    QTest::newRow("255 characters") << longest << false << longest << QString();
    // A sister class in the same application is named "empty", so the clash is with that name.
    QTest::newRow("name of a sister class") << u"empty"_qs << true << u"Parser"_qs
                                            << u"Cannot rename: A class with the name you specified already exists "
                                               "in this application. Specify a different class name."_qs;
    QTest::newRow("new name") << u"Lexer"_qs << false << u"Lexer"_qs << QString();
    // The apostrophe must reach the library literally, with nothing lost from the name.
    QTest::newRow("apostrophe") << u"Parser's"_qs << false << u"Parser's"_qs << QString();
}

void tst_ContentsPane::labelEditEnds()
{
    QFETCH(QString, newText);
    QFETCH(bool, kept);
    QFETCH(QString, stored);
    QFETCH(QString, box);

    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.selectNode(u"a2f2"_qs);
    // afterLabelEdit is called directly with the node and the text, bypassing the editor, and its
    // result must match kept.
    QCOMPARE(paneOf(s).afterLabelEdit(s.tree().node(u"a2f2"_qs), newText), kept);
    // Class 2 is node a2f2, whose stored name starts as Parser.
    QCOMPARE(s.t.scalar(u"SELECT className FROM tblClass WHERE classID = 2"_qs).toString(), stored);
    QCOMPARE(s.t.messages.shownTexts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty()) {
        QCOMPARE(s.t.messages.last().title, u"Larkspan Information"_qs);
        QCOMPARE(s.t.messages.last().style & 16, 16);   // a critical box
    }
}

void tst_ContentsPane::renameInPlaceThroughTheEditor()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.selectNode(u"a2f2c2"_qs);
    // The Rename action opens the editor over the selected procedure, prefilled with its current
    // name.
    s.action(u"mnuClassHideRename"_qs)->trigger();
    KeyedTree &tree = s.tree();
    QLineEdit *editor = openEditor(tree);
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"tokenize"_qs);
    // Selecting all first makes the typed text replace the old name instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, u"lex"_qs);
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the edit, and the test waits for the editor to close before checking the
    // label and the tblCode row.
    QTRY_VERIFY(!openEditor(tree));
    QCOMPARE(tree.node(u"a2f2c2"_qs)->text(0), u"lex"_qs);
    QCOMPARE(s.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 2"_qs).toString(), u"lex"_qs);
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_ContentsPane::refusedRenameKeepsTheLabelAndAsksOnce()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // The window is shown and made active so that the key events and the tree's focus behave as
    // they would for a user.
    s.w->show();
    QApplication::setActiveWindow(s.w.get());
    s.selectNode(u"a2f2c2"_qs);
    KeyedTree &tree = s.tree();
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F2);
    QLineEdit *editor = openEditor(tree);
    QVERIFY(editor);
    // "parse" is already taken by c1, so the clash is found regardless of letter case.
    editor->setText(u"PARSE"_qs);   // the sister procedure, in other letters
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor(tree));
    QCOMPARE(tree.node(u"a2f2c2"_qs)->text(0), u"tokenize"_qs);
    QCOMPARE(s.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 2"_qs).toString(), u"tokenize"_qs);
    // The refusal must be shown exactly once, even though Return and the editor's closing could
    // each end the edit.
    QCOMPARE(s.t.messages.shownTexts().size(), 1);
    QVERIFY(s.t.messages.shownTexts().first().startsWith(u"Cannot rename: A procedure"_qs));
}

// A name the library cannot store just now (an import owns its writing, or
// another program writes) is refused with a box that says nothing was
// saved: the edit ends there, the label shows the stored name, and nothing
// of the edit is stored later, when the library is free again and the
// editor would lose the focus or be committed once more.
void tst_ContentsPane::renameNotStoredEndsTheEdit_data()
{
    // Each row blocks the library in one of two ways and ends the edit in one of two ways, giving
    // four combinations.
    QTest::addColumn<bool>("importRuns");   // else another program writes
    QTest::addColumn<bool>("enter");        // else a commit alone, as on a focus loss

    QTest::newRow("import, Enter") << true << true;
    QTest::newRow("import, commit") << true << false;
    QTest::newRow("other program, Enter") << false << true;
    QTest::newRow("other program, commit") << false << false;
}

void tst_ContentsPane::renameNotStoredEndsTheEdit()
{
    QFETCH(bool, importRuns);
    QFETCH(bool, enter);

    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.w->show();
    QApplication::setActiveWindow(s.w.get());
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    larkspan::datastore::Connection &db = *s.t.lib().connection();
    // A short busy timeout makes the window's connection give up on the locked library quickly, so
    // the rename fails within the test.
    db.setBusyTimeout(50);
    std::optional<larkspan::datastore::LongRun> run;
    std::optional<larkspan::datastore::LongRun::Pause> pause;
    std::unique_ptr<larkspan::datastore::Connection> other;
    if (importRuns) {
        // The Pause is built from the LongRun, so it must be released before the run, as happens
        // further down.
        run.emplace(&db);
        pause.emplace(*run);
    } else {
        // A second connection on the same file begins an immediate transaction, which reserves the
        // database for writing and holds it uncommitted until the COMMIT below.
        auto opened = larkspan::datastore::Connection::open(s.t.path());
        QVERIFY(opened);
        other = std::move(*opened);
        QVERIFY(other->executeScript(u"BEGIN IMMEDIATE; INSERT INTO tblCommonWord (commonWord) VALUES ('busy')"_qs));
    }
    KeyedTree &tree = s.tree();
    const QString name = u"SELECT codeName FROM tblCode WHERE codeID = 2"_qs;
    // Only an editor still set as the node's index widget counts here, not just any line edit left
    // in the viewport.
    const auto editorOfNode = [&tree] {
        return qobject_cast<QLineEdit *>(tree.indexWidget(tree.indexFromItem(tree.node(u"a2f2c2"_qs))));
    };
    // The delegate's commitData signal is emitted by hand to stand for a commit without Return, as
    // a focus loss would cause.
    QAbstractItemDelegate *delegate = tree.itemDelegate();

    s.selectNode(u"a2f2c2"_qs);
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F2);
    // QPointer turns null once the editor is deleted, so the checks below never touch a freed
    // widget.
    QPointer<QLineEdit> editor = editorOfNode();
    QVERIFY(editor);
    editor->setText(u"lex"_qs);
    if (enter)
        QTest::keyClick(editor, Qt::Key_Return);
    else
        emit delegate->commitData(editor);
    // The test waits until exactly one notice has arrived, whichever way the edit ended.
    QTRY_COMPARE(s.t.messages.shown.size(), 1);   // the user was told
    if (importRuns)
        QCOMPARE(s.t.messages.shownTexts().first(), larkspan::datastore::WriteRefusedText);
    // The edit is over: no editor on the node, now or once the event loop ran.
    QTRY_VERIFY(!editor || !editor->isVisible());
    // Letting the event loop run for a while shows that no deferred step reopens an editor on the
    // node.
    QTest::qWait(50);
    QVERIFY(!editorOfNode());
    QCOMPARE(tree.node(u"a2f2c2"_qs)->text(0), u"tokenize"_qs);
    QCOMPARE(s.t.scalar(name).toString(), u"tokenize"_qs);

    // The library is free again; whatever would commit the edit now finds none.
    pause.reset();
    run.reset();
    if (other)
        QVERIFY(other->executeScript(u"COMMIT"_qs));
    // A stale editor that still exists is committed once more. It must find no edit left to store.
    if (editor)
        emit delegate->commitData(editor);
    if (QLineEdit *open = editorOfNode()) {
        emit delegate->commitData(open);
        open->clearFocus();
    }
    // Moving the focus to the favorites field would take the focus from any remaining editor and
    // commit it.
    s.w->loadedPane(Pane::Bookmark)->findChild<QLineEdit *>(u"txtFavorite"_qs)->setFocus();
    QTest::qWait(50);
    // After the wait, the stored name, the label and the single notice must all be as they were
    // before the library was freed.
    QCOMPARE(s.t.scalar(name).toString(), u"tokenize"_qs);
    QCOMPARE(tree.node(u"a2f2c2"_qs)->text(0), u"tokenize"_qs);
    QCOMPARE(s.t.messages.shown.size(), 1);
}

// A node whose item another program deleted: a rename in place stores
// nothing and opening it shows nothing; either says so once, and the node
// leaves the tree.
void tst_ContentsPane::actionOnAnItemDeletedElsewhereDropsItsNode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("deletion");
    QTest::addColumn<bool>("rename");   // else the node is opened
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("title");
    // Code 2 is node a2f2c2, class 3 is node a2f3, and application 3 is node a3.
    const QString deleteCode = u"DELETE FROM tblCode WHERE codeID = 2"_qs;
    const QString deleteClass = u"DELETE FROM tblClass WHERE classID = 3"_qs;
    const QString codeGone = u"This code snippet has been deleted."_qs;
    const QString info = u"Larkspan Information"_qs;
    QTest::newRow("procedure, rename") << u"a2f2c2"_qs << deleteCode << true << codeGone << info;
    QTest::newRow("class, rename") << u"a2f3"_qs << deleteClass << true << u"This class has been deleted."_qs << info;
    QTest::newRow("application, rename") << u"a3"_qs << u"DELETE FROM tblApplication WHERE appID = 3"_qs << true
                                         << u"This application has been deleted."_qs << info;
    // The page's own words, for a class too.
    QTest::newRow("procedure, open") << u"a2f2c2"_qs << deleteCode << false << codeGone << u"Larkspan"_qs;
    // Opening a deleted class gives the procedure's sentence under the title Larkspan, not the
    // class's own sentence.
    QTest::newRow("class, open") << u"a2f3"_qs << deleteClass << false << codeGone << u"Larkspan"_qs;
}

void tst_ContentsPane::actionOnAnItemDeletedElsewhereDropsItsNode()
{
    QFETCH(QString, key);
    QFETCH(QString, deletion);
    QFETCH(bool, rename);
    QFETCH(QString, sentence);
    QFETCH(QString, title);
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    KeyedTree &tree = s.tree();
    s.selectNode(key);
    // The deletion goes through a separate connection, so the window's tree still shows the node
    // when the action starts.
    auto other = larkspan::datastore::Connection::open(s.t.path());
    QVERIFY(other);
    QVERIFY((*other)->execute(deletion).ok());

    if (rename) {
        // startLabelEdit reports whether an edit began, and it must begin here because the window
        // does not yet know the row is gone.
        QVERIFY(paneOf(s).startLabelEdit());
        QLineEdit *editor = openEditor(tree);
        QVERIFY(editor);
        editor->setText(u"lex"_qs);
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        paneOf(s).openSelected();
    }
    // The node leaves the tree after the action, so the test waits for that to happen.
    QTRY_VERIFY(!tree.contains(key));
    QVERIFY(!openEditor(tree));
    QCOMPARE(s.t.messages.shownTexts(), QStringList{sentence});
    QCOMPARE(s.t.messages.last().title, title);
    if (rename)
        QCOMPARE(s.t.messages.last().style & 16, 16);
    // No procedure anywhere may end up named lex. In the rows that only open the node, this holds
    // trivially.
    QCOMPARE(s.t.scalar(u"SELECT COUNT(*) FROM tblCode WHERE codeName = 'lex'"_qs).toInt(), 0);
}

// Whatever ends an edit the pane refuses (Enter, Tab, the focus going
// elsewhere), the editor is closed once: a second close of an editor the
// view has let go makes Qt warn. The refusals: a clash, an empty or too
// long name, and a procedure another copy of the program deleted.
void tst_ContentsPane::refusedEditClosesItsEditorOnce_data()
{
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("road");      // "enter", "tab" or "focus"
    // When deleted is set, the procedure is removed only after the editor has opened, so the edit
    // starts on a live row.
    QTest::addColumn<bool>("deleted");      // another copy deleted the procedure first
    QTest::addColumn<QString>("box");       // the notice, if any

    const QString clash = u"Cannot rename: A procedure with the name you specified already exists in this class. "
                          "Specify a different procedure name."_qs;
    QTest::newRow("sister's name, Enter") << u"PARSE"_qs << u"enter"_qs << false << clash;
    QTest::newRow("sister's name, Tab") << u"PARSE"_qs << u"tab"_qs << false << clash;
    QTest::newRow("sister's name, focus elsewhere") << u"PARSE"_qs << u"focus"_qs << false << clash;
    // An empty name is refused without a notice, so this row expects no box at all.
    QTest::newRow("empty, Enter") << QString() << u"enter"_qs << false << QString();
    QTest::newRow("too long, focus elsewhere")
        << QString(256, u'x') << u"focus"_qs << false << larkspan::text::NameTooLongText;
    const QString gone = u"This code snippet has been deleted."_qs;
    QTest::newRow("deleted by another copy, Enter") << u"lex"_qs << u"enter"_qs << true << gone;
    QTest::newRow("deleted by another copy, focus elsewhere") << u"lex"_qs << u"focus"_qs << true << gone;
}

void tst_ContentsPane::refusedEditClosesItsEditorOnce()
{
    QFETCH(QString, newText);
    QFETCH(QString, road);
    QFETCH(bool, deleted);
    QFETCH(QString, box);
    // The warning check is registered before the window starts, so any second close during the
    // whole test fails it.
    QTest::failOnWarning(QRegularExpression(u"does not belong to this view"_qs));

    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.w->show();
    QApplication::setActiveWindow(s.w.get());
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    KeyedTree &tree = s.tree();
    s.selectNode(u"a2f2c2"_qs);
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F2);
    // QPointer lets the test hold the editor without touching it after the view deletes it.
    QPointer<QLineEdit> editor = openEditor(tree);
    QVERIFY(editor);
    if (deleted) {
        auto other = larkspan::datastore::Connection::open(s.t.path());
        QVERIFY(other);
        QVERIFY((*other)->executeScript(u"DELETE FROM tblCode WHERE codeID = 2"_qs));
    }
    editor->setText(newText);
    // Enter commits the edit in the editor, Tab moves away from it, and the last road takes the
    // focus away to the favorites field.
    if (road == u"enter")
        QTest::keyClick(editor, Qt::Key_Return);
    else if (road == u"tab")
        QTest::keyClick(editor, Qt::Key_Tab);
    else
        s.w->loadedPane(Pane::Bookmark)->findChild<QLineEdit *>(u"txtFavorite"_qs)->setFocus();
    // The test waits for the editor to go, then waits again to show that no later event opens
    // another one.
    QTRY_VERIFY(!openEditor(tree));
    QTest::qWait(50);
    QVERIFY(!openEditor(tree));
    // Each refusal gives at most its one notice. The empty name gives none.
    QCOMPARE(s.t.messages.shownTexts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (deleted) {
        QVERIFY(!tree.node(u"a2f2c2"_qs));   // the gone procedure's node left the tree
    } else {
        // A refused rename leaves both the label and the stored name at tokenize.
        QCOMPARE(tree.node(u"a2f2c2"_qs)->text(0), u"tokenize"_qs);
        QCOMPARE(s.t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 2"_qs).toString(), u"tokenize"_qs);
    }
}

// Enter in the label's editor ends the edit and opens nothing; a rename of
// the item on the page carries its title to the favorites pane.
void tst_ContentsPane::enterEndsARenameOnlyAndTheTopicFollows()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    KeyedTree &tree = s.tree();
    auto *topic = s.w->loadedPane(Pane::Bookmark)->findChild<QLineEdit *>(u"txtFavorite"_qs);
    // A failed check inside the lambda returns only from the lambda, so the test goes on after
    // that call.
    const auto rename = [&](const QString &key, const QString &name) {
        s.selectNode(key);
        QVERIFY(paneOf(s).startLabelEdit());
        QLineEdit *editor = openEditor(tree);
        QVERIFY(editor);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!openEditor(tree));
        QCOMPARE(tree.node(key)->text(0), name);
    };
    s.selectNode(u"a2f2c1"_qs);
    // Procedure c1 is put on the page, which makes its name, parse, the favorites topic.
    paneOf(s).openSelected();
    QCOMPARE(topic->text(), u"parse"_qs);

    // c2 is not on the page, so renaming it leaves both the page and the topic alone.
    rename(u"a2f2c2"_qs, u"lex"_qs);
    QCOMPARE(s.w->page()->view()->tag(), u"c1"_qs);   // the renamed procedure was not opened
    QCOMPARE(topic->text(), u"parse"_qs);
    // Renaming an application must not request its editor window.
    rename(u"a2"_qs, u"Alpha Two"_qs);
    QVERIFY(s.registry.requests.isEmpty());            // nor the application editor asked for
    // Renaming the item that is on the page carries the new name to the topic field and to the
    // state's current topic.
    rename(u"a2f2c1"_qs, u"parseAll"_qs);
    QCOMPARE(s.w->page()->view()->tag(), u"c1"_qs);
    QCOMPARE(topic->text(), u"parseAll"_qs);
    QCOMPARE(s.w->state().currentTopic, u"parseAll"_qs);
    QVERIFY(s.t.messages.shown.isEmpty());
}

void tst_ContentsPane::rightButtonPopsUpTheTreeMenu()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    s.w->show();
    KeyedTree &tree = s.tree();
    // mnuClassHide is the popup the tree shows on the right button. The rest of the test checks
    // its items and captions.
    QMenu *menu = s.w->menus().menu(u"mnuClassHide"_qs);

    // Empty space with no node selected: only Add New, for an application.
    s.selectNode(QString());
    // An invalid index aims the click at empty space below the nodes.
    rightClick(tree, QModelIndex());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(caption(s, u"mnuClassHideAdd"_qs), u"Add New Application"_qs);
    QCOMPARE(enabledItems(s), QStringList{u"mnuClassHideAdd"_qs});
    // A screenshot of the window with the menu open is saved under this name.
    saveShotWithMenu(*s.w, *menu, u"contents-popup-nothing-selected"_qs);
    menu->hide();

    // The right button on a node selects it first; the menu then names its kind.
    const QList<std::pair<QString, QString>> nodes = {{u"a2"_qs, u"Edit Application"_qs},
                                                      {u"a2f2"_qs, u"Edit Class/Module"_qs},
                                                      {u"a2f2c1"_qs, u"Edit Procedure"_qs}};
    // Selecting the procedure expands its branch so every node in the list can be clicked.
    // Clearing the selection afterwards means each right click must do the selecting.
    s.selectNode(u"a2f2c1"_qs);   // expands the branch
    s.selectNode(QString());
    for (const auto &[key, editCaption] : nodes) {
        rightClick(tree, tree.indexFromItem(tree.node(key)));
        QTRY_VERIFY(menu->isVisible());
        // The right button moved the selection to the clicked node before the menu opened.
        QCOMPARE(tree.selectedKey(), key);
        QCOMPARE(caption(s, u"mnuClassHideEdit"_qs), editCaption);
        QVERIFY(s.w->menus().isEnabled(u"mnuClassHideEdit"_qs));
        saveShotWithMenu(*s.w, *menu, u"contents-popup-"_qs + key);
        menu->hide();
    }
    // The popup is no menu of the bar.
    QVERIFY(!s.w->menuBar()->actions().contains(menu->menuAction()));
}

void tst_ContentsPane::deleteFromThePopupAsksFirst()
{
    StartedWindow s(smallLibraryWith(ContentsAndFavorites), paneWindowNames());
    QVERIFY(s.started);
    // The index pane's list model holds the words that can be looked up. listed asks it for one
    // exact match of a word, starting from the first row.
    const QAbstractItemModel *index = indexList(s.w->paneWindow(Pane::Index))->model();
    const auto listed = [index](const QString &word) {
        return !index->match(index->index(0, 0), Qt::DisplayRole, word, 1, Qt::MatchExactly).isEmpty();
    };
    QVERIFY(listed(u"lexing"_qs));
    s.selectNode(u"a2f2"_qs);
    QCOMPARE(caption(s, u"mnuClassHideDelete"_qs), u"Delete Class/Module"_qs);

    // This queued answer makes the question leave the class in place, as the checks after it show.
    s.t.messages.answers = {7};
    s.action(u"mnuClassHideDelete"_qs)->trigger();
    QCOMPARE(s.t.messages.shownTexts(), QStringList{u"Are you sure you want to delete the class 'Parser'?"_qs});
    QCOMPARE(s.t.messages.last().title, u"Larkspan Question"_qs);
    // Class 2, Parser, holds two procedures, and both are still there after the first answer.
    QCOMPARE(s.t.count(u"tblCode WHERE classID = 2"_qs), 2);
    QVERIFY(s.tree().contains(u"a2f2"_qs));

    // The messages are cleared so that the question and the final notice of the second round can
    // be read on their own.
    s.t.messages.clear();
    // This second answer lets the deletion go ahead, and it removes the class's procedures and
    // both nodes.
    s.t.messages.answers = {6};
    s.action(u"mnuClassHideDelete"_qs)->trigger();
    QCOMPARE(s.t.count(u"tblClass WHERE classID = 2"_qs), 0);
    QCOMPARE(s.t.count(u"tblCode WHERE classID = 2"_qs), 0);
    QVERIFY(!s.tree().contains(u"a2f2"_qs));
    QVERIFY(!s.tree().contains(u"a2f2c1"_qs));
    // The words only the class's procedures carried left the index with them.
    QVERIFY(!listed(u"lexing"_qs));
    // A word that is still carried elsewhere stays in the index after the deletion.
    QVERIFY(listed(u"shared"_qs));
    QCOMPARE(s.t.messages.shownTexts().last(), u"'Parser' has been successfully deleted."_qs);
    QVERIFY(s.t.messages.unexpected.isEmpty());
}

// QTEST_MAIN creates the application object and runs every test slot of the class in the order
// they are declared.
QTEST_MAIN(tst_ContentsPane)
#include "tst_contentspane.moc"
