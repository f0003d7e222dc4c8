/*
 * The shared base of the item editors keeps each tracked box's saved value in a Qt property,
 * compares the boxes with a snapshot of the stored record (m_stored), and supplies the steps an
 * editor's save() strings together. loadOnce fills the boxes through the editor's loadRecord and
 * then takes the snapshot with readStored. takeInStoredChanges and checkStoredBeforeWriting
 * compare that snapshot with a fresh read, before and inside a SaveUnit, and commitSaved replaces
 * it with what the save left stored. SaveUnit pairs a transaction with index words that are
 * flushed only after a successful commit. New, closing and Escape all run through askSave, so a
 * change is never dropped without a question.
 */
#include "editorframe.h"

#include "editortree.h"

#include "browser/browserservices.h"
#include "browser/treenodes.h"
#include "browser/zoomwindow.h"
#include "core/datelist.h"
#include "datastore/authorsdates.h"
#include "datastore/browsequeries.h"
#include "datastore/connection.h"
#include "datastore/dates.h"
#include "datastore/keywordtexts.h"
#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "text/commentformat.h"
#include "text/namelimits.h"
#include "text/texttrim.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>

namespace larkspan::editing {

namespace {

// Property name for a box's saved value; a box never given one reads back as an empty QString,
// because an invalid QVariant converts to that.
const char *const SavedValueProperty = "savedValueTag";

} // namespace

// Qt::Window makes the dialog a top-level window of its own, and m_keywords learns the owner type
// here, before any record is known.
EditorFrame::EditorFrame(browser::BrowserServices &services, const QString &msgTitle, int ownerType, QWidget *parent)
    : QDialog(parent, Qt::Window), m_services(services), m_msgTitle(msgTitle), m_ownerType(ownerType),
      m_keywords(ownerType)
{
    // An accepted close destroys the dialog, so a later opening builds a new one; closeEvent
    // ignoring the event is what keeps it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The keywords and authors dialogs write for the record too: one that
    // finds it gone says so as Save does.
    m_keywords.tellGone = m_authors.tellGone = [this] { sayDeleted(); };
}

EditorFrame::~EditorFrame() = default;

datastore::Library &EditorFrame::lib() const
{
    return m_services.library();
}

datastore::MessageService &EditorFrame::messages() const
{
    return m_services.library().messages();
}

browser::KeyedTree *EditorFrame::contentsTree() const
{
    return m_services.contentsTree();
}

// m_loaded is set before anything loads, so a second call, from an opener that only brings the
// dialog forward, leaves the user's edits alone.
void EditorFrame::loadOnce(int recordID)
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_recordID = recordID;
    m_keywords.setOwnerID(recordID);
    // A new record gets today's date before loadRecord runs, and its Keyword and Author buttons
    // stay off until recordSaved gives it an identifier.
    if (recordID == 0) {
        setTodayDate();
        m_keywordsButton->setEnabled(false);
        m_authorsButton->setEnabled(false);
    }
    loadRecord(recordID);
    if (recordID != 0) {
        // A failed read leaves m_stored at its default, with found false and no fields.
        if (auto stored = readStored(recordID))
            m_stored = *stored;
    }
}

// ---- saved values --------------------------------------------------------------

QString EditorFrame::boxText(const QWidget *box)
{
    return browser::textBoxText(*box);
}

void EditorFrame::setBoxText(QWidget *box, const QString &stored)
{
    browser::writeTextBox(*box, stored);
}

QString EditorFrame::savedValue(const QWidget *box)
{
    return box->property(SavedValueProperty).toString();
}

void EditorFrame::setSavedValue(QWidget *box, const QString &value)
{
    box->setProperty(SavedValueProperty, value);
}

bool EditorFrame::isChanged(const QWidget *box)
{
    return boxText(box) != savedValue(box);
}

// The order of calls is the order changedField tests; only plain text edits get the filter that
// handles Shift+Enter.
void EditorFrame::track(QWidget *box, const QString &label, const QString &storedKey, datastore::ItemColumn column,
                        bool isName)
{
    m_fields.push_back({box, label, storedKey, column, isName});
    if (qobject_cast<QPlainTextEdit *>(box))
        box->installEventFilter(this);
}

// Stops at the first changed field in track order, so m_nameChanged is set only when the name
// field is that first one; nothing here clears the flag.
QString EditorFrame::changedField()
{
    for (const Field &f : m_fields) {
        if (isChanged(f.box)) {
            if (f.isName)
                m_nameChanged = true;
            return f.label;
        }
    }
    return extraChangedField();
}

void EditorFrame::markSaved()
{
    for (const Field &f : m_fields)
        setSavedValue(f.box, boxText(f.box));
}

// m_msgText keeps the question for msgText(); the answer is askYesNoCancel's, or 0 when no field
// changed and nothing was asked.
int EditorFrame::askSave()
{
    const QString label = changedField();
    if (label.isEmpty())
        return 0;
    if (showsSavedRecord())
        m_msgText = QStringLiteral("You have changed ") + label + QStringLiteral(", and possibly other information.") +
                    datastore::CrLf + QStringLiteral("Would you like to update the changes?");
    else
        m_msgText = newRecordSentence() + datastore::CrLf + QStringLiteral("Would you like to save it?");
    return datastore::askYesNoCancel(messages(), m_msgText, datastore::QuestionTitle);
}

// Unlike changedField this does not stop early: the column flag of every changed field is ORed in.
datastore::ItemColumns EditorFrame::changedColumns() const
{
    datastore::ItemColumns columns;
    for (const Field &f : m_fields) {
        if (isChanged(f.box))
            columns |= f.column;
    }
    return columns;
}

// ---- what the library holds meanwhile ------------------------------------------

namespace {

// Any owner type other than application or class reads as "procedure".
QString kindWord(int ownerType)
{
    switch (ownerType) {
    case ApplicationOwner: return QStringLiteral("application");
    case ClassOwner: return QStringLiteral("class");
    default: return QStringLiteral("procedure");
    }
}

} // namespace

// Three results: nothing when the read failed, a record with found false when the row set is
// empty, else the fields of row 0; the dates come from their own query under DatesKey, not from
// the row.
std::optional<EditorFrame::StoredRecord> EditorFrame::storedRecordOf(const std::optional<datastore::RecordSet> &row,
                                                                     int recordID) const
{
    if (!row)
        return std::nullopt;
    StoredRecord stored;
    if (row->isEmpty())
        return stored;
    stored.found = true;
    for (const Field &f : m_fields) {
        if (f.storedKey != DatesKey)
            stored.fields.insert(f.storedKey, row->text(0, f.storedKey));
    }
    stored.fields.insert(DatesKey, datastore::getDatesText(lib(), recordID, m_ownerType));
    stored.keywordID = static_cast<int>(row->integer(0, u"keywordID"));
    return stored;
}

// The node key is known only if the snapshot found the record; otherwise an empty key is passed.
void EditorFrame::sayDeleted()
{
    sayGone(m_ownerType, m_stored.found ? nodeKeyOf(m_stored) : QString());
}

void EditorFrame::sayGone(int ownerType, const QString &nodeKey)
{
    m_msgText = browser::sayItemGone(messages(), ownerType, m_msgTitle, nodeKey, {contentsTree()});
}

// A failed read answers false without sayDeleted; only a read that finds no row says the record is
// gone.
bool EditorFrame::savedRecordStillStored()
{
    if (m_recordID == 0)
        return true;
    const auto now = readStored(m_recordID);
    if (now && !now->found)
        sayDeleted();
    return now && now->found;
}

// Each field compares the fresh read with the snapshot, not with the box. If it changed elsewhere
// and the user left the box alone, the box takes the stored text. If the user edited the box to
// different text, it is a conflict. Example: loaded name "A", stored now "B", box typed "C" is a
// conflict; box typed "B" is not one, and the snapshot takes "B".
std::vector<const EditorFrame::Field *> EditorFrame::takeInUnchangedFields(const StoredRecord &now)
{
    StoredRecord taken = now;
    std::vector<const Field *> conflicts;
    for (const Field &f : m_fields) {
        const QString stored = now.fields.value(f.storedKey);
        if (f.storedKey.isEmpty() || stored == m_stored.fields.value(f.storedKey))
            continue;
        if (!isChanged(f.box)) {
            setBoxText(f.box, stored);
            // The saved value is read back from the box, so isChanged compares against what the
            // box actually holds.
            setSavedValue(f.box, boxText(f.box));
            if (browser::KeyedTree *tree = contentsTree(); f.isName && tree)
                renameNode(*tree, nodeKeyOf(now), stored);
        } else if (boxText(f.box) != stored) {
            conflicts.push_back(&f);
            // Not settled until the user answers.
            taken.fields.insert(f.storedKey, m_stored.fields.value(f.storedKey));
        }
    }
    // The keyword row is the keywords dialog's to write: the editor follows it.
    if (now.keywordID != m_stored.keywordID)
        m_keywords.setSavedValue(now.keywordID != 0 ? QString::number(now.keywordID) : QString());
    // The editor's hook sees the complete fresh read, conflicts included, before the snapshot is
    // replaced.
    storedTakenIn(now);
    // The snapshot now holds the fresh values except for the conflicting fields, which keep their
    // old values so the same conflict is found again until it is answered.
    m_stored = taken;
    return conflicts;
}

// A new record, a failed read and a gone record are all passed over silently here; only Save
// reports them.
void EditorFrame::showWhatIsStored()
{
    if (m_recordID == 0)
        return;
    // A field the user changed keeps the user's text; the next Save asks.
    if (const auto now = readStored(m_recordID); now && now->found)
        takeInUnchangedFields(*now);
}

bool EditorFrame::takeInStoredChanges()
{
    const auto now = readStored(m_recordID);
    if (!now)
        return false;
    if (!now->found) {
        sayDeleted();
        return false;
    }
    const std::vector<const Field *> conflicts = takeInUnchangedFields(*now);
    if (conflicts.empty())
        return true;

    QStringList labels;
    for (const Field *f : conflicts)
        labels << f->label;
    m_msgText = QStringLiteral("Since this dialog loaded the ") + kindWord(m_ownerType) +
                QStringLiteral(", it has been changed elsewhere: ") + labels.join(QStringLiteral(", ")) +
                QStringLiteral(".") + datastore::CrLf + datastore::CrLf +
                QStringLiteral("Would you like to write your changes over the stored ones? Choose No to see the "
                               "stored values instead.");
    // Yes writes the user's text over the stored one, No shows the stored text, and Cancel settles
    // nothing.
    m_lastAnswer = datastore::askYesNoCancel(messages(), m_msgText, m_msgTitle);
    if (m_lastAnswer == datastore::MessageService::Cancel)
        return false;
    // On both Yes and No the snapshot takes the stored value, so checkStoredBeforeWriting inside
    // the unit finds the record as it was taken in.
    for (const Field *f : conflicts) {
        const QString stored = now->fields.value(f->storedKey);
        if (m_lastAnswer == datastore::MessageService::No) {
            setBoxText(f->box, stored);
            setSavedValue(f->box, boxText(f->box));
        }
        m_stored.fields.insert(f->storedKey, stored);
    }
    // The editor's own state follows only when the boxes actually took the stored values.
    if (m_lastAnswer == datastore::MessageService::No)
        storedTakenIn(*now);
    // No ends the road too, so the user sees the stored values before saving again.
    return m_lastAnswer == datastore::MessageService::Yes;
}

// The snapshot is compared as a whole, so any field, the dates or the keyword row written
// meanwhile gives Again and the road reruns its take-in. A failed read gives Stop and leaves the
// unit to the caller.
EditorFrame::StoredCheck EditorFrame::checkStoredBeforeWriting(SaveUnit &unit, const std::vector<Owner> &owners)
{
    if (m_recordID != 0) {
        const auto now = readStored(m_recordID);
        if (!now)
            return StoredCheck::Stop;
        if (!(*now == m_stored)) {
            unit.abandon();
            return StoredCheck::Again;
        }
    }
    for (const Owner &owner : owners) {
        const auto stored =
            datastore::itemStored(lib(), unit.code(), owner.ownerType, owner.id);
        if (!stored)
            return StoredCheck::Stop;
        // Owners are checked in the order given; the first gone one ends the check.
        if (!*stored) {
            // The library is free again before the box shows.
            unit.abandon();
            sayGone(owner.ownerType, owner.nodeKey);
            ownerGone(owner);
            return StoredCheck::Stop;
        }
    }
    return StoredCheck::Go;
}

// MatchFixedString is an exact match that ignores letter case; when nothing matches, the index is
// -1 and the box is still reset.
void EditorFrame::dropGoneEntry(QComboBox *box, const QString &placeholder)
{
    // The name was looked up as the box shows it, trimmed, letter case aside.
    if (const int index = box->findText(text::trimAll(boxText(box)), Qt::MatchFixedString); index >= 0)
        box->removeItem(index);
    // With no current item, the edit line shows the placeholder rather than a list entry.
    box->setCurrentIndex(-1);
    box->setEditText(placeholder);
}

// Example: the snapshot holds keyword row 12; a save passing 12 gets 0 (not written), one passing
// 15 gets 15; a new record always gets what it passed.
int EditorFrame::keywordToWrite(int keywordID) const
{
    return m_recordID == 0 || keywordID != m_stored.keywordID ? keywordID : 0;
}

// If the read or the commit fails, the snapshot is left unchanged; it is replaced only once the
// commit has succeeded.
bool EditorFrame::commitSaved(SaveUnit &unit, int recordID)
{
    // Read inside the unit: exactly what this save leaves stored.
    auto stored = readStored(recordID);
    if (!stored || !unit.commit())
        return false;
    m_stored = *stored;
    return true;
}

// ---- dates -----------------------------------------------------------------------

QString EditorFrame::todayText()
{
    // The clock and the date format are handed in as functions, so todayDateText itself never
    // reads the clock.
    return todayDateText([] { return QDateTime::currentDateTime(); },
                         [](const QDate &date) { return datastore::formatShortDate(date); });
}

// Saved value and text are the same, so a new record's date alone never counts as a change.
void EditorFrame::setTodayDate()
{
    const QString today = todayText();
    setBoxText(m_dateBox, today);
    setSavedValue(m_dateBox, today);
}

bool EditorFrame::splitDates(const QString &text, QStringList &dates)
{
    return splitDateList(text, dates, [](const QString &date) { return datastore::parseDate(date).has_value(); });
}

// ---- the Save road's shared steps ------------------------------------------------

bool EditorFrame::require(bool ok, const QString &message, QWidget *focus)
{
    // focus must point to a widget; the message also stays in m_msgText.
    if (ok)
        return true;
    m_msgText = message;
    datastore::showCriticalMessage(messages(), message, m_msgTitle);
    focus->setFocus();
    return false;
}

bool EditorFrame::requireStorableName(const QString &name, QWidget *box)
{
    return require(text::isStorableName(name), text::NameTooLongText, box);
}

bool EditorFrame::checkDates(const QString &text, QStringList &dates)
{
    return require(splitDates(text, dates),
                   QStringLiteral("Please enter a correct date.") + datastore::CrLf + datastore::CrLf +
                       QStringLiteral(" If there are more than one dates, please separate them with a semicolon(;)."),
                   m_dateBox);
}

// Only reports, under the road's code; no question is asked.
bool EditorFrame::refusedWhileImporting(int code)
{
    if (!datastore::writesRefused(lib()))
        return false;
    lib().report(code, datastore::longRunRefusal());
    return true;
}

// changedField's side effect still applies here, so a name change sets m_nameChanged. When nothing
// changed, no question is asked and m_lastAnswer keeps its old value.
bool EditorFrame::confirmUpdate(const QString &nothingChanged, const QString &updateSentence,
                                const QString &confirmSentence)
{
    if (changedField().isEmpty()) {
        datastore::showInfoMessage(messages(), nothingChanged, m_msgTitle);
        return false;
    }
    m_msgText = updateSentence + datastore::CrLf + datastore::CrLf + confirmSentence;
    m_lastAnswer = datastore::askYesNoCancel(messages(), m_msgText, m_msgTitle);
    return m_lastAnswer == datastore::MessageService::Yes;
}

QString EditorFrame::formatEditorComment(const QString &comment, int languageID)
{
    return text::formatComment(comment, languageID);
}

// When the Keyword button holds a value or a comment was given, nothing is asked and keywordID
// stays 0. m_lastAnswer changes only when a question was answered.
bool EditorFrame::askKeywordsForNew(const QString &kindWord, const QString &comment, int &keywordID)
{
    keywordID = 0;
    if (!m_keywords.savedValue().isEmpty() || !comment.isEmpty())
        return true;
    int answer = 0;
    keywordID = askForKeywords(m_services.registry(), messages(), m_keywords, answer, kindWord, this);
    if (answer != 0)
        m_lastAnswer = answer;
    return answer != datastore::MessageService::Cancel;
}

// Sources in order: the button's row, then a row made from keywords typed for the new record, then
// one built from a comment, then the asked row. An insert that gives 0 yields nothing.
std::optional<int> EditorFrame::keywordForSave(const QString &kind, const QString &name, const QString &comment,
                                               int askedKeywordID)
{
    Q_UNUSED(kind)
    Q_UNUSED(name)
    if (m_keywords.savedKeywordID() != 0)
        return m_keywords.savedKeywordID();
    // Keywords typed for the new record are stored with it, in its unit.
    if (const auto &pending = m_keywords.pendingText()) {
        const int keywordID =
            datastore::insertKeywordText(lib(), pending->text, pending->separatorID, pending->separator);
        return keywordID != 0 ? std::optional<int>(keywordID) : std::nullopt;
    }
    // A comment given to a record that had none makes its keyword row.
    if (savedValue(m_commentBox).isEmpty() && !comment.isEmpty())
        return datastore::createKeywords(lib(), comment);
    return askedKeywordID;
}

// Only a nonzero insertedID turns the dialog into that saved record; 0 means an update of the
// current one.
void EditorFrame::recordSaved(int insertedID, int keywordID)
{
    if (insertedID != 0) {
        m_recordID = insertedID;
        m_keywords.recordInserted(insertedID);
        m_keywordsButton->setEnabled(true);
        m_authorsButton->setEnabled(true);
    }
    // A keywordID of 0 or less leaves the button's value as it was.
    if (keywordID > 0)
        m_keywords.setSavedValue(QString::number(keywordID));
    m_keywords.clearPending();
    m_nameChanged = false;
}

// Checked first so that no dialog writes for a record already deleted elsewhere.
void EditorFrame::cmdKeywords_Click()
{
    if (!savedRecordStillStored())
        return;
    showKeywordsDialog(m_services.registry(), m_keywords, boxText(m_commentBox), ownerName(), this);
}

void EditorFrame::cmdAuthors_Click()
{
    if (!savedRecordStillStored())
        return;
    showAuthorsDialog(m_services.registry(), m_authors, m_ownerType, ownerName(), m_recordID, this);
}

// Acts only when the date box changed and splitDates gave no dates, an empty first element being
// its "no dates" result; the links are then set to an empty list.
bool EditorFrame::clearDatesWhenEmpty(int id, const QStringList &dates)
{
    if (!isChanged(m_dateBox) || (!dates.isEmpty() && !dates.constFirst().isEmpty()))
        return true;
    return datastore::setDateLinks(lib(), id, m_ownerType, {});
}

bool EditorFrame::saveAuthorsForNew(int id)
{
    return saveOwnerAuthors(lib(), m_authors, id, m_ownerType);
}

// Members are destroyed in reverse order, so tx ends before words is destroyed.
struct EditorFrame::SaveUnit::Data
{
    Data(datastore::Library &lib, datastore::Connection &db) : words(lib), tx(db) {}
    // The index list hears of new search words only once the save is stored.
    datastore::IndexWordsAfterCommit words;
    datastore::Transaction tx;
};

// When there is no connection or the transaction does not begin, the failure is reported under
// code and the unit tests false; commit requires a unit that tested true.
EditorFrame::SaveUnit::SaveUnit(EditorFrame &editor, int code) : m_lib(&editor.lib()), m_code(code)
{
    auto db = m_lib->db();
    if (!db) {
        m_lib->report(m_code, db.error());
        return;
    }
    m_data = std::make_unique<Data>(*m_lib, **db);
    if (!m_data->tx.begun()) {
        m_lib->report(m_code, m_data->tx.begun().error());
        m_data.reset();
    }
}

EditorFrame::SaveUnit::~SaveUnit() = default;

void EditorFrame::SaveUnit::abandon()
{
    m_data.reset();
}

EditorFrame::SaveUnit::operator bool() const
{
    return m_data != nullptr;
}

// The words are flushed only after a successful commit; a failed commit is reported and nothing is
// flushed.
bool EditorFrame::SaveUnit::commit()
{
    if (auto r = m_data->tx.commit(); !r) {
        m_lib->report(m_code, r.error());
        return false;
    }
    m_data->words.flush();
    return true;
}

// ---- New and closing -------------------------------------------------------------

void EditorFrame::cmdAddNew_Click()
{
    // The dialog moves on when nothing changed, when the answer is No, or when it is Yes and the
    // save stored the record.
    m_lastAnswer = askSave();
    // A save that stored nothing keeps the dialog as it is, like Cancel:
    // the user's edits are never thrown away behind a failed check.
    const bool go = m_lastAnswer == 0 || m_lastAnswer == datastore::MessageService::No ||
                    (m_lastAnswer == datastore::MessageService::Yes && save());
    // A keyword row made for a record whose save was abandoned never passes
    // to the next new record: whatever the answer, none is pending.
    m_keywords.clearPending();
    if (!go)
        return;
    // clearForm runs first because it clears every box; becomeNewRecord then sets today's date,
    // which clearForm would otherwise wipe.
    clearForm();
    becomeNewRecord();
}

void EditorFrame::becomeNewRecord()
{
    m_recordID = 0;
    m_stored = {};
    m_nameChanged = false;
    m_keywords.setOwnerID(0);
    m_authors.clear();
    setTodayDate();
    m_keywordsButton->setEnabled(false);
    m_authorsButton->setEnabled(false);
}

// Same rule as New; an ignored event leaves the dialog open, and so not deleted.
void EditorFrame::closeEvent(QCloseEvent *event)
{
    m_lastAnswer = askSave();
    const bool close = m_lastAnswer == 0 || m_lastAnswer == datastore::MessageService::No ||
                       (m_lastAnswer == datastore::MessageService::Yes && save());
    if (!close) {
        event->ignore();
        return;
    }
    m_keywords.clearPending();
    event->accept();
}

void EditorFrame::reject()
{
    // Escape goes through close(), so closeEvent asks before edits are lost, instead of the dialog
    // only hiding.
    close();
}

// Only plain text edits reach this filter, since track installs it on them alone.
bool EditorFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Enter would put a line separator (U+2028) into the box, which
    // is kept as typed: it is the line end it looks like instead.
    auto *box = qobject_cast<QPlainTextEdit *>(watched);
    if (box && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::InsertLineSeparator)) {
        box->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace larkspan::editing
