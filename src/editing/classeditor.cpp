/*
 * Provides the form for adding a class or module to an application and for editing one, on top of
 * the shared EditorFrame. The constructor builds the widgets and their grid, then registers each
 * box with track() against its record field and item column. loadRecord fills the boxes either
 * from the stored class row or, for a new class, from the tree node selected in the browser. Each
 * box's saved value is set to what it shows, so later isChanged checks start out false. save
 * validates the boxes and resolves the language and application to IDs, then checks for name
 * clashes. It writes inside a SaveUnit, and only after commitSaved does it update browser state,
 * tree nodes and the page.
 */
#include "classeditor.h"

#include "editortree.h"
#include "forms/formwidgets.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/treeloading.h"
#include "browser/windowregistry.h"
#include "browser/zoomwindow.h"
#include "datastore/browsequeries.h"
#include "datastore/classcomments.h"
#include "datastore/items.h"
#include "datastore/lookups.h"
#include "datastore/markers.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "text/texttrim.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace larkspan::editing {

namespace {

// The editable combos show these texts when nothing is chosen, and save treats them, in any letter
// case, the same as an empty box.
const QString AppPlaceholder = QStringLiteral("Select an application");
const QString LanguagePlaceholder = QStringLiteral("Select a language");
const QString CodeButtonTitle = QStringLiteral("Add a New Code");
const QString SavedNotice = QStringLiteral("Changes to the class information have been successfully saved.");
// This one code is passed by every save of this editor to refusedWhileImporting, SaveUnit and
// keyStored.
constexpr int SaveCode = 10144;

// Compared case-insensitively, so a box still reading "select a language" is refused just like an
// empty box.
bool isPlaceholderOrEmpty(const QString &text, const QString &placeholder)
{
    return text.isEmpty() || text.compare(placeholder, Qt::CaseInsensitive) == 0;
}

// Gathers one column from every row into a list. An absent record set gives an empty list, so the
// combo filled from it ends up showing only its placeholder.
QStringList column(const std::optional<datastore::RecordSet> &rs, QStringView name)
{
    QStringList values;
    if (rs) {
        for (int r = 0; r < rs->rowCount(); ++r)
            values << rs->text(r, name);
    }
    return values;
}

} // namespace

// The widgets are made through the forms helpers under their object names. The date, keyword,
// author and comment widgets are then handed to EditorFrame through its m_ members, so that the
// shared code works on them.
ClassEditor::ClassEditor(browser::BrowserServices &services, QWidget *parent)
    : EditorFrame(services, QStringLiteral("Add Or Modify A Class/Module"), 2, parent)
{
    setObjectName(ClassEditorName);
    setWindowTitle(QStringLiteral("Add Class"));

    txtClassName = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtClassName"));
    txtClassID = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtClassID"));
    cmbAppName = forms::namedWidget<QComboBox>(this, QStringLiteral("cmbAppName"));
    cmbLanguage = forms::namedWidget<QComboBox>(this, QStringLiteral("cmbLanguage"));
    txtClassPathInApp = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtClassPathInApp"));
    txtDate = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtDate"));
    txtClassComment = forms::namedWidget<QPlainTextEdit>(this, QStringLiteral("txtClassComment"));
    txtClassDI = forms::namedWidget<QPlainTextEdit>(this, QStringLiteral("txtClassDI"));
    cmdZoom1 = forms::zoomButton(this, QStringLiteral("cmdZoom1"));
    cmdZoom2 = forms::zoomButton(this, QStringLiteral("cmdZoom2"));
    cmdAddNew = forms::namedButton(this, QStringLiteral("cmdAddNew"), QStringLiteral("&New"));
    cmdCode = forms::namedButton(this, QStringLiteral("cmdCode"), QStringLiteral("C&ode"));
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdKeywords = forms::namedButton(this, QStringLiteral("cmdKeywords"), QStringLiteral("&Keyword"));
    cmdAuthor = forms::namedButton(this, QStringLiteral("cmdAuthor"), QStringLiteral("Au&thor"));
    CmdExit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));
    m_dateBox = txtDate;
    m_keywordsButton = cmdKeywords;
    m_authorsButton = cmdAuthor;
    m_commentBox = txtClassComment;

    // Both combos accept typed text but never add it to their lists, so a name matching no entry
    // lives only in the edit text until save checks it.
    for (QComboBox *combo : {cmbAppName, cmbLanguage}) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        forms::keepNarrow(combo);
    }
    // The ID box is display only. showsSavedRecord reads whether it is empty to tell a saved class
    // from a new one; loadRecord and save fill it and clearForm empties it.
    txtClassID->setEnabled(false);
    // No wrapping and a permanent scroll bar keep comment and declaration lines exactly as typed.
    for (QPlainTextEdit *box : {txtClassComment, txtClassDI}) {
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
    }

    // Two text columns share the width 3:2, and the zoom buttons sit in a third column beside the
    // two large text boxes.
    auto *grid = new QGridLayout(this);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassName"), QStringLiteral("Class/Module Na&me:"), txtClassName), 0, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassID"), QStringLiteral("Class/Module &ID:"), txtClassID), 0, 1);
    grid->addWidget(txtClassName, 1, 0);
    grid->addWidget(txtClassID, 1, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblAppName"), QStringLiteral("&Application Name:"), cmbAppName), 2, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("&Language:"), cmbLanguage), 2, 1);
    grid->addWidget(cmbAppName, 3, 0);
    grid->addWidget(cmbLanguage, 3, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassPathInApp"), QStringLiteral("File &Path under Application:"),
                               txtClassPathInApp), 4, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblDate"), QStringLiteral("&Date:"), txtDate), 4, 1);
    grid->addWidget(txtClassPathInApp, 5, 0);
    grid->addWidget(txtDate, 5, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassComment"), QStringLiteral("Class/Mod&ule Comment:"),
                               txtClassComment), 6, 0, 1, 2);
    grid->addWidget(txtClassComment, 7, 0, 1, 2);
    grid->addWidget(cmdZoom1, 7, 2, Qt::AlignTop);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassDI"), QStringLiteral("&Class/Module:"), txtClassDI), 8, 0, 1, 2);
    grid->addWidget(txtClassDI, 9, 0, 1, 2);
    grid->addWidget(cmdZoom2, 9, 2, Qt::AlignTop);
    // Of the spare height, the declaration box gets twice as much as the comment box.
    grid->setRowStretch(7, 1);
    grid->setRowStretch(9, 2);
    auto *buttons = new QHBoxLayout;
    // A stretch follows every button except Exit, so the six buttons spread across the row with
    // Exit at its end.
    for (QPushButton *b : {cmdAddNew, cmdCode, cmdSave, cmdKeywords, cmdAuthor, CmdExit}) {
        buttons->addWidget(b);
        if (b != CmdExit)
            buttons->addStretch(1);
    }
    grid->addLayout(buttons, 10, 0, 1, 2);
    resize(533, 463);

    using datastore::ItemColumn;
    // track ties each widget to its caption, its record-set field name and the item column that
    // changedColumns reports when the widget differs from its saved value. Only the name passes
    // the extra true flag.
    track(txtClassName, QStringLiteral("Class/Module Name"), QStringLiteral("className"), ItemColumn::Name, true);
    track(txtClassPathInApp, QStringLiteral("Class/Module Location"), QStringLiteral("classPathInApp"),
          ItemColumn::Path);
    track(txtClassComment, QStringLiteral("Class/Module Comment"), QStringLiteral("classComment"),
          ItemColumn::Comment);
    track(txtClassDI, QStringLiteral("Class/Module Declaration/Initiation"), QStringLiteral("classDI"),
          ItemColumn::ClassText);
    track(txtDate, QStringLiteral("Date"), DatesKey, ItemColumn::Dates);
    track(cmbLanguage, QStringLiteral("Language"), QStringLiteral("language"), ItemColumn::Language);
    // The application box maps to the Owner column, because the application is what holds the
    // class.
    track(cmbAppName, QStringLiteral("Application Name"), QStringLiteral("appName"), ItemColumn::Owner);

    // Save and the other members are wrapped in lambdas, which drop their results. Code connects
    // straight to the member function.
    connect(cmdAddNew, &QPushButton::clicked, this, [this] { cmdAddNew_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdCode, &QPushButton::clicked, this, &ClassEditor::cmdCode_Click);
    connect(cmdKeywords, &QPushButton::clicked, this, [this] { cmdKeywords_Click(); });
    connect(cmdAuthor, &QPushButton::clicked, this, [this] { cmdAuthors_Click(); });
    connect(CmdExit, &QPushButton::clicked, this, &QWidget::close);
    // Each zoom button passes the registry, this editor, its box, the captions and the box's
    // current text to zoomTextBox.
    connect(cmdZoom1, &QPushButton::clicked, this, [this] {
        browser::zoomTextBox(this->services().registry(), *this, *txtClassComment, QStringLiteral("Class Comment"),
                             QStringLiteral("Class/Module Comment"), boxText(txtClassComment));
    });
    connect(cmdZoom2, &QPushButton::clicked, this, [this] {
        browser::zoomTextBox(this->services().registry(), *this, *txtClassDI, QStringLiteral("Class/Module"),
                             QStringLiteral("Class/Module"), boxText(txtClassDI));
    });
    browser::installHelpKey(*this, services.library(), HelpAnchor);
}

QString ClassEditor::newRecordSentence() const
{
    return QStringLiteral("You are adding a new class, but have not saved it.");
}

// A class counts as saved exactly when its ID box holds a number.
bool ClassEditor::showsSavedRecord() const
{
    return !txtClassID->text().isEmpty();
}

// This is the current text of the name box, including any edit not yet saved.
QString ClassEditor::ownerName() const
{
    return txtClassName->text();
}

// ---- loading ---------------------------------------------------------------------

void ClassEditor::loadRecord(int classID)
{
    QString appName;
    QString language;
    // A missing row leaves the boxes untouched, and appName and language stay empty, so both
    // combos end up on their placeholders.
    if (classID != 0) {
        const auto rs = datastore::openClassLanguageApp(lib(), classID);
        if (rs && !rs->isEmpty()) {
            txtClassID->setText(QString::number(classID));
            setBoxText(txtClassName, rs->text(0, u"className"));
            setBoxText(txtClassPathInApp, rs->text(0, u"classPathInApp"));
            setBoxText(txtClassComment, rs->text(0, u"classComment"));
            setBoxText(txtClassDI, rs->text(0, u"classDI"));
            // A null keywordID leaves the keywords' saved value as it was.
            if (!rs->isNull(0, u"keywordID"))
                keywords().setSavedValue(QString::number(rs->integer(0, u"keywordID")));
            setBoxText(txtDate, datastore::getDatesText(lib(), classID, 2));
            // Saved values are read back through boxText after setBoxText, so later comparisons
            // are made against the text the box actually shows.
            for (QWidget *box : std::initializer_list<QWidget *>{txtClassName, txtClassPathInApp, txtClassComment,
                                                                 txtClassDI, txtDate})
                setSavedValue(box, boxText(box));
            language = rs->text(0, u"language");
            appName = rs->text(0, u"appName");
            // Only classes waiting in "Application Undefined" may move to
            // another application.
            cmbAppName->setEnabled(appName == browser::UndefinedAppName && classID != 1);
        }
    } else {
        // A new class takes its application from the App part of the selected node's key. Only a
        // nonzero number there gives a name to preselect; otherwise the placeholder shows.
        const QString key = services().selectedNodeKey();
        const browser::KeyPart app = browser::keyPart(key, browser::KeyLetter::App);
        if (app.number && *app.number != 0)
            appName = datastore::getAppNameByID(lib(), *app.number);
    }
    // Languages match the stored name ignoring case and applications match it exactly. When
    // nothing matches, fillCombo falls back to the placeholder.
    fillCombo(cmbLanguage, column(datastore::openLanguages(lib()), u"language"), language, Qt::CaseInsensitive,
              LanguagePlaceholder);
    fillCombo(cmbAppName, column(datastore::openApplicationNames(lib()), u"appName"), appName, Qt::CaseSensitive,
              AppPlaceholder);
}

// Takes what storedRecordOf makes of the class row. When the row was found, it adds the class's
// application ID under "appID" for nodeKeyOf.
std::optional<EditorFrame::StoredRecord> ClassEditor::readStored(int classID)
{
    auto stored = storedRecordOf(datastore::openClassLanguageApp(lib(), classID), classID);
    if (stored && stored->found)
        stored->fields.insert(QStringLiteral("appID"), QString::number(datastore::getAppIDByClassID(lib(), classID)));
    return stored;
}

QString ClassEditor::nodeKeyOf(const StoredRecord &stored) const
{
    // If the record has no "appID", toInt gives 0 and the key names application 0.
    return browser::classNodeKey(stored.fields.value(QStringLiteral("appID")).toInt(), recordID());
}

// Rebuilds the list and shows the entry equal to name under cs; if several are equal, the last one
// wins, and if none is, the placeholder shows. For example, "sql" with CaseInsensitive shows the
// entry "SQL". No index is made current, and the shown text becomes the saved value, so a freshly
// filled combo counts as unchanged.
void ClassEditor::fillCombo(QComboBox *combo, const QStringList &entries, const QString &name, Qt::CaseSensitivity cs,
                            const QString &placeholder)
{
    combo->clear();
    QString shown;
    for (const QString &entry : entries) {
        combo->addItem(entry);
        if (!name.isEmpty() && entry.compare(name, cs) == 0)
            shown = entry;
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(shown.isEmpty() ? placeholder : shown);
    setSavedValue(combo, boxText(combo));
}

// A class depends only on an application owner; any other owner kind is ignored here.
void ClassEditor::ownerGone(const Owner &owner)
{
    // The application box named the application that is gone.
    if (owner.ownerType == ApplicationOwner)
        dropGoneEntry(cmbAppName, AppPlaceholder);
}

// ---- New, clearing -------------------------------------------------------------

void ClassEditor::clearForm()
{
    // Every box is emptied along with its saved value, so the cleared form counts as unchanged.
    // The combos keep their lists and show their placeholders again.
    txtClassID->clear();
    for (QWidget *box : std::initializer_list<QWidget *>{txtDate, txtClassName, txtClassPathInApp, txtClassComment,
                                                         txtClassDI}) {
        setBoxText(box, QString());
        setSavedValue(box, QString());
    }
    for (auto [combo, placeholder] : {std::pair{cmbLanguage, LanguagePlaceholder}, std::pair{cmbAppName, AppPlaceholder}}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(placeholder);
        setSavedValue(combo, placeholder);
    }
    keywords().setSavedValue(QString());
}

// After the frame's own reset, the browser forgets the current class. The application box is
// enabled again, because loadRecord may have locked it for a class outside Application Undefined.
void ClassEditor::becomeNewRecord()
{
    EditorFrame::becomeNewRecord();
    services().state().currentClassID = 0;
    cmbAppName->setEnabled(true);
}

// ---- buttons ---------------------------------------------------------------------

void ClassEditor::cmdCode_Click()
{
    // An unnamed class is refused first and an unsaved one second, because the procedure window
    // needs a stored class ID.
    if (txtClassName->text().isEmpty()) {
        datastore::showInfoMessage(messages(), QStringLiteral("Please enter class/module name."), CodeButtonTitle);
        txtClassName->setFocus();
        return;
    }
    if (recordID() == 0) {
        datastore::showInfoMessage(messages(), QStringLiteral("Please save this class/module first."), CodeButtonTitle);
        return;
    }
    // A class deleted meanwhile receives nothing: said as Save says it.
    if (!savedRecordStillStored())
        return;
    // The browser's current class and application are set before the modeless Add Procedure window
    // opens. That window receives both IDs and, under "receivingName", the class name as typed.
    browser::BrowserState &state = services().state();
    state.currentClassID = recordID();
    state.currentAppID = datastore::getAppIDByClassID(lib(), recordID());
    browser::WindowRequest request{QStringLiteral("fAddCode"), QStringLiteral("Add Procedure"),
                                   browser::Modality::Modeless, state.currentAppID, state.currentClassID};
    request.values.insert(QStringLiteral("receivingName"), txtClassName->text());
    services().registry().open(request);
}

// ---- the Save road ------------------------------------------------------------

bool ClassEditor::save()
{
    using text::trimAll;
    // Nothing happens while an import is running. A saved class first takes in changes stored
    // elsewhere, and a false from takeInStoredChanges ends the save.
    if (refusedWhileImporting(SaveCode))
        return false;
    if (recordID() != 0 && !takeInStoredChanges())
        return false;
    // Every input is trimmed before it is checked.
    QString name = text::trimAll(boxText(txtClassName));
    const QString location = text::trimAll(boxText(txtClassPathInApp));
    const QString language = text::trimAll(boxText(cmbLanguage));
    const QString appName = text::trimAll(boxText(cmbAppName));
    const QString dateText = text::trimAll(boxText(txtDate));
    const QString selectLanguage = QStringLiteral("Please select a language.");
    const QString selectApplication = QStringLiteral("Please select an application.");

    QStringList dates;
    // The checks run in order: language, non-empty name, storable name, application, then dates.
    // They stop at the first failure, which require reports at the widget named. checkDates also
    // parses the date text into dates.
    if (!require(!isPlaceholderOrEmpty(language, LanguagePlaceholder), selectLanguage, cmbLanguage) ||
        !require(!name.isEmpty(), QStringLiteral("Please enter class/module name."), txtClassName) ||
        !requireStorableName(name, txtClassName) ||
        !require(!isPlaceholderOrEmpty(appName, AppPlaceholder), selectApplication, cmbAppName) ||
        !checkDates(dateText, dates))
        return false;
    // A language or application that names nothing is refused: no class is
    // filed under language 0 or without its application's node. A saved
    // class whose application box shows what it was loaded with stays in its
    // application, whatever that is called by now.
    const int classID = recordID();
    // This is the stored application of a saved class, or 0 for a new one.
    const int storedAppID = classID != 0 ? datastore::getAppIDByClassID(lib(), classID) : 0;
    const int languageID = datastore::getLanguageID(lib(), language);
    // Suppose a saved class sits in application 5 and its box still shows the loaded text: it
    // keeps 5 even if application 5 was renamed meanwhile. An edited box is resolved by name, and
    // a name matching nothing gives 0.
    const int appID = storedAppID != 0 && !isChanged(cmbAppName) ? storedAppID
                                                                 : datastore::getAppIDByName(lib(), appName);
    // These checks reuse the messages of the empty-box checks, so an unknown name reads like an
    // unselected one.
    if (!require(languageID != 0, selectLanguage, cmbLanguage) ||
        !require(appID != 0, selectApplication, cmbAppName))
        return false;
    // A non-empty comment is reshaped into the chosen language's comment style before it is stored
    // or used for keywords.
    QString comment = text::trimAll(boxText(txtClassComment));
    if (!comment.isEmpty())
        comment = formatEditorComment(comment, languageID);
    const QString declarations = text::trimAll(boxText(txtClassDI));

    // One message serves both duplicate checks below.
    const QString duplicate = QStringLiteral("A class named '") + name +
                              QStringLiteral("' already exists in the current application '") + appName +
                              QStringLiteral("'.  Please use a unique name for your new class.");
    int askedKeywordID = 0;
    // A saved class asks for confirmation before its clash check. A new class is checked instead,
    // then asked for keywords.
    if (classID != 0) {
        if (!confirmUpdate(SavedNotice, QStringLiteral("You are updating an existing class."),
                           QStringLiteral("This action cannot be undone.  Are you sure you'd like to update the "
                                          "current class?")))
            return false;
        // Classes of one application are told apart by name and path, as
        // import keeps them: only another class with both is a clash.
        QString lookup = name;
        // A holder of 0 means no class has this name and path in the application, and the class's
        // own ID is not a clash.
        const int holder = datastore::getClassIDByNamePath(lib(), lookup, location, appID);
        if (holder != 0 && holder != classID) {
            datastore::showCriticalMessage(messages(), duplicate, msgTitle());
            return false;
        }
    } else {
        // A new class clashes with any class of the same name in the application, whatever its
        // path.
        if (datastore::classExistsInApp(lib(), appID, name)) {
            datastore::showCriticalMessage(messages(), duplicate, msgTitle());
            return false;
        }
        // askedKeywordID receives the user's choice, and a false here ends the save.
        if (!askKeywordsForNew(QStringLiteral("class"), comment, askedKeywordID))
            return false;
    }

    // The writes from here on belong to one SaveUnit, and a unit that fails to start ends the
    // save.
    SaveUnit unit(*this, SaveCode);
    if (!unit)
        return false;
    // The application is checked again inside the unit. Again reruns the whole save from the
    // start, and any other answer except Go ends it with false.
    if (const StoredCheck check =
            checkStoredBeforeWriting(unit, {{ApplicationOwner, appID, browser::appNodeKey(appID)}});
        check != StoredCheck::Go)
        return check == StoredCheck::Again && save();
    // The language was looked up before the questions too.
    const auto languageStored = datastore::keyStored(lib(), SaveCode, datastore::KeyTable::Language, languageID);
    // No value means the lookup failed. False means the language row is gone: the unit is
    // abandoned and the failure is reported as an unselected language.
    if (!languageStored)
        return false;
    if (!*languageStored) {
        unit.abandon();
        return require(false, selectLanguage, cmbLanguage);
    }
    // keywordForSave gives the keyword row to link, or nothing to end the save.
    const auto keywordRow = keywordForSave(QStringLiteral("Class"), name, comment, askedKeywordID);
    if (!keywordRow)
        return false;
    const int keywordID = *keywordRow;
    int savedAppID = appID;
    int savedID = classID;
    // A saved class is updated one column at a time. A new class is inserted, then receives the
    // authors queued for it while it was unsaved; an ID of 0 means the insert failed.
    if (classID != 0) {
        // Only what the user changed is written; a new language restyles the
        // comment too.
        datastore::ItemColumns columns = changedColumns();
        // A language change forces the Comment column in, because the comment was just reformatted
        // for the new language.
        if (isChanged(cmbLanguage))
            columns |= datastore::ItemColumn::Comment;
        // A new language restyles the procedures' comments, and the markers
        // in the class text take its form, so the export still finds every
        // procedure.
        if (!datastore::updateClass(lib(), classID, name, location, savedAppID, comment, declarations, dates,
                                    languageID, keywordToWrite(keywordID), columns) ||
            !clearDatesWhenEmpty(classID, dates) ||
            (isChanged(cmbLanguage) && (!datastore::reformatClassComments(lib(), classID, languageID) ||
                                        !datastore::rewriteProcedureMarkers(lib(), classID, languageID))))
            return false;
    } else {
        savedID = datastore::insertClass(lib(), name, location, savedAppID, comment, declarations, dates, languageID,
                                         keywordID);
        if (savedID == 0 || !saveAuthorsForNew(savedID))
            return false;
    }
    // The dialog, browser state, tree and page change only after commitSaved succeeds.
    if (!commitSaved(unit, savedID))
        return false;

    browser::BrowserState &state = services().state();
    state.currentAppID = savedAppID;
    state.currentClassID = savedID;
    // Only a new class needs its fresh ID shown.
    if (txtClassID->text().isEmpty())
        txtClassID->setText(QString::number(savedID));
    // Both are read before recordSaved and markSaved run, while the boxes can still differ from
    // their saved values.
    const bool renamed = nameChanged();
    const bool restyled = classID != 0 && isChanged(cmbLanguage);
    // recordSaved gets the new ID only after an insert, and 0 after an update.
    recordSaved(classID == 0 ? savedID : 0, keywordID);
    markSaved();
    // The box shows the markers as they are stored now, in the new language's form.
    if (restyled) {
        setBoxText(txtClassDI, datastore::getClassDI(lib(), savedID));
        setSavedValue(txtClassDI, boxText(txtClassDI));
    }
    datastore::showInfoMessage(messages(), SavedNotice, msgTitle());

    // The tree is touched only when a contents tree exists.
    if (browser::KeyedTree *tree = contentsTree()) {
        // A class that changed its application takes its node along.
        if (classID != 0 && storedAppID != savedAppID) {
            // The node under the stored application is removed, and a new one is placed under the
            // saved application.
            removeNode(*tree, browser::classNodeKey(storedAppID, savedID));
            placeClassNode(lib(), *tree, savedAppID, savedID);
        } else if (classID == 0) {
            placeClassNode(lib(), *tree, savedAppID, savedID);
        }
        // A rename works on the node's final key, after any move.
        if (renamed)
            renameNode(*tree, browser::classNodeKey(savedAppID, savedID), name);
    }
    refreshPage(savedID, restyled);
    return true;
}

// The page is reopened when it shows this class, tagged "f" plus the class ID. After a language
// change it is also reopened when it shows a procedure of this class, tagged "c" plus the code ID.
// Any other page stays as it is, and the favorite topic is left alone.
void ClassEditor::refreshPage(int classID, bool proceduresRestyled)
{
    const QString tag = services().pageTag();
    if (tag == QStringLiteral("f") + QString::number(classID)) {
        services().openOnPage(classID, QStringLiteral("f"));
    } else if (proceduresRestyled && tag.startsWith(u'c')) {
        // For example, the tag "c42" gives code 42 and its class is looked up. A failed query, no
        // row, or a procedure of another class leaves the page alone.
        const int codeID = tag.mid(1).toInt();
        const auto place = datastore::openAppIDClassIDByCode(lib(), codeID);
        if (!place || place->isEmpty() || place->integer(0, u"classID") != classID)
            return;
        services().openOnPage(codeID, QStringLiteral("c"));
    } else {
        return;
    }
    // The favorites pane's topic is the page's title, a renamed class's new name.
    services().updateFavoriteTopic();
}

} // namespace larkspan::editing
