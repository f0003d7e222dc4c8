// Orphan clean-up: shared rows go only when nothing links them any more, the
// scratch list never carries candidates from one clean-up into another, and
// index words leave every keyword text that held them.
#include "datastore/cleanup.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Application 10 and procedure 10 share a number; class 20 holds the
// procedures 10 and 11; application 30 > class 31 > procedure 32.
// Authors and dates in parallel:
//   row 1: procedure 10 and class 20;  row 2: procedure 10 only;
//   row 3: application 10 only;        row 4: procedure 32 only;
//   row 7: linked to nothing (kept on purpose, as the authors dialog may).
void buildOwners(TempLibrary &t)
{
    // Tests the orphan clean-ups that remove shared author, date and search-word rows once their
    // last link goes, along with keyword-id clearing and index-word removal. Each test starts from
    // an empty TempLibrary and adds only the rows it needs. buildOwners creates owners with
    // parallel author and date links, and addKeyword creates a keyword row with its word links.
    // Results are read back through column, and many checks also require the scratch table
    // tblIDsToDelete to be empty. Failures are forced by a temporary trigger or a rewritten saved
    // query, and the shown message is checked for its error code.
    Transaction tx(t.db());
    QVERIFY(tx.begun());
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (10, 'Ten'), (30, 'Thirty')"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (20, 'Twenty', 10, 1), "
           "(31, 'ThirtyOne', 30, 1)"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (10, 'a', '', 20), (11, 'b', '', 20), "
           "(32, 'c', '', 31)"_qs);
    // Author 7 (Solo) and date 7 get no link row, and every test here expects both to remain.
    t.exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES "
           "(1, '', '', 'Ann'), (2, '', '', 'Ben'), (3, '', '', 'Cat'), (4, '', '', 'Dan'), (7, '', '', 'Solo')"_qs);
    // Each triple is owner, author, kind. (10, 1, 3) is procedure 10 and (10, 3, 1) is application
    // 10, so number 10 appears under two kinds.
    t.exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES "
           "(10, 1, 3), (20, 1, 2), (10, 2, 3), (10, 3, 1), (32, 4, 3)"_qs);
    t.exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (1, '2001-01-01'), (2, '2002-02-02'), (3, '2003-03-03'), "
           "(4, '2004-04-04'), (7, '2007-07-07')"_qs);
    // The date links repeat the author pairs exactly, so both tables can run the same cases.
    t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES "
           "(10, 1, 3), (20, 1, 2), (10, 2, 3), (10, 3, 1), (32, 4, 3)"_qs);
    QVERIFY(tx.commit());
}

// A keyword row with its text, linked to each of its words (stored once).
void addKeyword(TempLibrary &t, int keywordID, const QString &text, const QVariant &separatorID,
                const QStringList &linked)
{
    // One commit for the whole row: a commit per word makes long lists slow.
    Transaction tx(t.db());
    QVERIFY(tx.begun());
    // separatorID may be a null QVariant, which stores NULL; the blank-separated case in
    // removeWords_data relies on this.
    t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (?1, ?2, ?3)"_qs,
           {keywordID, text, separatorID});
    for (const QString &word : linked) {
        // Adds the word only if no row has that text yet, numbering it one past the current
        // maximum (1 in an empty table). Two keywords that share a word therefore link the same
        // row.
        t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) "
               "SELECT (SELECT coalesce(max(searchWordID), 0) + 1 FROM tblSearchWord), ?1 "
               "WHERE NOT EXISTS (SELECT 1 FROM tblSearchWord WHERE searchWord = ?1)"_qs,
               {word});
        // Links the keyword to the word row found by its text, whether that row was just inserted
        // or already there.
        t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) "
               "SELECT ?1, searchWordID FROM tblSearchWord WHERE searchWord = ?2"_qs,
               {keywordID, word});
    }
    QVERIFY(tx.commit());
}

// Reads the first column of every row as text. A failing query returns a single 'failed: ' entry
// holding the error, so a comparison shows the cause rather than an empty list.
QStringList column(TempLibrary &t, const QString &sql)
{
    QStringList values;
    auto rs = t.db().query(sql);
    if (!rs)
        return {u"failed: "_qs + rs.error().description};
    for (const auto &row : rs->rows())
        values << row.at(0).toString();
    return values;
}

// Counts from from up to but not including to, padded to three digits: numbered("word%1", 0, 2)
// gives word000 and word001.
QStringList numbered(const QString &pattern, int from, int to)
{
    QStringList list;
    for (int i = from; i < to; ++i)
        list << pattern.arg(i, 3, 10, QLatin1Char('0'));
    return list;
}

enum class Shared { Authors, Dates };

struct Names
{
    QString rows;    // the shared rows, by their numbers
    QString links;   // the links as kind:owner-row
};

// ORDER BY 1 sorts the ids numerically and the link texts as strings, for example '1:10-3' before
// '2:20-1'. The expected lists in the data are written in that order.
Names namesOf(Shared which)
{
    if (which == Shared::Authors)
        return {u"SELECT authorID FROM tblAuthor ORDER BY 1"_qs,
                u"SELECT ownerTableID || ':' || ownerID || '-' || authorID FROM tbl_Author_Link ORDER BY 1"_qs};
    return {u"SELECT dateID FROM tblDate ORDER BY 1"_qs,
            u"SELECT ownerTableID || ':' || ownerID || '-' || dateID FROM tbl_date_link ORDER BY 1"_qs};
}

// Runs the author or date clean-up for one set of owners of the given kind and returns its
// success.
bool dropLinks(Library &lib, Shared which, const OwnerSet &owners, int kind)
{
    return which == Shared::Authors ? deleteAuthorLinks(lib, owners, kind) : deleteDateLinks(lib, owners, kind);
}

// One clean-up call: set and id form the OwnerSet, and kind is the owners' ownerTableID.
struct Step
{
    IdSet set;
    int id;
    int kind;
};

} // namespace

// These types serve as data columns, so QFETCH needs them registered.
Q_DECLARE_METATYPE(Shared)
Q_DECLARE_METATYPE(QList<Step>)

class tst_Cleanup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sharedRowsGoWithTheirLastLink_data();
    void sharedRowsGoWithTheirLastLink();
    void searchWordsOfKeywords();
    void staleScratchList_neverLeaks();
    void failedCleanUp_leavesNothingBehind();
    void hasLinks_data();
    void hasLinks();
    void repeatLoopThatNeverEmpties_stops();
    void clearKeywordID_data();
    void clearKeywordID();
    void removeWords_data();
    void removeWords();
    void manyWordsAtOnce();
    void progressStepsRestartAfter95();

private:
    std::unique_ptr<TempLibrary> m_t;
};

void tst_Cleanup::init()
{
    m_t = std::make_unique<TempLibrary>();
    // No fixture is built here; each test builds only the rows it needs.
    QVERIFY(m_t->ok());
}

void tst_Cleanup::cleanup()
{
    m_t.reset();
}

void tst_Cleanup::sharedRowsGoWithTheirLastLink_data()
{
    QTest::addColumn<Shared>("which");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("links");

    for (Shared which : {Shared::Authors, Shared::Dates}) {
        const char *name = which == Shared::Authors ? "authors" : "dates";
        // Row 1 is still linked to the class; the application's link (same
        // number, other kind) stays.
        QTest::addRow("%s: procedure", name)
            << which << QList<Step>{{IdSet::One, 10, 3}} << QStringList{u"1"_qs, u"3"_qs, u"4"_qs, u"7"_qs}
            << QStringList{u"1:10-3"_qs, u"2:20-1"_qs, u"3:32-4"_qs};
        // Class 20's link goes second, and row 1, no longer linked from anything, goes with it.
        QTest::addRow("%s: procedure, then class", name)
            << which << QList<Step>{{IdSet::One, 10, 3}, {IdSet::One, 20, 2}}
            << QStringList{u"3"_qs, u"4"_qs, u"7"_qs} << QStringList{u"1:10-3"_qs, u"3:32-4"_qs};
        // Application 10 shares its number with procedure 10, yet only the kind-1 link 1:10-3 and
        // its row 3 go.
        QTest::addRow("%s: application of the same number", name)
            << which << QList<Step>{{IdSet::One, 10, 1}} << QStringList{u"1"_qs, u"2"_qs, u"4"_qs, u"7"_qs}
            << QStringList{u"2:20-1"_qs, u"3:10-1"_qs, u"3:10-2"_qs, u"3:32-4"_qs};
        // Class 20 holds procedures 10 and 11. Procedure 11 has no links, so the result equals the
        // single-procedure case.
        QTest::addRow("%s: procedures of a class", name)
            << which << QList<Step>{{IdSet::CodesOfClass, 20, 3}} << QStringList{u"1"_qs, u"3"_qs, u"4"_qs, u"7"_qs}
            << QStringList{u"1:10-3"_qs, u"2:20-1"_qs, u"3:32-4"_qs};
        // Links go in the order application, classes, procedures. Row 1 survives the class step
        // because procedure 10 still links it, then goes in the last step, leaving rows 4 and 7.
        QTest::addRow("%s: everything of an application", name)
            << which
            << QList<Step>{{IdSet::One, 10, 1}, {IdSet::ClassesOfApp, 10, 2}, {IdSet::CodesOfApp, 10, 3}}
            << QStringList{u"4"_qs, u"7"_qs} << QStringList{u"3:32-4"_qs};
        // An owner with no links changes nothing, and the call still succeeds.
        QTest::addRow("%s: owner without links", name)
            << which << QList<Step>{{IdSet::One, 99, 3}} << QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"7"_qs}
            << QStringList{u"1:10-3"_qs, u"2:20-1"_qs, u"3:10-1"_qs, u"3:10-2"_qs, u"3:32-4"_qs};
    }
}

void tst_Cleanup::sharedRowsGoWithTheirLastLink()
{
    QFETCH(Shared, which);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, links);

    buildOwners(*m_t);
    // Steps run in order and each must succeed, because a row's fate depends on the links the
    // earlier steps left.
    for (const Step &step : steps)
        QVERIFY(dropLinks(m_t->lib(), which, {step.set, step.id}, step.kind));
    const Names names = namesOf(which);
    QCOMPARE(column(*m_t, names.rows), rows);
    QCOMPARE(column(*m_t, names.links), links);
    QCOMPARE(m_t->count(u"tblIDsToDelete"_qs), 0);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cleanup::searchWordsOfKeywords()
{
    Library &lib = m_t->lib();
    addKeyword(*m_t, 1, u"alpha beta"_qs, 1, {u"alpha"_qs, u"beta"_qs});
    // Separator 3 joins keyword 2's words with ';'. Both keywords link the single 'beta' row.
    addKeyword(*m_t, 2, u"beta;gamma"_qs, 3, {u"beta"_qs, u"gamma"_qs});

    // The word only keyword 1 links goes; the shared one stays with its
    // other link. The keyword rows themselves are not touched.
    QVERIFY(deleteOrphans(lib, {IdSet::One, 1}));
    QCOMPARE(column(*m_t, u"SELECT searchWord FROM tblSearchWord ORDER BY 1"_qs), (QStringList{u"beta"_qs, u"gamma"_qs}));
    QCOMPARE(column(*m_t, u"SELECT keywordID FROM tblKeyword_link_searchWord"_qs), (QStringList{u"2"_qs, u"2"_qs}));
    QCOMPARE(m_t->count(u"tblKeyword"_qs), 2);

    // This removes keyword 2 itself, and its words beta and gamma, now linked from nothing, go
    // with it.
    QVERIFY(deleteKeywordsBySubquery(lib, {IdSet::One, 2}));
    QCOMPARE(m_t->count(u"tblSearchWord"_qs), 0);
    QCOMPARE(column(*m_t, u"SELECT keywordID FROM tblKeyword"_qs), QStringList{u"1"_qs});
    QCOMPARE(m_t->count(u"tblIDsToDelete"_qs), 0);
}

void tst_Cleanup::staleScratchList_neverLeaks()
{
    // Candidates left in the scratch list by somebody else name rows of any
    // table. Row 7 of each shared table is linked to nothing and must stay.
    Library &lib = m_t->lib();
    buildOwners(*m_t);
    addKeyword(*m_t, 1, u"alpha"_qs, 1, {u"alpha"_qs});
    // Word 7 is unlinked and shares its number with author 7 and date 7.
    m_t->exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (7, 'lonely')"_qs);
    // These stale candidates, one of them duplicated, name row 7 and row 2 of whatever table a
    // clean-up would read them for.
    m_t->exec(u"INSERT INTO tblIDsToDelete (ID) VALUES (7), (2), (7)"_qs);

    QVERIFY(deleteOrphans(lib, {IdSet::One, 1}));
    // Author 4 goes with procedure 32's link. Ben (2) keeps procedure 10's link, and Solo (7) has
    // to survive the stale candidate.
    QVERIFY(deleteAuthorLinks(lib, {IdSet::One, 32}, 3));
    // Another stale candidate is added between clean-ups, so the date clean-up also starts with
    // one in the list.
    m_t->exec(u"INSERT INTO tblIDsToDelete (ID) VALUES (7)"_qs);
    QVERIFY(deleteDateLinks(lib, {IdSet::One, 32}, 3));

    QCOMPARE(column(*m_t, u"SELECT searchWord FROM tblSearchWord"_qs), QStringList{u"lonely"_qs});
    QCOMPARE(column(*m_t, u"SELECT authorLName FROM tblAuthor WHERE authorID IN (2, 7) ORDER BY 1"_qs),
             (QStringList{u"Ben"_qs, u"Solo"_qs}));
    // Only date 4 goes; date 7 stays despite the candidate.
    QCOMPARE(column(*m_t, u"SELECT dateID FROM tblDate ORDER BY 1"_qs),
             (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"7"_qs}));
    QCOMPARE(m_t->count(u"tblIDsToDelete"_qs), 0);
}

void tst_Cleanup::failedCleanUp_leavesNothingBehind()
{
    Library &lib = m_t->lib();
    buildOwners(*m_t);
    addKeyword(*m_t, 1, u"alpha beta"_qs, 1, {u"alpha"_qs, u"beta"_qs});
    // The trigger blocks removing any search word, so deleteOrphans fails once it reaches the
    // words.
    m_t->exec(u"CREATE TEMP TRIGGER forcedFailure BEFORE DELETE ON tblSearchWord "
              "BEGIN SELECT RAISE(ABORT, 'forced'); END"_qs);

    QVERIFY(!deleteOrphans(lib, {IdSet::One, 1}));
    // Both links are still there, so the link deletion was undone along with the failed step.
    QCOMPARE(m_t->count(u"tblKeyword_link_searchWord"_qs), 2);
    QCOMPARE(m_t->count(u"tblIDsToDelete"_qs), 0);
    // A failed clean-up shows a single message, which carries its error code.
    QCOMPARE(m_t->messages.shown.size(), 1);
    QVERIFY(m_t->messages.shown.at(0).text.contains(u"BVQ Error Code: 11182"_qs));

    // The next clean-up finds no candidates of the failed one: the words,
    // whose numbers are those of dates 1 and 2, stay.
    m_t->exec(u"DROP TRIGGER forcedFailure"_qs);
    QVERIFY(deleteDateLinks(lib, {IdSet::One, 10}, 3));
    QCOMPARE(m_t->count(u"tblSearchWord"_qs), 2);
}

void tst_Cleanup::hasLinks_data()
{
    QTest::addColumn<Shared>("which");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("expected");

    for (Shared which : {Shared::Authors, Shared::Dates}) {
        const char *name = which == Shared::Authors ? "authors" : "dates";
        // Application 30 has no link of its own; it counts as linked through procedure 32 of class
        // 31.
        QTest::addRow("%s: application through a deep procedure", name) << which << 30 << 1 << true;
        QTest::addRow("%s: class through its procedure", name) << which << 31 << 2 << true;
        QTest::addRow("%s: application's own", name) << which << 10 << 1 << true;
        QTest::addRow("%s: procedure without", name) << which << 11 << 3 << false;
        // No class 10 exists, so the links of application 10 and procedure 10 do not count for
        // kind 2.
        QTest::addRow("%s: number of an application, kind of a class", name) << which << 10 << 2 << false;
        // An unknown kind answers false, and hasLinks also checks that no message is shown for it.
        QTest::addRow("%s: unknown kind", name) << which << 10 << 4 << false;
    }
}

void tst_Cleanup::hasLinks()
{
    QFETCH(Shared, which);
    QFETCH(int, id);
    QFETCH(int, kind);
    QFETCH(bool, expected);

    buildOwners(*m_t);
    // A const Library is enough for these link queries.
    const Library &lib = m_t->lib();
    QCOMPARE(which == Shared::Authors ? hasAuthorLinks(lib, id, kind) : hasDateLinks(lib, id, kind), expected);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cleanup::repeatLoopThatNeverEmpties_stops()
{
    // A count that never reaches 0 must neither spin nor let the clean-up
    // answer as if the keyword rows were gone.
    Library &lib = m_t->lib();
    buildOwners(*m_t);
    addKeyword(*m_t, 1, u"alpha"_qs, 1, {u"alpha"_qs});
    // Procedure 10 of application 10 now uses keyword 1, which gives deleteApplicationKeywords
    // something to remove.
    m_t->exec(u"UPDATE tblCode SET keywordID = 1 WHERE codeID = 10"_qs);
    // The rewritten count returns 1 for any non-NULL parameter, so it never reaches 0.
    m_t->exec(u"UPDATE tblSavedQuery SET queryText = 'SELECT 1 WHERE ?1 IS NOT NULL' "
              "WHERE queryName = 'qryCountCodeKeywordsByAppID'"_qs);

    QVERIFY(!deleteApplicationKeywords(lib, 10));
    // The keyword, its link and its word all remain after the stopped loop.
    QCOMPARE(m_t->count(u"tblKeyword"_qs), 1);
    QCOMPARE(m_t->count(u"tblKeyword_link_searchWord"_qs), 1);
    QCOMPARE(m_t->count(u"tblSearchWord"_qs), 1);
    QCOMPARE(m_t->messages.shown.size(), 1);
    QVERIFY(m_t->messages.shown.at(0).text.contains(u"BVQ Error Code: 10799"_qs));
}

void tst_Cleanup::clearKeywordID_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("check");

    QTest::newRow("application") << 1 << u"SELECT keywordID FROM tblApplication WHERE appID = 10"_qs;
    QTest::newRow("class") << 2 << u"SELECT keywordID FROM tblClass WHERE classID = 10"_qs;
    QTest::newRow("procedure") << 3 << u"SELECT keywordID FROM tblCode WHERE codeID = 10"_qs;
}

void tst_Cleanup::clearKeywordID()
{
    QFETCH(int, kind);
    QFETCH(QString, check);

    // Items of all three kinds carry the number 10.
    m_t->exec(u"INSERT INTO tblApplication (appID, appName, keywordID) VALUES (10, 'A', 5)"_qs);
    m_t->exec(u"INSERT INTO tblClass (classID, className, appID, keywordID) VALUES (10, 'C', 10, 5)"_qs);
    m_t->exec(u"INSERT INTO tblCode (codeID, codeName, code, classID, keywordID) VALUES (10, 'P', '', 10, 5)"_qs);

    // The global qualifier is needed because this test slot has the same name and would otherwise
    // hide the library function inside the member.
    QVERIFY(::clearKeywordID(m_t->lib(), 10, kind));
    QVERIFY(m_t->scalar(check).isNull());
    // The other two items still carry keyword 5: three items minus the cleared one gives 2.
    QCOMPARE(m_t->scalar(u"SELECT (SELECT count(*) FROM tblApplication WHERE keywordID = 5) + "
                         "(SELECT count(*) FROM tblClass WHERE keywordID = 5) + "
                         "(SELECT count(*) FROM tblCode WHERE keywordID = 5)"_qs)
                 .toInt(),
             2);

    // A kind that names no table changes nothing and says so.
    QVERIFY(!::clearKeywordID(m_t->lib(), 10, 7));
    // There is exactly one message, from the kind-7 call; the three calls before it show none.
    QCOMPARE(m_t->messages.shown.size(), 1);
    QVERIFY(m_t->messages.shown.at(0).text.contains(u"BVQ Error Code: 10797"_qs));
}

void tst_Cleanup::removeWords_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QVariant>("separatorID");
    QTest::addColumn<QStringList>("linked");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("expected");

    // Separator 1 is the blank, 2 the comma and 3 the semicolon, as the keyword texts below show.
    const QVariant space(1);
    // 'a a b a' loses all three a's, adjacent or not, and is left as 'b' with no stray separator.
    QTest::newRow("neighbours both go") << u"a a b a"_qs << space << QStringList{u"a"_qs, u"b"_qs}
                                        << QStringList{u"a"_qs} << u"b"_qs;
    QTest::newRow("semicolon separator") << u"x;y"_qs << QVariant(3) << QStringList{u"x"_qs, u"y"_qs}
                                         << QStringList{u"x"_qs} << u"y"_qs;
    // With a NULL separatorID the words are taken as separated by blanks.
    QTest::newRow("no separator row: blanks") << u"x y z"_qs << QVariant() << QStringList{u"x"_qs, u"y"_qs, u"z"_qs}
                                              << QStringList{u"y"_qs} << u"x z"_qs;
    // Removing 'äRGER' takes 'Ärger', so letter case is ignored for non-ASCII letters too.
    QTest::newRow("any letter case") << u"Ärger beta"_qs << space << QStringList{u"Ärger"_qs, u"beta"_qs}
                                     << QStringList{u"äRGER"_qs} << u"beta"_qs;
    QTest::newRow("apostrophe") << u"don't stop"_qs << space << QStringList{u"don't"_qs, u"stop"_qs}
                                << QStringList{u"don't"_qs} << u"stop"_qs;
    // The quote characters in this row and the one above are part of a word, and only that whole
    // word may go.
    QTest::newRow("quote-comma-quote inside a word") << u"a','b a b"_qs << space
                                                     << QStringList{u"a','b"_qs, u"a"_qs, u"b"_qs}
                                                     << QStringList{u"a','b"_qs} << u"a b"_qs;
    // Each word is bound as it is: a NUL inside it does not cut it short
    // (to "a", which would take the wrong word).
    QTest::newRow("NUL inside a word") << u"a\0b a"_qs << space << QStringList{u"a\0b"_qs, u"a"_qs}
                                       << QStringList{u"A\0B"_qs} << u"a"_qs;
    // Three of four comma-separated words go in one call, leaving 'q'.
    QTest::newRow("several words, one row") << u"p,q,r,s"_qs << QVariant(2)
                                            << QStringList{u"p"_qs, u"q"_qs, u"r"_qs, u"s"_qs}
                                            << QStringList{u"p"_qs, u"r"_qs, u"s"_qs} << u"q"_qs;
    // Only whole words match: 'cat' leaves 'catalog' intact.
    QTest::newRow("word inside a longer word") << u"cat catalog"_qs << space
                                               << QStringList{u"cat"_qs, u"catalog"_qs} << QStringList{u"cat"_qs}
                                               << u"catalog"_qs;
    // The keyword row stays, with empty text.
    QTest::newRow("last word: the row stays empty") << u"solo"_qs << space << QStringList{u"solo"_qs}
                                                    << QStringList{u"solo"_qs} << QString();
}

void tst_Cleanup::removeWords()
{
    QFETCH(QString, keyword);
    QFETCH(QVariant, separatorID);
    QFETCH(QStringList, linked);
    QFETCH(QStringList, removed);
    QFETCH(QString, expected);

    addKeyword(*m_t, 1, keyword, separatorID, linked);
    // A second row that holds a removed word too.
    addKeyword(*m_t, 2, removed.constFirst() + u" other"_qs, 1, {removed.constFirst(), u"other"_qs});

    // The call has to reach every keyword text, so row 2, which also holds the first removed word,
    // must read 'other' afterwards.
    QVERIFY(deleteIndexWords(m_t->lib(), removed));

    QCOMPARE(m_t->scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = 1"_qs).toString(), expected);
    QCOMPARE(m_t->scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = 2"_qs).toString(), u"other"_qs);
    // Builds the expected word list: each linked word plus 'other', minus any removed word in any
    // case, without duplicates, and sorted like the query.
    QStringList kept;
    for (const QString &word : linked + QStringList{u"other"_qs}) {
        bool gone = false;
        for (const QString &r : removed)
            gone = gone || word.compare(r, Qt::CaseInsensitive) == 0;
        if (!gone && !kept.contains(word))
            kept << word;
    }
    kept.sort();
    QCOMPARE(column(*m_t, u"SELECT searchWord FROM tblSearchWord ORDER BY searchWord"_qs), kept);
    // No link may still point at a word row that was deleted.
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblKeyword_link_searchWord "
                         "WHERE searchWordID NOT IN (SELECT searchWordID FROM tblSearchWord)"_qs)
                 .toInt(),
             0);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cleanup::manyWordsAtOnce()
{
    // 300 words of 7 characters: far more than 255 characters joined.
    const QStringList all = numbered(u"word%1"_qs, 0, 400);
    // word000 to word299 go and word300 to word399 stay. Joined with commas, the removed words
    // take 300 × 7 + 299 = 2399 characters.
    const QStringList removed = numbered(u"word%1"_qs, 0, 300);
    const QStringList kept = numbered(u"word%1"_qs, 300, 400);
    // Keyword 1 holds all 400 words joined by commas (separator 2); keyword 2 holds the last 200
    // joined by blanks.
    addKeyword(*m_t, 1, all.join(u','), 2, all);
    addKeyword(*m_t, 2, numbered(u"word%1"_qs, 200, 400).join(u' '), 1, numbered(u"word%1"_qs, 200, 400));

    QVERIFY(deleteIndexWords(m_t->lib(), removed));

    QCOMPARE(m_t->scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = 1"_qs).toString(), kept.join(u','));
    QCOMPARE(m_t->scalar(u"SELECT keyword FROM tblKeyword WHERE keywordID = 2"_qs).toString(), kept.join(u' '));
    QCOMPARE(column(*m_t, u"SELECT searchWord FROM tblSearchWord ORDER BY searchWord"_qs), kept);
    // Each keyword keeps links only to word300 to word399: 100 + 100 = 200.
    QCOMPARE(m_t->count(u"tblKeyword_link_searchWord"_qs), 200);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cleanup::progressStepsRestartAfter95()
{
    Library &lib = m_t->lib();
    addKeyword(*m_t, 1, u"alpha"_qs, 1, {u"alpha"_qs});
    QList<int> values;
    lib.progress = [&](int percent) { values << percent; };
    // Progress starts at 90, so the steps cross 100.
    lib.progressValue = 90;

    // Five statements, a step of 5 after each.
    QVERIFY(deleteOrphans(lib, {IdSet::One, 1}));
    // 90 + 5 gives 95, then 100; after that the value starts again at 5 and goes on to 10 and 15.
    QCOMPARE(values, (QList<int>{95, 100, 5, 10, 15}));
}

QTEST_GUILESS_MAIN(tst_Cleanup)
#include "tst_cleanup.moc"
