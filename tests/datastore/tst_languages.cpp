// Noise words and languages: the 255-character noise word on plain text,
// punctuation clean-up of deleted index words, the start-up list, and the
// languages the user may add, rename and delete while supplied ones stay.
#include "datastore/languages.h"
#include "datastore/noisewords.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Reads every stored noise word in rowid order, so the lists compared below follow the order of
// insertion. When the query returns no result set, the loop test stops at once and the list is
// empty.
QStringList noiseWords(TempLibrary &t)
{
    QStringList words;
    auto rs = t.db().query(u"SELECT commonWord FROM tblCommonWord ORDER BY rowid"_qs);
    for (int row = 0; rs && row < rs->rowCount(); ++row)
        words << rs->value(row, 0).toString();
    return words;
}

// One row of tblLanguage as the tests see it. A missing row reads as status -1, so a deleted
// language can be told from a stored one whose Status is zero.
struct LanguageRow
{
    QString name;
    int status = -1;   // -1: no such row
};

// Fetches the name and Status of one language by key. A failed query and a key with no row both
// give the default row: an empty name and status -1.
LanguageRow languageRow(TempLibrary &t, int languageID)
{
    auto rs = t.db().query(u"SELECT language, Status FROM tblLanguage WHERE languageID = ?1"_qs, {languageID});
    if (!rs || rs->isEmpty())
        return {};
    return {rs->value(0, 0).toString(), rs->value(0, 1).toInt()};
}

// Rows with a plain-length column: the same cases serve the dialog's insert
// and the index pane's clean-up road.
void noiseWordLengthCases()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("stored");
    const QString a = u"a"_qs;
    // The limit sits at 255. One letter more flips the expected result from stored to refused.
    QTest::newRow("255 letters") << a.repeated(255) << true;
    QTest::newRow("256 letters") << a.repeated(256) << false;
    // 127 + 1 + 127 = 255 characters. The apostrophe counts as one character, so the word still
    // fits.
    QTest::newRow("254 letters and an apostrophe") << a.repeated(127) + u"'"_qs + a.repeated(127) << true;
    // 50 + 1 + 100 + 1 + 50 + 1 + 50 = 253 characters, with the three apostrophes counted once
    // each, so the word is stored.
    QTest::newRow("253 characters, three apostrophes")
        << a.repeated(50) + u"'"_qs + a.repeated(100) + u"'"_qs + a.repeated(50) + u"'"_qs + a.repeated(50) << true;
    // 128 + 1 + 127 = 256 characters, one over the limit, so the word is refused even though only
    // 255 of them are letters.
    QTest::newRow("255 letters and an apostrophe") << a.repeated(128) + u"'"_qs + a.repeated(127) << false;
    // Each of these characters takes two UTF-16 units, so the QString holds 510 units. Storing it
    // shows that the limit counts characters, not units.
    QTest::newRow("255 letters outside the BMP") << u"\U0001D49C"_qs.repeated(255) << true;
}

} // namespace

class tst_Languages : public QObject
{
    Q_OBJECT

private slots:
    // Both insert roads take their rows from the same data function, so a length rule on which
    // they differ makes one of the two tests fail.
    void insertCommonWordLength_data() { noiseWordLengthCases(); }
    void insertCommonWordLength();
    void addCommonWordsLength_data() { noiseWordLengthCases(); }
    void addCommonWordsLength();
    void noiseWordWithApostropheRoundTrip();
    void findCommonWordAnswers();
    void addCommonWordsCleansAndStoresOnce();
    void addCommonWordsStopsAtFailure();
    void startUpListFromTable();

    void newLanguagesTakeNextKeyAndStatusTrue();
    void savingAnExistingNameAddsNothing_data();
    void savingAnExistingNameAddsNothing();
    void languageNamesOutOfRangeRefused();
    void renameGoesByIdentifier();
    void suppliedLanguagesAreNeverRenamed_data();
    void suppliedLanguagesAreNeverRenamed();
    void deleteOnlyUnusedUserLanguages_data();
    void deleteOnlyUnusedUserLanguages();
    void languageStatus();
};

void tst_Languages::insertCommonWordLength()
{
    QFETCH(QString, word);
    QFETCH(bool, stored);
    TempLibrary t;
    // insertCommonWord returns whether it stored the word. A word over the limit is refused
    // without a message box, as the last check shows.
    QCOMPARE(insertCommonWord(t.lib(), word), stored);
    QCOMPARE(noiseWords(t), stored ? QStringList{word} : QStringList());
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::addCommonWordsLength()
{
    QFETCH(QString, word);
    QFETCH(bool, stored);
    TempLibrary t;
    // addCommonWords reports success for the whole list even when it skips the over-long word.
    // Only the table shows whether the word was stored.
    QVERIFY(addCommonWords(t.lib(), {word}));
    QCOMPARE(noiseWords(t), stored ? QStringList{word} : QStringList());
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::noiseWordWithApostropheRoundTrip()
{
    TempLibrary t;
    QVERIFY(insertCommonWord(t.lib(), u"o'clock"_qs));
    QCOMPARE(noiseWords(t), QStringList{u"o'clock"_qs});

    // The look-up ignores letter case. Upper-case text finds the lower-case row and returns the
    // stored spelling, apostrophe included.
    auto found = findCommonWord(t.lib(), u"O'CLOCK"_qs);
    QVERIFY(found);
    QCOMPARE(found->rowCount(), 1);
    QCOMPARE(found->text(0, u"commonWord"), u"o'clock"_qs);
    // Once is enough, whatever the letter case of the second try.
    QVERIFY(!insertCommonWord(t.lib(), u"O'Clock"_qs));
    QCOMPARE(t.count(u"tblCommonWord"_qs), 1);

    // Deleting matches regardless of case, like the look-up and the duplicate check, so "O'clock"
    // removes the row stored as "o'clock".
    QVERIFY(deleteCommonWord(t.lib(), u"O'clock"_qs));
    QCOMPARE(t.count(u"tblCommonWord"_qs), 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::findCommonWordAnswers()
{
    TempLibrary t;
    // Case folding also covers non-ASCII letters: "über" finds the stored "Über".
    QVERIFY(insertCommonWord(t.lib(), u"Über"_qs));
    auto found = findCommonWord(t.lib(), u"über"_qs);
    QVERIFY(found);
    QCOMPARE(found->rowCount(), 1);
    // An absent word gives an empty result set, not a failure. A null result is reserved for input
    // the look-up refuses, such as the 256-letter word below.
    auto missing = findCommonWord(t.lib(), u"unter"_qs);
    QVERIFY(missing);
    QVERIFY(missing->isEmpty());
    QVERIFY(findCommonWord(t.lib(), u"a"_qs.repeated(255)));
    QVERIFY(!findCommonWord(t.lib(), u"a"_qs.repeated(256)));
    // The empty word is never stored.
    QVERIFY(!insertCommonWord(t.lib(), QString()));
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::addCommonWordsCleansAndStoresOnce()
{
    TempLibrary t;
    // The stored "The" makes "the" in the list below a duplicate that differs only in case.
    QVERIFY(insertCommonWord(t.lib(), u"The"_qs));

    // Traced: "the" matches the stored "The" and is dropped. The first "end-user" becomes "end
    // user" and the second is dropped. "..." and "''" clean to nothing. "  C++  " becomes "C" with
    // its blanks trimmed. "don't" keeps its single apostrophe. "''quoted'' word" becomes "quoted
    // word".
    QVERIFY(addCommonWords(t.lib(), {u"the"_qs, u"end-user"_qs, u"end-user"_qs, u"..."_qs, u"''"_qs,
                                     u"  C++  "_qs, u"don't"_qs, u"''quoted'' word"_qs}));
    // A word that is a noise word already, in any case, and a repeated
    // word are stored once; punctuation and quote pairs become blanks; what
    // the clean-up leaves empty is not stored.
    QCOMPARE(noiseWords(t), (QStringList{u"The"_qs, u"end user"_qs, u"C"_qs, u"don't"_qs, u"quoted word"_qs}));
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::addCommonWordsStopsAtFailure()
{
    TempLibrary t;
    // A temporary trigger makes the database refuse only the word "stop", so the insert in the
    // middle of the list fails.
    t.exec(u"CREATE TEMP TRIGGER refuseStop BEFORE INSERT ON tblCommonWord WHEN NEW.commonWord = 'stop' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs);
    // The list is handled in order and stops at the failure. "first" stays stored, "after" is
    // never stored, the call returns false, and exactly one error box is shown.
    QVERIFY(!addCommonWords(t.lib(), {u"first"_qs, u"stop"_qs, u"after"_qs}));
    QCOMPARE(noiseWords(t), QStringList{u"first"_qs});
    QCOMPARE(t.messages.shown.size(), 1);
    QVERIFY(t.messages.last().text.contains(u"BVQ Error Code: 10905"_qs));
}

void tst_Languages::startUpListFromTable()
{
    TempLibrary t;
    // A reference to the library's in-memory start-up list, so each later check sees what the
    // latest loadCommonWords call left in it.
    const auto &list = t.lib().commonWords;
    loadCommonWords(t.lib());
    // An empty table still loads a list: its text is two blanks, and the empty word counts as a
    // noise word.
    QCOMPARE(list.text(), u"  "_qs);
    QVERIFY(list.isCommonWord(QString()));

    QVERIFY(insertCommonWord(t.lib(), u"the"_qs));
    QVERIFY(insertCommonWord(t.lib(), u"And"_qs));
    // Read once: words added later count from the next start.
    QVERIFY(!list.isCommonWord(u"the"_qs));
    // Reloading picks up both words. The match ignores case and takes whole words only, so "then"
    // does not count as "the".
    loadCommonWords(t.lib());
    QVERIFY(list.isCommonWord(u"AND"_qs));
    QVERIFY(list.isCommonWord(u"The"_qs));
    QVERIFY(!list.isCommonWord(u"then"_qs));
    QVERIFY(t.messages.shown.isEmpty());

    // A failed read is reported and leaves the list as it was.
    closeDatabase(t.lib());
    // With the database closed the reload fails. The list loaded before, which still holds "the",
    // stays in force, and one error box is shown.
    loadCommonWords(t.lib());
    QVERIFY(list.isCommonWord(u"the"_qs));
    QCOMPARE(t.messages.shown.size(), 1);
    QVERIFY(t.messages.last().text.contains(u"BVQ Error Code: 10928"_qs));
}

void tst_Languages::newLanguagesTakeNextKeyAndStatusTrue()
{
    TempLibrary t;
    // The next key comes from the largest languageID, so the test reads that value rather than
    // assuming a number of supplied rows.
    const int largest = t.scalar(u"SELECT max(languageID) FROM tblLanguage"_qs).toInt();
    const int before = t.count(u"tblLanguage"_qs);

    // saveLanguage returns the key of the new row: largest + 1 for the first save and largest + 2
    // for the second.
    const int rust = saveLanguage(t.lib(), u"Rust"_qs);
    QCOMPARE(rust, largest + 1);
    // The apostrophe is stored as typed, and getLanguageStatus finds the row again in any letter
    // case.
    const int obj = saveLanguage(t.lib(), u"Ob'jective"_qs);
    QCOMPARE(obj, largest + 2);
    QCOMPARE(t.count(u"tblLanguage"_qs), before + 2);
    QCOMPARE(languageRow(t, rust).name, u"Rust"_qs);
    // A newly saved language gets a nonzero Status.
    QVERIFY(languageRow(t, rust).status != 0);
    QCOMPARE(languageRow(t, obj).name, u"Ob'jective"_qs);
    QVERIFY(getLanguageStatus(t.lib(), u"ob'JECTIVE"_qs));

    // The largest key counts, not the number of rows.
    t.exec(u"INSERT INTO tblLanguage (languageID, language, Status) VALUES (40, 'Forty', 1)"_qs);
    // Key 40 is now the largest, so "Zig" gets 41 however many rows exist.
    QCOMPARE(saveLanguage(t.lib(), u"Zig"_qs), 41);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::savingAnExistingNameAddsNothing_data()
{
    QTest::addColumn<bool>("userLanguage");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("storedAfter");
    // For a user language the typed spelling replaces the stored one ("Kotlin" becomes "KOTLIN").
    // For the row with key 9 the stored "HTML" stays. Both saves return the existing key and add
    // no row.
    QTest::newRow("user language, other case") << true << u"KOTLIN"_qs << u"KOTLIN"_qs;
    QTest::newRow("supplied language, other case") << false << u"html"_qs << u"HTML"_qs;
}

void tst_Languages::savingAnExistingNameAddsNothing()
{
    QFETCH(bool, userLanguage);
    QFETCH(QString, typed);
    QFETCH(QString, storedAfter);
    TempLibrary t;
    const int id = userLanguage ? saveLanguage(t.lib(), u"Kotlin"_qs) : 9;
    const int before = t.count(u"tblLanguage"_qs);

    QCOMPARE(saveLanguage(t.lib(), typed), id);
    QCOMPARE(t.count(u"tblLanguage"_qs), before);
    QCOMPARE(languageRow(t, id).name, storedAfter);
    // Status is left as it was: nonzero for the user language, zero for row 9.
    QCOMPARE(languageRow(t, id).status != 0, userLanguage);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::languageNamesOutOfRangeRefused()
{
    TempLibrary t;
    const int before = t.count(u"tblLanguage"_qs);
    // Names out of range return 0 and add no row: the null name, a name of blanks only, and 256
    // characters. 255 characters still give a new key.
    QCOMPARE(saveLanguage(t.lib(), QString()), 0);
    QCOMPARE(saveLanguage(t.lib(), u"   "_qs), 0);
    QCOMPARE(saveLanguage(t.lib(), u"x"_qs.repeated(256)), 0);
    QCOMPARE(t.count(u"tblLanguage"_qs), before);
    QVERIFY(saveLanguage(t.lib(), u"x"_qs.repeated(255)) > 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::renameGoesByIdentifier()
{
    TempLibrary t;
    const int kotlin = saveLanguage(t.lib(), u"Kotlin"_qs);
    const int scala = saveLanguage(t.lib(), u"Scala"_qs);

    // renameLanguage goes by key, not by old name. A new name that differs from the current one
    // only in case is allowed.
    QVERIFY(renameLanguage(t.lib(), kotlin, u"Kotlin/JVM"_qs));
    QCOMPARE(languageRow(t, kotlin).name, u"Kotlin/JVM"_qs);
    QVERIFY(languageRow(t, kotlin).status != 0);
    QVERIFY(renameLanguage(t.lib(), kotlin, u"KOTLIN/JVM"_qs));   // its own name in other case
    QCOMPARE(languageRow(t, kotlin).name, u"KOTLIN/JVM"_qs);

    // Another language's name would make two languages one to the look-ups.
    QVERIFY(!renameLanguage(t.lib(), kotlin, u"scala"_qs));
    // The same refusal holds for "visual basic", the empty name, 256 characters and the unknown
    // key 99. After all these refusals both rows keep their names.
    QVERIFY(!renameLanguage(t.lib(), kotlin, u"visual basic"_qs));
    QVERIFY(!renameLanguage(t.lib(), kotlin, QString()));
    QVERIFY(!renameLanguage(t.lib(), kotlin, u"k"_qs.repeated(256)));
    QVERIFY(!renameLanguage(t.lib(), 99, u"Nowhere"_qs));
    QCOMPARE(languageRow(t, kotlin).name, u"KOTLIN/JVM"_qs);
    QCOMPARE(languageRow(t, scala).name, u"Scala"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::suppliedLanguagesAreNeverRenamed_data()
{
    QTest::addColumn<int>("languageID");
    // Each listed key must exist with Status 0 in a new library, which the test checks before
    // anything else.
    for (int id : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 15})
        QTest::newRow(qPrintable(QString::number(id))) << id;
}

void tst_Languages::suppliedLanguagesAreNeverRenamed()
{
    QFETCH(int, languageID);
    TempLibrary t;
    const LanguageRow before = languageRow(t, languageID);
    QCOMPARE(before.status, 0);

    // Renaming and deleting both refuse a row with Status 0, and neither shows a message.
    QVERIFY(!renameLanguage(t.lib(), languageID, u"Renamed"_qs));
    QVERIFY(!deleteLanguageIfUnused(t.lib(), languageID));
    QCOMPARE(languageRow(t, languageID).name, before.name);
    QCOMPARE(languageRow(t, languageID).status, 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::deleteOnlyUnusedUserLanguages_data()
{
    QTest::addColumn<QString>("use");   // "", "class" or "procedure"
    QTest::addColumn<bool>("deleted");
    QTest::newRow("unused") << QString() << true;
    QTest::newRow("used by a class") << u"class"_qs << false;
    QTest::newRow("used by a procedure") << u"procedure"_qs << false;
}

void tst_Languages::deleteOnlyUnusedUserLanguages()
{
    QFETCH(QString, use);
    QFETCH(bool, deleted);
    TempLibrary t;
    const int id = saveLanguage(t.lib(), u"Ob'jective"_qs);
    const int other = saveLanguage(t.lib(), u"Other"_qs);
    // A class that names the language blocks the delete. A link in tblCode_Link_Language blocks it
    // just as well.
    if (use == u"class")
        t.exec(u"INSERT INTO tblClass (className, appID, languageID) VALUES ('Cls', 1, ?1)"_qs, {id});
    if (use == u"procedure") {
        // Procedure 5 is stored first, so the link row below refers to an existing procedure.
        t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (5, 'p', '', 1)"_qs);
        t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (5, ?1)"_qs, {id});
    }

    QCOMPARE(deleteLanguageIfUnused(t.lib(), id), deleted);
    // The row is gone (status -1) exactly when the delete was reported. The second language stays,
    // and the unknown key 999 returns false.
    QCOMPARE(languageRow(t, id).status == -1, deleted);
    QVERIFY(languageRow(t, other).status != -1);
    QVERIFY(!deleteLanguageIfUnused(t.lib(), 999));
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Languages::languageStatus()
{
    TempLibrary t;
    QVERIFY(!getLanguageStatus(t.lib(), u"No such language"_qs));
    // getLanguageStatus is false for an unknown name and also for "c++". After a save it is true,
    // and "Élan" is matched as "éLAN" through non-ASCII case folding.
    QVERIFY(!getLanguageStatus(t.lib(), u"c++"_qs));
    QVERIFY(saveLanguage(t.lib(), u"Élan"_qs) > 0);
    QVERIFY(getLanguageStatus(t.lib(), u"éLAN"_qs));
    QVERIFY(t.messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Languages)
#include "tst_languages.moc"
