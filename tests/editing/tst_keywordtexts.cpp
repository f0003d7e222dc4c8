// Keyword rows made from an item's comment: the stored text and separator,
// the search words it links, the 50-character rule, long texts, and the
// all-or-nothing write with the index list told only after the commit.
#include "datastore/keywordtexts.h"
#include "datastore/keywords.h"
#include "datastore/noisewords.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

// Every slot builds its own Fixture, so each test starts on a fresh temporary library with an
// empty list of reported words.
class tst_KeywordTexts : public QObject
{
    Q_OBJECT

private slots:
    void createKeywords_storesRowAndLinksWords();
    void createKeywords_nothingSurvives_storesNothing();
    void createKeywords_searchWordLength();
    void createKeywords_manyWords_linkedInTheirOrder();
    void createKeywords_failure_leavesNothing();
    void addImportKeywords_keepsCallersIDWhenEmpty();
    void saveSearchWords_separators_data();
    void saveSearchWords_separators();
    void saveSearchWords_textBeyond32767();
};

namespace {

// Owns a temporary library seeded with three noise words and records every word the library
// reports through indexWordAdded.
struct Fixture
{
    TempLibrary t;
    // Words reported to indexWordAdded, in the order reported; since the list starts empty, it
    // shows exactly which search words a test stored as new rows.
    QStringList listed;

    Fixture()
    {
        // The doubled quote is SQL escaping, so the third word is don't. loadCommonWords runs
        // after the insert so these rows are what the library filters with; the tests expect The,
        // the, and and Don't to be dropped, so matching ignores letter case.
        t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('the'), ('And'), ('don''t')"_qs);
        loadCommonWords(t.lib());
        // The hook captures this, so reports land in this Fixture's list for as long as the
        // library it owns is alive.
        t.lib().indexWordAdded = [this](const QString &word) { listed << word; };
    }

    // Ordered by searchWordID, which is the order the word rows were first stored, not text order;
    // a word stored before the test, such as FILES with ID 1, comes first. A failed query gives an
    // empty list.
    QStringList linkedWords(int keywordID)
    {
        QStringList words;
        const auto rows = t.db().query(u"SELECT w.searchWord FROM tblSearchWord w JOIN tblKeyword_link_searchWord l"
                                       " ON l.searchWordID = w.searchWordID WHERE l.keywordID = ?1"
                                       " ORDER BY w.searchWordID"_qs,
                                       {keywordID});
        for (int row = 0; rows && row < rows->rowCount(); ++row)
            words << rows->value(row, 0).toString();
        return words;
    }
    // Gives saveSearchWords tests an existing keywordID without going through createKeywords.
    int newKeywordRow() { return insertKeyword(t.lib(), u"x"_qs, 1); }
};

} // namespace

void tst_KeywordTexts::createKeywords_storesRowAndLinksWords()
{
    Fixture f;
    // FILES is stored with a fixed ID beforehand so the text's files and FILES must reuse this row
    // rather than add one.
    f.t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'FILES')"_qs);
    // Traced: The, the, and and Don't are noise words; 42 is dropped; quotes, the comma, semicolon
    // and full stops are stripped; CR LF separates like a blank; Parser and FILES repeat earlier
    // words and give no second entry, and the first spelling is the one stored.
    const int id = createKeywords(f.t.lib(), u"The parser reads 'Café' files,\r\nthe Parser; and 42 FILES. Don't stop."_qs);
    QVERIFY(id > 0);
    QCOMPARE(f.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = ?1"_qs, {id}).toString(),
             u"parser reads Café files stop"_qs);
    // Every keyword row made by createKeywords in these tests carries separatorID 1.
    QCOMPARE(f.t.scalar(u"SELECT separatorID FROM tblKeyword WHERE keywordID = ?1"_qs, {id}).toInt(), 1);
    // An existing word is shared, not stored again, and only new words reach the index list.
    QCOMPARE(f.linkedWords(id), (QStringList{u"FILES"_qs, u"parser"_qs, u"reads"_qs, u"Café"_qs, u"stop"_qs}));
    QCOMPARE(f.listed, (QStringList{u"parser"_qs, u"reads"_qs, u"Café"_qs, u"stop"_qs}));
    QVERIFY(f.t.messages.shown.isEmpty());

    // A second item with words in common shares their rows.
    const int second = createKeywords(f.t.lib(), u"Reads more"_qs);
    // A new keyword row gets a higher ID than the one before.
    QVERIFY(second > id);
    QCOMPARE(f.linkedWords(second), (QStringList{u"reads"_qs, u"more"_qs}));
    // Six rows: FILES, parser, reads, Café and stop, plus more; reads was reused, not stored
    // again.
    QCOMPARE(f.t.count(u"tblSearchWord"_qs), 6);
}

void tst_KeywordTexts::createKeywords_nothingSurvives_storesNothing()
{
    Fixture f;
    // A null string, blanks only, and a text made only of noise words, numbers and punctuation all
    // leave no word, so each must give 0.
    for (const QString &text : {QString(), u"  "_qs, u"The (and) 42, 7.5 -- 3rd!"_qs}) {
        QCOMPARE(createKeywords(f.t.lib(), text), 0);
        int keywordID = 7;
        // With no words, addImportKeywords must leave the caller's ID untouched, here 7.
        addImportKeywords(f.t.lib(), text, keywordID);
        QCOMPARE(keywordID, 7);
    }
    QCOMPARE(f.t.count(u"tblKeyword"_qs), 0);
    QCOMPARE(f.t.count(u"tblSearchWord"_qs), 0);
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_KeywordTexts::createKeywords_searchWordLength()
{
    // Counted on the plain text: an apostrophe is one character.
    Fixture f;
    const QString fifty(50, u'a');
    const QString fiftyOne(51, u'b');
    // If apostrophes were counted doubled, as in an SQL literal, this 50-character word would
    // count 52 and be dropped. Apostrophes inside a word are kept, unlike the quotes around
    // 'Café'.
    const QString withApostrophes = u"d'"_qs + QString(46, u'c') + u"'s"_qs;   // 50
    QCOMPARE(withApostrophes.size(), 50);
    const int id = createKeywords(f.t.lib(), fifty + u' ' + fiftyOne + u' ' + withApostrophes);
    QVERIFY(id > 0);
    // The stored keyword text keeps the 51-character word even though it gets no search word row.
    QCOMPARE(f.t.scalar(u"SELECT keyword FROM tblKeyword"_qs).toString(),
             fifty + u' ' + fiftyOne + u' ' + withApostrophes);
    QCOMPARE(f.linkedWords(id), (QStringList{fifty, withApostrophes}));
    QVERIFY(f.t.messages.shown.isEmpty());
}

void tst_KeywordTexts::createKeywords_manyWords_linkedInTheirOrder()
{
    // Links are written several to a statement; every count of words, and
    // a word met again, must still give one link per word in text order.
    Fixture f;
    // Count 1 is the smallest case; 75 covers many words in one text.
    for (const int count : {1, 2, 3, 9, 32, 33, 75}) {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << QStringLiteral("w%1x%2").arg(count).arg(i);
        // The first word is appended again in capitals; it matches regardless of case and must add
        // no extra link.
        const int id = createKeywords(f.t.lib(), words.join(u' ') + u' ' + words.first().toUpper());
        QVERIFY(id > 0);
        QStringList linked;
        // Ordered by the link table's rowid, that is, the order links were inserted, which is what
        // shows text order.
        const auto rows = f.t.db().query(u"SELECT w.searchWord FROM tblKeyword_link_searchWord l JOIN tblSearchWord w"
                                         " ON w.searchWordID = l.searchWordID WHERE l.keywordID = ?1 ORDER BY l.rowid"_qs,
                                         {id});
        QVERIFY(rows);
        for (int row = 0; row < rows->rowCount(); ++row)
            linked << rows->value(row, 0).toString();
        QCOMPARE(linked, words);
    }
}

void tst_KeywordTexts::createKeywords_failure_leavesNothing()
{
    Fixture f;
    // A TEMP trigger makes the database refuse the search word bad, so the write fails after good,
    // words and then have been stored.
    f.t.exec(u"CREATE TEMP TRIGGER refuseBad BEFORE INSERT ON tblSearchWord WHEN NEW.searchWord = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs);
    // A failed write gives 0 as the keyword ID.
    QCOMPARE(createKeywords(f.t.lib(), u"good words then bad ones"_qs), 0);
    QCOMPARE(f.t.count(u"tblKeyword"_qs), 0);
    QCOMPARE(f.t.count(u"tblSearchWord"_qs), 0);
    QCOMPARE(f.t.count(u"tblKeyword_link_searchWord"_qs), 0);
    // The words stored before the failure were rolled back: the list never saw them.
    QVERIFY(f.listed.isEmpty());
    // The failure is reported to the user once.
    QCOMPARE(f.t.messages.shown.size(), 1);

    // The hook is the caller's again once the failed unit has ended.
    QVERIFY(createKeywords(f.t.lib(), u"good"_qs) > 0);
    QCOMPARE(f.listed, QStringList{u"good"_qs});
}

void tst_KeywordTexts::addImportKeywords_keepsCallersIDWhenEmpty()
{
    Fixture f;
    // Starting from 0, the ID is replaced by the new keyword row's ID when the text yields words.
    int keywordID = 0;
    // The no-break space after the comma separates words like a blank and is not kept; the comma
    // is stripped and Zoë is kept whole.
    addImportKeywords(f.t.lib(), u"Imported comment, \u00A0Zoë"_qs, keywordID);
    QVERIFY(keywordID > 0);
    QCOMPARE(f.t.scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = ?1"_qs, {keywordID}).toString(),
             u"Imported comment Zoë"_qs);
    QCOMPARE(f.t.scalar(u"SELECT separatorID FROM tblKeyword WHERE keywordID = ?1"_qs, {keywordID}).toInt(), 1);
    QCOMPARE(f.linkedWords(keywordID), (QStringList{u"Imported"_qs, u"comment"_qs, u"Zoë"_qs}));
}

void tst_KeywordTexts::saveSearchWords_separators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("linked");
    // Splitting is only at the separator, so beta gamma stays one search word with its blank, and
    // the second alpha adds no link.
    QTest::newRow("comma") << u"alpha,beta gamma,alpha"_qs << u","_qs << QStringList{u"alpha"_qs, u"beta gamma"_qs};
    QTest::newRow("empty pieces skipped") << u",a,,b,"_qs << u","_qs << QStringList{u"a"_qs, u"b"_qs};
    // The two-character separator is matched as a whole, so the pieces carry no leading blanks.
    QTest::newRow("two-character separator") << u"a, b, c"_qs << u", "_qs
                                             << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("empty separator means a blank") << u"x y"_qs << QString() << QStringList{u"x"_qs, u"y"_qs};
    QTest::newRow("no separator in the text") << u"one piece"_qs << u";"_qs << QStringList{u"one piece"_qs};
}

void tst_KeywordTexts::saveSearchWords_separators()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, linked);
    Fixture f;
    const int id = f.newKeywordRow();
    QVERIFY(saveSearchWords(f.t.lib(), id, text, separator));
    QCOMPARE(f.linkedWords(id), linked);
    // A fresh fixture has stored no words, so every linked word is new and reported, in the same
    // order.
    QCOMPARE(f.listed, linked);
}

void tst_KeywordTexts::saveSearchWords_textBeyond32767()
{
    Fixture f;
    const int id = f.newKeywordRow();
    // The long piece is no search word, but the walk goes on past it.
    const QString text = u"head "_qs + QString(40000, u'x') + u" tail"_qs;
    QVERIFY(saveSearchWords(f.t.lib(), id, text, u" "_qs));
    QCOMPARE(f.linkedWords(id), (QStringList{u"head"_qs, u"tail"_qs}));
    // keywordID 0 is refused: the call returns false and, as the next line checks, shows no
    // message.
    QVERIFY(!saveSearchWords(f.t.lib(), 0, u"a"_qs, u" "_qs));
    QVERIFY(f.t.messages.shown.isEmpty());
}

// Only a QCoreApplication is made; these tests create no widgets.
QTEST_GUILESS_MAIN(tst_KeywordTexts)
#include "tst_keywordtexts.moc"
