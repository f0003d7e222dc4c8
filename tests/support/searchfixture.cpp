/*
 * Builds a small library of applications, classes, procedures, keywords, search words, authors and
 * dates for search tests, plus a table of named searches that should each return every item of it.
 * fillSearchFixture writes all the rows through a TempLibrary in one transaction.
 * everythingSearches maps a name to a callable that runs one datastore search, with or without a
 * language. anyAuthorName supplies the author condition the table uses.
 */
#include "searchfixture.h"

#include <QTest>

namespace larkspan::testsupport {

using namespace datastore;

void fillSearchFixture(TempLibrary &t)
{
    // One transaction: the file is written once, not once per row.
    Transaction tx(t.db());
    // Application 10 has an empty comment and no keyword, so comment and keyword searches never
    // reach it; only its author link below names it.
    t.exec(u"INSERT INTO tblApplication (appID, appName, appComment, keywordID) VALUES"
           " (2, 'Alpha', 'a shared note', 100), (3, 'Beta', 'a shared note', 101), (10, 'Gamma', '', NULL)"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classComment, classDI, keywordID) VALUES"
           " (2, 'VbModule', 2, 1, 'a shared note', '', 102),"
           " (3, 'AspPage', 2, 6, 'a shared note', '', 103),"
           " (4, 'JsLib', 3, 7, 'a shared note', 'var declmark;', 104)"_qs);
    // Procedure 10 joins its lines with CR LF (char(13, 10)). Procedure 14's code differs from
    // 12's only where 12 has '%_', so a LIKE on 12's text that kept % and _ as wildcards would
    // match 14 as well.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID, keywordID) VALUES"
           " (10, 'alphaProc', 'Sub a()' || char(13, 10) || '  '' marker' || char(13, 10) || 'End Sub', 'a shared note', 2, 110),"
           " (11, 'jsPageProc', 'function b() { /* marker */ }', 'a shared note', 3, 111),"
           " (12, 'barePageProc', 'p%_[q marker', 'a shared note', 3, 112),"
           " (13, 'jsLibProc', 'function d() { /* marker */ }', 'a shared note', 4, 113),"
           " (14, 'vbsPageProc', 'pxy[q marker', 'a shared note', 3, 114)"_qs);
    t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (11, 7), (14, 8)"_qs);

    // A doubled apostrophe is SQL's escape for one, so words 4 and 7 each store a single
    // apostrophe; word 8 is bound through ?1.
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'common'), (2, 'every'), (3, 'third'),"
           " (4, 'x'' or 1=1 --'), (5, '%_['), (6, 'ab['), (7, 'it''s'), (8, ?1)"_qs,
           {SearchFixtureLongWord});
    // The keyword IDs given to applications 2 and 3, classes 2 to 4 and procedures 10 to 14; each
    // gets the text 'common every' and links to search words 1 and 2.
    const QList<int> keywords = {100, 101, 102, 103, 104, 110, 111, 112, 113, 114};
    for (int keywordID : keywords) {
        t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (?1, 'common every', 1)"_qs, {keywordID});
        t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (?1, 1), (?1, 2)"_qs,
               {keywordID});
    }
    t.exec(u"UPDATE tblKeyword SET keyword = keyword || ' x'' OR 1=1 --' WHERE keywordID = 113"_qs);
    // Each extra link gives a few items a word the rest lack, e.g. 'third' on keywords 100 and 111
    // only.
    t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES"
           " (100, 3), (111, 3), (113, 4), (110, 5), (111, 6), (101, 7), (113, 8)"_qs);

    t.exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES"
           " (1, 'Ann', 'B', 'Lee'), (2, 'Mia', '', 'Ray'), (3, 'Sean', '', 'O''Brien')"_qs);
    t.exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (1, '2024-03-05'), (2, '2024-03-06')"_qs);
    // Owner ID and owner kind: 1 for an application, 2 for a class, 3 for a procedure, as the
    // links under the note below show. Each gets author 1 and date 1.
    const std::pair<int, int> owners[] = {{2, 1}, {3, 1}, {2, 2}, {3, 2}, {4, 2},
                                          {10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}};
    for (const auto &[ownerID, ownerTableID] : owners) {
        t.exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES (?1, 1, ?2)"_qs,
               {ownerID, ownerTableID});
        t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (?1, 1, ?2)"_qs,
               {ownerID, ownerTableID});
    }
    // Mia Ray wrote class 2, application 3 and application 10, whose
    // identifiers are also those of application 2, class 3 and procedure 10:
    // a search that lost the owner kind would show those as well.
    t.exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES (2, 2, 2), (3, 2, 1), (10, 2, 1),"
           " (4, 3, 2)"_qs);
    // Only class 3 also carries date 2.
    t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES (3, 2, 2)"_qs);
    // On failure QVERIFY records it and returns from this function, not from the calling test.
    QVERIFY(tx.commit().ok());
}

SqlCondition anyAuthorName(const QString &name)
{
    return SqlCondition::equals(SearchColumn::AuthorFName, name) || SqlCondition::equals(SearchColumn::AuthorMName, name)
        || SqlCondition::equals(SearchColumn::AuthorLName, name);
}

const QHash<QString, Search> &everythingSearches()
{
    // Built once, on the first call. Each lambda sends a nonzero languageID to the language
    // variant and 0 to the plain one. Terms such as 'SHARED', 'COMMON' and 'lee' differ in case
    // from the stored text, so they meet every item only when the search ignores case.
    static const QHash<QString, Search> searches = {
        {u"comment"_qs,
         [](Library &l, int lang) {
             return lang ? findCodeByCommentLanguage(l, u"SHARED"_qs, lang) : findCodeByComment(l, u"SHARED"_qs);
         }},
        {u"name"_qs,
         [](Library &l, int lang) {
             return lang ? findCodeByNameLanguage(l, u"%proc"_qs, lang) : findCodeByName(l, u"%proc"_qs);
         }},
        {u"searchWordName"_qs,
         [](Library &l, int) {
             QString word = u"Common"_qs;
             return findCodeBySearchWordName(l, word);
         }},
        {u"codeWhere"_qs,
         [](Library &l, int lang) {
             // No classDI contains 'marker' ('var declmark;' does not), so every match comes from
             // procedure code.
             const auto c = SqlCondition::like(SearchColumn::Code, u"%MARKER%"_qs)
                 || SqlCondition::like(SearchColumn::ClassDI, u"%marker%"_qs);
             return lang ? findCodeWhereLanguage(l, c, lang) : findCodeWhere(l, c);
         }},
        {u"keywordWhere"_qs,
         [](Library &l, int lang) {
             // Two alternatives: the language test must hold for both.
             const auto c = SqlCondition::whereClause(SqlCondition::like(SearchColumn::Keyword, u"%common%"_qs)
                                                      || SqlCondition::like(SearchColumn::Keyword, u"%every%"_qs));
             return lang ? findByKeywordWhereLanguage(l, c, lang) : findByKeywordWhere(l, c);
         }},
        {u"searchWord"_qs, [](Library &l, int) { return findBySearchWord(l, u"COMMON"_qs); }},
        {u"searchWordWhere"_qs,
         [](Library &l, int lang) {
             const auto c = SqlCondition::equals(SearchColumn::SearchWord, u"common"_qs)
                 || SqlCondition::equals(SearchColumn::SearchWord, u"every"_qs);
             return lang ? findBySearchWordWhereLanguage(l, c, lang) : findBySearchWordWhere(l, c);
         }},
        {u"searchWordsJoin"_qs,
         [](Library &l, int lang) {
             const auto c = SqlCondition::joinedSearchWords(
                 1, SqlCondition::equals(SearchField::joinedSearchWord(0), u"common"_qs)
                        && SqlCondition::equals(SearchField::joinedSearchWord(1), u"Every"_qs));
             return lang ? findBySearchWordsJoinLanguage(l, c, lang, 1) : findBySearchWordsJoin(l, c, 1);
         }},
        {u"authorWhere"_qs,
         [](Library &l, int lang) {
             const auto c = anyAuthorName(u"lee"_qs);
             return lang ? findByAuthorWhereLanguage(l, c, lang) : findByAuthorWhere(l, c);
         }},
        {u"dateRange"_qs,
         [](Library &l, int lang) {
             // A one-day range on date 1, the date every item links to.
             const QDate day(2024, 3, 5);
             return lang ? findByDateRangeLanguage(l, day, day, lang) : findByDateRange(l, day, day);
         }},
    };
    return searches;
}

} // namespace larkspan::testsupport
