/*
 * Provides the procedure form on top of EditorFrame: the name, the code text, the comment, the
 * dates and the owning application and class. The class combo's rows match m_classIDs by index.
 * m_knownClass remembers the class that was loaded or picked together with the texts both combos
 * showed at the time, and save uses that ID directly while the texts stay the same. Otherwise save
 * looks the class up by its typed name. The path and language boxes are display only and follow
 * the chosen class. save validates, resolves the class, checks for name clashes and, inside a
 * SaveUnit, writes the procedure, its marker in the class, its script language and its queued
 * authors. After that it updates browser state, the tree and the page.
 */
#include "codeeditor.h"

#include "core/scriptlanguage.h"
#include "editortree.h"
#include "forms/formwidgets.h"
#include "languagechooser.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/treeloading.h"
#include "browser/windowregistry.h"
#include "browser/zoomwindow.h"
#include "datastore/authorsdates.h"
#include "datastore/browsequeries.h"
#include "datastore/items.h"
#include "datastore/lookups.h"
#include "datastore/markers.h"
#include "datastore/msgutil.h"
#include "text/texttrim.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include <algorithm>

namespace larkspan::editing {

namespace {

// The combos show these texts when nothing is chosen, and save refuses them in any letter case.
const QString AppPlaceholder = QStringLiteral("Select an application");
const QString ClassPlaceholder = QStringLiteral("Select a class");
// This one code is passed by every save of this editor to refusedWhileImporting and SaveUnit.
constexpr int SaveCode = 10181;

// Disabled boxes are filled from the chosen class, or from the loaded procedure, and are never
// typed into.
void setDisplayOnly(QLineEdit *box)
{
    box->setEnabled(false);
}

// An entry of the class list: picking it puts the class's name into the box
// (the text an editable box takes from its entries), while the list shows
// the name of a class that shares it with another class of the application
// together with the class's path, so that the two can be told apart.
class ClassEntry final : public QStandardItem
{
public:
    // The base item keeps the bare name as its own text, and the display text is held apart from
    // it.
    ClassEntry(const QString &name, const QString &shown) : QStandardItem(name), m_shown(shown) {}

    // Only DisplayRole answers with the display text; every other role comes from the base item.
    // For example, two classes "Utils" with paths "a/u.cls" and "b/u.cls" are listed as "Utils
    // (a/u.cls)" and "Utils  (b/u.cls)", yet picking either puts "Utils" into the box.
    QVariant data(int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_shown) : QStandardItem::data(role);
    }

private:
    QString m_shown;
};

} // namespace

CodeEditor::CodeEditor(browser::BrowserServices &services, QWidget *parent)
    : EditorFrame(services, QStringLiteral("Add Or Modify Code"), 3, parent)
{
    setObjectName(CodeEditorName);
    setWindowTitle(QStringLiteral("Add Procedure"));

    txtCodeName = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtCodeName"));
    txtCodeID = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtCodeID"));
    cboAppName = forms::namedWidget<QComboBox>(this, QStringLiteral("cboAppName"));
    cboClassName = forms::namedWidget<QComboBox>(this, QStringLiteral("cboClassName"));
    txtDate = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtDate"));
    txtClassPath = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtClassPath"));
    txtLanguage = forms::namedWidget<QLineEdit>(this, QStringLiteral("txtLanguage"));
    txtCodeComment = forms::namedWidget<QPlainTextEdit>(this, QStringLiteral("txtCodeComment"));
    cmdZoom1 = forms::zoomButton(this, QStringLiteral("cmdZoom1"));
    txtCode = forms::namedWidget<QPlainTextEdit>(this, QStringLiteral("txtCode"));
    cmdZoom2 = forms::zoomButton(this, QStringLiteral("cmdZoom2"));
    cmdAddNew = forms::namedButton(this, QStringLiteral("cmdAddNew"), QStringLiteral("&New"));
    cmdSave = forms::namedButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    cmdKeywords = forms::namedButton(this, QStringLiteral("cmdKeywords"), QStringLiteral("&Keyword"));
    cmdAuthor = forms::namedButton(this, QStringLiteral("cmdAuthor"), QStringLiteral("&Author"));
    CmdExit = forms::namedButton(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"));
    m_dateBox = txtDate;
    m_keywordsButton = cmdKeywords;
    m_authorsButton = cmdAuthor;
    m_commentBox = txtCodeComment;

    // Both combos accept typed text without adding it to their lists, so save has to resolve a
    // typed class name itself.
    cboAppName->setEditable(true);
    cboClassName->setEditable(true);
    for (QComboBox *box : {cboAppName, cboClassName}) {
        box->setInsertPolicy(QComboBox::NoInsert);
        forms::keepNarrow(box);
    }
    // Path and language come from the class, and the ID box tells saved from new in
    // showsSavedRecord.
    setDisplayOnly(txtCodeID);
    setDisplayOnly(txtClassPath);
    setDisplayOnly(txtLanguage);
    for (QPlainTextEdit *box : {txtCodeComment, txtCode}) {
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    // The font is set on both the widget and its document's default, so the procedure text shows
    // in a fixed-width font.
    txtCode->setFont(QFont(QStringLiteral("Courier New")));
    txtCode->document()->setDefaultFont(QFont(QStringLiteral("Courier New")));

    auto *grid = new QGridLayout(this);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblCodeName"), QStringLiteral("Procedure Na&me:"), txtCodeName), 0, 0, 1, 2);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblCodeID"), QStringLiteral("Procedure &ID:"), txtCodeID), 0, 2);
    grid->addWidget(txtCodeName, 1, 0, 1, 2);
    grid->addWidget(txtCodeID, 1, 2);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblAppName"), QStringLiteral("Application Name:"), cboAppName), 2, 0);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassName"), QStringLiteral("Class Name:"), cboClassName), 2, 1);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblDate"), QStringLiteral("&Date:"), txtDate), 2, 2);
    grid->addWidget(cboAppName, 3, 0);
    grid->addWidget(cboClassName, 3, 1);
    grid->addWidget(txtDate, 3, 2);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblClassPath"), QStringLiteral("Class &Path:"), txtClassPath), 4, 0, 1, 2);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblLanguage"), QStringLiteral("&Language:"), txtLanguage), 4, 2);
    grid->addWidget(txtClassPath, 5, 0, 1, 2);
    grid->addWidget(txtLanguage, 5, 2);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblCodeComment"), QStringLiteral("&Comment"), txtCodeComment), 6, 0, 1, 3);
    grid->addWidget(txtCodeComment, 7, 0, 1, 3);
    grid->addWidget(cmdZoom1, 7, 3, Qt::AlignTop);
    grid->addWidget(forms::namedLabel(this, QStringLiteral("lblCode"), QStringLiteral("Proced&ure (Function, etc.):"), txtCode), 8, 0, 1, 3);
    grid->addWidget(txtCode, 9, 0, 1, 3);
    grid->addWidget(cmdZoom2, 9, 3, Qt::AlignTop);
    // Of the spare height, the code box gets 3 parts and the comment box 2.
    grid->setRowStretch(7, 2);
    grid->setRowStretch(9, 3);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdAddNew, cmdSave, cmdKeywords, cmdAuthor, CmdExit}) {
        buttons->addWidget(b);
        if (b != CmdExit)
            buttons->addStretch(1);
    }
    grid->addLayout(buttons, 10, 0, 1, 3);
    resize(600, 473);

    // Tab order runs down the form from the name to the New button, passing the read-only ID box.
    setTabOrder(txtCodeName, txtCodeID);
    setTabOrder(txtCodeID, cboAppName);
    setTabOrder(cboAppName, cboClassName);
    setTabOrder(cboClassName, txtDate);
    setTabOrder(txtDate, txtCodeComment);
    setTabOrder(txtCodeComment, cmdZoom1);
    setTabOrder(cmdZoom1, txtCode);
    setTabOrder(txtCode, cmdZoom2);
    setTabOrder(cmdZoom2, cmdAddNew);

    using datastore::ItemColumn;
    // Both combos map to the Owner column. save itself decides whether Owner is written: it adds
    // it for a move and removes it otherwise.
    track(txtCodeName, QStringLiteral("Code Name"), QStringLiteral("codeName"), ItemColumn::Name, true);
    track(txtCodeComment, QStringLiteral("Comment"), QStringLiteral("codeComment"), ItemColumn::Comment);
    track(txtCode, QStringLiteral("Code"), QStringLiteral("code"), ItemColumn::Code);
    track(txtDate, QStringLiteral("Date"), DatesKey, ItemColumn::Dates);
    track(cboClassName, QStringLiteral("Class Name"), QStringLiteral("className"), ItemColumn::Owner);
    track(cboAppName, QStringLiteral("Application Name"), QStringLiteral("appName"), ItemColumn::Owner);

    // Choosing an application from the list refills the class list for it. Programmatic refills
    // below block the combos' signals.
    connect(cboAppName, &QComboBox::activated, this, [this] { appClicked(); });
    connect(cboClassName, &QComboBox::activated, this, &CodeEditor::classClicked);
    // Whenever the class text becomes the placeholder, by typing or by code, the path and language
    // boxes are emptied.
    connect(cboClassName, &QComboBox::editTextChanged, this, &CodeEditor::classTextChanged);
    connect(cmdAddNew, &QPushButton::clicked, this, [this] { cmdAddNew_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });
    connect(CmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdKeywords, &QPushButton::clicked, this, [this] { cmdKeywords_Click(); });
    connect(cmdAuthor, &QPushButton::clicked, this, [this] { cmdAuthors_Click(); });
    connect(cmdZoom1, &QPushButton::clicked, this,
            [this] { zoom(txtCodeComment, QStringLiteral("Procedure Comment")); });
    connect(cmdZoom2, &QPushButton::clicked, this, [this] { zoom(txtCode, QStringLiteral("Procedure")); });
    browser::installHelpKey(*this, services.library(), HelpAnchor);
}

QString CodeEditor::newRecordSentence() const
{
    return QStringLiteral("You are adding a new code, but have not saved it.");
}

bool CodeEditor::showsSavedRecord() const
{
    return !txtCodeID->text().isEmpty();
}

QString CodeEditor::ownerName() const
{
    return txtCodeName->text();
}

// ---- loading ---------------------------------------------------------------------

void CodeEditor::loadRecord(int codeID)
{
    // A saved procedure outside Application Undefined has both combos disabled and only its class
    // name shown. One in Application Undefined gets that application's class list instead, so it
    // can be moved.
    QString appName;
    QString className;
    QString language;
    int classID = 0;
    if (codeID != 0) {
        const auto rs = datastore::openCodeClassAppLanguage(lib(), codeID);
        if (rs && !rs->isEmpty()) {
            txtCodeID->setText(QString::number(codeID));
            setBoxText(txtCodeName, rs->text(0, u"codeName"));
            setBoxText(txtCode, rs->text(0, u"code"));
            txtClassPath->setText(rs->text(0, u"ClassPathInApp"));
            setBoxText(txtCodeComment, rs->text(0, u"codeComment"));
            // The saved values come from boxText after setBoxText, so isChanged compares against
            // what is actually shown.
            for (QWidget *box : {static_cast<QWidget *>(txtCodeName), static_cast<QWidget *>(txtCode),
                                 static_cast<QWidget *>(txtCodeComment)})
                setSavedValue(box, boxText(box));
            if (!rs->isNull(0, u"keywordID"))
                keywords().setSavedValue(QString::number(rs->integer(0, u"keywordID")));
            setBoxText(txtDate, datastore::getDatesText(lib(), codeID, 3));
            setSavedValue(txtDate, boxText(txtDate));
            appName = rs->text(0, u"appName");
            className = rs->text(0, u"className");
            if (appName != browser::UndefinedAppName) {
                setCombosEnabled(false);
                cboClassName->setEditText(className);
            } else {
                fillClassCombo(appName, className);
            }
            // Whichever branch ran, the class box's saved value is the stored class name.
            setSavedValue(cboClassName, className);
            language = rs->text(0, u"language");
            // The class ID is read separately for knowClass. A failed or empty query leaves 0,
            // which makes save look the class up by name.
            if (const auto ids = datastore::openAppIDClassIDByCode(lib(), codeID); ids && !ids->isEmpty())
                classID = static_cast<int>(ids->integer(0, u"classID"));
        }
    } else {
        // For a new procedure, splitNodeKey writes the selected node's application and class IDs
        // into the browser state. An empty or placeholder key leaves the state's current IDs as
        // they were, and those then decide what is preselected.
        browser::BrowserState &state = services().state();
        const QString key = services().selectedNodeKey();
        if (!key.isEmpty() && !browser::isPlaceholderKey(key)) {
            // The code part of the key is read and not used.
            int codeFromKey = 0;
            browser::splitNodeKey(key, state.currentAppID, state.currentClassID, codeFromKey, messages());
        }
        if (state.currentAppID != 0)
            appName = datastore::getAppNameByID(lib(), state.currentAppID);
        if (state.currentClassID != 0) {
            classID = state.currentClassID;
            className = datastore::getClassNameByID(lib(), state.currentClassID);
            language = datastore::getLanguageByClassID(lib(), state.currentClassID);
            txtClassPath->setText(datastore::getClassPathByID(lib(), state.currentClassID));
        }
        fillClassCombo(appName, className);
    }
    // The application list is filled in both branches. It comes before knowClass, which records
    // the application box's text and so needs it filled first.
    fillAppCombo(appName);
    showLanguage(language);
    if (!className.isEmpty())
        knowClass(classID, className);
}

std::optional<EditorFrame::StoredRecord> CodeEditor::readStored(int codeID)
{
    // A failed ID query makes the whole read fail, even when the procedure row was read. A found
    // row gains classID and appID for nodeKeyOf and storedTakenIn.
    auto stored = storedRecordOf(datastore::openCodeClassAppLanguage(lib(), codeID), codeID);
    const auto ids = datastore::openAppIDClassIDByCode(lib(), codeID);
    if (!ids)
        return std::nullopt;
    // Where the procedure stands, beside the names the boxes show.
    if (stored && stored->found && !ids->isEmpty()) {
        stored->fields.insert(QStringLiteral("classID"), ids->text(0, u"classID"));
        stored->fields.insert(QStringLiteral("appID"), ids->text(0, u"appID"));
    }
    return stored;
}

QString CodeEditor::nodeKeyOf(const StoredRecord &stored) const
{
    return browser::codeNodeKey(stored.fields.value(QStringLiteral("appID")).toInt(),
                                stored.fields.value(QStringLiteral("classID")).toInt(), recordID());
}

// Runs with a freshly read record. Unless the user changed either combo, the known class becomes
// the stored classID with the current box text, so save keeps writing to that class.
void CodeEditor::storedTakenIn(const StoredRecord &stored)
{
    // The class moved or was renamed elsewhere: the boxes name it afresh.
    if (!isChanged(cboAppName) && !isChanged(cboClassName))
        knowClass(stored.fields.value(QStringLiteral("classID")).toInt(), boxText(cboClassName));
}

void CodeEditor::ownerGone(const Owner &owner)
{
    // When an application goes, the class list, m_classIDs and the display boxes are all emptied.
    // The class box's signals are blocked while this happens.
    if (owner.ownerType == ApplicationOwner) {
        // Its classes went with it.
        dropGoneEntry(cboAppName, AppPlaceholder);
        {
            const QSignalBlocker block(cboClassName);
            cboClassName->clear();
            cboClassName->setEditText(QString());
        }
        m_classIDs.clear();
        txtClassPath->clear();
        txtLanguage->clear();
    } else if (owner.ownerType == ClassOwner) {
        // The class's index in m_classIDs is its row in the combo, so the row is removed first and
        // the ID after it, keeping both in step. A class not in the list removes nothing.
        if (const auto at = std::find(m_classIDs.begin(), m_classIDs.end(), owner.id); at != m_classIDs.end()) {
            const QSignalBlocker block(cboClassName);
            cboClassName->removeItem(static_cast<int>(at - m_classIDs.begin()));
            m_classIDs.erase(at);
        }
        cboClassName->setCurrentIndex(-1);
        cboClassName->setEditText(ClassPlaceholder);   // empties the path and language boxes
    }
}

// Records the ID together with the application and class texts showing right now.
void CodeEditor::knowClass(int classID, const QString &classText)
{
    m_knownClass = {classID, boxText(cboAppName), classText};
}

// The remembered ID holds only while both boxes show exactly the recorded texts. For example,
// recording "Utils" and then editing it to "utils" gives 0, which makes save look the class up by
// name.
int CodeEditor::knownClass() const
{
    if (boxText(cboAppName) != m_knownClass.appText || boxText(cboClassName) != m_knownClass.classText)
        return 0;
    return m_knownClass.id;
}

// For an HTML or ASP class, in any case, the box shows the language stored for this procedure's
// own code, read by recordID. Any other class language is shown as it is.
void CodeEditor::showLanguage(const QString &classLanguage)
{
    const bool page = classLanguage.compare(u"HTML", Qt::CaseInsensitive) == 0 ||
                      classLanguage.compare(u"ASP", Qt::CaseInsensitive) == 0;
    txtLanguage->setText(page ? datastore::getLanguageByCodeID(lib(), recordID()) : classLanguage);
}

// Only applications that have classes are listed, and the name must match exactly to be shown.
// Signals are blocked during the refill so appClicked does not run, and the shown text becomes the
// saved value.
void CodeEditor::fillAppCombo(const QString &appName)
{
    const QSignalBlocker block(cboAppName);
    cboAppName->clear();
    QString shown;
    if (const auto rs = datastore::openApplicationsWithClasses(lib())) {
        for (int r = 0; r < rs->rowCount(); ++r) {
            const QString name = rs->text(r, u"appName");
            cboAppName->addItem(name);
            if (name == appName)
                shown = name;
        }
    }
    cboAppName->setCurrentIndex(-1);
    cboAppName->setEditText(shown.isEmpty() ? AppPlaceholder : shown);
    setSavedValue(cboAppName, boxText(cboAppName));
}

// An empty application name leaves the class list untouched. Otherwise the list is emptied, and
// then refilled only when the application has classes, with m_classIDs rebuilt in the same row
// order.
void CodeEditor::fillClassCombo(const QString &appName, const QString &className)
{
    if (appName.isEmpty())
        return;
    const auto rs = datastore::openAppClassIDsNames(lib(), datastore::getAppIDByName(lib(), appName));
    {
        const QSignalBlocker block(cboClassName);
        cboClassName->clear();
    }
    if (!rs || rs->isEmpty())
        return;
    m_classIDs.clear();
    {
        const QSignalBlocker block(cboClassName);
        // Names are counted case-folded, so "Utils" and "utils" count as twins. Only a twin with a
        // non-empty path gets that path appended to its displayed text.
        QHash<QString, int> named;
        for (int r = 0; r < rs->rowCount(); ++r)
            ++named[rs->text(r, u"className").toCaseFolded()];
        // A standard item model receives ClassEntry rows; a model of any other type gets plain
        // names instead.
        auto *entries = qobject_cast<QStandardItemModel *>(cboClassName->model());
        for (int r = 0; r < rs->rowCount(); ++r) {
            const int id = static_cast<int>(rs->integer(r, u"classID"));
            const QString name = rs->text(r, u"className");
            QString shown = name;
            if (named.value(name.toCaseFolded()) > 1) {
                if (const QString path = datastore::getClassPathByID(lib(), id); !path.isEmpty())
                    shown += QStringLiteral("  (") + path + u')';
            }
            m_classIDs.push_back(id);
            if (entries)
                entries->appendRow(new ClassEntry(name, shown));
            else
                cboClassName->addItem(name);
        }
        // No row is current, so the edit text set below decides what the box shows.
        cboClassName->setCurrentIndex(-1);
    }
    // This is set outside the blocker so that classTextChanged sees it: the placeholder empties
    // the path and language boxes.
    cboClassName->setEditText(className.isEmpty() ? ClassPlaceholder : className);
}

void CodeEditor::appClicked()
{
    // A newly chosen application shows its classes with none preselected, so the class box falls
    // back to its placeholder.
    fillClassCombo(boxText(cboAppName), QString());
}

// The index of the chosen row picks the class ID from m_classIDs.
void CodeEditor::classClicked(int index)
{
    // A click that names no entry of the list does nothing.
    if (index < 0 || index >= static_cast<int>(m_classIDs.size()))
        return;
    const int id = m_classIDs[static_cast<size_t>(index)];
    // The row's item text is the bare name, not the displayed name with its path, which is the
    // text the class box now holds, so knownClass stays valid.
    knowClass(id, cboClassName->itemText(index));
    // The whole path, as a saved procedure of the class shows it: twins of
    // one name often differ in their folder only.
    txtClassPath->setText(datastore::getClassPathByID(lib(), id));
    txtLanguage->setText(datastore::getLanguageByClassID(lib(), id));
}

void CodeEditor::classTextChanged(const QString &text)
{
    // Any other text, including a typed class name, leaves the display boxes as they are.
    if (text.compare(ClassPlaceholder, Qt::CaseInsensitive) == 0) {
        txtClassPath->clear();
        txtLanguage->clear();
    }
}

void CodeEditor::setCombosEnabled(bool enabled)
{
    cboAppName->setEnabled(enabled);
    cboClassName->setEnabled(enabled);
}

// ---- New, clearing -------------------------------------------------------------

void CodeEditor::clearForm()
{
    // Every box is emptied along with its saved value. The class list, the IDs behind it and the
    // known class are dropped, so a following save resolves everything from the boxes.
    txtCodeID->clear();
    for (QWidget *box : {static_cast<QWidget *>(txtCodeName), static_cast<QWidget *>(txtCodeComment),
                         static_cast<QWidget *>(txtCode), static_cast<QWidget *>(txtDate)}) {
        setBoxText(box, QString());
        setSavedValue(box, QString());
    }
    cboAppName->setCurrentIndex(-1);
    cboAppName->setEditText(AppPlaceholder);
    // The application box's saved value follows its text: a cleared dialog
    // counts as unchanged until the user picks something.
    setSavedValue(cboAppName, AppPlaceholder);
    {
        // Blocking the signals keeps classTextChanged quiet; the display boxes are emptied
        // directly below.
        const QSignalBlocker block(cboClassName);
        cboClassName->clear();
        cboClassName->setEditText(QString());
    }
    m_classIDs.clear();
    m_knownClass = {};
    setSavedValue(cboClassName, QString());
    txtClassPath->clear();
    txtLanguage->clear();
    keywords().setSavedValue(QString());
}

void CodeEditor::becomeNewRecord()
{
    // The combos are enabled again, because loadRecord disables them for procedures outside
    // Application Undefined.
    EditorFrame::becomeNewRecord();
    setCombosEnabled(true);
}

// ---- zoom ------------------------------------------------------------------------

void CodeEditor::zoom(QPlainTextEdit *box, const QString &caption)
{
    // The same caption serves as both titles of the zoom window.
    browser::zoomTextBox(services().registry(), *this, *box, caption, caption, boxText(box));
}

// ---- the Save road ------------------------------------------------------------

int CodeEditor::scriptLanguageFor(const QString &code)
{
    // Code recognized as a VB procedure or a JavaScript function takes its language at once.
    // Otherwise the user is asked through the registry, and an answer of 0 ends the save.
    if (isVBProcedure(code))
        return VBScriptLanguage;
    if (isJSFunction(code))
        return JavaScriptLanguage;
    return chooseLanguage(services().registry());
}

void CodeEditor::refreshPage(int classID, int formerClassID)
{
    const QString tag = services().pageTag();
    // The page is reopened when it shows this saved procedure, tagged "c" plus its ID.
    if (recordID() != 0 && tag == QStringLiteral("c") + QString::number(recordID()))
        services().openOnPage(recordID(), QStringLiteral("c"));
    // A class on the page shows its procedures' markers.
    for (const int id : {classID, formerClassID}) {
        // It is also reopened when it shows either class, tagged "f" plus the class ID; an ID of 0
        // is skipped.
        if (id != 0 && tag == QStringLiteral("f") + QString::number(id))
            services().openOnPage(id, QStringLiteral("f"));
    }
}

bool CodeEditor::save()
{
    using text::trimAll;
    if (refusedWhileImporting(SaveCode))
        return false;
    if (recordID() != 0 && !takeInStoredChanges())
        return false;
    QString name = text::trimAll(boxText(txtCodeName));
    const QString code = text::trimAll(boxText(txtCode));
    const QString dateText = text::trimAll(boxText(txtDate));
    const QString appName = text::trimAll(boxText(cboAppName));
    const QString className = text::trimAll(boxText(cboClassName));

    // require reports the first check that fails at its widget, and the later checks do not run.
    const bool filled =
        require(!name.isEmpty(), QStringLiteral("Please enter code name."), txtCodeName) &&
        requireStorableName(name, txtCodeName) &&
        require(!appName.isEmpty() && appName.compare(AppPlaceholder, Qt::CaseInsensitive) != 0,
                QStringLiteral("Please select an application."), cboAppName) &&
        require(!className.isEmpty() && className.compare(ClassPlaceholder, Qt::CaseInsensitive) != 0,
                QStringLiteral("Please select a class."), cboClassName) &&
        require(!code.isEmpty(), QStringLiteral("Please enter code."), txtCode);
    QStringList dates;
    // A refused save still calls refreshPage before it returns.
    if (!filled || !checkDates(dateText, dates)) {
        refreshPage();
        return false;
    }

    const int codeID = recordID();
    int storedClassID = 0;
    // The stored class of a saved procedure is read here. A failed query ends the save without a
    // message, and a missing row is reported as deleted.
    if (codeID != 0) {
        const auto stored = datastore::openAppIDClassIDByCode(lib(), codeID);
        if (!stored)
            return false;
        // Deleted meanwhile: nothing to update, and the text stays in the box.
        if (stored->isEmpty()) {
            sayDeleted();
            return false;
        }
        storedClassID = static_cast<int>(stored->integer(0, u"classID"));
    }

    // The class stays the one the boxes were filled with or picked from
    // their list, whatever its name or its neighbours' names; only typed
    // text is looked up by name. Names that find nothing are refused:
    // nothing is filed away silently under the reserved "Class/Module
    // Undefined". A known class deleted meanwhile is looked up like typed
    // text, and so refused.
    int classID = knownClass();
    // A known class whose application lookup gives 0 is treated as gone and falls back to the name
    // lookup below.
    if (classID != 0 && datastore::getAppIDByClassID(lib(), classID) == 0)
        classID = 0;
    if (classID == 0) {
        // The application name must resolve before the class is searched for by its class and
        // application names.
        if (!require(datastore::getAppIDByName(lib(), appName) != 0, QStringLiteral("Please select an application."),
                     cboAppName))
            return false;
        classID = datastore::getClassIDByAppClassName(lib(), className, appName);
        if (!require(classID != 0, QStringLiteral("Please select a class."), cboClassName))
            return false;
    }
    // The class and its application, as the save finds them again before it writes.
    const int classAppID = datastore::getAppIDByClassID(lib(), classID);
    const std::vector<Owner> owners{{ApplicationOwner, classAppID, browser::appNodeKey(classAppID)},
                                    {ClassOwner, classID, browser::classNodeKey(classAppID, classID)}};

    // The class's language places the markers; the language box (a page
    // procedure's own script) only styles the comment.
    const int classLanguage = datastore::getLanguageIDByClassID(lib(), classID);
    // When the language box names a known language, such as a page procedure's script, that
    // language styles the comment. Otherwise the class's language does.
    int languageID = datastore::getLanguageID(lib(), txtLanguage->text());
    if (languageID == 0)
        languageID = classLanguage;
    QString comment = text::trimAll(boxText(txtCodeComment));
    if (!comment.isEmpty())
        comment = formatEditorComment(comment, languageID);

    // The name as stored: its marker carries that name.
    const QString oldName = codeID != 0 ? datastore::getCodeNameByID(lib(), codeID) : QString();
    int scriptLanguageID = 0;
    int askedKeywordID = 0;
    if (codeID != 0) {
        if (!confirmUpdate(QStringLiteral("Changes to the procedure have been successfully saved."),
                           QStringLiteral("You are updating an existing procedure."),
                           QStringLiteral("This action cannot be undone.  Are you sure you'd like to update the "
                                          "current procedure?")))
            return false;
        // A procedure moving to another class has its name checked there. On a clash the class box
        // goes back to its saved text before the save is refused.
        if (classID != storedClassID) {
            if (datastore::codeExistsInClass(lib(), classID, name)) {
                datastore::showCriticalMessage(
                    messages(),
                    QStringLiteral("A procedure named '") + name + QStringLiteral("' already exists in the class '") +
                        className +
                        QStringLiteral("'.  If you would like to save this procedure to the class,  please use a "
                                       "unique procedure name."),
                    msgTitle());
                cboClassName->setEditText(savedValue(cboClassName));
                return false;
            }
        } else if (isChanged(txtCodeName) && name != oldName) {
            QString lookup = name;
            const int holder = datastore::getCodeIDByName(lib(), lookup, classID);
            if (holder != 0 && holder != codeID) {
                datastore::showCriticalMessage(
                    messages(),
                    QStringLiteral("A procedure named '") + name +
                        QStringLiteral("' already exists in the current class '") + className +
                        QStringLiteral("'.  Please use a unique name for your new procedure."),
                    msgTitle());
                return false;
            }
        }
    } else {
        // A new procedure clashes with any procedure of the same name in the class.
        if (datastore::codeExistsInClass(lib(), classID, name)) {
            datastore::showCriticalMessage(
                messages(),
                QStringLiteral("A procedure named '") + name + QStringLiteral("' already exists in the current class '") +
                    className + QStringLiteral("'.  Please use a unique name for your new procedure."),
                msgTitle());
            return false;
        }
        if (!askKeywordsForNew(QStringLiteral("procedure"), comment, askedKeywordID))
            return false;
        // A new procedure in a class whose language ID is 6 or 9 needs a script language.
        if (classLanguage == 6 || classLanguage == 9) {
            scriptLanguageID = scriptLanguageFor(boxText(txtCode));
            if (scriptLanguageID == 0)
                return false;
            // The comment is written into the page's script above the
            // procedure: it takes its script's style, as it does on every
            // later save, so it stays a comment there.
            if (!comment.isEmpty())
                comment = formatEditorComment(text::trimAll(boxText(txtCodeComment)), scriptLanguageID);
        }
    }

    SaveUnit unit(*this, SaveCode);
    if (!unit)
        return false;
    // The application and class are checked again inside the unit. Again reruns the whole save,
    // and any other answer except Go ends it with false.
    if (const StoredCheck check = checkStoredBeforeWriting(unit, owners); check != StoredCheck::Go)
        return check == StoredCheck::Again && save();
    const auto keywordRow = keywordForSave(QStringLiteral("Code"), name, comment, askedKeywordID);
    if (!keywordRow)
        return false;
    const int keywordID = *keywordRow;
    int savedID = codeID;
    if (codeID != 0) {
        // A stored class of 0 never counts as a move.
        const bool moved = classID != storedClassID && storedClassID != 0;
        // Only what the user changed is written; a procedure that moves takes
        // its comment in its new class's style.
        datastore::ItemColumns columns = changedColumns();
        // A move writes Owner and Comment whatever else changed. Otherwise Owner is dropped even
        // if a combo's text changed, because the class ID stayed the same, for example a class
        // renamed elsewhere.
        if (moved)
            columns |= datastore::ItemColumn::Owner | datastore::ItemColumn::Comment;
        else
            columns &= ~datastore::ItemColumns(datastore::ItemColumn::Owner);
        if (!datastore::updateCode(lib(), codeID, name, code, comment, dates, classID, keywordToWrite(keywordID),
                                   columns) ||
            !clearDatesWhenEmpty(codeID, dates))
            return false;
        // A move carries the marker, named by the stored name, over from the old class. A rename
        // in place renames the marker in the class's language.
        if (moved) {
            if (!datastore::moveProcedureMarker(lib(), codeID, storedClassID, oldName))
                return false;
        } else if (columns.testFlag(datastore::ItemColumn::Name) && name != oldName &&
                   !datastore::renameProcedureMarker(lib(), classLanguage, classID, name, oldName, codeID)) {
            return false;
        }
    } else {
        savedID = datastore::insertCode(lib(), name, code, comment, dates, classID, keywordID);
        // An ID of 0 means the insert failed, and the save stops here before the unit is
        // committed.
        if (savedID == 0) {
            datastore::showCriticalMessage(
                messages(), QStringLiteral("There is a error in the code, ") + QStringLiteral("the code can not be saved."),
                QStringLiteral("Add New Code"));
            return false;
        }
        // In order, a new procedure gets its queued authors, its script language when one was
        // chosen, and then a marker in its class. Any failure stops the save before commit.
        if (!saveAuthorsForNew(savedID) ||
            (scriptLanguageID > 0 && !datastore::insertCodeLanguage(lib(), savedID, scriptLanguageID)) ||
            !datastore::addProcedureMarker(lib(), classLanguage, classID, name, scriptLanguageID))
            return false;
    }
    if (!commitSaved(unit, savedID))
        return false;

    // Stored: the dialog, the selection, the tree and the page follow.
    browser::BrowserState &state = services().state();
    const int appID = datastore::getAppIDByClassID(lib(), classID);
    state.currentClassID = classID;
    // The current application changes only for a new procedure; the current class is updated after
    // every save.
    if (codeID == 0)
        state.currentAppID = appID;
    if (txtCodeID->text().isEmpty())
        txtCodeID->setText(QString::number(savedID));
    // The rename is read before recordSaved and markSaved run, while the name box can still differ
    // from its saved value.
    const bool renamed = nameChanged();
    recordSaved(codeID == 0 ? savedID : 0, keywordID);
    markSaved();
    // The known class is refreshed with the saved box text, so the next save uses the same ID
    // without a lookup.
    knowClass(classID, boxText(cboClassName));
    datastore::showInfoMessage(messages(), QStringLiteral("The code information has been successfully saved."),
                               datastore::InfoTitle);

    if (browser::KeyedTree *tree = contentsTree()) {
        // A new procedure gets a node. A moved one is placed under its new class before its old
        // node is removed. A renamed one has its node renamed at its current key.
        if (codeID == 0) {
            placeCodeNode(lib(), *tree, appID, classID, savedID, name);
        } else if (classID != storedClassID && storedClassID != 0) {
            // The node goes under its new class first, then leaves the old one.
            placeCodeNode(lib(), *tree, appID, classID, savedID, name);
            const int oldAppID = datastore::getAppIDByClassID(lib(), storedClassID);
            removeNode(*tree, browser::codeNodeKey(oldAppID, storedClassID, savedID));
        } else if (renamed) {
            renameNode(*tree, browser::codeNodeKey(appID, classID, savedID), name);
        }
    }
    // A new, moved or renamed procedure changed the markers of its classes.
    const bool moved = classID != storedClassID && storedClassID != 0;
    // Only these cases change class markers, so they refresh the class pages too. Any other save
    // refreshes just the procedure's page.
    if (codeID == 0 || moved || renamed)
        refreshPage(classID, moved ? storedClassID : 0);
    else
        refreshPage();
    return true;
}

} // namespace larkspan::editing
