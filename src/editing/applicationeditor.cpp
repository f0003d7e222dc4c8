/*
 * Builds the application form on EditorFrame: a grid of boxes for one application record and a row
 * of buttons. loadRecord fills the boxes from the stored row and the application's languages, then
 * records each box's saved value, so a freshly loaded record reads as unchanged; clearForm empties
 * both. save checks everything that needs a dialog first. Inside one SaveUnit it then writes the
 * keyword, the row and, for a new record, its authors. After the commit it updates the shared
 * state and the contents tree. The Class button opens the class dialog only for a named, saved
 * application that is still stored.
 */
#include "applicationeditor.h"

#include "editortree.h"
#include "forms/formwidgets.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/treenodes.h"
#include "browser/windowregistry.h"
#include "datastore/browsequeries.h"
#include "datastore/items.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "text/texttrim.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace larkspan::editing {

namespace {

// Title of the message boxes the Class button shows.
const QString ClassButtonTitle = QStringLiteral("Add a New Application");
// Code under which save() reports failures, both to the importing check and to its SaveUnit.
constexpr int SaveCode = 10055;

} // namespace

ApplicationEditor::ApplicationEditor(browser::BrowserServices &services, QWidget *parent)
    : EditorFrame(services, QStringLiteral("Add Or Modify An Application"), 1, parent)
{
    setObjectName(ApplicationEditorName);
    setWindowTitle(QStringLiteral("Add Application"));

    // Each widget is created under a fixed object name. The same pointers then fill the inherited
    // date, keyword, author and comment slots below.
    txtID = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtID"));
    txtName = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtName"));
    txtDate = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtDate"));
    txtVersion = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtVersion"));
    txtLanguage = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtLanguage"));
    txtPath = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtPath"));
    txtComment = forms::namedWidget<QPlainTextEdit>(this, QStringLiteral("txtComment"));
    cmdAddNew = forms::namedButton(this, QStringLiteral("cmdAddNew"), QStringLiteral("&New"));
    cmdClass = forms::namedButton(this, QStringLiteral("cmdClass"), QStringLiteral("&Class"));
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdKeywords = forms::namedButton(this, QStringLiteral("cmdKeywords"), QStringLiteral("&Keyword"));
    cmdAuthors = forms::namedButton(this, QStringLiteral("cmdAuthors"), QStringLiteral("&Author"));
    CmdExit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));
    m_dateBox = txtDate;
    m_keywordsButton = cmdKeywords;
    m_authorsButton = cmdAuthors;
    m_commentBox = txtComment;
    // The ID is only displayed and is set on insert. The languages box is filled from the library
    // and never typed into.
    txtID->setEnabled(false);
    txtLanguage->setEnabled(false);
    txtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Two columns are weighted 3:1: name, languages and location on the left; ID, version and date
    // on the right. The description spans both columns and takes all extra height through row 7's
    // stretch.
    auto *grid = new QGridLayout(this);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblName"), QStringLiteral("Application Na&me:"), txtName), 0, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblID"), QStringLiteral("Application &ID:"), txtID), 0, 1);
    grid->addWidget(txtName, 1, 0);
    grid->addWidget(txtID, 1, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("Programming Language(s):"),
                               txtLanguage), 2, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblVersion"), QStringLiteral("&Version:"), txtVersion), 2, 1);
    grid->addWidget(txtLanguage, 3, 0);
    grid->addWidget(txtVersion, 3, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblPath"), QStringLiteral("Application &Location:"), txtPath), 4, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblDate"), QStringLiteral("&Date:"), txtDate), 4, 1);
    grid->addWidget(txtPath, 5, 0);
    grid->addWidget(txtDate, 5, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblComment"), QStringLiteral("Application D&escription:"),
                               txtComment), 6, 0, 1, 2);
    grid->addWidget(txtComment, 7, 0, 1, 2);
    grid->setRowStretch(7, 1);
    auto *buttons = new QHBoxLayout;
    // A stretch follows every button except Exit, so Exit ends flush with the right edge.
    for (QPushButton *b : {cmdAddNew, cmdClass, cmdSave, cmdKeywords, cmdAuthors, CmdExit}) {
        buttons->addWidget(b);
        if (b != CmdExit)
            buttons->addStretch(1);
    }
    grid->addLayout(buttons, 8, 0, 1, 2);
    resize(520, 360);

    using datastore::ItemColumn;
    // Each editable box is registered with its label, a key and the item column it maps to. The ID
    // and languages boxes are not registered.
    track(txtName, QStringLiteral("Application Name"), QStringLiteral("appName"), ItemColumn::Name, true);
    track(txtDate, QStringLiteral("Application Date"), DatesKey, ItemColumn::Dates);
    track(txtVersion, QStringLiteral("Application Version"), QStringLiteral("appVersion"), ItemColumn::Version);
    track(txtPath, QStringLiteral("Application Location"), QStringLiteral("appPath"), ItemColumn::Path);
    track(txtComment, QStringLiteral("Application Description"), QStringLiteral("appComment"), ItemColumn::Comment);

    // The lambdas call the handlers without the clicked signal's checked argument, and the bool
    // that save() returns is dropped.
    connect(cmdAddNew, &QPushButton::clicked, this, [this] { cmdAddNew_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdClass, &QPushButton::clicked, this, &ApplicationEditor::cmdClass_Click);
    connect(cmdKeywords, &QPushButton::clicked, this, [this] { cmdKeywords_Click(); });
    connect(cmdAuthors, &QPushButton::clicked, this, [this] { cmdAuthors_Click(); });
    connect(CmdExit, &QPushButton::clicked, this, &QWidget::close);
    browser::installHelpKey(*this, services.library(), HelpAnchor);
}

// Keywords count as a changed field when a keyword ID is set but no saved keyword value was
// loaded. This is the case when keywords were picked for an application that had none stored. An
// empty answer means there is no extra change.
QString ApplicationEditor::extraChangedField()
{
    if (keywords().keywordID() != 0 && keywords().savedValue().isEmpty())
        return QStringLiteral("Application Keywords");
    return {};
}

QString ApplicationEditor::newRecordSentence() const
{
    return QStringLiteral("You are adding a new application, but have not saved it.");
}

// A record counts as saved once the ID box holds text, which loadRecord sets for a stored row and
// save() sets for a new one.
bool ApplicationEditor::showsSavedRecord() const
{
    return !txtID->text().isEmpty();
}

QString ApplicationEditor::ownerName() const
{
    return txtName->text();
}

void ApplicationEditor::loadRecord(int appID)
{
    // Columns are read by position: 0 ID, 1 name, 2 path, 3 comment, 4 version, 5 keyword ID. A
    // null version or keyword leaves its box or saved value untouched.
    const auto rs = datastore::openApplication(lib(), appID);
    if (rs && !rs->isEmpty()) {
        const QVariantList row = rs->row(0);
        txtID->setText(row.value(0).toString());
        setBoxText(txtName, row.value(1).toString());
        setBoxText(txtPath, row.value(2).toString());
        setBoxText(txtComment, row.value(3).toString());
        if (!row.value(4).isNull())
            setBoxText(txtVersion, row.value(4).toString());
        if (!row.value(5).isNull())
            keywords().setSavedValue(QString::number(row.value(5).toLongLong()));
        setBoxText(txtDate, datastore::getDatesText(lib(), appID, 1));
        // Saved values are copied from the boxes after they are filled, so nothing reads as
        // changed right after loading.
        for (QWidget *box : std::initializer_list<QWidget *>{txtName, txtPath, txtComment, txtVersion, txtDate})
            setSavedValue(box, boxText(box));
    }
    // Languages are read even when the application row was missing. The first column of each row
    // is joined with commas, for example "C, Basic".
    QStringList languages;
    if (const auto used = datastore::openAppLanguages(lib(), appID)) {
        for (int r = 0; r < used->rowCount(); ++r)
            languages << used->value(r, 0).toString();
    }
    txtLanguage->setText(languages.join(QStringLiteral(", ")));
}

std::optional<EditorFrame::StoredRecord> ApplicationEditor::readStored(int appID)
{
    return storedRecordOf(datastore::openApplication(lib(), appID), appID);
}

// The key comes from the current record ID; the stored row passed in is not consulted.
QString ApplicationEditor::nodeKeyOf(const StoredRecord &stored) const
{
    Q_UNUSED(stored)
    return browser::appNodeKey(recordID());
}

void ApplicationEditor::clearForm()
{
    // Both the shown text and the saved value are emptied, so the blank form reads as unchanged.
    // Languages have no saved value and are only cleared.
    for (QWidget *box : std::initializer_list<QWidget *>{txtID, txtName, txtPath, txtComment, txtDate, txtVersion}) {
        setBoxText(box, QString());
        setSavedValue(box, QString());
    }
    txtLanguage->clear();
    keywords().setSavedValue(QString());
}

void ApplicationEditor::becomeNewRecord()
{
    EditorFrame::becomeNewRecord();
    // Also zeroes the shared current application ID, so the browser state no longer names an
    // application.
    services().state().currentAppID = 0;
}

void ApplicationEditor::cmdClass_Click()
{
    // The checks run in order: name typed, record saved, still stored. Each failure ends with at
    // most one message.
    if (txtName->text().isEmpty()) {
        datastore::showInfoMessage(messages(), QStringLiteral("Please enter an application name."), ClassButtonTitle);
        return;
    }
    if (recordID() == 0) {
        datastore::showInfoMessage(messages(), QStringLiteral("Please save this application first."), ClassButtonTitle);
        return;
    }
    // An application deleted meanwhile receives nothing: said as Save says it.
    if (!savedRecordStillStored())
        return;
    browser::BrowserState &state = services().state();
    // The shared current application is set before the modeless window opens. The request carries
    // the record ID and, under receivingName, the typed name.
    state.currentAppID = recordID();
    browser::WindowRequest request{QStringLiteral("fAddClass"), QStringLiteral("Add Class"),
                                   browser::Modality::Modeless, recordID()};
    request.values.insert(QStringLiteral("receivingName"), txtName->text());
    services().registry().open(request);
}

bool ApplicationEditor::save()
{
    using text::trimAll;
    // The reserved "Application Undefined" is never edited, whichever road
    // opened it here.
    if (recordID() == 1) {
        datastore::showInfoMessage(messages(), QStringLiteral("You cannot view or edit this application."),
                                   datastore::InfoTitle);
        return false;
    }
    // Every check up to the SaveUnit below may show a dialog or ask a question, and no write unit
    // is open while they run.
    if (refusedWhileImporting(SaveCode))
        return false;
    if (recordID() != 0 && !takeInStoredChanges())
        return false;
    // Values are trimmed before the checks and the writes, so a name made only of blanks fails the
    // empty-name check.
    QString name = text::trimAll(boxText(txtName));
    const QString dateText = text::trimAll(boxText(txtDate));
    QStringList dates;
    // The checks run in short-circuit order: empty name, storable name, then dates. dates is
    // filled only when the first two pass.
    if (!require(!name.isEmpty(), QStringLiteral("Please enter application name."), txtName) ||
        !requireStorableName(name, txtName) || !checkDates(dateText, dates))
        return false;
    const QString location = text::trimAll(boxText(txtPath));
    const QString description = text::trimAll(boxText(txtComment));
    const QString version = text::trimAll(boxText(txtVersion));

    const int appID = recordID();
    // One duplicate message serves both the update branch and the insert branch.
    const QString duplicate = QStringLiteral("An application named '") + name +
                              QStringLiteral("' already exists in the database") + datastore::CrLf + datastore::CrLf +
                              QStringLiteral("Please use a unique name for your new application.");
    // Stays 0 for an update; only a new application asks for keywords here.
    int askedKeywordID = 0;
    if (appID != 0) {
        if (!confirmUpdate(QStringLiteral("Changes to the application properties have been successfully saved."),
                           QStringLiteral("You are updating an existing application."),
                           QStringLiteral("This action cannot be undone.  Are you sure you'd like to update the "
                                          "current application?")))
            return false;
        // The program finds applications by name: a rename never takes
        // another application's name.
        const int holder = datastore::getAppIDByName(lib(), name);
        // Holder 0 means no application has the name, and holder equal to appID is this record
        // keeping its own name. Any other ID blocks the rename.
        if (holder != 0 && holder != appID) {
            datastore::showCriticalMessage(messages(), duplicate, msgTitle());
            return false;
        }
    } else {
        if (datastore::applicationExists(lib(), name)) {
            datastore::showCriticalMessage(messages(), duplicate, msgTitle());
            return false;
        }
        if (!askKeywordsForNew(QStringLiteral("application"), description, askedKeywordID))
            return false;
    }

    // The unit is opened only after every dialog above. The writes below share it until
    // commitSaved.
    SaveUnit unit(*this, SaveCode);
    if (!unit)
        return false;
    if (appID != 0) {
        // The stored row is checked inside the unit. Again restarts the whole save from its first
        // check; any other result except Go ends it.
        if (const StoredCheck check = checkStoredBeforeWriting(unit); check != StoredCheck::Go)
            return check == StoredCheck::Again && save();
    }
    // An empty answer ends the save before the row is written.
    const auto keywordRow = keywordForSave(QStringLiteral("Application"), name, description, askedKeywordID);
    if (!keywordRow)
        return false;
    const int keywordID = *keywordRow;
    int savedID = appID;
    if (appID != 0) {
        // An update writes only changedColumns() and clears the dates when the list is empty.
        // Either failure ends the save before the commit.
        if (!datastore::updateApplication(lib(), appID, name, location, description, version, dates,
                                          keywordToWrite(keywordID), changedColumns()) ||
            !clearDatesWhenEmpty(appID, dates))
            return false;
    } else {
        // insertApplication answers 0 on failure. Authors queued for the unsaved record are then
        // written under the new ID.
        savedID = datastore::insertApplication(lib(), name, location, description, version, dates, keywordID);
        if (savedID == 0 || !saveAuthorsForNew(savedID))
            return false;
    }
    if (!commitSaved(unit, savedID))
        return false;

    // Only an insert takes its new ID into the box and the shared state, and only after the commit
    // succeeded.
    if (appID == 0) {
        services().state().currentAppID = savedID;
        txtID->setText(QString::number(savedID));
    }
    // Captured ahead of recordSaved and markSaved, and used only for the tree rename below.
    const bool renamed = nameChanged();
    // recordSaved receives the new ID for an insert and 0 for an update.
    recordSaved(appID == 0 ? savedID : 0, keywordID);
    markSaved();
    datastore::showInfoMessage(messages(), QStringLiteral("The application information has been successfully saved."),
                               datastore::InfoTitle);
    // A new application gains a tree node; an update renames its node only when the name changed.
    // Without a contents tree nothing is done.
    if (browser::KeyedTree *tree = contentsTree()) {
        if (appID == 0)
            browser::addAppNode(lib(), *tree, savedID, name);
        else if (renamed)
            renameNode(*tree, browser::appNodeKey(savedID), name);
    }
    return true;
}

} // namespace larkspan::editing
