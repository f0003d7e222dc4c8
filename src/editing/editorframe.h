#pragma once

#include "handbacks.h"

#include "datastore/items.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace larkspan::datastore {
class Library;
class MessageService;
}

namespace larkspan::browser {
class BrowserServices;
class KeyedTree;
}

namespace larkspan::editing {

// The design of the three item editors (application, class, procedure):
// which record the dialog edits, the value each field had when the record
// was loaded or last saved, the question asked before a change would be
// lost, New, closing, today's date of a new record and the checks every
// Save road shares. The editors add their fields, checks and writes.
//
// The dialog is modeless and a single instance: closing it deletes it, and
// the next opening creates it afresh for the current selection.
class EditorFrame : public QDialog
{
    Q_OBJECT

public:
    // Where the help of every editor opens.
    static inline const QString HelpAnchor = QStringLiteral("UseImportManu");

    EditorFrame(browser::BrowserServices &services, const QString &msgTitle, int ownerType, QWidget *parent);
    ~EditorFrame() override;

    // The record the dialog edits; 0 for a new one that is not saved yet.
    int recordID() const { return m_recordID; }
    int ownerType() const { return m_ownerType; }
    const QString &msgTitle() const { return m_msgTitle; }
    // The last Yes/No/Cancel answer: 6, 7, 2, or 0 when nothing was asked.
    int lastAnswer() const { return m_lastAnswer; }
    bool nameChanged() const { return m_nameChanged; }
    const QString &msgText() const { return m_msgText; }

    // Loads the record once, the first time the dialog is opened; an opener
    // that shows a loaded dialog only brings it forward with its edits.
    void loadOnce(int recordID);
    bool isLoaded() const { return m_loaded; }

    // New: asks before a change would be lost, then clears the dialog for
    // a new record. Nothing changes when the question is cancelled or the
    // save the user asked for stored nothing.
    void cmdAddNew_Click();
    // The Save road. True when the record was stored.
    virtual bool save() = 0;

    // What the keywords dialog hands back to this editor for its record
    // (the Keyword button's saved value and the pending row), and the
    // authors chosen for a record that is not saved yet.
    KeywordOwner &keywords() { return m_keywords; }
    AuthorsQueue &authors() { return m_authors; }

    // Another window changed the stored record (a procedure copied into a
    // class changes its class text): every field the user did not change
    // shows the stored value, as a Save would take it in; a field the user
    // changed keeps the user's text, and the next Save asks whose stays.
    void showWhatIsStored();

    // The Keyword and Author buttons. A saved record deleted meanwhile is
    // refused as its Save refuses it: nothing is written for it.
    void cmdKeywords_Click();
    void cmdAuthors_Click();

    // The text of a text box or combo box in its stored form (CR LF line
    // ends), and the value it had when the record was loaded or last saved.
    static QString boxText(const QWidget *box);
    static void setBoxText(QWidget *box, const QString &stored);
    static QString savedValue(const QWidget *box);
    static void setSavedValue(QWidget *box, const QString &value);
    // True when the box's text differs from its saved value (exact comparison).
    static bool isChanged(const QWidget *box);

    // The record as the library holds it: the text of each tracked field by
    // its stored key, as the dialog's boxes show it, beside keys the editor
    // reads for itself (the owner's identifiers), and its keyword row.
    struct StoredRecord
    {
        bool found = false;   // false: the record is gone
        QHash<QString, QString> fields;
        int keywordID = 0;
        bool operator==(const StoredRecord &) const = default;
    };

    // Today's date as a date box shows it.
    static QString todayText();
    // Checks the date box's list (splitDateList) with the library's date
    // test; an empty text gives the one empty element that means "no dates".
    static bool splitDates(const QString &text, QStringList &dates);

protected:
    browser::BrowserServices &services() const { return m_services; }
    datastore::Library &lib() const;
    datastore::MessageService &messages() const;
    browser::KeyedTree *contentsTree() const;

    // The fields the changed-field routine tests, in its order. The name
    // field also sets nameChanged when it is the changed one. storedKey
    // names the field in StoredRecord; column is what a save writes when the
    // user changed it.
    void track(QWidget *box, const QString &label, const QString &storedKey, datastore::ItemColumn column,
               bool isName = false);
    // The first changed field's label; "" when nothing changed.
    QString changedField();
    // A last test after the tracked fields (the application's keywords).
    virtual QString extraChangedField() { return {}; }
    // "You are adding a new ..., but have not saved it."
    virtual QString newRecordSentence() const = 0;
    // The ID box shows a saved record.
    virtual bool showsSavedRecord() const = 0;
    // The name box, which the keywords and authors dialogs show.
    virtual QString ownerName() const = 0;
    // The ask-save question: 0 when nothing changed, else 6, 7 or 2.
    int askSave();

    // The record as stored now; nothing after a failure (reported).
    virtual std::optional<StoredRecord> readStored(int recordID) = 0;
    // The stored record of the row the editor's query read: each tracked
    // field from the column of its stored key (case aside), the dates under
    // DatesKey and the keyword row from keywordID.
    static inline const QString DatesKey = QStringLiteral("dates");
    std::optional<StoredRecord> storedRecordOf(const std::optional<datastore::RecordSet> &row, int recordID) const;
    // The record's contents-tree node as the stored record places it.
    virtual QString nodeKeyOf(const StoredRecord &stored) const = 0;
    // After the frame took stored values into boxes the user had not
    // changed (the editor's own state follows them).
    virtual void storedTakenIn(const StoredRecord &stored) { Q_UNUSED(stored) }

    // Clears every box and its saved value (the editor's clearing routine).
    virtual void clearForm() = 0;
    // After New: the dialog is a new record (identifier 0, today's date,
    // Keyword and Author buttons disabled).
    virtual void becomeNewRecord();
    virtual void loadRecord(int recordID) = 0;
    // Every tracked box takes its text as saved value.
    void markSaved();
    void setTodayDate();

    // The first step of every Save road: while an import owns the library's
    // writing, the save is refused with the box its write would get, before
    // anything is checked or asked. A question open meanwhile would hold the
    // import, for an answer that could not be stored. True when refused.
    bool refusedWhileImporting(int code);

    // The Save road's shared steps. Each shows its message and answers false
    // when the road must end.
    bool require(bool ok, const QString &message, QWidget *focus);
    // A name longer than the library stores (255 characters) is refused with
    // a message, before anything is written: the store would cut it, and
    // the box and the success notice would say the whole name was kept.
    bool requireStorableName(const QString &name, QWidget *box);
    bool checkDates(const QString &text, QStringList &dates);
    // A saved record: the nothing-changed notice, or the update question.
    bool confirmUpdate(const QString &nothingChanged, const QString &updateSentence, const QString &confirmSentence);

    // The first step of a saved record's Save road: what another program or
    // window stored since the record was loaded or last saved here. A field
    // the user did not change takes the stored value in (the name box follows
    // a rename in the contents tree); where the user changed a field that was
    // also changed there, the user chooses to write theirs over it (Yes), to
    // see the stored value instead (No) or neither (Cancel). False when the
    // road must end: the record is gone (said, the dialog keeps its text and
    // the node leaves the tree), a stored value was chosen, Cancel, a failure.
    bool takeInStoredChanges();
    // False when the saved record is gone (said as the Save road says it,
    // and its node leaves the tree) or could not be read (reported); true
    // for a new record.
    bool savedRecordStillStored();
    // The fields the user changed, as the update writes them.
    datastore::ItemColumns changedColumns() const;
    // A saved record's keyword row is written only when this save made it;
    // one the editor loaded or took in may be gone by now (0: not written).
    int keywordToWrite(int keywordID) const;

    // The comment restyled for the language, as the library stores it.
    static QString formatEditorComment(const QString &comment, int languageID);
    // A new record whose keyword button holds nothing and whose comment is
    // empty: offers the keywords dialog (nothing is asked when a row is
    // pending). False when the user cancelled; keywordID receives the row
    // the dialog made, or the one pending.
    bool askKeywordsForNew(const QString &kindWord, const QString &comment, int &keywordID);
    // Inside the save's unit: the keyword row the save stores with the
    // record: the button's row, or one made of the keywords typed for the new
    // record, or one built from a comment the record did not have before, or
    // the one the question gave. Nothing after a failed write (reported).
    std::optional<int> keywordForSave(const QString &kind, const QString &name, const QString &comment,
                                      int askedKeywordID);
    // After the save committed: the record is insertedID when it was new,
    // and the Keyword button holds the stored row.
    void recordSaved(int insertedID, int keywordID);
    // A date box the user emptied removes the record's dates.
    bool clearDatesWhenEmpty(int id, const QStringList &dates);
    // Links the authors queued for the new record.
    bool saveAuthorsForNew(int id);

    // The writes of one save, all or nothing.
    class SaveUnit final
    {
    public:
        // code: the Save road's error code, for a unit that cannot begin or end.
        SaveUnit(EditorFrame &editor, int code);
        ~SaveUnit();
        SaveUnit(const SaveUnit &) = delete;
        SaveUnit &operator=(const SaveUnit &) = delete;
        explicit operator bool() const;
        bool commit();
        // Rolls back what the unit wrote; it is empty afterwards.
        void abandon();
        int code() const { return m_code; }

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
        datastore::Library *m_lib;
        int m_code;
    };

    // An item a save names besides its record, looked up before the save's
    // questions: the application a class is filed under, the application
    // and class of a procedure. nodeKey is the item's node in the contents tree.
    struct Owner
    {
        int ownerType;
        int id;
        QString nodeKey;
    };

    // Inside the save's unit, before it writes: the record is still as the
    // road took it in, and every owner it names is still stored. Again when
    // another program wrote the record meanwhile (while a question was open):
    // the unit is given up and the road runs again. Stop when an owner is
    // gone: the unit is given up, that is said as for a deleted record (the
    // owner's kind named) and the owner's node leaves the tree.
    enum class StoredCheck { Go, Again, Stop };
    StoredCheck checkStoredBeforeWriting(SaveUnit &unit, const std::vector<Owner> &owners = {});
    // After a save found that owner gone: the box that names it no longer
    // offers it and shows its placeholder, so that a later save asks for
    // another owner instead of looking the gone one up by name.
    virtual void ownerGone(const Owner &owner) { Q_UNUSED(owner) }
    // The entry of the name the box shows leaves its list, and the box shows
    // its placeholder.
    static void dropGoneEntry(QComboBox *box, const QString &placeholder);
    // Commits the save of the record and keeps what it left stored as what
    // later saves compare with.
    bool commitSaved(SaveUnit &unit, int recordID);

    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // "This ... has been deleted.", and the record's node leaves the tree.
    void sayDeleted();

    // Boxes the frame handles itself; the editor creates them.
    QLineEdit *m_dateBox = nullptr;
    QPushButton *m_keywordsButton = nullptr;
    QPushButton *m_authorsButton = nullptr;
    QWidget *m_commentBox = nullptr;

    QString m_msgText;
    int m_lastAnswer = 0;

private:
    // The same of an item of that kind, whose node is nodeKey.
    void sayGone(int ownerType, const QString &nodeKey);

    struct Field
    {
        QWidget *box;
        QString label;
        QString storedKey;
        datastore::ItemColumn column;
        bool isName;
    };

    // Takes the stored record in: each field whose stored value changed
    // since it was loaded or last saved here shows it where the user did not
    // change the box. Answers the fields both changed, left unsettled.
    std::vector<const Field *> takeInUnchangedFields(const StoredRecord &now);

    browser::BrowserServices &m_services;
    QString m_msgTitle;
    int m_ownerType;
    int m_recordID = 0;
    KeywordOwner m_keywords;
    AuthorsQueue m_authors;
    bool m_nameChanged = false;
    bool m_loaded = false;
    std::vector<Field> m_fields;
    // The record as stored when it was loaded or last saved here.
    StoredRecord m_stored;
};

} // namespace larkspan::editing
