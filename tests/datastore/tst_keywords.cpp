// Keyword rows and search words: new keys, the 50-character search word on
// plain text, one link per pair, the index-list hook, and the rename and
// merge of index words.
#include "datastore/keywords.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// A library that records every word the index list would receive.
struct Fixture
{
    // Holds a fresh library for one test, with listed collecting, in order, every word passed to
    // the index-list hook.
    TempLibrary t;
    QStringList listed;

    Fixture()
    {
        // The hook captures this, so the words land in this Fixture's listed.
        t.lib().indexWordAdded = [this](const QString &word) { listed << word; };
    }

    int words() { return t.count(u"tblSearchWord"_qs); }
    int links() { return t.count(u"tblKeyword_link_searchWord"_qs); }
    // Counts the link rows for one pair; a result above 1 would mean the link was stored twice.
    int linkCount(int keywordID, int searchWordID)
    {
        return t.scalar(u"SELECT count(*) FROM tblKeyword_link_searchWord WHERE keywordID = ?1 AND searchWordID = ?2"_qs,
                        {keywordID, searchWordID})
            .toInt();
    }
    bool wordExists(int searchWordID)
    {
        return t.scalar(u"SELECT count(*) FROM tblSearchWord WHERE searchWordID = ?1"_qs, {searchWordID}).toInt() == 1;
    }
    // Writes the word straight into the table with the key chosen by the caller. It skips
    // linkSearchWord, so the index-list hook is not called.
    int addWord(int id, const QString &word)
    {
        t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (?1, ?2)"_qs, {id, word});
        return id;
    }
    void addLink(int keywordID, int searchWordID)
    {
        t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (?1, ?2)"_qs,
               {keywordID, searchWordID});
    }
    // For each shown message that has the marker, takes the five characters right after it; 16 is
    // the marker's length. Messages without the marker add nothing.
    QStringList errorCodes() const
    {
        QStringList codes;
        for (const auto &box : t.messages.shown) {
            const qsizetype at = box.text.indexOf(u"BVQ Error Code: "_qs);
            if (at >= 0)
                codes << box.text.mid(at + 16, 5);
        }
        return codes;
    }
};

} // namespace

class tst_Keywords : public QObject
{
    Q_OBJECT

private slots:
    void keywordRowsGetNextKeyAndPlainText();
    void ownerPointsToItsKeywordRow_data();
    void ownerPointsToItsKeywordRow();
    void searchWordLengthOnPlainText_data();
    void searchWordLengthOnPlainText();
    void wordIsStoredAndLinkedOnce();
    void newWordReachesIndexList();
    void nothingLinkedToKeywordZero();
    void failedWordInsertStopsTheLink();
    void failedLinkLeavesNoOrphanWord();
    void relinkMergesWithoutDuplicates_data();
    void relinkMergesWithoutDuplicates();
    void relinkRefusesWhatCannotMove();
    void deleteKeepsLinkedWords();
    void renameKeepsEachWordOnce();
    void unstorableTextIsRefused();
};

void tst_Keywords::keywordRowsGetNextKeyAndPlainText()
{
    Fixture f;
    QCOMPARE(f.t.count(u"tblKeyword"_qs), 0);
    QCOMPARE(insertKeyword(f.t.lib(), u"it's here"_qs, 1), 1);
    QCOMPARE(insertKeyword(f.t.lib(), u"b,c"_qs, 2), 2);
    f.t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (10, 'x', 1)"_qs);
    // Keys follow the largest key and not the row count: after keys 1 and 2, a row put in by hand
    // at 10 makes the next key 11, not 4.
    QCOMPARE(insertKeyword(f.t.lib(), u"y"_qs, 1), 11);
    QCOMPARE(f.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = 1"_qs).toString(), u"it's here"_qs);

    QVERIFY(updateKeyword(f.t.lib(), u"O'Brien's list"_qs, 3, 2));
    QCOMPARE(f.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = 2"_qs).toString(), u"O'Brien's list"_qs);
    QCOMPARE(f.t.scalar(u"SELECT separatorID FROM tblKeyword WHERE keywordID = 2"_qs).toInt(), 3);
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_Keywords::ownerPointsToItsKeywordRow_data()
{
    QTest::addColumn<int>("owner");
    QTest::newRow("application") << int(KeywordOwner::Application);
    QTest::newRow("class") << int(KeywordOwner::Class);
    QTest::newRow("procedure") << int(KeywordOwner::Code);
}

void tst_Keywords::ownerPointsToItsKeywordRow()
{
    QFETCH(int, owner);
    Fixture f;
    f.t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'App')"_qs);
    f.t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (2, 'Cls', 2, 1)"_qs);
    f.t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (2, 'Proc', '', 2)"_qs);
    // Turns the owner number back into a table and its key column. This takes Application to be 1
    // and Class to be 2, as the data rows pass them; any other value counts as a procedure.
    const QString table = owner == 1 ? u"tblApplication"_qs : owner == 2 ? u"tblClass"_qs : u"tblCode"_qs;
    const QString key = owner == 1 ? u"appID"_qs : owner == 2 ? u"classID"_qs : u"codeID"_qs;

    QVERIFY(setOwnerKeywordID(f.t.lib(), KeywordOwner(owner), 7, 2));
    QCOMPARE(f.t.scalar(u"SELECT keywordID FROM "_qs + table + u" WHERE "_qs + key + u" = 2"_qs).toInt(), 7);
    // Only the named row changes; the reserved row 1 keeps no keyword.
    QVERIFY(f.t.scalar(u"SELECT keywordID FROM "_qs + table + u" WHERE "_qs + key + u" = 1"_qs).isNull());
    if (owner == 1) {
        // Gives 0 both for application 1, which has no keyword, and for 99, which has no row.
        QCOMPARE(getKeywordIDByAppID(f.t.lib(), 2), 7);
        QCOMPARE(getKeywordIDByAppID(f.t.lib(), 1), 0);
        QCOMPARE(getKeywordIDByAppID(f.t.lib(), 99), 0);
    }
}

void tst_Keywords::searchWordLengthOnPlainText_data()
{
    // The limit is 50 characters of the text as written. An apostrophe counts once, so 49 letters
    // plus one apostrophe passes, and 50 letters plus one fails at 51. The character outside the
    // BMP takes two UTF-16 units each, so 50 of them are 100 units and still pass, which shows the
    // count is by character. The empty word is refused.
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("linked");
    const QString a = u"a"_qs;
    QTest::newRow("50 letters") << a.repeated(50) << true;
    QTest::newRow("51 letters") << a.repeated(51) << false;
    QTest::newRow("49 letters and an apostrophe") << a.repeated(49) + u"'"_qs << true;
    QTest::newRow("48 letters and two apostrophes") << u"'"_qs + a.repeated(48) + u"'"_qs << true;
    QTest::newRow("50 letters and an apostrophe") << a.repeated(25) + u"'"_qs + a.repeated(25) << false;
    QTest::newRow("50 letters outside the BMP") << u"\U0001D49C"_qs.repeated(50) << true;
    QTest::newRow("51 letters outside the BMP") << u"\U0001D49C"_qs.repeated(51) << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_Keywords::searchWordLengthOnPlainText()
{
    QFETCH(QString, word);
    QFETCH(bool, linked);
    Fixture f;
    const int keywordID = insertKeyword(f.t.lib(), word, 1);

    QCOMPARE(linkSearchWord(f.t.lib(), word, keywordID), linked);
    // A refused word leaves no word row, no link and no hook call.
    QCOMPARE(f.words(), linked ? 1 : 0);
    QCOMPARE(f.links(), linked ? 1 : 0);
    QCOMPARE(f.listed, linked ? QStringList{word} : QStringList());
    if (linked) {
        QCOMPARE(f.t.scalar(u"SELECT searchWord FROM tblSearchWord"_qs).toString(), word);
        // The first word in an empty table gets key 1.
        QCOMPARE(getSearchWordID(f.t.lib(), word), 1);
    }
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_Keywords::wordIsStoredAndLinkedOnce()
{
    Fixture f;
    const int first = insertKeyword(f.t.lib(), u"don't stop"_qs, 1);
    const int second = insertKeyword(f.t.lib(), u"DON'T"_qs, 1);

    // Linking the same pair a second time succeeds but adds no second word or link.
    QVERIFY(linkSearchWord(f.t.lib(), u"don't"_qs, first));
    QVERIFY(linkSearchWord(f.t.lib(), u"don't"_qs, first));
    QCOMPARE(f.words(), 1);
    QCOMPARE(f.links(), 1);

    // The same word in other letter case is the stored word: a second
    // keyword row links it, and the list is not told again.
    QVERIFY(linkSearchWord(f.t.lib(), u"DON'T"_qs, second));
    QCOMPARE(f.words(), 1);
    QCOMPARE(f.links(), 2);
    QCOMPARE(f.linkCount(second, 1), 1);
    QCOMPARE(f.listed, QStringList{u"don't"_qs});

    QCOMPARE(f.t.scalar(u"SELECT searchWord FROM tblSearchWord"_qs).toString(), u"don't"_qs);
    // Lookup ignores letter case, but "dont" without the apostrophe is a different word and gives
    // 0.
    QCOMPARE(getSearchWordID(f.t.lib(), u"Don't"_qs), 1);
    QCOMPARE(getSearchWordID(f.t.lib(), u"dont"_qs), 0);

    // New words take the largest key + 1.
    f.addWord(40, u"forty"_qs);
    QVERIFY(linkSearchWord(f.t.lib(), u"stop"_qs, first));
    // Word 40 put in by hand makes the next key 41. The lookup in capitals finds it, which shows
    // the stored word matches in any case.
    QCOMPARE(getSearchWordID(f.t.lib(), u"STOP"_qs), 41);
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_Keywords::newWordReachesIndexList()
{
    Fixture f;
    const int keywordID = insertKeyword(f.t.lib(), u"Größe"_qs, 1);

    QVERIFY(linkSearchWord(f.t.lib(), u"Größe"_qs, keywordID));
    // A second keyword row with the same non-ASCII word adds only a link. The hook fires once, for
    // the word's first storing.
    QVERIFY(linkSearchWord(f.t.lib(), u"Größe"_qs, insertKeyword(f.t.lib(), u"Größe"_qs, 1)));
    QCOMPARE(f.words(), 1);
    QCOMPARE(f.links(), 2);
    QCOMPARE(f.listed, QStringList{u"Größe"_qs});
}

void tst_Keywords::nothingLinkedToKeywordZero()
{
    Fixture f;
    // Keyword 0 is refused quietly: nothing is written and no message is shown.
    QVERIFY(!linkSearchWord(f.t.lib(), u"alpha"_qs, 0));
    QCOMPARE(f.words(), 0);
    QCOMPARE(f.links(), 0);
    QVERIFY(f.listed.isEmpty());
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_Keywords::failedWordInsertStopsTheLink()
{
    Fixture f;
    const int keywordID = insertKeyword(f.t.lib(), u"alpha"_qs, 1);
    // The temp trigger makes storing the word fail. No link follows, and the message carries the
    // code for this failure.
    f.t.exec(u"CREATE TEMP TRIGGER refuseWord BEFORE INSERT ON tblSearchWord BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs);

    QVERIFY(!linkSearchWord(f.t.lib(), u"alpha"_qs, keywordID));
    QCOMPARE(f.links(), 0);
    QVERIFY(f.listed.isEmpty());
    QCOMPARE(f.errorCodes(), QStringList{u"10966"_qs});
}

void tst_Keywords::failedLinkLeavesNoOrphanWord()
{
    Fixture f;
    const int keywordID = insertKeyword(f.t.lib(), u"alpha"_qs, 1);
    // Here storing the word works but storing the link fails. The words count of 0 below shows the
    // stored word is undone along with the failed link.
    f.t.exec(u"CREATE TEMP TRIGGER refuseLink BEFORE INSERT ON tblKeyword_link_searchWord "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs);

    QVERIFY(!linkSearchWord(f.t.lib(), u"alpha"_qs, keywordID));
    QCOMPARE(f.words(), 0);
    QVERIFY(f.listed.isEmpty());
    QCOMPARE(f.errorCodes(), QStringList{u"10906"_qs});

    // The library is usable afterwards: nothing was left half open.
    f.t.exec(u"DROP TRIGGER refuseLink"_qs);
    QVERIFY(linkSearchWord(f.t.lib(), u"alpha"_qs, keywordID));
    QCOMPARE(f.links(), 1);
}

void tst_Keywords::relinkMergesWithoutDuplicates_data()
{
    // Keyword row 1's link moves from "colour" (1) to "color" (2).
    QTest::addColumn<bool>("alsoLinksNew");      // row 1 links "color" already
    QTest::addColumn<bool>("otherLinksOld");     // row 2 links "colour" as well
    QTest::addColumn<int>("outcome");
    // The old word is deleted only when no other keyword row still links it. When row 1 already
    // links "color", the move must not add a second link to it.
    QTest::newRow("sole user of the old word") << false << false << int(Relink::OldWordDeleted);
    QTest::newRow("row links both words") << true << false << int(Relink::OldWordDeleted);
    QTest::newRow("old word shared") << false << true << int(Relink::Moved);
    QTest::newRow("both") << true << true << int(Relink::Moved);
}

void tst_Keywords::relinkMergesWithoutDuplicates()
{
    QFETCH(bool, alsoLinksNew);
    QFETCH(bool, otherLinksOld);
    QFETCH(int, outcome);
    Fixture f;
    const int colour = f.addWord(1, u"colour"_qs);
    const int color = f.addWord(2, u"color"_qs);
    f.addLink(1, colour);
    if (alsoLinksNew)
        f.addLink(1, color);
    if (otherLinksOld)
        f.addLink(2, colour);

    // In every row of data, row 1 ends with exactly one link to "color" and none to "colour"; row
    // 2's link is left as it was.
    QCOMPARE(int(relinkSearchWord(f.t.lib(), 1, colour, color)), outcome);
    QCOMPARE(f.linkCount(1, color), 1);
    QCOMPARE(f.linkCount(1, colour), 0);
    QCOMPARE(f.linkCount(2, colour), otherLinksOld ? 1 : 0);
    QCOMPARE(f.wordExists(colour), otherLinksOld);
    QVERIFY(f.wordExists(color));
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_Keywords::relinkRefusesWhatCannotMove()
{
    Fixture f;
    const int colour = f.addWord(1, u"colour"_qs);
    f.addLink(1, colour);

    // Onto itself: the link must not be taken for a duplicate and dropped.
    QCOMPARE(relinkSearchWord(f.t.lib(), 1, colour, colour), Relink::NotDone);
    // Onto a word that has no row, or onto 0: a link to nothing is refused.
    QCOMPARE(relinkSearchWord(f.t.lib(), 1, colour, 9), Relink::NotDone);
    QCOMPARE(relinkSearchWord(f.t.lib(), 1, colour, 0), Relink::NotDone);
    // After all three refusals, the original link and word are still there.
    QCOMPARE(f.linkCount(1, colour), 1);
    QVERIFY(f.wordExists(colour));
}

void tst_Keywords::deleteKeepsLinkedWords()
{
    Fixture f;
    const int linked = f.addWord(1, u"linked"_qs);
    const int loose = f.addWord(2, u"loose"_qs);
    // Keyword row 5 does not exist, but the link row by itself is enough to keep word 1 from being
    // deleted.
    f.addLink(5, linked);

    QVERIFY(!deleteSearchWordByID(f.t.lib(), linked));
    QVERIFY(f.wordExists(linked));
    QVERIFY(deleteSearchWordByID(f.t.lib(), loose));
    QVERIFY(!f.wordExists(loose));
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_Keywords::renameKeepsEachWordOnce()
{
    Fixture f;
    const int colour = f.addWord(1, u"colour"_qs);
    const int color = f.addWord(2, u"color"_qs);
    auto wordOf = [&f](int id) {
        return f.t.scalar(u"SELECT searchWord FROM tblSearchWord WHERE searchWordID = ?1"_qs, {id}).toString();
    };

    // A change of letter case only matches the row itself and is allowed. "COLOR" matches row 2
    // ignoring case, so that rename is refused.
    QVERIFY(renameSearchWord(f.t.lib(), colour, u"Colour"_qs));   // letter case only: the same word
    QCOMPARE(wordOf(colour), u"Colour"_qs);
    QVERIFY(renameSearchWord(f.t.lib(), colour, u"colour's"_qs));
    QCOMPARE(wordOf(colour), u"colour's"_qs);

    QVERIFY(!renameSearchWord(f.t.lib(), colour, u"COLOR"_qs));    // another row holds it
    QVERIFY(!renameSearchWord(f.t.lib(), colour, u"a"_qs.repeated(51)));
    QVERIFY(!renameSearchWord(f.t.lib(), colour, QString()));
    // Fifty characters, apostrophes each counted once, so this is accepted while the 51 letters
    // above are not.
    QVERIFY(renameSearchWord(f.t.lib(), colour, u"b'"_qs.repeated(25)));
    QCOMPARE(wordOf(colour), u"b'"_qs.repeated(25));
    QCOMPARE(wordOf(color), u"color"_qs);
    QCOMPARE(f.words(), 2);
    QVERIFY(f.t.messages.shown.isEmpty());
}

// A lone UTF-16 surrogate has no stored form: it used to be written as "?",
// so the word stored was another one. Refused with a message instead.
void tst_Keywords::unstorableTextIsRefused()
{
    Fixture f;
    const QString broken = u"ab"_qs + QChar(0xD800) + u"c"_qs;
    const int keywordID = insertKeyword(f.t.lib(), u"fine"_qs, 1);
    QVERIFY(keywordID > 0);

    // Each of the three refused calls shows one message: the link, the insert, and an update to a
    // lone low surrogate. The keyword row keeps "fine".
    QVERIFY(!linkSearchWord(f.t.lib(), broken, keywordID));
    QCOMPARE(insertKeyword(f.t.lib(), broken, 1), 0);
    QVERIFY(!updateKeyword(f.t.lib(), QString(QChar(0xDC00)), 1, keywordID));

    QCOMPARE(f.words(), 0);
    QCOMPARE(f.links(), 0);
    QCOMPARE(f.t.count(u"tblKeyword"_qs), 1);
    QCOMPARE(f.t.scalar(u"SELECT keyword FROM tblKeyword"_qs).toString(), u"fine"_qs);
    QCOMPARE(f.t.messages.shown.size(), 3);
    for (const auto &box : f.t.messages.shown)
        QVERIFY2(box.text.contains(u"cannot be stored"_qs), qPrintable(box.text));
    QVERIFY(f.listed.isEmpty());
    // A surrogate pair is a character like any other.
    const QString emoji = u"smile\U0001F600"_qs;
    QVERIFY(linkSearchWord(f.t.lib(), emoji, keywordID));
    QCOMPARE(f.t.scalar(u"SELECT searchWord FROM tblSearchWord"_qs).toString(), emoji);
}

QTEST_GUILESS_MAIN(tst_Keywords)
#include "tst_keywords.moc"
