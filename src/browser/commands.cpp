/*
 * Connects the main window's menu and popup items to commands that act on the current selection,
 * the contents tree's selected node, the page, or the zoom window's text. Most commands end in
 * `open`, which stamps the state's appID, classID and usually codeID onto a WindowRequest before
 * the registry opens the window. Commands that act on a node first parse its key into
 * BrowserState, because `open` reads the state afterwards. Edit commands check with the library
 * that the item is still stored before any editor opens. Page and zoom commands look up their
 * window through the registry on each call and do nothing when it is not loaded.
 */
#include "commands.h"

#include "bookmarkpane.h"
#include "contentspane.h"
#include "finddialog.h"
#include "helpviewer.h"
#include "keyedtree.h"
#include "mainwindow.h"
#include "menutree.h"
#include "nodekeys.h"
#include "pagetext.h"
#include "pageview.h"
#include "pagewindow.h"
#include "panelayout.h"
#include "panewindow.h"
#include "printing.h"
#include "runningwork.h"
#include "treenodes.h"

#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace larkspan::browser {

namespace {

// Codes passed to itemStillStored and to the library's report, one for each command that can raise
// a notice there.
constexpr int EditSelectedItemCode = 10449;
constexpr int EditApplicationCode = 10459;
constexpr int EditClassCode = 10460;
constexpr int EditProcedureCode = 10461;
constexpr int EditPageItemCode = 10469;
constexpr int PrintCode = 10482;

// Window names handed to the registry; `open` compares a name with CodeWindow without regard to
// letter case.
const QString ApplicationWindow = QStringLiteral("fApplication");
const QString ClassWindow = QStringLiteral("fClass");
const QString CodeWindow = QStringLiteral("fCode");
const QString AddClassWindow = QStringLiteral("fAddClass");
const QString AddCodeWindow = QStringLiteral("fAddCode");
const QString ImportWindow = QStringLiteral("fImport");
const QString ExportWindow = QStringLiteral("fExport");
const QString LanguageWindow = QStringLiteral("fLanguage");
const QString NoiseWordWindow = QStringLiteral("fCommonWord");
const QString ConfigureWindow = QStringLiteral("fConfigure");
const QString ZoomWindow = QStringLiteral("fZoom");

// Captions of the edit dialogs; the New commands pass an empty caption, so the dialog keeps its
// own.
const QString EditApplicationCaption = QStringLiteral("Edit Application");
const QString EditClassCaption = QStringLiteral("Edit Class");
const QString EditProcedureCaption = QStringLiteral("Edit Procedure");

// The number after a page tag's first letter ("c12" -> 12); 0 when there is none.
int tagNumber(const QString &tag)
{
    // "c12" gives mid(1) = "12" and the result 12. A lone "f" gives an empty rest, toInt fails,
    // and the result is 0.
    bool ok = false;
    const int id = tag.mid(1).toInt(&ok);
    return ok ? id : 0;
}

void info(const datastore::Library &lib, const QString &text)
{
    // Shows the text as an information notice through the library's message sink, under the shared
    // info title.
    datastore::showInfoMessage(lib.messages(), text, datastore::InfoTitle);
}

// The selected text as the clipboard carries plain text here: one line
// break per line, whatever the stored text used.
void putOnClipboard(const QString &text)
{
    // The clipboard is cleared first, so only the new plain text remains on it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void selectWholeText(PageView &box)
{
    // Focus comes first, so the selection shows at once. The range covers the view's stored text
    // from position 0 to its full length.
    box.setFocus();
    box.selectStored(0, static_cast<int>(box.storedText().size()));
}

} // namespace

// Parented to the main window, so it lives as long as that window; the menu items are connected
// once, here.
Commands::Commands(MainWindow &main, datastore::Library &lib) : QObject(&main), m_main(main), m_lib(lib)
{
    setObjectName(QStringLiteral("commands"));
    connectItems();
}

void Commands::connectItems()
{
    // A menu item the menu tree does not have is skipped without notice. Several items share one
    // command, such as the menu bar and popup versions of Copy.
    const auto on = [this](const char16_t *item, void (Commands::*command)()) {
        if (QAction *a = m_main.menus().action(QString::fromUtf16(item)))
            connect(a, &QAction::triggered, this, command);
    };
    on(u"mnuFileNewApp", &Commands::newApplication);
    on(u"mnuFileNewClass", &Commands::newClass);
    on(u"mnuFileNewCode", &Commands::newProcedure);
    on(u"mnuFileImport", &Commands::importFiles);
    on(u"mnuFileExportCurrent", &Commands::exportCurrent);
    on(u"mnuFileExportSel", &Commands::exportSelected);
    on(u"mnuFileExist", &Commands::addExisting);
    on(u"mnuFileDelete", &Commands::deleteSelected);
    on(u"mnuFilePrint", &Commands::printPage);

    on(u"mnuEditDisplayCopy", &Commands::copyPage);
    on(u"mnuEditDisplayClear", &Commands::clearPage);
    on(u"mnuEditDisplaySelectAll", &Commands::selectAllPage);
    on(u"mnuEditDisplayWrap", &Commands::toggleWrap);
    on(u"mnuEditDisplayFind", &Commands::findInPage);
    on(u"mnuEditApp", &Commands::editApplication);
    on(u"mnuEditClass", &Commands::editClass);
    on(u"mnuEditCode", &Commands::editProcedure);
    on(u"mnuEditLanguage", &Commands::editLanguages);
    on(u"mnuEditNoise", &Commands::editNoiseWords);

    on(u"mnuUtilityCompactDB", &Commands::compactDatabase);
    on(u"mnuUtilityConfig", &Commands::configure);
    on(u"mnuHelpHelp", &Commands::help);

    on(u"mnuEditHideCopy", &Commands::copyPage);
    on(u"mnuEditHideClear", &Commands::clearPage);
    on(u"mnuEditHideSelect", &Commands::selectAllPage);
    on(u"mnuEditHideWrap", &Commands::toggleWrap);
    on(u"mnuEditHideFind", &Commands::findInPage);
    on(u"mnuEditHideEdit", &Commands::editPageItem);
    on(u"mnuEditHideExport", &Commands::exportCurrent);

    on(u"mnuClassHideEdit", &Commands::editSelectedItem);
    on(u"mnuClassHideExport", &Commands::exportSelected);
    on(u"mnuClassHideDelete", &Commands::deleteSelected);
    on(u"mnuClassHideRename", &Commands::renameSelected);
    on(u"mnuClassHideAdd", &Commands::addNew);
    on(u"mnuClassHideAddExist", &Commands::addExisting);

    on(u"mnuZoomHideSelect", &Commands::selectAllZoom);
    on(u"mnuZoomHideCopy", &Commands::copyZoom);
    on(u"mnuZoomHideFind", &Commands::findInZoom);
}

// ---- helpers -------------------------------------------------------------------

void Commands::open(WindowRequest request)
{
    // Selection identifiers are overwritten at this point. Callers that need other values set them
    // in the state before calling.
    const BrowserState &state = m_main.state();
    request.appID = state.currentAppID;
    request.classID = state.currentClassID;
    // The procedure dialog edits its own codeID, which its opener sets.
    if (request.name.compare(CodeWindow, Qt::CaseInsensitive) != 0)
        request.codeID = state.currentCodeID;
    m_main.registry().open(request);
}

KeyedTree *Commands::tree() const
{
    // Null while the contents pane is not loaded. Every selection-based command then finds no key
    // and does nothing.
    return contentsTree(m_main.loadedPane(Pane::Contents));
}

QString Commands::selectedKey() const
{
    // A placeholder key counts as no selection, so each command treats it like an empty key.
    const KeyedTree *t = tree();
    const QString key = t ? t->selectedKey() : QString();
    return isPlaceholderKey(key) ? QString() : key;
}

QString Commands::selectedText() const
{
    // The node's text is given only for a real key. A placeholder node yields an empty name.
    const KeyedTree *t = tree();
    return t && !selectedKey().isEmpty() ? t->selectedText() : QString();
}

PageView *Commands::pageView() const
{
    // The page window is looked up on each call; null when "fPage" is not loaded.
    auto *page = qobject_cast<PageWindow *>(m_main.registry().loaded(QStringLiteral("fPage")));
    return page ? page->view() : nullptr;
}

QTextEdit *Commands::zoomText() const
{
    QWidget *zoom = m_main.registry().loaded(ZoomWindow);
    // The zoom window's text box is its child named "txtContent"; null when the window is not
    // loaded or has no such child.
    return zoom ? zoom->findChild<QTextEdit *>(QStringLiteral("txtContent")) : nullptr;
}

// ---- File > New, Add New, Add Existing, Import -----------------------------------

void Commands::newApplication()
{
    // An appID of 0 reaches the request through `open` and makes the dialog a new application.
    m_main.state().currentAppID = 0;
    // The dialog keeps the caption it has: a new one opens with its own.
    open({ApplicationWindow, QString(), Modality::Modeless});
}

void Commands::newClass()
{
    // All three are reset, so no earlier selection carries into the new class dialog.
    BrowserState &state = m_main.state();
    state.currentAppID = 0;
    state.currentClassID = 0;
    state.currentCodeID = 0;
    open({ClassWindow, QString(), Modality::Modeless});
}

void Commands::newProcedure()
{
    // CodeID is not reset here because `open` leaves codeID alone for the fCode window. The
    // request passes 0 itself.
    BrowserState &state = m_main.state();
    state.currentAppID = 0;
    state.currentClassID = 0;
    // The dialog takes its application and class from the tree's selected
    // node itself; codeID 0 makes it a new procedure.
    open({CodeWindow, QString(), Modality::Modeless, 0, 0, 0});
}

void Commands::addNew()
{
    BrowserState &state = m_main.state();
    // The popup's Add New picks the dialog from the deepest level the key names.
    const QString key = selectedKey();
    if (key.isEmpty()) {
        // The popup offers "Add New Application" without a selected node;
        // whatever was selected earlier is not the target any more.
        state.currentAppID = state.currentClassID = state.currentCodeID = 0;
        newApplication();
        return;
    }
    // After parsing, a class of 1 or more leads to a new procedure. Otherwise an appID below 1
    // leads to a new application, and anything else to a new class.
    parseNodeKey(state, key, m_lib.messages());
    if (state.currentClassID >= 1)
        newProcedure();
    else if (state.currentAppID < 1)
        newApplication();
    else
        newClass();
}

void Commands::addExisting()
{
    BrowserState &state = m_main.state();
    // Nothing opens when no real node is selected, or when the parsed key names neither a class
    // nor an application.
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    parseNodeKey(state, key, m_lib.messages());
    if (state.currentClassID >= 1)
        open({AddCodeWindow, QStringLiteral("Add Procedure"), Modality::Modeless});
    else if (state.currentAppID >= 1)
        open({AddClassWindow, QStringLiteral("Add Class"), Modality::Modeless});
}

void Commands::importFiles()
{
    open({ImportWindow, QStringLiteral("Import From Text Code File(s)"), Modality::Modeless});
}

// ---- the selected node --------------------------------------------------------

void Commands::editSelectedItem()
{
    BrowserState &state = m_main.state();
    // The deepest level set wins: procedure, then class, then application.
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    parseNodeKey(state, key, m_lib.messages());
    if (state.currentCodeID >= 1)
        openProcedureDialog(EditSelectedItemCode);
    else if (state.currentClassID >= 1)
        openClassDialog(EditSelectedItemCode);
    else if (state.currentAppID >= 1)
        openApplicationDialog(EditSelectedItemCode);
}

void Commands::editApplication()
{
    BrowserState &state = m_main.state();
    // A result of 0 means the selected key names no application, and a notice asks for one. The
    // state keeps that 0.
    state.currentAppID = getAppIDFromKey(selectedKey(), m_lib.messages());
    if (state.currentAppID == 0)
        info(m_lib, QStringLiteral("Please select an application."));
    else
        openApplicationDialog(EditApplicationCode);
}

void Commands::editClass()
{
    BrowserState &state = m_main.state();
    // Same pattern as editApplication, at class level: 0 gives a notice and opens no dialog.
    state.currentClassID = getClassIDFromKey(selectedKey(), m_lib.messages());
    if (state.currentClassID == 0)
        info(m_lib, QStringLiteral("Please select a class/module."));
    else
        openClassDialog(EditClassCode);
}

bool Commands::stillStored(int code, int ownerType, int id)
{
    // The item's node is the selected one, or the node above it of the item's level.
    int appID = 0;
    int classID = 0;
    int codeID = 0;
    // The selection's key is split and rebuilt for the item's own level. With app 3, class 7,
    // procedure 9 selected and ownerType 2, the key becomes classNodeKey(3, 7).
    splitNodeKey(selectedKey(), appID, classID, codeID, m_lib.messages());
    const QString key = ownerType == 1 ? appNodeKey(appID)
                        : ownerType == 2 ? classNodeKey(appID, classID)
                                         : codeNodeKey(appID, classID, codeID);
    // When itemStillStored gives no answer, the item counts as not stored and no editor opens.
    return itemStillStored(m_lib, code, ownerType, id, datastore::InfoTitle, key, {tree()}).value_or(false);
}

// The reserved application and class are never opened for editing; an item
// another program deleted opens no editor.
void Commands::openApplicationDialog(int code)
{
    const int appID = m_main.state().currentAppID;
    // The application with ID 1 gets a notice instead of an editor.
    if (appID == 1)
        info(m_lib, QStringLiteral("You cannot view or edit this application."));
    else if (stillStored(code, 1, appID))
        open({ApplicationWindow, EditApplicationCaption, Modality::Modeless});
}

void Commands::openClassDialog(int code)
{
    const int classID = m_main.state().currentClassID;
    // The class with ID 1 gets a notice instead of an editor.
    if (classID == 1)
        info(m_lib, QStringLiteral("You cannot view or edit this class."));
    else if (stillStored(code, 2, classID))
        open({ClassWindow, EditClassCaption, Modality::Modeless});
}

void Commands::openProcedureDialog(int code)
{
    const int codeID = m_main.state().currentCodeID;
    // CodeID goes in the request because `open` leaves codeID untouched for the fCode window.
    if (stillStored(code, 3, codeID))
        open({CodeWindow, EditProcedureCaption, Modality::Modeless, 0, 0, codeID});
}

void Commands::editProcedure()
{
    BrowserState &state = m_main.state();
    // A 0 from the key means no procedure node is selected; a notice asks for a subroutine.
    state.currentCodeID = getCodeIDFromKey(selectedKey(), m_lib.messages());
    if (state.currentCodeID == 0)
        info(m_lib, QStringLiteral("Please select a subroutine."));
    else
        openProcedureDialog(EditProcedureCode);
}

void Commands::renameSelected()
{
    // Renaming belongs to the contents pane and runs only while that pane is loaded.
    if (ContentsPane *pane = contentsPaneOf(m_main.loadedPane(Pane::Contents)))
        pane->renameSelected();
}

void Commands::deleteSelected()
{
    // Only a real selected node reaches the main window's delete.
    if (!selectedKey().isEmpty())
        m_main.deleteSelectedItem();
}

void Commands::exportSelected()
{
    BrowserState &state = m_main.state();
    const QString key = selectedKey();
    if (key.isEmpty())
        return;
    // The node's text is read before parseNodeKey changes the state. It becomes the label's name,
    // e.g. "Export class: " + name.
    const QString name = selectedText();
    parseNodeKey(state, key, m_lib.messages());
    QString label;
    // Level 0 means the key names no item, so nothing opens. Any level other than 0, 2 or 3 is
    // labelled as an application.
    switch (getSelectionLevel(state)) {
    case 0: return;
    case 3: label = QStringLiteral("Export procedure: "); break;
    case 2: label = QStringLiteral("Export class: "); break;
    default: label = QStringLiteral("Export application: "); break;
    }
    WindowRequest request{ExportWindow, QStringLiteral("Export Code File(s)"), Modality::Modeless};
    request.values.insert(QStringLiteral("lblExport"), label + name);
    open(request);
}

// ---- the page's item ----------------------------------------------------------

void Commands::editPageItem()
{
    const PageView *view = pageView();
    // The page's tag, not the tree's selection, chooses the item; an empty tag means nothing is
    // shown.
    const QString tag = view ? view->tag() : QString();
    if (tag.isEmpty())
        return;
    const int id = tagNumber(tag);
    // An item another program deleted opens no editor; the page that shows
    // it is cleared, as Export Current Code clears it.
    const int kind = tag.contains(u'c') ? 3 : 2;
    // An empty node key is passed, since the page's item need not be the tree's selected node.
    if (const auto stored = itemStillStored(m_lib, EditPageItemCode, kind, id, datastore::InfoTitle, QString());
        !stored.value_or(false)) {
        // The page is cleared only when the library answered that the item is gone. With no
        // answer, it just returns.
        if (stored)
            clearPage();
        return;
    }
    if (kind == 3) {
        // Owned by the main window; the procedure's ID goes in the request directly.
        open({CodeWindow, EditProcedureCaption, Modality::Modeless, 0, 0, id, {}, &m_main});
        return;
    }
    // The class dialog gets its ID both from the state, through `open`, and from the "txtClassID"
    // field value.
    m_main.state().currentClassID = id;
    WindowRequest request{ClassWindow, EditClassCaption, Modality::Modeless};
    request.values.insert(QStringLiteral("txtClassID"), QString::number(id));
    request.owner = &m_main;
    open(request);
}

void Commands::exportCurrent()
{
    const PageView *view = pageView();
    const QString tag = view ? view->tag() : QString();
    if (tag.isEmpty())
        return;
    const int id = tagNumber(tag);
    // The export dialog exports by the whole current selection, so all three
    // identifiers name the page's item, whatever was selected since it was shown.
    int appID = 0;
    int classID = 0;
    int codeID = 0;
    QString name;
    QString label;
    // For a procedure, its owning application and class are looked up. They are used only when the
    // lookup returns a non-empty row.
    if (tag.contains(u'c')) {
        if (id > 0) {
            name = datastore::getCodeNameByID(m_lib, id);
            const auto owner = datastore::openAppIDClassIDByCode(m_lib, id);
            if (owner && !owner->isEmpty()) {
                appID = static_cast<int>(owner->integer(0, u"appID"));
                classID = static_cast<int>(owner->integer(0, u"classID"));
                codeID = id;
            }
        }
        label = QStringLiteral("Export procedure: ");
    } else {
        // For a class, the application comes from the class; codeID stays 0, so the whole class is
        // exported.
        if (id >= 1) {
            name = datastore::getClassNameByID(m_lib, id);
            appID = datastore::getAppIDByClassID(m_lib, id);
            classID = id;
        }
        label = QStringLiteral("Export class: ");
    }
    // A missing name or owner means the item is gone. A critical notice appears, the page is
    // cleared, and the export dialog stays closed.
    if (name.isEmpty() || classID < 1 || appID < 1) {
        datastore::showCriticalMessage(m_lib.messages(), QStringLiteral("This Class or Code has been deleted."),
                                       datastore::ErrorTitle);
        clearPage();
        return;
    }
    BrowserState &state = m_main.state();
    state.currentAppID = appID;
    state.currentClassID = classID;
    state.currentCodeID = codeID;
    // Unlike Export Selected, this export dialog opens modal.
    WindowRequest request{ExportWindow, QStringLiteral("Export Code File(s)"), Modality::Modal};
    request.values.insert(QStringLiteral("lblExport"), label + name);
    open(request);
}

// ---- the page -------------------------------------------------------------------

void Commands::copyPage()
{
    // Only the view's current selection is copied; with none, an empty text ends up on the
    // clipboard.
    if (PageView *view = pageView())
        putOnClipboard(view->textCursor().selection().toPlainText());
}

void Commands::clearPage()
{
    m_main.clearPage();
}

void Commands::selectAllPage()
{
    PageView *view = pageView();
    if (!view)
        return;
    selectWholeText(*view);
    // The page window's buttons follow the new selection.
    if (auto *page = qobject_cast<PageWindow *>(m_main.registry().loaded(QStringLiteral("fPage"))))
        page->adjustButton();
}

void Commands::toggleWrap()
{
    BrowserState &state = m_main.state();
    MenuTree &menus = m_main.menus();
    // The check mark means the page wraps its lines, `wrap` that it does not.
    // Both items are checkable and have flipped their own mark already when
    // this runs, so the state decides, and both marks are set from it.
    state.wrap = !state.wrap;
    // One toggle flips `wrap`. Both check marks then take the opposite of it, so the two items
    // agree whichever one was pressed.
    const bool wrapping = !state.wrap;
    menus.setChecked(QStringLiteral("mnuEditDisplayWrap"), wrapping);
    menus.setChecked(QStringLiteral("mnuEditHideWrap"), wrapping);
    PageView *view = pageView();
    if (!view)
        return;
    if (state.wrap) {
        // Not wrapping: the layout margin becomes the width of the stored text, with the flag
        // false.
        view->setLayoutMargin(getTextWidth(view->storedText()), false);
        return;
    }
    // Lines break 500 twips before the box's right edge, and stay so when the
    // box is resized, until the next item is shown.
    const int dpi = view->logicalDpiX();
    const qint32 margin = layout::toTwips(view->width(), dpi) - 500;
    view->setLayoutMargin(margin, true);
    view->setLineWrapMode(QTextEdit::FixedPixelWidth);
    view->setLineWrapColumnOrWidth(std::max(1, layout::toPixels(margin, dpi)));
}

void Commands::findInPage()
{
    // The registry is called directly, so no selection identifiers are stamped. The "findOwner"
    // value tells the dialog which text it searches.
    WindowRequest request{FindWindowName, QString(), Modality::Modal};
    request.values.insert(QStringLiteral("findOwner"), static_cast<int>(FindOwner::Page));
    m_main.registry().open(request);
}

void Commands::printPage()
{
    PageView *view = pageView();
    if (!view)
        return;
    // Only a Failed outcome is reported, with its failure text, through the library's report under
    // PrintCode.
    const PrintResult result = printTextBox(m_lib.messages(), *view);
    if (result.outcome == PrintOutcome::Failed)
        m_lib.report(PrintCode, datastore::Error{482, result.failure});
}

// ---- the zoom window's text -------------------------------------------------------

void Commands::copyZoom()
{
    // Without a selection this leaves an empty text on the clipboard.
    if (QTextEdit *box = zoomText())
        putOnClipboard(box->textCursor().selection().toPlainText());
}

void Commands::selectAllZoom()
{
    QTextEdit *box = zoomText();
    if (!box)
        return;
    // A zoom box that is a PageView is selected over its stored text. Any other text edit selects
    // its whole document.
    if (auto *view = qobject_cast<PageView *>(box)) {
        selectWholeText(*view);
        return;
    }
    box->setFocus();
    box->selectAll();
}

void Commands::findInZoom()
{
    // Same as Find on the page, except the dialog searches the zoom window's text.
    WindowRequest request{FindWindowName, QString(), Modality::Modal};
    request.values.insert(QStringLiteral("findOwner"), static_cast<int>(FindOwner::Zoom));
    m_main.registry().open(request);
}

// ---- program commands ----------------------------------------------------------------

void Commands::editLanguages()
{
    // The language and noise word dialogs open modal, with the current selection stamped by
    // `open`.
    open({LanguageWindow, QStringLiteral("Edit Language"), Modality::Modal});
}

void Commands::editNoiseWords()
{
    open({NoiseWordWindow, QStringLiteral("Noise Words"), Modality::Modal});
}

void Commands::compactDatabase()
{
    // Work under way in a window that uses the library (an import) holds
    // it: the compaction waits for its end. A walk of folders does not.
    if (m_main.runningWork(&RunningWork::usesLibrary)) {
        datastore::showInfoMessage(m_lib.messages(), datastore::CompactionRefusedText, datastore::InfoTitle);
        return;
    }
    datastore::compactAndReopenDatabase(m_lib);
    // Without its library the program cannot go on: it closes the way Exit does.
    if (m_lib.abortRequested)
        m_main.close();
}

void Commands::configure()
{
    open({ConfigureWindow, QStringLiteral("Configuration"), Modality::Modal});
}

void Commands::help()
{
    // An empty anchor opens the help's start page.
    showHelp(m_lib, QString());
}

} // namespace larkspan::browser
