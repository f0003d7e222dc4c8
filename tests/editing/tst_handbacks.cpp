// The hand-back objects between the item editors and their keywords and
// authors dialogs: a pending keyword row stays with the record that made
// it, the ask-for-keywords road, and the authors queue of an unsaved item.
#include "browser/windowregistry.h"
#include "datastore/authorsdates.h"
#include "editing/handbacks.h"
#include "templibrary.h"

#include <QTest>

#include <functional>

using namespace larkspan;
using namespace larkspan::editing;
using larkspan::testsupport::TempLibrary;

namespace {

// Stands in for the dialogs: records each request and lets the test act as
// the dialog would before it closes.
class StandInRegistry final : public browser::WindowRegistry
{
public:
    QList<browser::WindowRequest> requests;
    // Runs inside open, before it returns, as a modal dialog would; the test uses it to hand a row
    // or authors back.
    std::function<void(const browser::WindowRequest &)> dialog;

    bool canOpen(const QString &) const override { return true; }
    bool open(const browser::WindowRequest &request) override
    {
        // Every request is kept in order, so tests can count the opens and inspect the last one.
        requests << request;
        if (dialog)
            dialog(request);
        return true;
    }
};

} // namespace

class tst_HandBacks : public QObject
{
    Q_OBJECT

private slots:
    void pendingRowBelongsToItsRecord();
    void askForKeywords();
    void keywordsButtonCarriesItsOwnEditor();
    void authorsQueueLinksOnceAtFirstSave();
};

void tst_HandBacks::pendingRowBelongsToItsRecord()
{
    // Sequence: the same owner id keeps the pending row, a new record (id 0) drops it, and a first
    // save adopts the row made while new.
    KeywordOwner owner(ClassOwner);
    owner.setOwnerID(4);
    owner.setSavedValue(u"9"_qs);
    owner.setKeywordID(9);
    owner.setOwnerID(4);   // the same record: nothing is lost
    QCOMPARE(owner.keywordID(), 9);
    QCOMPARE(owner.savedKeywordID(), 9);

    // Moving to id 0 clears both keywordID and savedValue, so the row made for class 4 cannot be
    // handed to the next new record.
    owner.setOwnerID(0);   // Add New: the row stays with class 4
    QCOMPARE(owner.keywordID(), 0);
    QCOMPARE(owner.savedValue(), QString());

    owner.setKeywordID(12);   // made for the new record
    owner.handBack();
    // recordInserted sets the owner id to 5 and keeps keyword 12; savedValue reads "12" from the
    // handBack before it.
    owner.recordInserted(5);   // its first save keeps it
    QCOMPARE(owner.ownerID(), 5);
    QCOMPARE(owner.keywordID(), 12);
    QCOMPARE(owner.savedValue(), u"12"_qs);

    owner.setKeywordID(0);
    owner.handBack();
    // Handing back 0 stores the text "0", not an empty string, so "no keywords" differs from
    // "never handed back".
    QCOMPARE(owner.savedValue(), u"0"_qs);
    QCOMPARE(owner.savedKeywordID(), 0);
}

void tst_HandBacks::askForKeywords()
{
    testsupport::ScriptedMessages messages;
    StandInRegistry registry;
    // Stands in for the keywords dialog: it finds the owner from the request, requires the
    // ask-only flag, and hands row 31 back.
    registry.dialog = [](const browser::WindowRequest &request) {
        KeywordOwner *owner = keywordOwnerOf(request);
        QVERIFY(owner);
        QVERIFY(request.values.value(u"askOnly"_qs).toBool());
        owner->setKeywordID(31);
        owner->handBack();
    };
    KeywordOwner owner(CodeOwner);

    struct Case
    {
        int reply;
        int result;
    };
    // Replies 7 and 2 (No, Cancel) return 0 without opening anything; only 6 (Yes) opens the
    // dialog and returns the handed-back 31.
    for (const Case c : {Case{7, 0}, Case{2, 0}, Case{6, 31}}) {
        int answer = 0;
        messages.answers = {c.reply};
        QCOMPARE(editing::askForKeywords(registry, messages, owner, answer, u"procedure"_qs, nullptr), c.result);
        QCOMPARE(answer, c.reply);
        QCOMPARE(messages.last().title, u"Larkspan Question"_qs);
        QCOMPARE(messages.last().text, u"Would you like to add keywords to this procedure?\r\n\r\n"
                                       "Keywords help to find this procedure easily."_qs);
        QCOMPARE(messages.last().style, 3 + 32);
    }
    // Only the Yes case opened the dialog, so exactly one request was made.
    QCOMPARE(registry.requests.size(), 1);
    QCOMPARE(owner.savedValue(), u"31"_qs);

    // A row is pending: it is the answer, nothing is asked, answer untouched.
    messages.clear();
    int answer = -5;
    // With row 31 pending, askForKeywords returns it directly: no question is shown and answer
    // keeps its -5.
    QCOMPARE(editing::askForKeywords(registry, messages, owner, answer, u"procedure"_qs, nullptr), 31);
    QCOMPARE(answer, -5);
    QVERIFY(messages.shown.isEmpty());

    // Another editor's pending row is not this editor's.
    KeywordOwner other(ApplicationOwner);
    messages.answers = {7};
    // The row pending for the code owner does not count for an application owner, so the question
    // is asked again.
    QCOMPARE(editing::askForKeywords(registry, messages, other, answer, u"application"_qs, nullptr), 0);
    QCOMPARE(answer, 7);
}

void tst_HandBacks::keywordsButtonCarriesItsOwnEditor()
{
    StandInRegistry registry;
    KeywordOwner app(ApplicationOwner), cls(ClassOwner);
    app.setOwnerID(2);
    cls.setOwnerID(3);
    registry.dialog = [](const browser::WindowRequest &request) {
        keywordOwnerOf(request)->setKeywordID(44);
        keywordOwnerOf(request)->handBack();
    };
    showKeywordsDialog(registry, cls, u"a comment"_qs, u"Parser"_qs, nullptr);
    const browser::WindowRequest &r = registry.requests.constLast();
    QCOMPARE(r.name, u"fKeywords"_qs);
    QCOMPARE(r.modality, browser::Modality::Modal);
    // The request names only the class id of the owner it was opened for; the application and code
    // ids stay 0.
    QCOMPARE(std::tuple(r.appID, r.classID, r.codeID), std::tuple(0, 3, 0));
    QCOMPARE(r.values.value(u"suggestedText"_qs).toString(), u"a comment"_qs);
    QCOMPARE(r.values.value(u"ownerName"_qs).toString(), u"Parser"_qs);
    QCOMPARE(cls.savedValue(), u"44"_qs);
    // The hand-back reaches only the owner the request carried; the application owner stays
    // untouched.
    QCOMPARE(app.savedValue(), QString());
    QCOMPARE(app.keywordID(), 0);
}

void tst_HandBacks::authorsQueueLinksOnceAtFirstSave()
{
    TempLibrary t;
    StandInRegistry registry;
    AuthorsQueue queue;
    const int ann = datastore::getOrAddAuthor(t.lib(), u"Ann"_qs, {}, u"Lee"_qs);
    const int bo = datastore::getOrAddAuthor(t.lib(), u"Bo"_qs, u"K"_qs, u"Ray"_qs);
    // The authors dialog sees owner id 0 because the item is unsaved; the ids it picks go into the
    // queue and are not written yet.
    registry.dialog = [&](const browser::WindowRequest &request) {
        QCOMPARE(authorsQueueOf(request), &queue);
        QCOMPARE(request.values.value(u"ownerID"_qs).toInt(), 0);
        authorsQueueOf(request)->setAuthorIDs({ann, bo});
    };
    showAuthorsDialog(registry, queue, ClassOwner, u"New class"_qs, -1, nullptr);
    QCOMPARE(registry.requests.constLast().name, u"fAuthors"_qs);
    QCOMPARE(queue.authorIDs(), datastore::LongArray({ann, bo}));

    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'Alpha')"_qs);
    // A class 7 under application 2 is stored first, so saveOwnerAuthors has a saved record to
    // link the queued authors to.
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (7, 'C', 2, 1)"_qs);
    QVERIFY(saveOwnerAuthors(t.lib(), queue, 7, ClassOwner));
    // The query sorts by authorID, so the joined ids match "ann,bo" as the test expects;
    // ownerTableID 2 is the class owner.
    QCOMPARE(t.scalar(u"SELECT group_concat(authorID) FROM (SELECT authorID FROM tbl_Author_Link "
                      "WHERE ownerID = 7 AND ownerTableID = 2 ORDER BY authorID)"_qs)
                 .toString(),
             QStringLiteral("%1,%2").arg(ann).arg(bo));
    // Linking spends the queue, so the authors go only to this first saved item.
    QVERIFY(queue.isEmpty());
    // The queue is spent: a second new item gets nobody.
    QVERIFY(saveOwnerAuthors(t.lib(), queue, 8, ClassOwner));
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tbl_Author_Link WHERE ownerID = 8"_qs).toInt(), 0);
}

QTEST_MAIN(tst_HandBacks)
#include "tst_handbacks.moc"
