/*
 * Implements the hand-back objects and the helpers editors use to open the keywords and authors
 * dialogs. KeywordOwner drops its pending row, saved value and pending text when the editor
 * switches records, but recordInserted keeps them across a new record's first save. The show and
 * ask functions put the owner or queue pointer into a modal window request under fixed keys.
 * keywordOwnerOf and authorsQueueOf read those keys back on the dialog side. saveOwnerAuthors
 * writes the queued author links once the item exists.
 */
#include "handbacks.h"

#include "browser/treenodes.h"
#include "browser/windowregistry.h"
#include "datastore/authorsdates.h"
#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "datastore/statements.h"
#include "datastore/writeunit.h"

namespace larkspan::editing {

namespace {

// The code this save's write unit reports its failures under.
constexpr int SaveOwnerAuthorsCode = 11161;

// Request value keys shared by the senders below and by keywordOwnerOf / authorsQueueOf; both
// sides must agree on them.
const QString OwnerKey = QStringLiteral("keywordOwner");
const QString QueueKey = QStringLiteral("authorsQueue");

} // namespace

void KeywordOwner::setOwnerID(int ownerID)
{
    // Staying on the same record keeps its pending row and text; only a real switch drops them.
    if (ownerID == m_ownerID)
        return;
    m_ownerID = ownerID;
    m_keywordID = 0;
    m_savedValue.clear();
    m_pendingText.reset();
}

void KeywordOwner::recordInserted(int newOwnerID)
{
    // Unlike setOwnerID, this keeps keywordID, savedValue and pendingText, so the row made while
    // the record was new stays with it.
    m_ownerID = newOwnerID;
}

bool saveOwnerAuthors(datastore::Library &lib, AuthorsQueue &queue, int ownerID, int ownerTableID)
{
    // An empty queue (no IDs, or the {-1} marker) needs no write unit at all.
    if (queue.isEmpty())
        return true;
    datastore::WriteUnit unit(lib, SaveOwnerAuthorsCode);
    if (!unit)
        return false;
    // Elements of 0 or below are skipped. A failed link returns before commit and before clear, so
    // the queue is kept.
    for (const qint32 authorID : queue.authorIDs()) {
        if (authorID > 0 && !datastore::insertAuthorLink(lib, ownerID, authorID, ownerTableID))
            return false;
    }
    if (!unit.commit())
        return false;
    // Cleared only after a successful commit, so a failed commit leaves the same authors queued.
    queue.clear();
    return true;
}

std::optional<bool> ownerStillStored(const datastore::Library &lib, int code, int ownerTypeID, int ownerID)
{
    // An unsaved item names no row, so it counts as stored without any query.
    if (ownerID < 1)
        return true;
    return datastore::itemStored(lib, code, ownerTypeID, ownerID);
}

void tellOwnerGone(datastore::MessageService &messages, const std::function<void()> &tellGone, int ownerTypeID)
{
    // The editor's own message is preferred; the generic box is only the fallback.
    if (tellGone)
        tellGone();
    else
        browser::sayItemGone(messages, ownerTypeID, datastore::InfoTitle, QString());
}

void showKeywordsDialog(browser::WindowRegistry &registry, KeywordOwner &owner, const QString &suggestedText,
                        const QString &ownerName, QWidget *parent)
{
    browser::WindowRequest request{KeywordsWindowName, {}, browser::Modality::Modal};
    // Only the ID matching the owner kind is set and the others stay 0. prepare derives the kind
    // from these IDs when the owner gives none.
    request.appID = owner.ownerTypeID() == ApplicationOwner ? owner.ownerID() : 0;
    request.classID = owner.ownerTypeID() == ClassOwner ? owner.ownerID() : 0;
    request.codeID = owner.ownerTypeID() == CodeOwner ? owner.ownerID() : 0;
    request.values.insert(OwnerKey, QVariant::fromValue(&owner));
    request.values.insert(QStringLiteral("suggestedText"), suggestedText);
    request.values.insert(QStringLiteral("ownerName"), ownerName);
    request.owner = parent;
    registry.open(request);
}

int askForKeywords(browser::WindowRegistry &registry, datastore::MessageService &messages, KeywordOwner &owner,
                   int &answer, const QString &kind, QWidget *parent)
{
    // A pending row or text means the question was already settled. The held row (0 when only text
    // is pending) is returned and answer is left as the caller set it.
    if (owner.keywordID() != 0 || owner.pendingText())
        return owner.keywordID();
    answer = datastore::askYesNoCancel(messages,
                                       QStringLiteral("Would you like to add keywords to this ") + kind +
                                           QStringLiteral("?") + datastore::CrLf + datastore::CrLf +
                                           QStringLiteral("Keywords help to find this ") + kind +
                                           QStringLiteral(" easily."),
                                       datastore::QuestionTitle);
    // No and Cancel both give 0; the caller tells them apart through answer.
    if (answer != datastore::MessageService::Yes)
        return 0;
    browser::WindowRequest request{KeywordsWindowName, {}, browser::Modality::Modal};
    request.values.insert(OwnerKey, QVariant::fromValue(&owner));
    request.values.insert(QStringLiteral("askOnly"), true);
    request.owner = parent;
    registry.open(request);
    // After the modal dialog closes, the owner's keywordID is returned. For an unsaved owner the
    // dialog fills pendingText and leaves keywordID unchanged.
    return owner.keywordID();
}

void showAuthorsDialog(browser::WindowRegistry &registry, AuthorsQueue &queue, int ownerTypeID,
                       const QString &ownerName, int ownerID, QWidget *parent)
{
    browser::WindowRequest request{AuthorsWindowName, {}, browser::Modality::Modal};
    request.values.insert(QueueKey, QVariant::fromValue(&queue));
    request.values.insert(QStringLiteral("ownerTypeID"), ownerTypeID);
    request.values.insert(QStringLiteral("ownerName"), ownerName);
    // Every ID below 1 is sent as 0, the value that marks an unsaved item.
    request.values.insert(QStringLiteral("ownerID"), ownerID < 1 ? 0 : ownerID);
    request.owner = parent;
    registry.open(request);
}

KeywordOwner *keywordOwnerOf(const browser::WindowRequest &request)
{
    // A missing key, or a value of another type, yields a null pointer.
    return request.values.value(OwnerKey).value<KeywordOwner *>();
}

AuthorsQueue *authorsQueueOf(const browser::WindowRequest &request)
{
    return request.values.value(QueueKey).value<AuthorsQueue *>();
}

} // namespace larkspan::editing
