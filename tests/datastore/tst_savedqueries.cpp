// The saved queries of the supplied library: each one the program calls is
// there, compiles, takes exactly the parameters its callers append and runs.
#include "datastore/connection.h"
#include "datastore/upgrade.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

// One library, made once in initTestCase, serves the slots that only read the supplied saved
// queries; keywordsOfWords and copiedProceduresPairOneToOne insert rows, so each makes a library
// of its own and leaves the shared one as supplied.
class tst_SavedQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void takesItsParameters_data();
    void takesItsParameters();
    void everyStoredQueryPrepares();
    void storedAsThisBuildHasThem();
    void keywordsOfWords_data();
    void keywordsOfWords();
    void copiedProceduresPairOneToOne();

private:
    // Shared by every row of every data-driven slot; null until initTestCase runs.
    std::unique_ptr<TempLibrary> m_t;
};

void tst_SavedQueries::initTestCase()
{
    // A failure here fails initTestCase, and Qt Test then runs none of the slots.
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
}

void tst_SavedQueries::takesItsParameters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("parameters");

    // Each query the program calls, with the number of values its callers append. A query the
    // program starts calling needs a row here, or its parameters go unchecked.
    const std::pair<const char *, int> queries[] = {
        // Browsing and display.
        {"qryWindowSizeRS", 0},
        {"qryAppWithClassCount", 0},
        {"qryUnAppWithCount", 0},
        {"qryClassWithCodeCountByAppID", 1},
        {"qryCodeIDCodeNameByClassID", 1},
        {"qryAllSearchWords", 0},
        {"qryMiniClassRSByClassID", 1},
        {"qryMiniCodeRSByCodeID", 1},
        {"qryFavorite", 0},
        {"qryApplicationRSByID", 1},
        {"qryLanguageRSByAppID", 1},
        {"qryClassLanguageAppByClassID", 1},
        {"qryCodeClassAppLanRSByCodeID", 1},
        {"qryAppNameRS", 0},
        {"qryAppRSContainClass", 0},
        {"qryClassIDNameRSByAppID", 1},
        {"qryLanguage", 0},
        {"qryKeywordRSWithAppID", 1},
        {"qryKeywordRSWithClassID", 1},
        {"qryKeywordRSWithCodeID", 1},
        {"qryAuthorsRSByOwner", 2},
        {"qryAuthorRSByID", 1},
        {"qryAuthorRSByName", 2},
        {"qryAuthorRSByFullName", 3},
        {"qryAuthorsLinkRSByAuthorID", 1},
        {"qryCodeCommentCodeByClassID", 1},
        {"qryCodeCommentCodeByID", 1},
        {"qryCodeNameCommentCodeByClassID", 1},
        {"qryClassRSByAppID", 1},
        {"qryClassDICommentLanIDByID", 1},
        {"qryDateRSByOwner", 2},
        // Look-ups.
        {"qryAppIDUsingAppName", 1},
        {"qryAppNameByAppPath", 1},
        {"qryAppNameByID", 1},
        {"qryAppPathByID", 1},
        {"qryAppIDByClassID", 1},
        {"qryClassNameByID", 1},
        {"qryClassPathInAppByClassID", 1},
        {"qryClassIDByClassNameClassPathAppID", 3},
        {"qryClassIDByAppNameClassName", 2},
        {"qryCodeNameByID", 1},
        {"qryCodeIDByCodeNameClassID", 2},
        {"qryKeywordIDByCodeID", 1},
        {"qryLanguageID", 1},
        {"qryLanguageIDByClassID", 1},
        {"qryLanguageIDByCodeID", 1},
        {"qryLanguageByClassID", 1},
        {"qryLanguageByCodeID", 1},
        {"qrySeparatorByID", 1},
        {"qryAppIDClassIDRSByCodeID", 1},
        // Called by the writers.
        {"qryCountCodeKeywordLinksByAppID", 1},
        {"qryCountCodeKeywordsByAppID", 1},
        {"qryCountClassKeywordLinksByAppID", 1},
        {"qryCountClassKeywordsByAppID", 1},
        {"qryCountCodeKeywordLinksByClassID", 1},
        {"qryCountCodeKeywordsByClassID", 1},
        {"qryCountCodeByAppID", 1},
        {"qrySeparatorKeywordSearchWordsBySearchWords", 1},
        {"qrySearchWordIDBySearchWord", 1},
        {"qrySearchWordIDByKeywordIDSearchWordID", 2},
        {"qryKeywordIDByAppID", 1},
        {"qryKeywordIDByClassID", 1},
        {"qryAuthorIDByName", 3},
        {"qryAuthorIDFromAuthorLink", 3},
        {"qryClassIDByClassNameAppID", 2},
        {"qryCommonWordRS", 0},
        {"qryCommonWordRSByWord", 1},
        {"qryStatusRSByLanguage", 1},
        {"qryClassIDCodeIDRSByLanguage", 1},
        {"qryClassDIByClassID", 1},
        {"qryClassCodeRSByCodeID", 1},
        {"qryOldNewCodeIDRSByClassID", 2},
        {"qryKeywordIDFromTblCodeByClassID", 1},
        // Search.
        {"qryCodeClassAppRSByComment", 1},
        {"qryCodeClassAppRSByCommentForASP", 2},
        {"qryCodeClassAppRSByCommentForScript", 2},
        {"qryCodeClassAppRSByCommentForOthers", 2},
        {"qryCodeClassAppRSByName", 1},
        {"qryCodeClassAppRSByNameLanguage", 2},
        {"qryCodeClassAppRSWithSearchWordCodeName", 2},
    };
    for (const auto &[name, count] : queries)
        QTest::newRow(name) << QString::fromLatin1(name) << count;
}

void tst_SavedQueries::takesItsParameters()
{
    QFETCH(QString, name);
    QFETCH(int, parameters);

    // The stored count is compared first, so a query that prepares but expects another number of
    // values fails here.
    auto count = m_t->db().savedQueryParameterCount(name);
    // The error is read only when the count failed.
    QVERIFY2(count.ok(), qPrintable(count.ok() ? QString() : count.error().description));
    QCOMPARE(*count, parameters);

    // It runs with that many values, whatever they are.
    Params values;
    // Every value is 1, so three parameters give {1, 1, 1}. Only that the query runs is checked,
    // not what it returns.
    for (int i = 0; i < parameters; ++i)
        values << 1;
    auto rs = m_t->db().savedQuery(name, values);
    QVERIFY2(rs.ok(), qPrintable(rs.ok() ? QString() : rs.error().description));
}

void tst_SavedQueries::everyStoredQueryPrepares()
{
    // Covers stored queries that the table above does not name: each must give a parameter count.
    auto names = m_t->db().query(u"SELECT queryName FROM tblSavedQuery ORDER BY queryName"_qs);
    QVERIFY(names.ok());
    // An empty table would pass the loop with nothing checked.
    QVERIFY(names->rowCount() > 0);
    for (int row = 0; row < names->rowCount(); ++row) {
        const QString name = names->value(row, 0).toString();
        auto count = m_t->db().savedQueryParameterCount(name);
        QVERIFY2(count.ok(), qPrintable(name + u": "_qs + (count.ok() ? QString() : count.error().description)));
    }
}

void tst_SavedQueries::storedAsThisBuildHasThem()
{
    // The upgrade stored every query of this build's script: each is found
    // again by name, text for text.
    auto stored = m_t->db().query(u"SELECT queryName, queryText FROM tblSavedQuery"_qs);
    QVERIFY(stored.ok());
    // Each stored row is looked up by its name and must match this build's text exactly.
    for (int row = 0; row < stored->rowCount(); ++row)
        QCOMPARE(savedQueryOfThisBuild(stored->text(row, u"queryName")), stored->text(row, u"queryText"));
    // A name that is not stored gives an empty text.
    QVERIFY(savedQueryOfThisBuild(u"qryNoSuchQuery").isEmpty());
    // A prefix of a stored name such as qryAppWithClassCount gives an empty text, so a look-up
    // matches whole names only.
    QVERIFY(savedQueryOfThisBuild(u"qryAppWith").isEmpty());
}

void tst_SavedQueries::keywordsOfWords_data()
{
    // Several words come in one string, joined by "','" as in the second row.
    QTest::addColumn<QString>("joinedWords");
    QTest::addColumn<QStringList>("rows");   // "keywordID:searchWord"

    // Keyword 1 links only search word 1, "don't"; "don" (word 6) and "t" (word 3) must not match
    // it.
    QTest::newRow("word with an apostrophe finds only itself")
        << u"don't"_qs << QStringList({u"1:don't"_qs});
    QTest::newRow("several words") << u"don't','fast"_qs << QStringList({u"1:don't"_qs, u"2:fast"_qs});
    // "école" is stored in lower case, so the match ignores letter case beyond ASCII as well.
    QTest::newRow("other letter case") << u"ÉCOLE"_qs << QStringList({u"2:école"_qs});
    // "fas" is part of "fast" but is no word of its own, so no rows come back.
    QTest::newRow("part of a word is no word") << u"fas"_qs << QStringList();
    // Search word 2, "x", is linked to both keywords, so it gives one row for each.
    QTest::newRow("word in two keyword texts") << u"x"_qs << QStringList({u"1:x"_qs, u"2:x"_qs});
}

void tst_SavedQueries::keywordsOfWords()
{
    QFETCH(QString, joinedWords);
    QFETCH(QStringList, rows);

    TempLibrary t;
    QVERIFY(t.ok());
    // The doubled apostrophe is SQL's escape: the stored keyword text is don't x.
    t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (1, 'don''t x', 1), (2, 't,fast,x,école', 2)"_qs);
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES "
           "(1, 'don''t'), (2, 'x'), (3, 't'), (4, 'fast'), (5, 'école'), (6, 'don')"_qs);
    // Word 6 is linked to no keyword; word 3, "t", is linked only to keyword 2.
    t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES "
           "(1, 1), (1, 2), (2, 3), (2, 4), (2, 2), (2, 5)"_qs);

    // One parameter, as the table above gives for this query.
    auto rs = t.db().savedQuery(u"qrySeparatorKeywordSearchWordsBySearchWords"_qs, {joinedWords});
    QVERIFY(rs.ok());
    QStringList found;
    for (int row = 0; row < rs->rowCount(); ++row) {
        found << QString::number(rs->integer(row, u"keywordID")) + u':' + rs->text(row, u"searchWord");
        // Each row also carries its keyword's text and its separator, so the query must join them
        // even when only the word matched.
        QVERIFY(!rs->text(row, u"keyword").isEmpty());
        QVERIFY(!rs->text(row, u"separator").isEmpty());
        QVERIFY(rs->integer(row, u"separatorID") > 0);
    }
    // Sorted because the test gives the query no order to keep.
    found.sort();
    QCOMPARE(found, rows);
}

void tst_SavedQueries::copiedProceduresPairOneToOne()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Class 2 holds two overloads of one name; class 3 holds their copies.
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (2, 'Src', 1, 2), (3, 'Copy', 1, 2)"_qs);
    // Codes 1 and 2 share the name "add" and differ only in code text. Pairing by name alone would
    // give four pairs for "add" instead of two.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES "
           "(1, 'add', 'int', 2), (2, 'add', 'long', 2), (3, 'sub', '', 2), "
           "(4, 'add', 'int', 3), (5, 'add', 'long', 3), (6, 'sub', '', 3)"_qs);

    // The source class comes first, then the class that holds the copies: 2, then 3.
    auto rs = t.db().savedQuery(u"qryOldNewCodeIDRSByClassID"_qs, {2, 3});
    QVERIFY(rs.ok());
    QStringList pairs;
    for (int row = 0; row < rs->rowCount(); ++row)
        pairs << u"%1>%2"_qs.arg(rs->integer(row, u"oldID")).arg(rs->integer(row, u"newID"));
    // Each source procedure pairs with exactly one copy: 1 with 4 (int) and 2 with 5 (long). The
    // list is not sorted, so the rows must come back in this order.
    QCOMPARE(pairs, QStringList({u"1>4"_qs, u"2>5"_qs, u"3>6"_qs}));
}

QTEST_GUILESS_MAIN(tst_SavedQueries)
#include "tst_savedqueries.moc"
