// The main window's menus: the whole tree with captions, shortcuts and
// separators; which items the shown panes and the page offer; a menu that
// is switched off takes its shortcuts with it.
#include "browser/indexpane.h"
#include "browser/menutree.h"
#include "browser/pagemenus.h"
#include "browser/pageview.h"
#include "browser/statuspanels.h"
#include "commandfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTest>

using namespace larkspan::browser;
using larkspan::testsupport::StartedWindow;
using larkspan::testsupport::TempLibrary;

namespace {

// One line per menu entry, in display order: "menu > item | caption | shortcut",
// a separator as "menu > name | -", a submenu's entries below it.
void describe(const QMenu &menu, const QString &path, QStringList &out)
{
    // Walks the menu's actions in the order they are shown. Each line's path grows by the action's
    // object name, so a nested item reads like "mnuEdit > mnuEditDisplay > mnuEditDisplayCopy".
    for (const QAction *a : menu.actions()) {
        const QString where = path + u" > "_qs + a->objectName();
        // A separator gets a dash in place of caption and shortcut, so only its name and its
        // position are compared.
        if (a->isSeparator()) {
            out << where + u" | -"_qs;
            continue;
        }
        // PortableText writes shortcuts as "Ctrl+I" on every platform. An action without a
        // shortcut writes nothing, which is why most ExpectedTree lines end in "| ".
        out << where + u" | "_qs + a->text() + u" | "_qs + a->shortcut().toString(QKeySequence::PortableText);
        // Recursing right after the item puts a submenu's entries directly below the line that
        // opens it, as ExpectedTree lists them.
        if (a->menu())
            describe(*a->menu(), where, out);
    }
}

// Compared in order with QCOMPARE, so any of these fails the test: moving an item, renaming an
// object (misspelt names such as mnuFileSepartor included), or changing a caption or its &
// mnemonic. The bar menus come first in bar order, then the context menus in ContextMenus order.
const QStringList ExpectedTree{
    u"mnuFile > mnuFileNew | &New | "_qs,
    u"mnuFile > mnuFileNew > mnuFileNewApp | &Application | "_qs,
    u"mnuFile > mnuFileNew > mnuFileNewClass | Clas&s | "_qs,
    u"mnuFile > mnuFileNew > mnuFileNewCode | Pr&ocedure | "_qs,
    u"mnuFile > mnuFileS2 | -"_qs,
    u"mnuFile > mnuFileImport | &Import from Code File | Ctrl+I"_qs,
    u"mnuFile > mnuFileExportCurrent | Expor&t Current Code | Ctrl+T"_qs,
    u"mnuFile > mnuFileExportSel | Expo&rt Selected Content | Ctrl+R"_qs,
    u"mnuFile > mnuFileS1 | -"_qs,
    u"mnuFile > mnuFileExist | Add Existing Class | "_qs,
    u"mnuFile > mnuFileS3 | -"_qs,
    u"mnuFile > mnuFileDelete | &Delete Selected Content | "_qs,
    u"mnuFile > mnuFileSepartor | -"_qs,
    u"mnuFile > mnuFilePrint | &Print Results | Ctrl+P"_qs,
    u"mnuFile > mnuFileSepartor2 | -"_qs,
    u"mnuFile > mnuFileExit | E&xit | Ctrl+X"_qs,
    u"mnuEdit > mnuEditDisplay | Page | "_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditDisplayCopy | &Copy | Ctrl+C"_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditDisplayClear | Clea&r | "_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditDisplaySelectAll | &Select All | Ctrl+S"_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditSepartor1 | -"_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditDisplayWrap | &Wrap | "_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditSepartor2 | -"_qs,
    u"mnuEdit > mnuEditDisplay > mnuEditDisplayFind | &Find | Ctrl+F"_qs,
    u"mnuEdit > mnuEditSepator3 | -"_qs,
    u"mnuEdit > mnuEditApp | &Application | Ctrl+A"_qs,
    u"mnuEdit > mnuEditClass | Class/&Module | Ctrl+M"_qs,
    u"mnuEdit > mnuEditCode | Pr&ocedure | Ctrl+O"_qs,
    u"mnuEdit > mnuEditSepartor4 | -"_qs,
    u"mnuEdit > mnuEditLanguage | &Language | Ctrl+L"_qs,
    u"mnuEdit > mnuEditNoise | Noise &Words | Ctrl+W"_qs,
    u"mnuIndex > mnuIndexEdit | &Edit Selected Index | Ctrl+E"_qs,
    u"mnuIndex > mnuIndexDel | &Delete Selected Index | Ctrl+D"_qs,
    u"mnuUtiliti > mnuUtilityDBUtilities | Data&base Utilities | "_qs,
    u"mnuUtiliti > mnuUtilityDBUtilities > mnuUtilityCompactDB | Co&mpact and Repair Database | "_qs,
    u"mnuUtiliti > mnuUtilityConfig | Config&uration... | Ctrl+U"_qs,
    u"mnuHelp > mnuHelpHelp | Larkspan &Help | F1"_qs,
    u"mnuHelp > mnuHelpAbout | &About Larkspan | "_qs,
    u"mnuEditHide > mnuEditHideCopy | &Copy | "_qs,
    u"mnuEditHide > mnuEditHideClear | Clea&r | "_qs,
    u"mnuEditHide > mnuEditHideSelect | &Select All | "_qs,
    u"mnuEditHide > mnuEditHideWrap | &Wrap | "_qs,
    u"mnuEditHide > mnuEditHideSeparator1 | -"_qs,
    u"mnuEditHide > mnuEditHideFind | &Find | "_qs,
    u"mnuEditHide > mnuEditHideSeparator | -"_qs,
    u"mnuEditHide > mnuEditHideEdit | &Edit | "_qs,
    u"mnuEditHide > mnuEditHideExport | Expor&t | "_qs,
    u"mnuClassHide > mnuClassHideEdit | &Edit | "_qs,
    u"mnuClassHide > mnuClassHideExport | Expor&t | "_qs,
    u"mnuClassHide > mnuClassHideDelete | &Delete | "_qs,
    u"mnuClassHide > mnuClassHideRename | &Rename | "_qs,
    u"mnuClassHide > mnuClassHideSeparator | -"_qs,
    // The contents pane is shown and no node is selected: Add adds an application.
    u"mnuClassHide > mnuClassHideAdd | Add New Application | "_qs,
    u"mnuClassHide > mnuClassHideAddExist | Add Exi&sting | "_qs,
    u"mnuBkmkHide > mnuBkmkHideDisplay | Displa&y | "_qs,
    u"mnuBkmkHide > mnuBkmkHideRemove | &Remove | "_qs,
    u"mnuBkmkHide > mnuBkmkHideAdd | &Add | "_qs,
    u"mnuZoomHide > mnuZoomHideSelect | &Select All | "_qs,
    u"mnuZoomHide > mnuZoomHideCopy | &Copy | "_qs,
    u"mnuZoomHide > mnuZoomHideFind | &Find | "_qs,
};

// These are the window's popup menus. describe appends them in this order after the bar menus, so
// this order must match the tail of ExpectedTree.
const QStringList ContextMenus{u"mnuEditHide"_qs, u"mnuClassHide"_qs, u"mnuBkmkHide"_qs, u"mnuZoomHide"_qs};

// The items whose state the panes and the page decide.
const QStringList Watched{
    u"mnuEditDisplay"_qs,     u"mnuFilePrint"_qs,       u"mnuFileExportCurrent"_qs, u"mnuEditDisplayCopy"_qs,
    u"mnuEditDisplaySelectAll"_qs, u"mnuEditDisplayFind"_qs, u"mnuEditHideCopy"_qs,   u"mnuEditHideClear"_qs,
    u"mnuEditHideSelect"_qs,  u"mnuEditHideFind"_qs,    u"mnuEditHideEdit"_qs,      u"mnuEditHideExport"_qs,
    u"mnuFileExportSel"_qs,   u"mnuClassHideEdit"_qs,   u"mnuClassHideDelete"_qs,   u"mnuClassHideExport"_qs,
    u"mnuEditApp"_qs,         u"mnuEditClass"_qs,       u"mnuEditCode"_qs,          u"mnuFileExist"_qs,
    u"mnuFileDelete"_qs,      u"mnuIndex"_qs};

// Returns the Watched names that the menu tree reports enabled, in Watched order. Items outside
// Watched are never asked about, and callers sort both sides before comparing.
QStringList enabledOf(const MenuTree &menus)
{
    QStringList on;
    for (const QString &name : Watched) {
        if (menus.isEnabled(name))
            on << name;
    }
    return on;
}

// The page items that need an item on the page, text, or a selection.
const QStringList ItemOnPage{u"mnuFileExportCurrent"_qs, u"mnuEditHideEdit"_qs, u"mnuEditHideExport"_qs};
// These groups stack in the data rows: TextOnPage needs non-blank text, ItemOnPage adds an item on
// top of text, and SelectionOnPage adds a selection on top of that.
const QStringList TextOnPage{u"mnuFilePrint"_qs,      u"mnuEditDisplaySelectAll"_qs, u"mnuEditDisplayFind"_qs,
                             u"mnuEditHideClear"_qs,  u"mnuEditHideSelect"_qs,       u"mnuEditHideFind"_qs};
const QStringList SelectionOnPage{u"mnuEditDisplayCopy"_qs, u"mnuEditHideCopy"_qs};
// A class node selected in the shown contents pane.
const QStringList ClassNode{u"mnuFileExportSel"_qs,  u"mnuClassHideEdit"_qs, u"mnuClassHideDelete"_qs,
                            u"mnuClassHideExport"_qs, u"mnuEditClass"_qs,    u"mnuFileExist"_qs,
                            u"mnuFileDelete"_qs};

// Takes its list by value and sorts the copy, so comparisons ignore the order in which items were
// reported.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Seed passed to StartedWindow. On top of the small library it links code 1 to one keyword split
// into two search words. That gives the index pane the two rows the shortcut test counts and
// deletes.
void addSearchWords(TempLibrary &t)
{
    larkspan::testsupport::fillSmallLibrary(t);
    t.exec(u"INSERT INTO tblKeyword (keywordID, keyword) VALUES (1, 'parser tokens')"_qs);
    t.exec(u"UPDATE tblCode SET keywordID = 1 WHERE codeID = 1"_qs);
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'parser'), (2, 'tokens')"_qs);
    t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (1, 1), (1, 2)"_qs);
}

} // namespace

// Every slot that needs a window builds its own StartedWindow, so no window or library state
// carries over from one test to the next.
class tst_Menus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuTreeAsTheUserSeesIt();
    void pageStatesFromOneRule_data();
    void pageStatesFromOneRule();
    void enabledStatesFollowPanesAndPage_data();
    void enabledStatesFollowPanesAndPage();
    void disabledIndexMenuBlocksItsShortcuts();
    void pagePopupOpensOnRightButtonRelease();
    void screenshots();
};

void tst_Menus::initTestCase()
{
    // Test mode points QStandardPaths at separate test locations, so settings written while the
    // window runs stay apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Menus::menuTreeAsTheUserSeesIt()
{
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;

    QStringList bar;
    QStringList tree;
    // Each bar menu adds a "name | caption" line with no " > ". The next two checks read these
    // lines, and the later filter leaves them out of the ExpectedTree comparison.
    for (QAction *top : w.menuBar()->actions()) {
        bar << top->objectName();
        tree << u"%1 | %2"_qs.arg(top->objectName(), top->text());
        describe(*top->menu(), top->objectName(), tree);
    }
    QCOMPARE(bar, (QStringList{u"mnuFile"_qs, u"mnuEdit"_qs, u"mnuIndex"_qs, u"mnuUtiliti"_qs, u"mnuHelp"_qs}));
    // Every line contains " | ", so this picks the first line: the File menu's own heading.
    QCOMPARE(tree.filter(u" | "_qs).first(), u"mnuFile | &File"_qs);
    QVERIFY(tree.contains(u"mnuUtiliti | &Utilities"_qs));

    // The context menus belong to the window but never show in its bar.
    for (const QString &name : ContextMenus) {
        // A null result fails here with the missing menu's name printed.
        QMenu *menu = w.menus().menu(name);
        QVERIFY2(menu, qPrintable(name));
        QVERIFY(!bar.contains(name));
        QVERIFY(!menu->isVisible());
        describe(*menu, name, tree);
    }
    // Titles differ from object names: the mnu prefix is dropped, and Bkmk becomes BookmarkHide.
    QCOMPARE(w.menus().menu(u"mnuEditHide"_qs)->title(), u"EditHide"_qs);
    QCOMPARE(w.menus().menu(u"mnuClassHide"_qs)->title(), u"ClassHide"_qs);
    QCOMPARE(w.menus().menu(u"mnuBkmkHide"_qs)->title(), u"BookmarkHide"_qs);
    QCOMPARE(w.menus().menu(u"mnuZoomHide"_qs)->title(), u"ZoomHide"_qs);

    QStringList entries;
    // Keeps only lines with a " > " path. The bar headings were checked above and are not part of
    // ExpectedTree.
    for (const QString &line : tree) {
        if (line.contains(u" > "_qs))
            entries << line;
    }
    QCOMPARE(entries, ExpectedTree);

    // Every item is visible; only the two Wrap items carry a mark, and the
    // same one.
    for (const QString &line : ExpectedTree) {
        // Takes the last name in the path. For example, "mnuEdit > mnuEditDisplay >
        // mnuEditDisplayCopy | &Copy | Ctrl+C" gives "mnuEdit > mnuEditDisplay >
        // mnuEditDisplayCopy" before the first " | ", then "mnuEditDisplayCopy" after the last " >
        // ".
        const QString name = line.section(u" | "_qs, 0, 0).section(u" > "_qs, -1);
        // Looks up by object name, so separators and submenu items must also be reachable through
        // action().
        QAction *a = w.menus().action(name);
        QVERIFY2(a && a->isVisible(), qPrintable(name));
        // The Wrap items are left out here; their states only have to agree, which the check after
        // the loop makes.
        if (!name.endsWith(u"Wrap"_qs))
            QVERIFY2(!a->isChecked(), qPrintable(name));
    }
    QCOMPARE(s.action(u"mnuEditDisplayWrap"_qs)->isChecked(), s.action(u"mnuEditHideWrap"_qs)->isChecked());
}

void tst_Menus::pageStatesFromOneRule_data()
{
    QTest::addColumn<PageFacts>("facts");
    QTest::addColumn<QStringList>("enabled");
    const QStringList page{u"mnuEditDisplay"_qs};
    // In this row the first flag is false, so nothing is enabled though the other three are set.
    // In the spaces row the second flag is false and only the Page submenu is on, so the last two
    // flags count only together with the second.
    QTest::newRow("closed, with an item and a selection") << PageFacts{false, true, true, true} << QStringList();
    QTest::newRow("open, empty") << PageFacts{true, false, false, false} << page;
    QTest::newRow("open, only spaces, tagged") << PageFacts{true, false, true, true} << page;
    QTest::newRow("text without an item") << PageFacts{true, true, false, false} << page + TextOnPage;
    QTest::newRow("an item") << PageFacts{true, true, true, false} << page + TextOnPage + ItemOnPage;
    QTest::newRow("an item with a selection")
        << PageFacts{true, true, true, true} << page + TextOnPage + ItemOnPage + SelectionOnPage;
}

void tst_Menus::pageStatesFromOneRule()
{
    QFETCH(PageFacts, facts);
    QFETCH(QStringList, enabled);
    QStringList on;
    QStringList all;
    // pageMenuStates returns name and state pairs. Every name goes into all, and only those with a
    // true state go into on.
    for (const auto &[name, state] : pageMenuStates(facts)) {
        all << name;
        if (state)
            on << name;
    }
    QCOMPARE(sorted(on), sorted(enabled));
    // Clear and Wrap of the Page submenu are always there within it.
    QVERIFY(!all.contains(u"mnuEditDisplayClear"_qs));
    QVERIFY(!all.contains(u"mnuEditDisplayWrap"_qs));
}

void tst_Menus::enabledStatesFollowPanesAndPage_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("enabled");
    const QStringList page{u"mnuEditDisplay"_qs};
    const QStringList index{u"mnuIndex"_qs};
    // Every row starts from a selected class node and an opened page. ClassNode and the Index menu
    // stay on in every row except the one that closes their own pane.
    QTest::newRow("an item on the page") << u"item"_qs << page + TextOnPage + ItemOnPage + ClassNode + index;
    QTest::newRow("a selection on the page")
        << u"selection"_qs << page + TextOnPage + ItemOnPage + SelectionOnPage + ClassNode + index;
    // A road that filled the page without naming its item: nothing offers
    // to edit or export an item that is not there.
    QTest::newRow("text without an item") << u"untagged"_qs << page + TextOnPage + ClassNode + index;
    // Spaces keep the tag the page was opened with, yet only the Page submenu comes on, because
    // the text is blank.
    QTest::newRow("only spaces") << u"spaces"_qs << page + ClassNode + index;
    QTest::newRow("empty page") << u"empty"_qs << page + ClassNode + index;
    QTest::newRow("page closed") << u"page closed"_qs << ClassNode + index;
    // The hidden tree still has its node selected.
    QTest::newRow("contents closed") << u"contents closed"_qs << page + TextOnPage + ItemOnPage + index;
    QTest::newRow("index closed") << u"index closed"_qs << page + TextOnPage + ItemOnPage + ClassNode;
}

void tst_Menus::enabledStatesFollowPanesAndPage()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, enabled);
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    // A class node key, application 2 and class 2 in the form classNodeKey builds; selecting it is
    // what the ClassNode items rely on.
    s.selectNode(u"a2f2"_qs);
    QVERIFY(w.openOnPage(1, u"c"_qs));
    PageWindow *page = w.page();
    PageView *view = page->view();
    // Setup "item" matches no branch and keeps the page as opened, with its item.
    if (setup == u"selection"_qs) {
        // Start 0 and length 4, counted in stored-text positions.
        view->selectStored(0, 4);
    } else if (setup == u"untagged"_qs) {
        view->setStoredText(u"Sub shown()"_qs);
        // Clearing the tag leaves text on the page but no item named.
        view->setTag(QString());
    } else if (setup == u"spaces"_qs) {
        view->setStoredText(u"   "_qs);
    } else if (setup == u"empty"_qs) {
        view->setStoredText(QString());
        view->setTag(QString());
    } else if (setup == u"page closed"_qs) {
        page->close();
    } else if (setup == u"contents closed"_qs) {
        w.loadedPane(Pane::Contents)->close();
    } else if (setup == u"index closed"_qs) {
        w.loadedPane(Pane::Index)->close();
    }
    // Recomputes the menu states from the panes and the page after the change made above.
    w.adjustment();
    QCOMPARE(sorted(enabledOf(w.menus())), sorted(enabled));
    // The page's own refresh says the same about the page's items.
    page->adjustButton();
    // The page's refresh runs after the window-wide one; any page rule that disagreed with the
    // window's would show up only here.
    QCOMPARE(sorted(enabledOf(w.menus())), sorted(enabled));
}

void tst_Menus::disabledIndexMenuBlocksItsShortcuts()
{
    StartedWindow s(addSearchWords);
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    // Shortcuts reach only the active window, so the window must be active before the key clicks
    // below.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QListView *list = indexList(w.loadedPane(Pane::Index));
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 2);
    int deletes = 0;
    // Counts triggers of the delete item, so a blocked shortcut shows as zero.
    connect(s.action(u"mnuIndexDel"_qs), &QAction::triggered, this, [&] { ++deletes; });

    // Selects the first word, then has the pane refresh its items so the Index entries reflect
    // that selection. It runs again after the pane is reopened.
    const auto pickFirstWord = [&] {
        list->setCurrentIndex(list->model()->index(0, 0));
        indexPaneOf(w.loadedPane(Pane::Index))->adjustButton();
    };
    pickFirstWord();
    QVERIFY(s.action(u"mnuIndexDel"_qs)->isEnabled());

    // Closed with its close box: the menu goes off, Ctrl+D with it.
    w.loadedPane(Pane::Index)->close();
    QVERIFY(!w.menus().isEnabled(u"mnuIndex"_qs));
    w.page()->view()->setFocus();
    // Ctrl+D and Ctrl+E are the shortcuts of the Index menu's Delete and Edit items in
    // ExpectedTree.
    QTest::keyClick(w.page()->view(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(w.page()->view(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(deletes, 0);
    // Both search words remain and s.registry recorded no requests, so neither the delete nor the
    // edit ran.
    QCOMPARE(s.t.count(u"tblSearchWord"_qs), 2);
    QVERIFY(s.registry.requests.isEmpty());

    // Shown again from the status bar: the same key deletes the word, once
    // the question is answered Yes.
    QTest::mouseClick(static_cast<QWidget *>(w.statusPanels()->panel(StatusPanel::Index)), Qt::LeftButton);
    QVERIFY(w.menus().isEnabled(u"mnuIndex"_qs));
    pickFirstWord();
    w.page()->view()->setFocus();
    // The Yes answer is queued before the key press, so the question the delete asks gets Yes.
    s.t.messages.answers = {larkspan::datastore::MessageService::Yes};
    QTest::keyClick(w.page()->view(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(deletes, 1);
    // One of the two seeded search words is gone.
    QCOMPARE(s.t.count(u"tblSearchWord"_qs), 1);
}

void tst_Menus::pagePopupOpensOnRightButtonRelease()
{
    StartedWindow s;
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    QVERIFY(w.openOnPage(1, u"c"_qs));
    QMenu *popup = w.menus().menu(u"mnuEditHide"_qs);
    QWidget *text = w.page()->view()->viewport();
    // A left click must not open the popup.
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!popup->isVisible());
    // mouseClick sends a press and a release. QTRY_VERIFY polls because the popup may show only
    // once events have been processed.
    QTest::mouseClick(text, Qt::RightButton, {}, QPoint(10, 10));
    QTRY_VERIFY(popup->isVisible());
    // Hidden so the popup does not stay open after the test.
    popup->hide();
}

// Pictures of the menus for a look by eye, written only when
// LARKSPAN_SHOTS names a folder.
void tst_Menus::screenshots()
{
    const QString folder = qEnvironmentVariable("LARKSPAN_SHOTS");
    // Skips rather than fails, so normal runs write no files.
    if (folder.isEmpty())
        QSKIP("LARKSPAN_SHOTS is not set");
    // mkpath also creates any missing parent folders.
    QDir().mkpath(folder);
    StartedWindow s([](TempLibrary &t) {
        addSearchWords(t);
        // Fixes the stored window size before the window starts, so the pictures come out at the
        // same size on each run.
        t.exec(u"UPDATE tblWindowSize SET tWidth = 13500, tHeight = 9000"_qs);
    });
    QVERIFY(s.started);
    MainWindow &w = *s.w;
    s.selectNode(u"a2f2"_qs);
    QVERIFY(w.openOnPage(1, u"c"_qs));
    // Selects eight characters so the Copy items show as enabled in the pictures.
    w.page()->view()->selectStored(0, 8);
    w.adjustment();
    // Lets pending layout and paint events run before grab.
    QApplication::processEvents();
    QVERIFY(w.grab().save(folder + u"/menus-main-window.png"_qs));

    // Opens one menu at a fixed point, lets it show, saves its picture, and hides it again before
    // the next shot. Returns whether the file was written.
    const auto shoot = [&](const QString &menuName, const QString &file) {
        QMenu *menu = w.menus().menu(menuName);
        menu->popup(w.mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        const bool saved = menu->grab().save(folder + u"/"_qs + file);
        menu->hide();
        return saved;
    };
    QVERIFY(shoot(u"mnuFile"_qs, u"menu-file.png"_qs));
    QVERIFY(shoot(u"mnuEdit"_qs, u"menu-edit.png"_qs));
    // Submenus are found by name just like the bar menus, and can be opened on their own.
    QVERIFY(shoot(u"mnuEditDisplay"_qs, u"menu-edit-page.png"_qs));
    QVERIFY(shoot(u"mnuIndex"_qs, u"menu-index.png"_qs));
    QVERIFY(shoot(u"mnuUtiliti"_qs, u"menu-utilities.png"_qs));
    QVERIFY(shoot(u"mnuUtilityDBUtilities"_qs, u"menu-utilities-database.png"_qs));
    QVERIFY(shoot(u"mnuHelp"_qs, u"menu-help.png"_qs));
    QVERIFY(shoot(u"mnuEditHide"_qs, u"popup-page.png"_qs));
    QVERIFY(shoot(u"mnuClassHide"_qs, u"popup-contents-class.png"_qs));
    QVERIFY(shoot(u"mnuZoomHide"_qs, u"popup-zoom.png"_qs));
    // The closed page switches off its submenu and its commands.
    w.page()->close();
    // The same menus are shot again under new file names, so the pictures can be set beside the
    // earlier ones.
    QVERIFY(shoot(u"mnuFile"_qs, u"menu-file-page-closed.png"_qs));
    QVERIFY(shoot(u"mnuEdit"_qs, u"menu-edit-page-closed.png"_qs));
}

// QTEST_MAIN makes a QApplication, which the widgets in these tests need.
QTEST_MAIN(tst_Menus)
#include "tst_menus.moc"
