#pragma once

// What an item editor hands to its keywords and authors dialogs, and what
// they hand back. Each editor owns one KeywordOwner and one AuthorsQueue and
// passes them explicitly whenever it opens a dialog; no other window reads
// them, so a keyword row or an author made for one item never reaches
// another item by way of a value two windows happen to share.

#include "datastore/arrayutil.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace larkspan::datastore {
class Library;
class MessageService;
} // namespace larkspan::datastore

namespace larkspan::browser {
class WindowRegistry;
struct WindowRequest;
} // namespace larkspan::browser

namespace larkspan::editing {

// Owner kinds of keyword, author and date links (ownerTableID).
enum OwnerType : int { ApplicationOwner = 1, ClassOwner = 2, CodeOwner = 3 };

inline const QString KeywordsWindowName = QStringLiteral("fKeywords");
inline const QString AuthorsWindowName = QStringLiteral("fAuthors");

// The keyword row of the record one editor shows.
//
// keywordID is the pending identifier: the row the keywords dialog last
// loaded, made or deleted (0) for this record. It belongs to the record that
// produced it: when the editor turns to another record (Add New, another
// load) it is dropped, except at the first save of a new record, which takes
// the row made while it was new (recordInserted).
//
// savedValue is the Keyword button's saved value: the record's keyword row
// as decimal text, "" when it has none. The editor's loader fills it; the
// keywords dialog writes its keywordID into it when it closes (handBack).
//
// pendingText is what the keywords dialog took for a record that is not
// stored yet. The dialog writes nothing for such a record: the record's
// first save writes the keyword row with the record, in its own unit, so
// that no row is stored for a record whose save is refused or abandoned
// (its class or application deleted meanwhile, a question cancelled).
class KeywordOwner
{
public:
    explicit KeywordOwner(int ownerTypeID) : m_ownerTypeID(ownerTypeID) {}

    int ownerTypeID() const { return m_ownerTypeID; }
    // The record's identifier; 0 while it is not saved.
    int ownerID() const { return m_ownerID; }
    // The editor shows another record (0: a new one): the pending row and
    // the saved value belong to the old record and are dropped.
    void setOwnerID(int ownerID);
    // The first save of a new record: the pending row stays with it.
    void recordInserted(int newOwnerID);

    int keywordID() const { return m_keywordID; }
    void setKeywordID(int keywordID) { m_keywordID = keywordID; }
    // Add New and closing the editor: no row or text is pending any more.
    void clearPending()
    {
        m_keywordID = 0;
        m_pendingText.reset();
    }

    // A keyword text as the keywords dialog cleaned it (noise words out),
    // with its separator's entry (separatorID) and characters.
    struct PendingText
    {
        QString text;
        int separatorID = 0;
        QString separator;
    };
    const std::optional<PendingText> &pendingText() const { return m_pendingText; }
    void setPendingText(const PendingText &pending) { m_pendingText = pending; }

    const QString &savedValue() const { return m_savedValue; }
    void setSavedValue(const QString &value) { m_savedValue = value; }
    // The keywords dialog closes: the pending row becomes the saved value.
    void handBack() { m_savedValue = QString::number(m_keywordID); }
    // The saved value as a keyword row; 0 for "" and "0".
    int savedKeywordID() const { return m_savedValue.toInt(); }

    // Set by the editor: says, as its Save does, that the record is gone.
    std::function<void()> tellGone;

private:
    int m_ownerTypeID;
    int m_ownerID = 0;
    int m_keywordID = 0;
    QString m_savedValue;
    std::optional<PendingText> m_pendingText;
};

// The authors chosen in the authors dialog for an item that is not saved
// yet, in list order; the empty state is {-1}. Linked at the item's first
// save (saveOwnerAuthors). While the dialog serves a saved item it writes
// each change at once and leaves the queue alone.
class AuthorsQueue
{
public:
    const datastore::LongArray &authorIDs() const { return m_authorIDs; }
    void setAuthorIDs(const datastore::LongArray &ids) { m_authorIDs = ids.isEmpty() ? datastore::newLongArray() : ids; }
    bool isEmpty() const { return m_authorIDs.isEmpty() || m_authorIDs.constFirst() < 0; }
    void clear() { m_authorIDs = datastore::newLongArray(); }

    // Set by the editor: says, as its Save does, that the record is gone.
    std::function<void()> tellGone;

private:
    datastore::LongArray m_authorIDs = datastore::newLongArray();
};

// Links the queued authors (the elements above 0, in order) to the item just
// inserted, all in one transaction, then empties the queue. True when there
// was nothing to link or every link was written; a failure is reported and
// leaves the queue as it was.
bool saveOwnerAuthors(datastore::Library &lib, AuthorsQueue &queue, int ownerID, int ownerTableID);

// Inside the unit of a dialog's write for an item: whether the item is still
// stored (another program may have deleted it while the dialog was open);
// nothing after a failure reported with `code`. An item that is not saved
// yet (ownerID below 1) names no row and always is.
std::optional<bool> ownerStillStored(const datastore::Library &lib, int code, int ownerTypeID, int ownerID);
// The dialog found its item gone and wrote nothing: the editor that opened
// it says so as its Save does (tellGone); without one, a box says it.
void tellOwnerGone(datastore::MessageService &messages, const std::function<void()> &tellGone, int ownerTypeID);

// How the editors open the two dialogs. Both are modal and run through the
// window registry under the names above; the request carries the editor's
// hand-back object (read it with keywordOwnerOf / authorsQueueOf), so a test
// registry can stand in for either dialog.

// The Keywords button of a saved item: the item's stored keyword text, or
// words suggested from its comment when it has none. ownerName is the text
// of the editor's name box, shown when the library has no name for the item.
// When the dialog closes, owner.keywordID() is the item's keyword row and
// owner.savedValue() holds it as text.
void showKeywordsDialog(browser::WindowRegistry &registry, KeywordOwner &owner, const QString &suggestedText,
                        const QString &ownerName, QWidget *parent);

// The first save of a new item with neither keywords nor a comment. When the
// owner already holds a pending row or text, that row is the answer and
// nothing is asked (answer unchanged). Otherwise asks "Would you like to add
// keywords to this <kind>?" and stores the reply (6, 7 or 2) in answer; on
// Yes shows the keywords dialog empty, which leaves what it takes in the
// owner's pendingText for the item's save to write. Answers the keyword row
// to store with the item (0 for none). kind is "application", "class" or
// "procedure".
int askForKeywords(browser::WindowRegistry &registry, datastore::MessageService &messages, KeywordOwner &owner,
                   int &answer, const QString &kind, QWidget *parent);

// The Author button: the authors of the item (ownerID 0 for an unsaved item,
// whose choices then wait in the queue).
void showAuthorsDialog(browser::WindowRegistry &registry, AuthorsQueue &queue, int ownerTypeID,
                       const QString &ownerName, int ownerID, QWidget *parent);

// The hand-back objects a request carries; null when it carries none.
KeywordOwner *keywordOwnerOf(const browser::WindowRequest &request);
AuthorsQueue *authorsQueueOf(const browser::WindowRequest &request);

// Request values of fKeywords besides the owner: "suggestedText",
// "ownerName", and "askOnly" (true when askForKeywords opened it: the dialog
// shows only the owner kind). Of fAuthors: "ownerTypeID", "ownerName",
// "ownerID".

} // namespace larkspan::editing

Q_DECLARE_METATYPE(larkspan::editing::KeywordOwner *)
Q_DECLARE_METATYPE(larkspan::editing::AuthorsQueue *)
