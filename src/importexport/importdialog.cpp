/*
 * Runs the dialog where the user picks a folder, optionally with its subfolders, moves code files
 * from a source list to a list of files to import, names the application and starts the import
 * road. DialogImportFace and DialogListingFace turn the road's and the subfolder listing's
 * callbacks into texts and bars on one progress window, which they reach through the dialog's
 * progressWindow. Both faces let the event loop run mid-work, so clicks can arrive then; m_listing
 * and the road's running state make the user handlers call deferToRun and do nothing more. A
 * program close that must wait is kept in m_closeAnswer and answered by workEnded or
 * closeDeclined.
 */
#include "importdialog.h"

#include "folderlist.h"
#include "importexportwindows.h"
#include "importprogress.h"

#include "browser/browserservices.h"
#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/progresswindow.h"
#include "browser/treenodes.h"
#include "browser/windowregistry.h"
#include "core/folderlisting.h"
#include "core/languages.h"
#include "datastore/library.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "forms/formwidgets.h"
#include "road/importroad.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace larkspan::importexport {

namespace {

// The least gap, in m_clock milliseconds, between two processEvents calls of the listing; for a
// face made at 0 ms, calls at 30, 60, 90 and 120 let events in at 60 and 120 only, since 90 - 60 =
// 30 is too soon.
constexpr qint64 ListingYieldMs = 50;

// Texts in row order; an empty list gives an empty list.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Matches texts exactly and case-sensitively, and deselects every item not named, so an empty list
// of texts clears the selection; each change fires the list's itemSelectionChanged as a click
// would.
void selectByText(QListWidget *list, const QStringList &texts)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(texts.contains(list->item(i)->text()));
}

// Stops at the first selected item; an empty list gives false.
bool hasSelection(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            return true;
    }
    return false;
}

// The extension of an item's file name, without the dot.
QString extensionOf(const QString &item)
{
    // Cutting at the last '/' first keeps a dot in a folder name out: "src/v1.2/Makefile" gives
    // the name "Makefile" and no extension, and a text with no '/' is taken whole, since
    // lastIndexOf gives -1.
    const QString name = item.mid(item.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// The languages of the listed files, each named once, in list order. The
// test for "named already" is a plain search for the name and a comma, so
// a name found inside a longer one counts as there.
QString getLanguageSummary(const QStringList &items)
{
    QString summary;
    for (const QString &item : items) {
        const QString name = getLanguageNameByExt(extensionOf(item));
        // Each name is followed by ", " when added, so the summary always ends with that pair
        // until it is trimmed.
        if (!summary.contains(name + QLatin1Char(','), Qt::CaseInsensitive))
            summary += name + QStringLiteral(", ");
    }
    // Drops the trailing ", ": names A then B build "A, B, " and left(size - 2) gives "A, B".
    return summary.isEmpty() ? QString() : summary.left(summary.size() - 2);
}

} // namespace

// The import road's face: the progress window, the report window, the
// contents tree and the index list.
class DialogImportFace final : public ImportFace
{
public:
    // The face belongs to the dialog through m_face, so the dialog reference stays valid for the
    // face's whole life.
    explicit DialogImportFace(ImportDialog &dialog) : m_dialog(dialog)
    {
        m_held.setInterval(HeldNoteMs);
        // The timer runs only inside turn()'s processEvents, which lasts 250 ms only when a box
        // opened in that turn runs its own loop; the timeout then fires from within that nested
        // loop.
        QObject::connect(&m_held, &QTimer::timeout, [this] { noteHeld(); });
    }

    void showProgress() override
    {
        // Cleared so a held note before the first file names no file of an earlier run.
        m_content.clear();
        // Opens or finds the window; when there is none, the labels are skipped and the later
        // callbacks find none either.
        ImportProgressWindow *w = m_dialog.progressWindow(true);
        if (!w)
            return;
        w->setTitle(ImportProgressTitle);
        w->setUnitLabel(QStringLiteral("File Progress:"));
        w->setTotalLabel(QStringLiteral("Total Progress:"));
    }
    void fileStarted(const QString &content) override
    {
        m_content = content;
        // progressWindow(false) only looks a window up, so a progress callback never reopens a
        // window that was closed.
        if (ImportProgressWindow *w = m_dialog.progressWindow(false)) {
            w->setContent(content);
            // Paints at once rather than queueing an update that waits for the next turn of the
            // event loop.
            w->repaint();
        }
    }
    void fileProgress(int percent) override
    {
        if (ImportProgressWindow *w = m_dialog.progressWindow(false))
            w->setUnit(percent);
    }
    void totalProgress(float value) override
    {
        if (ImportProgressWindow *w = m_dialog.progressWindow(false))
            w->setTotal(value);
    }
    void closeProgress() override { m_dialog.closeProgressWindow(); }
    void yieldToEvents() override { turn(); }
    void yieldWhileStoring() override { turn(); }
    // Only a No is acted on: a waiting close gets false; after a Yes the close waits for workEnded
    // at the end of the run.
    void stopAnswered(bool stopping) override
    {
        if (!stopping)
            m_dialog.closeDeclined();
    }
    void showReport(const QString &text) override
    {
        // The values carry the report text and mark it as an import's report; the window is
        // unloaded as soon as open returns.
        browser::WindowRequest request{ReportWindowName, QString(), browser::Modality::Modal};
        request.values.insert(QStringLiteral("text"), text);
        request.values.insert(QStringLiteral("isExport"), false);
        m_dialog.m_services.registry().open(request);
        m_dialog.m_services.registry().unload(ReportWindowName);
    }
    void showImportedClass(int appID, const QString &appName, int classID, const QString &procedureMark,
                           bool &appInTree) override
    {
        // With no contents tree nothing is shown and appInTree is left as it came; a non-empty
        // procedureMark is passed as true.
        if (browser::KeyedTree *tree = m_dialog.m_services.contentsTree())
            browser::showImportedClass(m_dialog.m_services.library(), *tree, appID, appName, classID,
                                       !procedureMark.isEmpty(), appInTree);
    }
    void applicationDeleted(int appID) override
    {
        browser::KeyedTree *tree = m_dialog.m_services.contentsTree();
        // Removes the application's node only when a tree exists and holds its key, so an
        // application never shown there is no error.
        if (const QString key = browser::appNodeKey(appID); tree && tree->contains(key))
            tree->removeNode(key);
    }
    void closeGeneralProgress() override { m_dialog.m_services.progress().unloadProgressWindow(); }
    void refreshIndex() override { m_dialog.m_services.refreshIndex(); }

private:
    // A box or a dialog that the user opens in a turn of the event loop
    // (an editor's question, a refusal, the Delete question) runs a loop
    // of its own inside that turn, and the run goes on only once it is
    // closed: the road waits under it. Meanwhile the progress window says
    // so, below the file it names while that file is being stored, and
    // alone once it is stored (no further file is begun before the box is
    // closed).
    static constexpr int HeldNoteMs = 250;
    void turn()
    {
        m_held.start();
        QCoreApplication::processEvents();
        m_held.stop();
        // Reads and clears the flag in one step; if a held note was shown in this turn, the file's
        // own text comes back.
        if (std::exchange(m_noted, false)) {
            if (ImportProgressWindow *w = m_dialog.progressWindow(false))
                w->setContent(m_content);
        }
    }
    void noteHeld()
    {
        // The timeout also fires when a turn is merely slow; only an active modal or popup widget
        // means a box holds the road, otherwise nothing changes.
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            return;
        ImportProgressWindow *w = m_dialog.progressWindow(false);
        if (!w)
            return;
        m_noted = true;
        // For m_content "a.c" while that file is being stored, the window shows "a.c", a line
        // break and the note; before the first file or once it is stored, the note alone.
        const QString held =
            m_content.isEmpty() || !m_dialog.m_road->storingFile() ? ImportHeldNote : m_content + u'\n' + ImportHeldNote;
        // Compared first so a tick every 250 ms does not set the same text again.
        if (w->content() != held)
            w->setContent(held);
    }

    ImportDialog &m_dialog;
    QTimer m_held;
    // Kept so turn() can restore it after a held note.
    QString m_content;   // what fileStarted showed
    // Set by noteHeld, cleared by turn.
    bool m_noted = false;
};

// The subfolder listing's face: the same progress window with the texts of
// a listing; the event loop is let in at most every ~50 ms.
class DialogListingFace final : public ListingFace
{
public:
    // Starting from the construction time means the first processEvents comes only once 50 ms have
    // passed.
    explicit DialogListingFace(ImportDialog &dialog) : m_dialog(dialog), m_lastYield(dialog.m_clock()) {}

    void showListing() override
    {
        ImportProgressWindow *w = m_dialog.progressWindow(true);
        if (!w)
            return;
        w->setTitle(QStringLiteral("Larkspan is counting code files, please wait..."));
        w->setUnitLabel(QStringLiteral("Folder Progress:"));
        w->setTotalLabel(QStringLiteral("Total Progress:"));
        w->setUnit(1);
        w->setTotal(1);
    }
    void topFolder(const QString &name) override
    {
        if (ImportProgressWindow *w = m_dialog.progressWindow(false))
            w->setContent(QStringLiteral("Current folder: ") + name);
    }
    void subfolder(const QString &name) override
    {
        if (ImportProgressWindow *w = m_dialog.progressWindow(false))
            w->setUnitLabel(QStringLiteral("Subfolder: ") + name);
    }
    void unitProgress(int percent) override
    {
        if (ImportProgressWindow *w = m_dialog.progressWindow(false))
            w->setUnit(percent);
    }
    void totalProgress(int percent) override
    {
        if (ImportProgressWindow *w = m_dialog.progressWindow(false))
            w->setTotal(static_cast<float>(percent));
    }
    void closeListing() override { m_dialog.closeProgressWindow(); }
    // The stop flag is checked on every call, also when no events were let in; a stop asked in a
    // let-in turn, as by askToStopForClose, ends the listing; refreshSourceList clears the flag
    // afterwards.
    bool yieldAndCheckStop() override
    {
        if (const qint64 now = m_dialog.m_clock(); now - m_lastYield >= ListingYieldMs) {
            m_lastYield = now;
            QCoreApplication::processEvents();
        }
        return m_dialog.m_services.library().abortRequested;
    }

private:
    ImportDialog &m_dialog;
    qint64 m_lastYield;
};

// Builds the widgets and layout, wires the handlers, fills the drive list and then points the
// folder list at the current folder.
ImportDialog::ImportDialog(browser::BrowserServices &services, QWidget *parent)
    // Owned by the main window, as a dialog: it stays in front of it, a
    // maximised one too, while the user imports one folder after another.
    : QWidget(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint), m_services(services)
{
    // Closing unloads: the next opening starts afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(ImportDialogName);
    setWindowTitle(QStringLiteral("Import From Text Code File(s)"));
    // The shared timer keeps the lambda copyable as a std::function; it starts at the first
    // reading, so times count from then.
    m_clock = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    // The face is made first because the road is given a reference to it.
    m_face = std::make_unique<DialogImportFace>(*this);
    m_road = std::make_unique<ImportRoad>(services.library(), *m_face);

    m_source = forms::namedWidget<QListWidget>(this, QStringLiteral("lstSrcFiles"));
    m_source->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_selected = forms::namedWidget<QListWidget>(this, QStringLiteral("lstSelFiles"));
    m_selected->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_selected->setToolTip(QStringLiteral("Please fill the empty boxes"));
    m_addOne = forms::namedButton(this, QStringLiteral("cmdAddOne"), QStringLiteral(">"));
    m_addAll = forms::namedButton(this, QStringLiteral("cmdAddAll"), QStringLiteral(">>"));
    m_removeOne = forms::namedButton(this, QStringLiteral("cmdRmvOne"), QStringLiteral("<"));
    m_removeAll = forms::namedButton(this, QStringLiteral("cmdRmvAll"), QStringLiteral("<<"));
    for (QPushButton *b : {m_addOne, m_addAll, m_removeOne, m_removeAll})
        b->setFixedWidth(40);
    m_subfolders = forms::namedWidget<QCheckBox>(this, QStringLiteral("chkSubfolder"));
    m_subfolders->setText(QStringLiteral("Include &Subfolder"));
    m_folders = new FolderList(this);
    m_folders->setObjectName(QStringLiteral("dlstSrcDir"));
    m_folders->setFixedHeight(111);
    m_drives = forms::namedWidget<QComboBox>(this, QStringLiteral("dlstSrcDrive"));
    m_app = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtApp"));
    m_app->setToolTip(QStringLiteral("Please add an application if the code file belongs to an application"));
    m_appPath = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtAppPath"));
    m_language = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtLanguage"));
    m_import = forms::namedButton(this, QStringLiteral("cmdImport"), QStringLiteral("I&mport"));
    m_exit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));
    m_time = forms::namedWidget<QLabel>(this, QStringLiteral("lblTime"));
    // Its place stays free while it is hidden, so nothing moves when it shows.
    QSizePolicy keepPlace = m_time->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_time->setSizePolicy(keepPlace);
    m_time->hide();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(10);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblFileSelected"), QStringLiteral("A &List of Files to Import:"),
                          m_selected),
                    0, 3);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblSrcFile"), QStringLiteral("&File:"), m_source), 1, 0,
                    Qt::AlignTop);
    grid->addWidget(m_source, 1, 1);
    auto *moves = new QVBoxLayout;
    moves->addWidget(m_addOne);
    moves->addStretch(1);
    moves->addWidget(m_addAll);
    moves->addStretch(1);
    moves->addWidget(m_removeOne);
    moves->addStretch(1);
    moves->addWidget(m_removeAll);
    grid->addLayout(moves, 1, 2);
    grid->addWidget(m_selected, 1, 3);
    grid->addWidget(m_subfolders, 2, 1);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(3);
    fields->addWidget(forms::namedLabel(this, QStringLiteral("lblApplication"), QStringLiteral("&Application:"), m_app));
    fields->addWidget(m_app);
    fields->addWidget(forms::namedLabel(this, QStringLiteral("lblAppPath"), QStringLiteral("Application &Path:"), m_appPath));
    fields->addWidget(m_appPath);
    fields->addWidget(forms::namedLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("La&nguage:"), m_language));
    fields->addWidget(m_language);
    fields->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addStretch(1);
    buttons->addWidget(m_exit);
    fields->addLayout(buttons);
    fields->addWidget(m_time);
    grid->addLayout(fields, 2, 3, 3, 1);

    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblFolder"), QStringLiteral("F&older:"), m_folders), 3, 0,
                    Qt::AlignTop);
    grid->addWidget(m_folders, 3, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblDrive"), QStringLiteral("&Drive:"), m_drives), 4, 0);
    grid->addWidget(m_drives, 4, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // 8355 x 5580 twips at 15 twips a pixel.
    resize(557, 372);
    setMinimumSize(480, 340);

    connect(m_addOne, &QPushButton::clicked, this, &ImportDialog::addOne);
    connect(m_addAll, &QPushButton::clicked, this, &ImportDialog::addAll);
    connect(m_removeOne, &QPushButton::clicked, this, &ImportDialog::removeOne);
    connect(m_removeAll, &QPushButton::clicked, this, &ImportDialog::removeAll);
    // A double-click goes through the button's enabled state, so it moves only when
    // adjustMoveButtons allows the matching click.
    connect(m_source, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_addOne->isEnabled())
            addOne();
    });
    connect(m_selected, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_removeOne->isEnabled())
            removeOne();
    });
    // Selecting in one list clears the other's, so at most one list holds a selection; the moves
    // set m_moving to keep this from undoing their own selections.
    connect(m_source, &QListWidget::itemSelectionChanged, this, [this] { otherListClicked(m_selected); });
    connect(m_selected, &QListWidget::itemSelectionChanged, this, [this] { otherListClicked(m_source); });
    // clicked fires only for the user's click or a click from code, not for setChecked, so the
    // listing runs only on those.
    connect(m_subfolders, &QCheckBox::clicked, this, [this] { refreshSourceList(); });
    connect(m_folders, &FolderList::pathChanged, this, &ImportDialog::changeFolder);
    connect(m_import, &QPushButton::clicked, this, &ImportDialog::import);
    // While work runs, Exit only raises the progress window; otherwise the index flag is cleared
    // before the close, which deletes the dialog.
    connect(m_exit, &QPushButton::clicked, this, [this] {
        if (isBusy()) {
            deferToRun();
            return;
        }
        m_indexDirty = false;
        close();
    });

    // The drives: the mounted file systems that hold files (not the
    // kernel's own views of processes and devices).
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The kernel's views are told apart by the start of their root path; every other valid
        // volume is added with its root as both text and data.
        const bool system = root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys"))
                            || root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run"));
        if (volume.isValid() && !system)
            m_drives->addItem(root, root);
    }
    const QString start = QDir::currentPath();
    const QStorageInfo here(start);
    // The volume of the current folder is chosen when it is listed; otherwise the combo stays on
    // its first item.
    if (const int i = m_drives->findData(here.rootPath()); i >= 0)
        m_drives->setCurrentIndex(i);
    // Connected only after the first index is set, so that choice does not run driveChanged.
    connect(m_drives, &QComboBox::currentIndexChanged, this, &ImportDialog::driveChanged);
    // pathChanged is already connected to changeFolder, so a change of path made here reaches it.
    m_folders->setPath(start);
    adjustMoveButtons();
}

ImportDialog::~ImportDialog() = default;

// The dialog keeps a copy for the listing; the same function is moved into the road, so both pace
// their yields by one clock.
void ImportDialog::setClock(std::function<qint64()> milliseconds)
{
    m_clock = milliseconds;
    m_road->setClock(std::move(milliseconds));
}

void ImportDialog::setStepHook(std::function<void(const QString &file, int done, int total)> hook)
{
    m_road->setStepHook(std::move(hook));
}

QString ImportDialog::folder() const
{
    return m_folders->path();
}

QStringList ImportDialog::sourceItems() const
{
    return itemTexts(m_source);
}

QStringList ImportDialog::selectedItems() const
{
    return itemTexts(m_selected);
}

void ImportDialog::selectSource(const QStringList &items)
{
    selectByText(m_source, items);
}

void ImportDialog::selectSelected(const QStringList &items)
{
    selectByText(m_selected, items);
}

bool ImportDialog::isBusy() const
{
    // True while the subfolder listing runs inside refreshSourceList or while the road runs.
    return m_listing || m_road->isRunning();
}

// A listing reads folders only.
bool ImportDialog::usesLibrary() const
{
    return m_road->isRunning();
}

ImportProgressWindow *ImportDialog::progressWindow(bool create)
{
    browser::WindowRegistry &registry = m_services.registry();
    // Without create, only a loaded window is returned, or null.
    if (!create)
        return qobject_cast<ImportProgressWindow *>(registry.loaded(ImportProgressName));
    // The run state is given only while the road runs, so a listing's window gets null.
    registry.open({ImportProgressName, ImportProgressCaption, browser::Modality::Modeless});
    auto *window = qobject_cast<ImportProgressWindow *>(registry.loaded(ImportProgressName));
    if (window)
        window->setRunState(m_road->isRunning() ? &m_road->state() : nullptr);
    return window;
}

void ImportDialog::closeProgressWindow()
{
    m_services.registry().unload(ImportProgressName);
}

void ImportDialog::askToStopForClose(std::function<void(bool stopped)> answered)
{
    // Nothing runs: the close may go on at once.
    if (!isBusy()) {
        answered(true);
        return;
    }
    datastore::Library &lib = m_services.library();
    // A run asks once its store holds nothing of the library (the question
    // is answered through its face); the close follows its end, also when
    // it ran to its end before it could ask. A listing asks now.
    if (m_road->isRunning()) {
        // The answer waits for the run: stopAnswered hands it No, workEnded hands it true; the
        // question is skipped when a stop was asked already.
        m_closeAnswer = std::move(answered);
        if (!lib.abortRequested)
            askToStopImport(lib, m_road->state().somethingImported);
        return;
    }
    // A listing asks now; a No answers false and keeps nothing, while a Yes or an earlier stop
    // keeps the answer for refreshSourceList to give once the listing returns.
    if (!lib.abortRequested && !askToStopImport(lib, false)) {
        answered(false);
        return;
    }
    m_closeAnswer = std::move(answered);
}

void ImportDialog::workEnded()
{
    // Nothing to tell while work still runs or when no close waits.
    if (isBusy() || !m_closeAnswer)
        return;
    // Cleared before the call, so the answer is given once even if the callback calls back in.
    std::exchange(m_closeAnswer, {})(true);
}

void ImportDialog::closeDeclined()
{
    if (m_closeAnswer)
        std::exchange(m_closeAnswer, {})(false);
}

bool ImportDialog::deferToRun()
{
    // Also true, raising the window, while the progress window stays loaded after the work has
    // ended.
    if (!isBusy() && !m_services.registry().loaded(ImportProgressName))
        return false;
    if (ImportProgressWindow *w = progressWindow(false)) {
        w->show();
        w->raise();
    }
    return true;
}

void ImportDialog::changeFolder(const QString &path)
{
    if (deferToRun()) {
        // The folder list shows the previous folder again, so it agrees with the lists.
        m_folders->showPath(m_lastFolder);
        return;
    }
    // Asks only when files are chosen and a folder was shown before, so the first folder never
    // asks.
    if (m_selected->count() > 0 && !m_lastFolder.isEmpty()) {
        const int answer = datastore::askYesNo(
            m_services.library().messages(),
            QStringLiteral("Larkspan must store application name for the code you wish to import.  To avoid "
                           "confusion, each time you can only import files within one application. Therefore, when "
                           "a folder is changed, Larkspan removes all selected files to avoid selection of files from "
                           "two or more applications.")
                + datastore::CrLf + datastore::CrLf
                + QStringLiteral("To select files from different folders within one application, select the root "
                                 "folder of the application, and check the 'Include Subfolder' option. All files in "
                                 "the subfolders will be listed with their subfolder name(s).")
                + datastore::CrLf + datastore::CrLf
                + QStringLiteral("Click Yes to change folder and lose your selection, click No to keep your "
                                 "selection."),
            datastore::QuestionTitle);
        // Any answer other than Yes keeps the selection.
        if (answer != datastore::MessageService::Yes) {
            // The previous folder comes back and its source list is built
            // once more, without the files already selected.
            m_folders->showPath(m_lastFolder);
            m_source->clear();
            fillFromFolder(m_lastFolder);
            // From row 0 every source item is checked against the chosen files; with subfolders
            // checked the listing runs again first. For a folder with a.c and b.c and b.c chosen,
            // the source list ends as a.c.
            refreshSourceList(0);
            return;
        }
    }
    // Compared with the cleaned absolute path, so the folder list is set only when it shows
    // another folder.
    if (m_folders->path() != QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        m_folders->showPath(path);
    // Clears both lists and the three fields, then refills the source list from the folder's own
    // files before the folder is remembered and subfolder files are added.
    resetFileLists();
    m_lastFolder = m_folders->path();
    refreshSourceList();
}

void ImportDialog::fillFromFolder(const QString &folder)
{
    const FolderListing own = listFolderFiles(folder);
    for (const QString &file : own.files)
        m_source->addItem(file);
    // Unreadable entries go to the report instead of stopping the fill.
    keepForReport(own.unreadable);
}

void ImportDialog::keepForReport(const QStringList &problems)
{
    // A line kept already, compared case-sensitively, is not added again.
    for (const QString &line : problems) {
        if (!m_listingProblems.contains(line))
            m_listingProblems << line;
    }
}

void ImportDialog::resetFileLists()
{
    m_listingProblems.clear();
    m_source->clear();
    m_selected->clear();
    m_app->clear();
    m_appPath->clear();
    m_language->clear();
    fillFromFolder(m_folders->path());
}

void ImportDialog::refreshSourceList(int dedupeFrom)
{
    if (deferToRun())
        return;
    // With -1 only rows appended by this refresh are checked: 3 own files and 5 found below give
    // start 3, so rows 3 to 7 are checked.
    const int start = dedupeFrom >= 0 ? dedupeFrom : m_source->count();
    const QString folder = m_folders->path();
    if (m_subfolders->isChecked()) {
        datastore::Library &lib = m_services.library();
        DialogListingFace face(*this);
        // Makes isBusy true while the listing yields, so clicks then are only deferred.
        m_listing = true;
        const FolderListing found = listSubfolderFiles(folder, face);
        m_listing = false;
        // Cleared so the next listing or run starts without the stop this one may have had.
        lib.abortRequested = false;
        if (m_closeAnswer) {
            // The program ends: what was found is of no more use.
            workEnded();
            return;
        }
        for (const QString &file : found.files)
            m_source->addItem(file);
        keepForReport(found.unreadable);
        // The listed root becomes the application path, also over a path typed before.
        m_appPath->setText(folder);
    } else {
        // Unchecked: the subfolder items go, and the list is rebuilt only when something went.
        const QStringList kept = withoutSubfolderItems(itemTexts(m_source));
        if (kept.size() != m_source->count()) {
            m_source->clear();
            m_source->addItems(kept);
        }
        if (m_appPath->text().isEmpty())
            m_appPath->setText(folder);
    }
    // Only items this refresh added are looked at.
    const QStringList selected = itemTexts(m_selected);
    // Walks backwards so takeItem does not shift rows still to visit; the comparison ignores case;
    // when the unchecked branch shrank the list below start, nothing is checked.
    for (int i = m_source->count() - 1; i >= start && i >= 0; --i) {
        if (selected.contains(m_source->item(i)->text(), Qt::CaseInsensitive))
            delete m_source->takeItem(i);
    }
    adjustMoveButtons();
}

void ImportDialog::moveSelectedItems(QListWidget *from, QListWidget *to)
{
    // Selecting the new items in the target fires otherListClicked on the source, which would
    // clear the selection that says what to take out; m_moving stops it.
    m_moving = true;
    const int n = from->count();
    for (int i = 0; i < n; ++i) {
        if (from->item(i)->isSelected()) {
            to->addItem(from->item(i)->text());
            to->item(to->count() - 1)->setSelected(true);
        }
    }
    // Taking the items out is no click of the user's.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (from->item(i)->isSelected())
            delete from->takeItem(i);
    }
    m_moving = false;
}

void ImportDialog::moveAllItems(QListWidget *from, QListWidget *to)
{
    // Done before m_moving is set: clearing the target clears the source's selection too, which is
    // harmless as everything moves.
    to->clearSelection();
    const int first = to->count();
    to->addItems(itemTexts(from));
    for (int i = first; i < to->count(); ++i)
        to->item(i)->setSelected(true);
    // Clearing a list with selected items fires its selection change, which would clear the new
    // selection in the target.
    m_moving = true;
    from->clear();
    m_moving = false;
}

void ImportDialog::updateSelectionFields()
{
    // An empty list clears the application and language but keeps the application path.
    if (m_selected->count() == 0) {
        m_app->clear();
        m_language->clear();
        return;
    }
    m_language->clear();
    m_language->setText(getLanguageSummary(itemTexts(m_selected)));
}

void ImportDialog::suggestAppName(const QString &path)
{
    // A name stored for the path comes first; otherwise its last part, cut at '/' or '\':
    // "/home/x/proj" gives "proj", and a path ending in a separator gives an empty name.
    QString name = datastore::getAppNameByPath(m_services.library(), path);
    if (name.isEmpty()) {
        const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        name = path.mid(cut + 1);
    }
    m_app->setText(name);
}

void ImportDialog::addOne()
{
    if (deferToRun())
        return;
    // Read before the move, though the moves leave the path field as it is.
    const QString path = m_appPath->text();
    moveSelectedItems(m_source, m_selected);
    updateSelectionFields();
    suggestAppName(path);
    adjustMoveButtons();
}

void ImportDialog::addAll()
{
    if (deferToRun())
        return;
    const QString path = m_appPath->text();
    moveAllItems(m_source, m_selected);
    updateSelectionFields();
    suggestAppName(path);
    adjustMoveButtons();
}

void ImportDialog::removeOne()
{
    if (deferToRun())
        return;
    moveSelectedItems(m_selected, m_source);
    updateSelectionFields();
    adjustMoveButtons();
}

void ImportDialog::removeAll()
{
    if (deferToRun())
        return;
    moveAllItems(m_selected, m_source);
    updateSelectionFields();
    adjustMoveButtons();
}

void ImportDialog::otherListClicked(QListWidget *other)
{
    // This list's own selection changed, so the buttons follow first; during a move nothing else
    // happens.
    adjustMoveButtons();
    if (m_moving)
        return;
    // Set so the other list's selection change returns early instead of clearing this list's
    // selection back.
    m_moving = true;
    other->clearSelection();
    m_moving = false;
    adjustMoveButtons();
}

void ImportDialog::adjustMoveButtons()
{
    // Add All needs any source item, Add One also a selected one; the remove buttons follow the
    // same rule for the other list.
    const bool source = m_source->count() > 0;
    m_addAll->setEnabled(source);
    m_addOne->setEnabled(source && hasSelection(m_source));
    const bool selected = m_selected->count() > 0;
    m_removeAll->setEnabled(selected);
    m_removeOne->setEnabled(selected && hasSelection(m_selected));
}

void ImportDialog::driveChanged(int index)
{
    const QString root = m_drives->itemData(index).toString();
    const QStorageInfo volume(root);
    // On failure the message shows and the folder list stays, though the combo keeps the chosen
    // drive.
    if (!volume.isValid() || !volume.isReady() || !QFileInfo(root).isReadable()) {
        datastore::showCriticalMessage(m_services.library().messages(),
                                       QStringLiteral("Please insert disc into the drive."),
                                       QStringLiteral("Drive Error"));
        return;
    }
    m_folders->setPath(root);
}

void ImportDialog::import()
{
    if (deferToRun())
        return;
    m_time->hide();
    ImportRequest request;
    request.files = itemTexts(m_selected);
    request.appName = m_app->text();
    request.appPath = m_appPath->text();
    request.languageText = m_language->text();
    // What listings could not read goes into this run's report.
    request.reportLines = m_listingProblems;
    // Returns when the run is over; the face lets events in meanwhile.
    const ImportResult result = m_road->run(request);
    switch (result.focus) {
    case ImportFocus::SourceList: m_source->setFocus(); break;
    case ImportFocus::AppPath: m_appPath->setFocus(); break;
    case ImportFocus::Language: m_language->setFocus(); break;
    case ImportFocus::AppName: m_app->setFocus(); break;
    case ImportFocus::None: break;
    }
    if (!result.timeLabel.isEmpty()) {
        m_time->setText(result.timeLabel);
        m_time->show();
    }
    // After a run that ran to its result, the reported problems and the chosen files go, while the
    // source list and the application fields stay for the next import.
    if (result.ranToResult) {
        m_listingProblems.clear();
        m_selected->clear();
        m_language->clear();
        m_indexDirty = true;
    }
    adjustMoveButtons();
    // Answers a close that waited on this run.
    workEnded();
}

void ImportDialog::closeEvent(QCloseEvent *event)
{
    // A close while busy is refused and only raises the progress window.
    if (isBusy()) {
        deferToRun();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ImportDialog::keyReleaseEvent(QKeyEvent *event)
{
    // Help opens on releasing F1; other keys go to QWidget.
    if (event->key() == Qt::Key_F1) {
        m_services.showHelp(QStringLiteral("UseImport"));
        return;
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace larkspan::importexport
