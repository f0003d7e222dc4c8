#include "search.h"

#include "keywords.h"
#include "msgutil.h"
#include "statements.h"
#include "text/namelimits.h"
#include "textindex.h"
#include "textmatch.h"

#include <QSet>

#include <sqlite3.h>

#include <functional>
#include <limits>

namespace larkspan::datastore {

namespace {

constexpr int FindCodeByCommentCode = 10839;
constexpr int FindCodeByCommentLanguageCode = 10840;
constexpr int FindCodeByNameCode = 10841;
constexpr int FindCodeByNameLanguageCode = 10842;
constexpr int FindCodeWhereCode = 10843;
constexpr int FindCodeWhereLanguageCode = 10844;
constexpr int FindCodeBySearchWordNameCode = 10845;
constexpr int FindByKeywordWhereCode = 10846;
constexpr int FindBySearchWordCode = 10847;
constexpr int FindBySearchWordWhereCode = 10848;
constexpr int FindBySearchWordsJoinCode = 10849;
constexpr int FindByKeywordWhereLanguageCode = 10850;
constexpr int FindBySearchWordWhereLanguageCode = 10851;
constexpr int FindBySearchWordsJoinLanguageCode = 10852;
constexpr int FindByAuthorWhereCode = 10853;
constexpr int FindByAuthorWhereLanguageCode = 10854;
constexpr int FindByDateRangeCode = 10855;
constexpr int FindByDateRangeLanguageCode = 10856;

// The fixed texts the statements are made of, one per level and language
// group. Values never enter them: the assembly puts a ? where a language, a
// date or a word goes, and the caller's condition brings its own.
//
// Names: Cd code, Kw keyword text, Ew one exact search word, Sw search-word
// condition, Sj joined search words, Au authors, Dt dates; then P, A, C the
// procedure, application and class levels of a search without a language,
// and for a language Pg pages (class language, procedures with a language
// row), Ps the procedure's own language, Pc the class language, Pl the
// procedure joined with its language row, P2 and C2 the procedure and class
// levels. Leading and doubled blanks are part of the texts.
constexpr QLatin1StringView CdP(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName FROM (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd ON cls.classID = cd.classID"
    " WHERE ");
constexpr QLatin1StringView CdIndexed(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName FROM tblTrigramCode"
    " CROSS JOIN tblCode cd ON cd.codeID = tblTrigramCode.rowid"
    " INNER JOIN tblClass cls ON cls.classID = cd.classID INNER JOIN tblApplication a ON a.appID = cls.appID"
    " WHERE tblTrigramCode MATCH ");
constexpr QLatin1StringView CdPg(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID"
    " WHERE cls.languageID = ");
constexpr QLatin1StringView CdPc(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName FROM (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd ON cls.classID = cd.classID"
    " WHERE cls.languageID = ");
constexpr QLatin1StringView CdPs(
    " SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID"
    " WHERE cl.languageID = ");
constexpr QLatin1StringView KwP(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblKeyword k ON cd.keywordID = k.keywordID ");
constexpr QLatin1StringView KwA(
    "SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM tblApplication a INNER JOIN tblKeyword k"
    " ON a.keywordID = k.keywordID ");
constexpr QLatin1StringView KwC(
    "SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblKeyword k"
    " ON cls.keywordID = k.keywordID ");
constexpr QLatin1StringView KwPl(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM (((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID)"
    " INNER JOIN tblKeyword k  ON cd.keywordID = k.keywordID");
constexpr QLatin1StringView KwP2(
    " SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblKeyword k ON cd.keywordID = k.keywordID");
constexpr QLatin1StringView KwC2(
    " SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblKeyword k"
    " ON cls.keywordID = k.keywordID ");
constexpr QLatin1StringView EwP(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblKeyword k ON cd.keywordID = k.keywordID) "
    " INNER JOIN tblKeyword_link_searchWord kl ON k.keywordID = kl.keywordID) INNER JOIN tblSearchWord sw"
    " ON kl.searchWordID = sw.searchWordID  WHERE ");
constexpr QLatin1StringView EwA(
    "SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM ((tblApplication a INNER JOIN tblKeyword k"
    " ON a.keywordID = k.keywordID) INNER JOIN tblKeyword_link_searchWord kl"
    " ON k.keywordID = kl.keywordID) INNER JOIN tblSearchWord sw ON kl.searchWordID = sw.searchWordID "
    " WHERE ");
constexpr QLatin1StringView EwC(
    "SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (((tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblKeyword k"
    " ON cls.keywordID = k.keywordID) INNER JOIN tblKeyword_link_searchWord kl"
    " ON k.keywordID = kl.keywordID) INNER JOIN tblSearchWord sw ON kl.searchWordID = sw.searchWordID "
    " WHERE ");
constexpr QLatin1StringView SwP(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN (tblKeyword_link_searchWord kls INNER JOIN tblSearchWord sw"
    " ON kls.searchWordID = sw.searchWordID) ON cd.keywordID = kls.keywordID WHERE ");
constexpr QLatin1StringView SwA(
    "SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM tblApplication a"
    " INNER JOIN (tblKeyword_link_searchWord kl INNER JOIN tblSearchWord sw"
    " ON kl.searchWordID = sw.searchWordID) ON a.keywordID = kl.keywordID WHERE ");
constexpr QLatin1StringView SwC(
    "SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN (tblKeyword_link_searchWord kl"
    " INNER JOIN tblSearchWord sw ON kl.searchWordID = sw.searchWordID) ON cls.keywordID = kl.keywordID"
    " WHERE ");
constexpr QLatin1StringView SwPg(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID)"
    " INNER JOIN tblKeyword_link_searchWord kl  ON cd.keywordID = kl.keywordID)"
    " INNER JOIN tblSearchWord sw ON kl.searchWordID = sw.searchWordID WHERE cls.languageID = ");
constexpr QLatin1StringView SwPs(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID)"
    " INNER JOIN tblKeyword_link_searchWord kl  ON cd.keywordID = kl.keywordID)"
    " INNER JOIN tblSearchWord sw ON kl.searchWordID = sw.searchWordID WHERE cl.languageID = ");
constexpr QLatin1StringView SwPc(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN (tblKeyword_link_searchWord kl INNER JOIN tblSearchWord sw"
    " ON kl.searchWordID = sw.searchWordID) ON cd.keywordID = kl.keywordID WHERE cls.languageID = ");
constexpr QLatin1StringView SwPc2(
    " SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN (tblKeyword_link_searchWord kl INNER JOIN tblSearchWord sw"
    " ON kl.searchWordID = sw.searchWordID) ON cd.keywordID = kl.keywordID WHERE cls.languageID = ");
constexpr QLatin1StringView SwC2(
    " SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN (tblKeyword_link_searchWord kl"
    " INNER JOIN tblSearchWord sw ON kl.searchWordID = sw.searchWordID) ON cls.keywordID = kl.keywordID "
    " WHERE cls.languageID = ");
constexpr QLatin1StringView SjP(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblKeyword_link_searchWord kls0"
    " ON cd.keywordID = kls0.keywordID)  INNER JOIN tblSearchWord sw0"
    " ON kls0.searchWordID = sw0.searchWordID)");
constexpr QLatin1StringView SjA(
    "SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM ((tblApplication a"
    " INNER JOIN tblKeyword_link_searchWord kls0 ON a.keywordID = kls0.keywordID) "
    " INNER JOIN tblSearchWord sw0 ON kls0.searchWordID = sw0.searchWordID)");
constexpr QLatin1StringView SjC(
    "SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (((tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblKeyword_link_searchWord kls0"
    " ON cls.keywordID = kls0.keywordID)  INNER JOIN tblSearchWord sw0"
    " ON kls0.searchWordID = sw0.searchWordID)");
constexpr QLatin1StringView SjPl(
    "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM (((((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID)"
    " INNER JOIN tblKeyword_link_searchWord kls0  ON cd.keywordID = kls0.keywordID)"
    " INNER JOIN tblSearchWord sw0 ON kls0.searchWordID = sw0.searchWordID)");
constexpr QLatin1StringView SjP2(
    " SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName"
    " FROM ((((tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd"
    " ON cls.classID = cd.classID) INNER JOIN tblKeyword_link_searchWord kls0"
    " ON cd.keywordID = kls0.keywordID) INNER JOIN tblSearchWord sw0"
    " ON kls0.searchWordID = sw0.searchWordID)");
constexpr QLatin1StringView SjC2(
    " SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM (((tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblKeyword_link_searchWord kls0"
    " ON cls.keywordID = kls0.keywordID)  INNER JOIN tblSearchWord sw0"
    " ON kls0.searchWordID = sw0.searchWordID)");
constexpr QLatin1StringView AuP(
    "SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM (((tblAuthor au"
    " INNER JOIN tbl_Author_Link al ON au.authorID = al.authorID) INNER JOIN tblCode cd"
    " ON al.ownerID = cd.codeID) INNER JOIN tblClass cls ON cd.classID = cls.classID)"
    " INNER JOIN tblApplication a ON cls.appID = a.appID WHERE al.ownerTableID = 3 AND ");
constexpr QLatin1StringView AuA(
    "SELECT a.appID, a.appName, 0, 'N/A', 0, 'N/A' FROM (tblAuthor au INNER JOIN tbl_Author_Link al"
    " ON au.authorID = al.authorID) INNER JOIN tblApplication a ON al.ownerID = a.appID"
    " WHERE al.ownerTableID = 1 AND ");
constexpr QLatin1StringView AuC(
    "SELECT a.appID, a.appName, cls.classID, cls.className, 0, 'N/A' FROM (tblAuthor au"
    " INNER JOIN tbl_Author_Link al ON au.authorID = al.authorID) INNER JOIN (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) ON al.ownerID = cls.classID"
    " WHERE al.ownerTableID = 2 AND ");
constexpr QLatin1StringView AuPg(
    "SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM ((((tblAuthor au"
    " INNER JOIN tbl_Author_Link al ON au.authorID = al.authorID) INNER JOIN tblCode cd"
    " ON al.ownerID = cd.codeID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID)"
    " INNER JOIN tblClass cls ON cd.classID = cls.classID) INNER JOIN tblApplication a"
    " ON cls.appID = a.appID WHERE al.ownerTableID = 3 AND cls.languageID = ");
constexpr QLatin1StringView AuPs(
    "SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM ((((tblAuthor au"
    " INNER JOIN tbl_Author_Link al ON au.authorID = al.authorID) INNER JOIN tblCode cd"
    " ON al.ownerID = cd.codeID) INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID)"
    " INNER JOIN tblClass cls ON cd.classID = cls.classID) INNER JOIN tblApplication a"
    " ON cls.appID = a.appID WHERE al.ownerTableID = 3 AND cl.languageID = ");
constexpr QLatin1StringView AuPc(
    " SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM (((tblAuthor au"
    " INNER JOIN tbl_Author_Link al ON au.authorID = al.authorID) INNER JOIN tblCode cd"
    " ON al.ownerID = cd.codeID) INNER JOIN tblClass cls ON cd.classID = cls.classID)"
    " INNER JOIN tblApplication a ON cls.appID = a.appID WHERE al.ownerTableID = 3 AND cls.languageID = ");
constexpr QLatin1StringView AuC2(
    " SELECT a.appID, a.appName, cls.classID, cls.className, 0, 'N/A' FROM ((tblAuthor au"
    " INNER JOIN tbl_Author_Link al ON au.authorID = al.authorID) INNER JOIN tblClass cls"
    " ON al.ownerID = cls.classID) INNER JOIN tblApplication a ON cls.appID = a.appID"
    " WHERE al.ownerTableID = 2 AND cls.languageID = ");
constexpr QLatin1StringView DtP(
    "SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM (tbl_date_link dl"
    " INNER JOIN tblDate d ON dl.dateID = d.dateID) INNER JOIN ((tblApplication a INNER JOIN tblClass cls"
    " ON a.appID = cls.appID) INNER JOIN tblCode cd  ON cls.classID = cd.classID)"
    " ON dl.ownerID = cd.codeID WHERE dl.ownerTableID =3 AND d.dDate BETWEEN ");
constexpr QLatin1StringView DtA(
    "SELECT a.appID, a.appName, 0, 'N/A', 0, 'N/A' FROM (tbl_date_link dl INNER JOIN tblDate d"
    " ON dl.dateID = d.dateID) INNER JOIN tblApplication a ON dl.ownerID = a.appID"
    " WHERE dl.ownerTableID = 1 AND d.dDate BETWEEN ");
constexpr QLatin1StringView DtC(
    "SELECT a.appID, a.appName, cls.classID, cls.className, 0, 'N/A' FROM (tbl_date_link dl"
    " INNER JOIN tblDate d ON dl.dateID = d.dateID) INNER JOIN (tblApplication a INNER JOIN tblClass cls "
    " ON a.appID = cls.appID) ON dl.ownerID = cls.classID WHERE dl.ownerTableID = 2 AND d.dDate BETWEEN ");
constexpr QLatin1StringView DtPg(
    "SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM (tblDate d"
    " INNER JOIN tbl_date_link dl ON d.dateID = dl.dateID) INNER JOIN (((tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd ON cls.classID = cd.classID)"
    " INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID) ON dl.ownerID = cd.codeID"
    " WHERE dl.ownerTableID = 3 AND d.dDate BETWEEN ");
constexpr QLatin1StringView DtPs(
    "SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM (tblDate d"
    " INNER JOIN tbl_date_link dl ON d.dateID = dl.dateID) INNER JOIN (((tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd ON cls.classID = cd.classID)"
    " INNER JOIN tblCode_Link_Language cl ON cd.codeID = cl.codeID) ON dl.ownerID = cd.codeID"
    " WHERE dl.ownerTableID =3 AND d.dDate BETWEEN ");
constexpr QLatin1StringView DtPc(
    " SELECT a.appID, a.appName, cls.classID, cls.className, cd.codeID, cd.codeName FROM (tblDate d"
    " INNER JOIN tbl_date_link dl ON d.dateID = dl.dateID) INNER JOIN ((tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) INNER JOIN tblCode cd ON cls.classID = cd.classID)"
    " ON dl.ownerID = cd.codeID WHERE dl.ownerTableID =3 AND d.dDate BETWEEN ");
constexpr QLatin1StringView DtC2(
    " SELECT a.appID, a.appName, cls.classID, cls.className, 0, 'N/A' FROM (tblDate d"
    " INNER JOIN tbl_date_link dl ON d.dateID = dl.dateID) INNER JOIN (tblApplication a"
    " INNER JOIN tblClass cls ON a.appID = cls.appID) ON dl.ownerID = cls.classID"
    " WHERE dl.ownerTableID =2 AND d.dDate BETWEEN ");

// A statement being put together from fixed texts, placeholders and
// conditions; values are collected in the order their ? appear.
class Assembly
{
public:
    Assembly &operator<<(QLatin1StringView fixed)
    {
        m_statement.sql += fixed;
        return *this;
    }
    Assembly &operator<<(const SqlCondition &condition)
    {
        m_statement.sql += condition.sql();
        m_statement.values += condition.values();
        return *this;
    }
    Assembly &fragment(const QString &sql, const Params &values)
    {
        m_statement.sql += sql;
        m_statement.values += values;
        return *this;
    }
    Assembly &value(const QVariant &v)
    {
        m_statement.sql += QLatin1Char('?');
        m_statement.values << v;
        return *this;
    }
    // "from AND to" of a BETWEEN; dates travel as ISO text, as they are stored.
    Assembly &range(const QDate &from, const QDate &to)
    {
        value(from);
        *this << QLatin1StringView(" AND ");
        return value(to);
    }
    // The keys of a slice's procedures, after `test`.
    Assembly &between(QLatin1StringView test, const Slice &slice)
    {
        *this << test;
        value(slice.from) << QLatin1StringView(" AND ");
        value(slice.to);
        m_statement.sliced = true;
        return *this;
    }
    SearchStatement &statement() { return m_statement; }

private:
    SearchStatement m_statement;
};

// The comment search: ?1 the pattern, ?2, ?3 and ?4 the queries of the
// procedure, class and application comment indexes (unused when every
// comment is read), ?5 the language. The tests of each
// level are those of the saved queries behind findCodeByComment and its
// language variants, whose UNION gives their rows in order and distinct;
// these join the levels by UNION ALL and leave that to
// RecordSet::orderDistinct (mergedDistinct for a split read), which costs a
// fraction of the engine's temporary index when tens of thousands of
// comments hold the text. Narrowed, the
// procedures are read as the index gives them, one by key after the other,
// without a list of keys made first. Reading every comment, the classes come
// in key order from a small index of their own, and each class's procedures
// from the comment index, where they stand together: no row of code is read,
// and each class and application is looked up once, not once a procedure.
struct CommentForms
{
    QLatin1StringView procedures;
    QLatin1StringView applications;
    QLatin1StringView classes;
};
constexpr CommentForms NarrowedComments{
    QLatin1StringView(
        "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName FROM tblTrigramCodeComment"
        " CROSS JOIN tblCode cd ON cd.codeID = tblTrigramCodeComment.rowid"
        " INNER JOIN tblClass cls INDEXED BY idxClassSearch ON cls.classID = cd.classID"
        " INNER JOIN tblApplication a ON a.appID = cls.appID"
        " WHERE tblTrigramCodeComment MATCH ?2 AND cd.codeComment LIKE ?1"),
    QLatin1StringView(
        " UNION ALL SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM tblApplication a"
        " WHERE a.appID IN (SELECT rowid FROM tblTrigramAppComment WHERE tblTrigramAppComment MATCH ?4)"
        " AND a.appComment LIKE ?1"),
    QLatin1StringView(
        " UNION ALL SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM tblApplication a"
        " INNER JOIN tblClass cls ON a.appID = cls.appID"
        " WHERE cls.classID IN (SELECT rowid FROM tblTrigramClassComment WHERE tblTrigramClassComment MATCH ?3)"
        " AND cls.classComment LIKE ?1"),
};
constexpr CommentForms EveryComment{
    QLatin1StringView(
        "SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName FROM tblClass cls"
        " INDEXED BY idxClassSearch INNER JOIN tblApplication a ON a.appID = cls.appID"
        " CROSS JOIN tblCode cd INDEXED BY idxCodeComment ON cd.classID = cls.classID"
        " WHERE cd.codeComment LIKE ?1"),
    QLatin1StringView(
        " UNION ALL SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM tblApplication a WHERE a.appComment LIKE ?1"),
    QLatin1StringView(
        " UNION ALL SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A' FROM tblClass cls"
        " INDEXED BY idxClassSearch INNER JOIN tblApplication a ON a.appID = cls.appID"
        " WHERE cls.classComment LIKE ?1"),
};
// The procedure level of the comment search that reads every comment
// without a language, in two branches that lendClassFields joins: every
// class with its application, which lends them to its procedures, and the
// procedures whose comments hold the text, read from the comment index in
// the order it holds them. The engine would look the class and the
// application up again for each class's first procedure, and hand them over
// with each procedure.
constexpr QLatin1StringView EveryLending(
    "SELECT a.appName, a.appID, cls.classID, cls.className, NULL AS codeID, NULL AS codeName FROM tblClass cls"
    " INDEXED BY idxClassSearch INNER JOIN tblApplication a ON a.appID = cls.appID");
constexpr QLatin1StringView EveryLendingSlice(" WHERE cls.classID BETWEEN ?9 AND ?10");
constexpr QLatin1StringView EveryBorrowing(
    " UNION ALL SELECT NULL, NULL, cd.classID, NULL, cd.codeID, cd.codeName FROM tblCode cd"
    " INDEXED BY idxCodeComment WHERE cd.codeComment LIKE ?1");
constexpr QLatin1StringView EveryBorrowingSlice(" AND cd.classID BETWEEN ?9 AND ?10");
// A part of a split comment search (runSplit): ?6 to ?7 the keys of its
// procedures (narrowed), ?9 to ?10 those of its classes (and of the classes
// of its procedures when every comment is read), and the applications only
// where ?8 is 1.
constexpr QLatin1StringView NarrowedSlice(" AND tblTrigramCodeComment.rowid BETWEEN ?6 AND ?7");
constexpr QLatin1StringView EverySlice(" AND cls.classID BETWEEN ?9 AND ?10");
constexpr QLatin1StringView ApplicationsInSlice(" AND ?8");
constexpr QLatin1StringView ClassesInSlice(" AND cls.classID BETWEEN ?9 AND ?10");
constexpr QLatin1StringView CmPagesP(
    " AND cls.languageID = ?5 AND EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID)");
// The procedure's own language is looked up by its key (the + keeps the
// language out of the look-up): the links an import of pages has just added
// have no statistics until the library is closed once, and without them
// the engine would look up every link of the language for each procedure.
constexpr QLatin1StringView CmScriptsP(
    " AND (cls.languageID = ?5"
    " OR EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID AND +cl.languageID = ?5))");
constexpr QLatin1StringView CmOthersP(" AND cls.languageID = ?5");
constexpr QLatin1StringView CmLanguageC(" AND cls.languageID = ?5");

// ---- the trigram filter in front of the code search --------------------------

// The procedures a condition may find, as the indexes tell them: every
// procedure, those whose code or whose class's declarations hold a query's
// sequences, or the intersection or union of such sets.
struct Candidates
{
    enum class Kind { Every, Code, Declarations, All, Any };
    Kind kind = Kind::Every;
    QString query;                  // Code and Declarations: the index query
    std::vector<Candidates> parts;  // All (intersection) and Any (union)

    static Candidates every() { return {}; }
    bool isEvery() const { return kind == Kind::Every; }
    bool isLeaf() const { return kind == Kind::Code || kind == Kind::Declarations; }
};

// Intersection (All) or union (Any) of two sets, flattened: a chain of one
// operator is one node however long it is, so that what is built from it
// does not nest deeper with every term.
Candidates combine(Candidates::Kind op, Candidates a, Candidates b)
{
    if (a.isEvery() || b.isEvery()) {
        if (op == Candidates::Kind::Any)
            return Candidates::every();
        return a.isEvery() ? b : a;
    }
    Candidates result{op, {}, {}};
    for (Candidates *side : {&a, &b}) {
        if (side->kind == op) {
            for (Candidates &part : side->parts)
                result.parts.push_back(std::move(part));
        } else {
            result.parts.push_back(std::move(*side));
        }
    }
    return result;
}

Candidates unite(Candidates a, Candidates b)
{
    return combine(Candidates::Kind::Any, std::move(a), std::move(b));
}

Candidates intersect(Candidates a, Candidates b)
{
    return combine(Candidates::Kind::All, std::move(a), std::move(b));
}

// Reads a condition's text back: it is made only of the fixed pieces
// SqlCondition writes (brackets, AND, OR, NOT and tests of the form
// "column LIKE ?"), so this small grammar covers it; anything else gives no
// filter, never a wrong one. NOT and any test the indexes cannot narrow
// stand for every procedure.
class CandidateReader
{
public:
    explicit CandidateReader(const SqlCondition &condition) : m_values(condition.values())
    {
        const QString &sql = condition.sql();
        for (qsizetype i = 0; i < sql.size();) {
            const QChar c = sql.at(i);
            if (c == u' ') {
                ++i;
            } else if (c == u'(' || c == u')') {
                m_words << QString(c);
                ++i;
            } else {
                qsizetype end = i;
                while (end < sql.size() && sql.at(end) != u' ' && sql.at(end) != u'(' && sql.at(end) != u')')
                    ++end;
                m_words << sql.mid(i, end - i);
                i = end;
            }
        }
    }

    std::optional<Candidates> read()
    {
        auto result = alternatives();
        if (!result || m_at != m_words.size() || m_value != m_values.size())
            return std::nullopt;
        return result;
    }

private:
    bool next(QLatin1StringView word)
    {
        if (m_at < m_words.size() && m_words.at(m_at).compare(word, Qt::CaseInsensitive) == 0) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Operands joined by one operator, left to right.
    template <class Combine>
    std::optional<Candidates> chain(QLatin1StringView op, std::optional<Candidates> (CandidateReader::*operand)(),
                                    Combine combine)
    {
        auto left = (this->*operand)();
        while (left && next(op)) {
            auto right = (this->*operand)();
            if (!right)
                return std::nullopt;
            left = combine(std::move(*left), std::move(*right));
        }
        return left;
    }

    // OR binds weaker than AND, AND weaker than NOT, as in SQL.
    std::optional<Candidates> alternatives() { return chain(QLatin1StringView("OR"), &CandidateReader::both, unite); }
    std::optional<Candidates> both()
    {
        return chain(QLatin1StringView("AND"), &CandidateReader::single, intersect);
    }

    std::optional<Candidates> single()
    {
        // A run of NOTs is read in a loop: its length is no depth here.
        bool negated = false;
        while (next(QLatin1StringView("NOT")))
            negated = true;
        std::optional<Candidates> operand;
        if (next(QLatin1StringView("("))) {
            operand = alternatives();
            if (!operand || !next(QLatin1StringView(")")))
                return std::nullopt;
        } else {
            operand = test();
        }
        return negated && operand ? std::optional(Candidates::every()) : operand;
    }

    std::optional<Candidates> test()
    {
        if (m_at + 2 >= m_words.size() || m_words.at(m_at + 2) != QLatin1String("?")
            || m_words.at(m_at + 1).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const QString column = m_words.at(m_at);
        m_at += 3;
        if (m_value >= m_values.size())
            return std::nullopt;
        const QVariant value = m_values.at(m_value++);
        const auto query = trigramQuery(value.toString());
        if (!query)
            return Candidates::every();
        if (column == QLatin1String("cd.Code"))
            return Candidates{Candidates::Kind::Code, *query, {}};
        if (column == QLatin1String("cls.classDI"))
            return Candidates{Candidates::Kind::Declarations, *query, {}};
        return Candidates::every();
    }

    QStringList m_words;
    const Params &m_values;
    qsizetype m_at = 0;
    qsizetype m_value = 0;
};

// How deep a set may be nested in one index query, or in the statement
// where the two indexes meet; a part deeper than that stands for every
// procedure, which only lets more rows through to the exact test.
constexpr int MaxQueryDepth = 20;
constexpr int MaxSelectDepth = 4;
constexpr size_t MaxSelects = 64;

// The one kind of index a set reads (Code or Declarations), or Every when
// it reads both.
Candidates::Kind indexOf(const Candidates &c)
{
    if (c.isLeaf())
        return c.kind;
    Candidates::Kind kind = Candidates::Kind::Every;
    for (const Candidates &part : c.parts) {
        const Candidates::Kind k = indexOf(part);
        if (k == Candidates::Kind::Every || (kind != Candidates::Kind::Every && k != kind))
            return Candidates::Kind::Every;
        kind = k;
    }
    return kind;
}

// A set over one index as one query of that index: AND and OR of the
// parts' queries; nothing when it nests too deep.
std::optional<QString> indexQuery(const Candidates &c, int depth = 0)
{
    if (c.isLeaf())
        return QLatin1Char('(') + c.query + QLatin1Char(')');
    if (depth > MaxQueryDepth)
        return std::nullopt;
    QStringList parts;
    for (const Candidates &part : c.parts) {
        auto query = indexQuery(part, depth + 1);
        if (!query) {
            if (c.kind == Candidates::Kind::Any)
                return std::nullopt;   // every procedure
            continue;                  // an intersection just narrows less
        }
        parts << *query;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return QLatin1Char('(') + parts.join(c.kind == Candidates::Kind::All ? QLatin1String(" AND ")
                                                                           : QLatin1String(" OR "))
           + QLatin1Char(')');
}

struct CandidateSelect
{
    QString sql;   // a SELECT of codeIDs; a compound one when `compound`
    Params values;
    bool compound = false;
    bool codeIndex = false;   // one query of the code index: sql is the code index's rowids
};

std::optional<CandidateSelect> indexSelect(Candidates::Kind index, const Candidates &c, UnseenRows unseen,
                                           const Slice *slice)
{
    const auto query = indexQuery(c);
    if (!query)
        return std::nullopt;
    const QString match = withUnseenRows(
        *query, index == Candidates::Kind::Code ? IndexedText::Code : IndexedText::ClassDI, unseen);
    // A slice's keys are read from the index as far as it has them.
    Params values{match};
    if (slice)
        values << slice->from << slice->to;
    if (index == Candidates::Kind::Code)
        return CandidateSelect{QStringLiteral("SELECT rowid FROM tblTrigramCode WHERE tblTrigramCode MATCH ?")
                                   + (slice ? QStringLiteral(" AND rowid BETWEEN ? AND ?") : QString()),
                               values, false, true};
    return CandidateSelect{QStringLiteral("SELECT codeID FROM tblCode WHERE classID IN (SELECT rowid FROM "
                                          "tblTrigramClassDI WHERE tblTrigramClassDI MATCH ?)")
                               + (slice ? QStringLiteral(" AND codeID BETWEEN ? AND ?") : QString()),
                           values};
}

// The set as one SELECT: what reads one index is one query of it; where
// the indexes meet, the parts of each index are gathered into one query
// and the rest joined by one flat UNION or INTERSECT. Nothing: every
// procedure.
std::optional<CandidateSelect> candidateSelect(const Candidates &c, UnseenRows unseen, const Slice *slice,
                                               int depth = 0)
{
    if (c.isEvery())
        return std::nullopt;
    if (const Candidates::Kind index = indexOf(c); index != Candidates::Kind::Every)
        return indexSelect(index, c, unseen, slice);
    if (depth >= MaxSelectDepth)
        return std::nullopt;
    const bool any = c.kind == Candidates::Kind::Any;
    std::vector<CandidateSelect> selects;
    for (const Candidates::Kind index : {Candidates::Kind::Code, Candidates::Kind::Declarations}) {
        Candidates gathered{c.kind, {}, {}};
        for (const Candidates &part : c.parts) {
            if (indexOf(part) == index)
                gathered.parts.push_back(part);
        }
        if (gathered.parts.empty())
            continue;
        auto select = indexSelect(index, gathered, unseen, slice);
        if (!select && any)
            return std::nullopt;
        if (select)
            selects.push_back(std::move(*select));
    }
    for (const Candidates &part : c.parts) {
        if (indexOf(part) != Candidates::Kind::Every)
            continue;
        auto select = candidateSelect(part, unseen, slice, depth + 1);
        if (!select && any)
            return std::nullopt;
        if (select)
            selects.push_back(std::move(*select));
    }
    if (selects.empty() || selects.size() > MaxSelects)
        return std::nullopt;
    if (selects.size() == 1)
        return selects.front();
    CandidateSelect result{{}, {}, true};
    for (const CandidateSelect &select : selects) {
        if (!result.sql.isEmpty())
            result.sql += any ? QLatin1String(" UNION ") : QLatin1String(" INTERSECT ");
        result.sql += select.compound ? QStringLiteral("SELECT * FROM (") + select.sql + QLatin1Char(')')
                                      : select.sql;
        result.values += select.values;
    }
    return result;
}

// The procedures the filter narrows the condition to; nothing when it does not.
std::optional<CandidateSelect> candidatesOf(const SqlCondition &condition, TextFilter filter, UnseenRows unseen,
                                            const Slice *slice = nullptr)
{
    if (filter != TextFilter::Trigrams)
        return std::nullopt;
    const auto candidates = CandidateReader(condition).read();
    if (!candidates)
        return std::nullopt;
    return candidateSelect(*candidates, unseen, slice);
}

// " AND cd.codeID IN (...)" when the filter narrows the condition's procedures.
void addCandidates(Assembly &s, const SqlCondition &condition, TextFilter filter, UnseenRows unseen)
{
    if (const auto select = candidatesOf(condition, filter, unseen))
        s.fragment(QStringLiteral(" AND cd.codeID IN (") + select->sql + QLatin1Char(')'), select->values);
}

// The joins of the further words each close two brackets: open them in
// front of every table chain. The statement holds no user text, so the
// replacement can only meet the fixed texts.
SearchStatement balanceJoinBrackets(SearchStatement statement, int joinCount)
{
    if (joinCount > 0) {
        const QString opening = QStringLiteral("((").repeated(joinCount) + QStringLiteral("(tblApplication");
        statement.sql.replace(QStringLiteral("(tblApplication"), opening, Qt::CaseSensitive);
    }
    return statement;
}

// Another program holding the library past a statement's wait is no fault
// of the search: the user is told so, once, and may search again.
void reportFailure(const Library &lib, int code, const Error &error)
{
    if (!isBusy(error)) {
        lib.report(code, error);
        return;
    }
    showInfoMessage(lib.messages(), LibraryBusyText + QStringLiteral(" Please try the search again in a moment."),
                    QStringLiteral("Search"));
}

std::optional<RecordSet> answered(const Library &lib, int code, Result<RecordSet> rows)
{
    if (!rows) {
        reportFailure(lib, code, rows.error());
        return std::nullopt;
    }
    return std::move(*rows);
}

std::optional<RecordSet> run(const Library &lib, int code, const SearchStatement &statement)
{
    auto db = lib.db();
    return answered(lib, code, db ? (*db)->query(statement.sql, statement.values) : Result<RecordSet>(db.error()));
}

std::optional<RecordSet> runSaved(const Library &lib, int code, const QString &queryName, const Params &params)
{
    auto db = lib.db();
    return answered(lib, code, db ? (*db)->savedQuery(queryName, params) : Result<RecordSet>(db.error()));
}

// A condition whose brackets close one it did not open, or leave one open,
// would close or swallow the statement's own language or owner test, so
// that the search found what it must not: such a condition is refused.
bool balanced(QStringView sql)
{
    int depth = 0;
    for (const QChar c : sql) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// The joins of the further words close two brackets each, then " WHERE ("
// opens the one the statement closes after the conditions.
bool joinsBalanced(const SqlCondition &joins, int joinCount)
{
    static const QString Where = QStringLiteral(" WHERE (");
    const QString &sql = joins.sql();
    const qsizetype where = sql.indexOf(Where);
    if (where < 0 || joinCount < 0)
        return false;
    const QStringView chain = QStringView(sql).first(where);
    return chain.count(u'(') == 0 && chain.count(u')') == 2 * joinCount
           && balanced(QStringView(sql).sliced(where + Where.size()));
}

std::optional<RecordSet> refuseUnbalanced(const Library &lib, int code)
{
    lib.report(code, Error{0, QStringLiteral("The brackets of the search condition do not balance.")});
    return std::nullopt;
}

// A pattern longer than the LIKE takes is refused before anything runs:
// whether the LIKE itself would meet a row (and refuse it) depends on the
// rows and on the index in front of it, the answer must not.
std::optional<RecordSet> refuseLongPattern(const Library &lib, int code)
{
    lib.report(code, Error{-SQLITE_ERROR, likePatternTooLongText()});
    return std::nullopt;
}

// True, and reported, when the condition must not run.
bool refused(const Library &lib, int code, const SqlCondition &condition)
{
    if (condition.patternTooLong())
        (void)refuseLongPattern(lib, code);
    else if (!balanced(condition.sql()))
        (void)refuseUnbalanced(lib, code);
    else
        return false;
    return true;
}

std::optional<RecordSet> runWith(const Library &lib, int code, const SqlCondition &condition,
                                 const SearchStatement &statement)
{
    return refused(lib, code, condition) ? std::nullopt : run(lib, code, statement);
}

// A comment search whose candidates are at least this share of the
// procedures reads every comment instead: a scan of the comment index
// costs a fraction of looking each candidate up.
constexpr int EveryCommentShare = 8;

// The windows of procedure keys whose candidates stand for the share of
// all that the index gives (readsManyComments), and the least keys a window
// holds: spread over the keys, so that procedures imported together do not
// decide alone. Counting every candidate took longer than reading every
// comment where a word is in most of them.
constexpr int ShareWindows = 4;
constexpr qint64 ShareWindowKeys = 256;

// Whether a comment search reads the comments of many procedures: every
// comment when the index cannot narrow the pattern, else as many as the
// index gives (counted only up to the bound). Where it gives many, and
// about an EveryCommentShare of the procedures or more as a sample of the
// keys tells, `read` becomes CommentRead::Every.
bool readsManyComments(Connection &db, const QString &pattern, UnseenRows unseen, int many, CommentRead &read)
{
    const auto query = trigramQuery(pattern);
    if (!query) {
        read = CommentRead::Every;
        return true;
    }
    const QString match = withUnseenRows(*query, IndexedText::CodeComment, unseen);
    const auto count = db.query(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM tblTrigramCodeComment"
                                               " WHERE tblTrigramCodeComment MATCH ?1 LIMIT ?2)"),
                                {match, many});
    if (!count)
        return false;
    if (count->integer(0, 0) < many)
        return false;
    // Each end of the keys is one read.
    const auto keys = db.query(QStringLiteral("SELECT (SELECT min(codeID) FROM tblCode), (SELECT max(codeID) FROM "
                                              "tblCode)"));
    if (!keys || keys->value(0, 0).isNull())
        return true;
    const qint64 first = keys->integer(0, 0);
    const qint64 span = keys->integer(0, 1) - first + 1;
    if (span / EveryCommentShare < many)
        return true;
    const qint64 window = std::max(ShareWindowKeys, span / (ShareWindows * 64));
    qint64 found = 0;
    for (int w = 0; w < ShareWindows; ++w) {
        const qint64 from = first + span * w / ShareWindows;
        const auto inWindow = db.query(QStringLiteral("SELECT count(*) FROM tblTrigramCodeComment WHERE "
                                                      "tblTrigramCodeComment MATCH ?1 AND rowid BETWEEN ?2 AND ?3"),
                                       {match, from, from + window - 1});
        if (!inWindow)
            return true;
        found += inWindow->integer(0, 0);
    }
    if (found * EveryCommentShare >= window * ShareWindows)
        read = CommentRead::Every;
    return true;
}

// Whether a code search reads many procedures: every one when the indexes
// cannot narrow it, else as many as they give (counted up to the bound).
bool readsManyProcedures(Connection &db, const SqlCondition &condition, UnseenRows unseen, int many)
{
    const auto select = candidatesOf(condition, TextFilter::Trigrams, unseen);
    if (!select)
        return true;   // every procedure
    const auto count = db.query(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM (") + select->sql
                                    + QStringLiteral(") LIMIT ?)"),
                                Params(select->values) << many);
    return count && count->integer(0, 0) >= many;
}

// The parts of a split read, one statement for each slice of the procedure
// keys, read at once in the state of the library that the connection's
// read unit holds (Connection::splitQuery); nothing when the statement
// takes no slice or the read cannot be split.
template <class Make>
std::optional<std::vector<RecordSet>> readSplit(Connection &db, int ways, UnseenRows unseen, const Make &make,
                                                const std::function<void(RecordSet &)> &finish)
{
    // Each of min and max alone reads one end of the table.
    const auto keys = db.query(QStringLiteral("SELECT (SELECT min(codeID) FROM tblCode), (SELECT max(codeID) FROM "
                                              "tblCode), (SELECT count(*) FROM tblApplication), (SELECT min(classID) "
                                              "FROM tblClass), (SELECT max(classID) FROM tblClass)"));
    if (ways < 2 || !keys || keys->rowCount() != 1 || keys->value(0, 0).isNull())
        return std::nullopt;
    const qint64 first = keys->integer(0, 0);
    const qint64 last = keys->integer(0, 1);
    const qint64 applications = keys->integer(0, 2);
    const qint64 width = std::max<qint64>(1, (last - first) / ways + 1);
    // The classes alike, the first and the last part taking any keys
    // beyond those there are.
    const qint64 firstClass = keys->integer(0, 3);
    const qint64 classWidth = std::max<qint64>(1, (keys->integer(0, 4) - firstClass) / ways + 1);
    QString sql;
    std::vector<Params> parts;
    for (qint64 from = first; from <= last; from += width) {
        // The applications alike, the last part taking any added meanwhile.
        const qint64 part = static_cast<qint64>(parts.size());
        const qint64 skipped = applications * part / ways;
        const qint64 count = from + width > last ? -1 : applications * (part + 1) / ways - skipped;
        const qint64 classFrom = part == 0 ? std::numeric_limits<qint64>::min() : firstClass + part * classWidth;
        const qint64 classTo =
            count < 0 ? std::numeric_limits<qint64>::max() : firstClass + (part + 1) * classWidth - 1;
        const SearchStatement statement = make(
            unseen, Slice{from, std::min(last, from + width - 1), parts.empty(), skipped, count, classFrom, classTo});
        if (!statement.sliced || (!parts.empty() && statement.sql != sql))
            return std::nullopt;
        sql = statement.sql;
        parts.push_back(statement.values);
    }
    // A part gives about its procedures, its classes and the applications at most.
    return db.splitQuery(sql, parts, finish, width + classWidth + applications);
}

enum class Order { AsRead, Distinct };

// Runs the statement that `make` shapes for the rows the indexes cannot
// see whole (unseenRows), asked in the one state of the library that the
// statement then reads: a row that another program writes in between is
// in both or in neither. Where `many` finds that the search reads many
// procedures, the read is split over several readers: the parts' rows one
// after the other, the parts in the order of their keys, are the rows of
// the search on one connection. A search of few procedures, a write of
// this connection still open, or a machine of one core: the one
// connection. `make` shapes the statement, for a slice when it is given
// one. With Order::Distinct the statement's levels are joined by UNION
// ALL, and its rows come as the UNION of the levels gives them: in order
// and distinct.
template <class Make, class Many>
std::optional<RecordSet> runSplit(const Library &lib, int code, const Make &make, const Many &many, Order order,
                                  const std::function<void(RecordSet &)> &complete = {})
{
    const auto whole = [&](UnseenRows unseen) { return make(unseen, std::nullopt); };
    auto db = lib.db();
    std::optional<RecordSet> rows;
    bool split = false;
    if (!db || !lib.textIndexed) {
        rows = run(lib, code, whole(UnseenRows::everywhere()));
    } else {
        const int ways = lib.splitParts > 0 ? lib.splitParts : Connection::splitWays();
        auto read = [&]() -> Result<RecordSet> {
            try {
                ReadUnit unit(**db);
                // The read lock first: another program that holds the library
                // ends the search after one wait, not after one for each read.
                if (unit.holds()) {
                    if (auto locked = (*db)->query(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")); !locked)
                        return locked.error();
                }
                const UnseenRows unseen = unit.holds() ? unseenRows(**db) : UnseenRows::everywhere();
                // Asked on one core too: a comment search learns from it how to read.
                if (unit.holds() && many(**db, unseen, lib.splitFromProcedures) && ways > 1) {
                    // Each part completed and put in order on its own thread:
                    // the whole is a merge of them.
                    const auto finish = [&](RecordSet &part) {
                        if (complete)
                            complete(part);
                        if (order == Order::Distinct)
                            part.orderDistinct();
                    };
                    if (auto parts = readSplit(**db, ways, unseen, make, finish)) {
                        split = true;
                        return order == Order::Distinct ? RecordSet::mergedDistinct(std::move(*parts))
                                                        : RecordSet::joined(std::move(*parts));
                    }
                }
                const SearchStatement statement = whole(unseen);
                return (*db)->query(statement.sql, statement.values);
            } catch (const std::bad_alloc &) {
                // No memory for the parts' rows or their merge: this search
                // fails alone, with one message.
                return outOfMemory();
            }
        }();
        // Reported once the unit has ended: the report may wait for the user.
        if (!read) {
            reportFailure(lib, code, read.error());
            return std::nullopt;
        }
        rows = std::move(*read);
    }
    if (rows && !split) {
        try {
            if (complete)
                complete(*rows);
            if (order == Order::Distinct)
                rows->orderDistinct();
        } catch (const std::bad_alloc &) {
            reportFailure(lib, code, outOfMemory());
            return std::nullopt;
        }
    }
    return rows;
}

// runSplit for a statement that is never split.
template <class Make>
std::optional<RecordSet> runNarrowed(const Library &lib, int code, const Make &make)
{
    return runSplit(
        lib, code, [&](UnseenRows unseen, const std::optional<Slice> &) { return make(unseen); },
        [](Connection &, UnseenRows, int) { return false; }, Order::AsRead);
}

// Whether a comment search for `pattern` reads many procedures, for runSplit.
auto readsManyCommentsOf(const QString &pattern, CommentRead &read)
{
    return [&pattern, &read](Connection &db, UnseenRows unseen, int many) {
        return readsManyComments(db, pattern, unseen, many, read);
    };
}

// The procedure level of a language search, one branch per language group:
// pages, scripts (a first and a second branch joined by UNION) and others.
struct LanguageForms
{
    QLatin1StringView pages;
    QLatin1StringView scriptsFirst;
    QLatin1StringView scriptsSecond;
    QLatin1StringView others;
};

// Each branch: its fixed text, which ends in a language test, then the
// language and " AND (" + condition + ")".
void addLanguageFirst(Assembly &s, const LanguageForms &forms, int languageID, const SqlCondition &condition,
                      const std::function<void(Assembly &)> &after = {})
{
    const auto branch = [&](QLatin1StringView fixed) {
        s << fixed;
        s.value(languageID) << QLatin1StringView(" AND (") << condition << QLatin1StringView(")");
        if (after)
            after(s);
    };
    switch (languageGroup(languageID)) {
    case LanguageGroup::Pages: branch(forms.pages); break;
    case LanguageGroup::Scripts:
        branch(forms.scriptsFirst);
        s << QLatin1StringView(" UNION ");
        branch(forms.scriptsSecond);
        break;
    case LanguageGroup::Others: branch(forms.others); break;
    }
}

// Each branch: its fixed text, then what `tested` adds, then the language
// test: the procedure's own language in the first scripts branch, the
// class's language everywhere else.
void addLanguageLast(Assembly &s, const LanguageForms &forms, int languageID,
                     const std::function<void(Assembly &)> &tested)
{
    const auto branch = [&](QLatin1StringView fixed, QLatin1StringView languageTest) {
        s << fixed;
        tested(s);
        s << languageTest;
        s.value(languageID);
    };
    const QLatin1StringView classLanguage(" AND cls.languageID = ");
    switch (languageGroup(languageID)) {
    case LanguageGroup::Pages: branch(forms.pages, classLanguage); break;
    case LanguageGroup::Scripts:
        branch(forms.scriptsFirst, QLatin1StringView(" AND cl.languageID = "));
        s << QLatin1StringView(" UNION ");
        branch(forms.scriptsSecond, classLanguage);
        break;
    case LanguageGroup::Others: branch(forms.others, classLanguage); break;
    }
}

TextFilter textFilter(const Library &lib)
{
    return lib.textIndexed ? TextFilter::Trigrams : TextFilter::None;
}

} // namespace

QString topicKey(qint64 appID, qint64 classID, qint64 codeID)
{
    if (codeID != 0)
        return u'c' + QString::number(codeID);
    if (classID != 0)
        return u'f' + QString::number(classID);
    return u'a' + QString::number(appID);
}

TopicRows distinctTopics(const RecordSet &rows)
{
    const int count = rows.rowCount();
    const auto ids = rows.integers(
        {rows.columnIndex(u"codeID"), rows.columnIndex(u"classID"), rows.columnIndex(u"appID")});
    // Each row's level and identifier, as topicKey tells them apart.
    const auto topic = [&ids](int r) -> std::pair<int, qint64> {
        const qint64 *row = ids.data() + static_cast<size_t>(r) * 3;
        const int level = row[0] != 0 ? 0 : row[1] != 0 ? 1 : 2;
        return {level, row[level]};
    };
    qint64 least = 0;
    qint64 most = 0;
    for (int r = 0; r < count; ++r) {
        const qint64 id = topic(r).second;
        least = std::min(least, id);
        most = std::max(most, id);
    }
    TopicRows kept;
    kept.reserve(static_cast<size_t>(count));
    // A mark per identifier and level where the keys are as dense as a
    // library's are; a set of them otherwise.
    if (least >= 0 && most < std::max<qint64>(qint64(1) << 20, qint64(count) * 64)) {
        std::vector<bool> seen[3];
        for (std::vector<bool> &marks : seen)
            marks.resize(static_cast<size_t>(most) + 1);
        for (int r = 0; r < count; ++r) {
            const auto [level, id] = topic(r);
            std::vector<bool> &marks = seen[level];
            if (!marks[static_cast<size_t>(id)]) {
                marks[static_cast<size_t>(id)] = true;
                kept.push_back(r);
            }
        }
        return kept;
    }
    QSet<qint64> seen[3];
    for (int r = 0; r < count; ++r) {
        const auto [level, id] = topic(r);
        const qsizetype before = seen[level].size();
        seen[level].insert(id);
        if (seen[level].size() != before)
            kept.push_back(r);
    }
    return kept;
}

LanguageGroup languageGroup(int languageID)
{
    switch (languageID) {
    case 6:
    case 9: return LanguageGroup::Pages;
    case 7:
    case 8: return LanguageGroup::Scripts;
    default: return LanguageGroup::Others;
    }
}

SearchStatement codeWhereStatement(const SqlCondition &condition, TextFilter filter, UnseenRows unseen,
                                   const std::optional<Slice> &slice)
{
    Assembly s;
    const auto select = candidatesOf(condition, filter, unseen, slice ? &*slice : nullptr);
    if (!select) {
        // In the order of the application name index, as the engine reads
        // them unasked; a slice of the applications in that order.
        s << CdP << QLatin1StringView("(") << condition << QLatin1StringView(")");
        if (slice) {
            s << QLatin1StringView(" AND a.appID IN (SELECT appID FROM tblApplication"
                                   " ORDER BY appNameKey, appName, appID LIMIT ");
            s.value(slice->count) << QLatin1StringView(" OFFSET ");
            s.value(slice->skipped) << QLatin1StringView(")");
            s.statement().sliced = true;
        }
        s << QLatin1StringView(" ORDER BY a.appNameKey, a.appName, a.appID, cls.classID, cd.codeID");
    } else if (select->codeIndex) {
        // The procedures as the code index gives them, by key: the order
        // the list of keys below gives, without the list.
        s << CdIndexed;
        s.value(select->values.value(0)) << QLatin1StringView(" AND (") << condition << QLatin1StringView(")");
        if (slice)
            s.between(QLatin1StringView(" AND tblTrigramCode.rowid BETWEEN "), *slice);
    } else {
        s << CdP << QLatin1StringView("(") << condition << QLatin1StringView(")");
        s.fragment(QStringLiteral(" AND cd.codeID IN (") + select->sql + QLatin1Char(')'), select->values);
        if (slice)
            s.between(QLatin1StringView(" AND cd.codeID BETWEEN "), *slice);
    }
    s << QLatin1StringView(";");
    return s.statement();
}

SearchStatement codeWhereLanguageStatement(const SqlCondition &condition, int languageID, TextFilter filter,
                                           UnseenRows unseen)
{
    Assembly s;
    addLanguageFirst(s, {CdPg, CdPc, CdPs, CdPc}, languageID, condition,
                     [&](Assembly &a) { addCandidates(a, condition, filter, unseen); });
    s << QLatin1StringView(";");
    return s.statement();
}

SearchStatement keywordWhereStatement(const SqlCondition &clause)
{
    Assembly s;
    s << KwP << clause << QLatin1StringView(" UNION ") << KwA << clause << QLatin1StringView(" UNION ") << KwC
      << clause << QLatin1StringView(";");
    return s.statement();
}

SearchStatement keywordWhereLanguageStatement(const SqlCondition &clause, int languageID)
{
    Assembly s;
    const auto withClause = [&clause](Assembly &a) { a << clause; };
    addLanguageLast(s, {KwPl, KwPl, KwP2, KwP2}, languageID, withClause);
    s << QLatin1StringView(" UNION ") << KwC2 << clause << QLatin1StringView(" AND cls.languageID = ");
    s.value(languageID) << QLatin1StringView(";");
    return s.statement();
}

SearchStatement searchWordStatement(const QString &word)
{
    // The word is compared as the index stores it, letter case aside.
    const SqlCondition same = SqlCondition::equals(SearchColumn::SearchWord, word);
    Assembly s;
    s << EwP << same << QLatin1StringView(" UNION ") << EwA << same << QLatin1StringView(" UNION ") << EwC << same
      << QLatin1StringView(";");
    return s.statement();
}

SearchStatement searchWordWhereStatement(const SqlCondition &condition)
{
    Assembly s;
    s << SwP << condition << QLatin1StringView(" UNION ") << SwA << condition << QLatin1StringView(" UNION ") << SwC
      << condition << QLatin1StringView(";");
    return s.statement();
}

SearchStatement searchWordWhereLanguageStatement(const SqlCondition &condition, int languageID)
{
    Assembly s;
    addLanguageFirst(s, {SwPg, SwPs, SwPc2, SwPc}, languageID, condition);
    s << QLatin1StringView(" UNION ") << SwC2;
    s.value(languageID) << QLatin1StringView(" AND (") << condition << QLatin1StringView(");");
    return s.statement();
}

SearchStatement searchWordsJoinStatement(const SqlCondition &joins, int joinCount)
{
    Assembly s;
    s << SjP << joins << QLatin1StringView(")") << QLatin1StringView(" UNION ") << SjA << joins
      << QLatin1StringView(")") << QLatin1StringView(" UNION ") << SjC << joins << QLatin1StringView(");");
    return balanceJoinBrackets(s.statement(), joinCount);
}

SearchStatement searchWordsJoinLanguageStatement(const SqlCondition &joins, int languageID, int joinCount)
{
    Assembly s;
    switch (languageGroup(languageID)) {
    case LanguageGroup::Pages:
        s << SjPl << joins << QLatin1StringView(") AND cls.languageID = ");
        s.value(languageID);
        break;
    case LanguageGroup::Scripts:
        s << SjPl << joins << QLatin1StringView(" AND cl.languageID = ");
        s.value(languageID) << QLatin1StringView(")") << QLatin1StringView(" UNION ") << SjP2 << joins
                            << QLatin1StringView(" AND cls.languageID = ");
        s.value(languageID) << QLatin1StringView(")");
        break;
    case LanguageGroup::Others:
        s << SjP2 << joins << QLatin1StringView(" AND cls.languageID = ");
        s.value(languageID) << QLatin1StringView(")");
        break;
    }
    s << QLatin1StringView(" UNION ") << SjC2 << joins << QLatin1StringView(" AND cls.languageID = ");
    s.value(languageID) << QLatin1StringView(");");
    return balanceJoinBrackets(s.statement(), joinCount);
}

SearchStatement authorWhereStatement(const SqlCondition &condition)
{
    Assembly s;
    s << AuP << QLatin1StringView("(") << condition << QLatin1StringView(")") << QLatin1StringView(" UNION ") << AuA
      << QLatin1StringView("(") << condition << QLatin1StringView(")") << QLatin1StringView(" UNION ") << AuC
      << QLatin1StringView("(") << condition << QLatin1StringView(");");
    return s.statement();
}

SearchStatement authorWhereLanguageStatement(const SqlCondition &condition, int languageID)
{
    Assembly s;
    addLanguageFirst(s, {AuPg, AuPs, AuPc, AuPc}, languageID, condition);
    s << QLatin1StringView(" UNION ") << AuC2;
    s.value(languageID) << QLatin1StringView(" AND (") << condition << QLatin1StringView(")");
    return s.statement();
}

SearchStatement dateRangeStatement(const QDate &dateFrom, const QDate &dateTo)
{
    Assembly s;
    s << DtP;
    s.range(dateFrom, dateTo) << QLatin1StringView(" ") << QLatin1StringView(" UNION ") << DtA;
    s.range(dateFrom, dateTo) << QLatin1StringView(" ") << QLatin1StringView(" UNION ") << DtC;
    s.range(dateFrom, dateTo) << QLatin1StringView(";");
    return s.statement();
}

SearchStatement dateRangeLanguageStatement(const QDate &dateFrom, const QDate &dateTo, int languageID)
{
    Assembly s;
    const auto withRange = [&](Assembly &a) { a.range(dateFrom, dateTo); };
    addLanguageLast(s, {DtPg, DtPs, DtPc, DtPc}, languageID, withRange);
    s << QLatin1StringView(" UNION ") << DtC2;
    s.range(dateFrom, dateTo) << QLatin1StringView(" AND cls.languageID = ");
    s.value(languageID) << QLatin1StringView(";");
    return s.statement();
}

namespace {

// The pattern and the three index queries, ?1 to ?4 of the narrowed
// comment statements; the pattern alone when every comment is read.
// ?6 to ?10 of a part of a split comment search.
void addSlice(SearchStatement &statement, const Slice &slice)
{
    statement.values << slice.from << slice.to << int(slice.first) << slice.classFrom << slice.classTo;
    statement.sliced = true;
}

Params commentValues(const QString &pattern, const std::optional<QString> &query, UnseenRows unseen)
{
    if (!query)
        return {pattern};
    return {pattern, withUnseenRows(*query, IndexedText::CodeComment, unseen),
            withUnseenRows(*query, IndexedText::ClassComment, unseen),
            withUnseenRows(*query, IndexedText::AppComment, unseen)};
}

// The pattern of a comment search and the index query that narrows it;
// no query when every comment is read.
struct CommentReading
{
    QString pattern;
    std::optional<QString> query;
};

CommentReading commentReading(const QString &text, CommentRead read)
{
    CommentReading reading{QLatin1Char('%') + text + QLatin1Char('%'), std::nullopt};
    if (read == CommentRead::Narrowed)
        reading.query = trigramQuery(reading.pattern);
    return reading;
}

} // namespace

SearchStatement commentStatement(const QString &text, UnseenRows unseen, const std::optional<Slice> &slice,
                                 CommentRead read)
{
    const auto [pattern, query] = commentReading(text, read);
    const CommentForms &forms = query ? NarrowedComments : EveryComment;
    const bool sliced = slice.has_value();
    Assembly s;
    if (query) {
        s << forms.procedures;
        if (sliced)
            s << NarrowedSlice;
    } else {
        s << EveryLending;
        if (sliced)
            s << EveryLendingSlice;
        s << EveryBorrowing;
        if (sliced)
            s << EveryBorrowingSlice;
    }
    s << forms.applications;
    if (sliced)
        s << ApplicationsInSlice;
    s << forms.classes;
    if (sliced)
        s << ClassesInSlice;
    s << QLatin1StringView(";");
    s.statement().values = commentValues(pattern, query, unseen);
    if (sliced) {
        while (s.statement().values.size() < 5)
            s.statement().values << QVariant();   // ?2 to ?5, which this statement may leave out
        addSlice(s.statement(), *slice);
    }
    return s.statement();
}

void lendClassFields(RecordSet &rows)
{
    rows.lendFields(rows.columnIndex(u"classID"), rows.columnIndex(u"codeID"), rows.columnIndex(u"appID"),
                    {rows.columnIndex(u"appName"), rows.columnIndex(u"appID"), rows.columnIndex(u"className")});
}

SearchStatement commentLanguageStatement(const QString &text, int languageID, UnseenRows unseen,
                                         const std::optional<Slice> &slice, CommentRead read)
{
    const auto [pattern, query] = commentReading(text, read);
    const CommentForms &forms = query ? NarrowedComments : EveryComment;
    const bool sliced = slice.has_value();
    Assembly s;
    s << forms.procedures;
    if (sliced)
        s << (query ? NarrowedSlice : EverySlice);
    switch (languageGroup(languageID)) {
    case LanguageGroup::Pages: s << CmPagesP; break;
    case LanguageGroup::Scripts: s << CmScriptsP; break;
    case LanguageGroup::Others: s << CmOthersP; break;
    }
    s << forms.classes << CmLanguageC;
    if (sliced)
        s << ClassesInSlice;
    s << QLatin1StringView(";");
    Params values = commentValues(pattern, query, unseen);
    while (values.size() < 4)
        values << QVariant();   // ?2 to ?4, which reading every comment leaves out
    s.statement().values = values << languageID;
    if (sliced)
        addSlice(s.statement(), *slice);
    return s.statement();
}

std::optional<RecordSet> findCodeByComment(const Library &lib, const QString &text)
{
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    if (!likePatternFits(pattern))
        return refuseLongPattern(lib, FindCodeByCommentCode);
    CommentRead read = CommentRead::Narrowed;
    if (lib.textIndexed)
        return runSplit(
            lib, FindCodeByCommentCode,
            [&](UnseenRows unseen, const std::optional<Slice> &slice) {
                return commentStatement(text, unseen, slice, read);
            },
            readsManyCommentsOf(pattern, read), Order::Distinct, [&read](RecordSet &rows) {
                if (read == CommentRead::Every)
                    lendClassFields(rows);
            });
    return runSaved(lib, FindCodeByCommentCode, QStringLiteral("qryCodeClassAppRSByComment"), {pattern});
}

std::optional<RecordSet> findCodeByCommentLanguage(const Library &lib, const QString &text, int languageID)
{
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    if (!likePatternFits(pattern))
        return refuseLongPattern(lib, FindCodeByCommentLanguageCode);
    CommentRead read = CommentRead::Narrowed;
    if (lib.textIndexed) {
        return runSplit(
            lib, FindCodeByCommentLanguageCode,
            [&](UnseenRows unseen, const std::optional<Slice> &slice) {
                return commentLanguageStatement(text, languageID, unseen, slice, read);
            },
            readsManyCommentsOf(pattern, read), Order::Distinct);
    }
    QString query;
    switch (languageGroup(languageID)) {
    case LanguageGroup::Pages: query = QStringLiteral("qryCodeClassAppRSByCommentForASP"); break;
    case LanguageGroup::Scripts: query = QStringLiteral("qryCodeClassAppRSByCommentForScript"); break;
    case LanguageGroup::Others: query = QStringLiteral("qryCodeClassAppRSByCommentForOthers"); break;
    }
    return runSaved(lib, FindCodeByCommentLanguageCode, query, {pattern, languageID});
}

// The name as the saved queries compare it (LIKE): the wildcards of the
// other searches mean the same here, so "ParseJson*" finds the procedure
// stored as "ParseJson(ByVal JsonString As String)".
static QString namePattern(const QString &name)
{
    const QString cut = text::firstCharacters(name, text::NameLength);
    return termPattern(cut).value_or(cut);
}

std::optional<RecordSet> findCodeByName(const Library &lib, const QString &name)
{
    return runSaved(lib, FindCodeByNameCode, QStringLiteral("qryCodeClassAppRSByName"), {namePattern(name)});
}

std::optional<RecordSet> findCodeByNameLanguage(const Library &lib, const QString &name, int languageID)
{
    return runSaved(lib, FindCodeByNameLanguageCode, QStringLiteral("qryCodeClassAppRSByNameLanguage"),
                         {namePattern(name), languageID});
}

std::optional<RecordSet> findCodeBySearchWordName(const Library &lib, QString &word)
{
    const QString name = text::firstCharacters(word, text::NameLength);
    word = text::firstCharacters(word, SearchWordLength);
    return runSaved(lib, FindCodeBySearchWordNameCode, QStringLiteral("qryCodeClassAppRSWithSearchWordCodeName"),
                         {name, word});
}

std::optional<RecordSet> findCodeWhere(const Library &lib, const SqlCondition &condition)
{
    if (refused(lib, FindCodeWhereCode, condition))
        return std::nullopt;
    return runSplit(
        lib, FindCodeWhereCode,
        [&](UnseenRows unseen, const std::optional<Slice> &slice) {
            return codeWhereStatement(condition, textFilter(lib), unseen, slice);
        },
        [&](Connection &db, UnseenRows unseen, int many) {
            return readsManyProcedures(db, condition, unseen, many);
        },
        Order::AsRead);
}

std::optional<RecordSet> findCodeWhereLanguage(const Library &lib, const SqlCondition &condition, int languageID)
{
    if (refused(lib, FindCodeWhereLanguageCode, condition))
        return std::nullopt;
    return runNarrowed(lib, FindCodeWhereLanguageCode, [&](UnseenRows unseen) {
        return codeWhereLanguageStatement(condition, languageID, textFilter(lib), unseen);
    });
}

std::optional<RecordSet> findByKeywordWhere(const Library &lib, const SqlCondition &clause)
{
    return runWith(lib, FindByKeywordWhereCode, clause, keywordWhereStatement(clause));
}

std::optional<RecordSet> findByKeywordWhereLanguage(const Library &lib, const SqlCondition &clause, int languageID)
{
    return runWith(lib, FindByKeywordWhereLanguageCode, clause, keywordWhereLanguageStatement(clause, languageID));
}

std::optional<RecordSet> findBySearchWord(const Library &lib, const QString &word)
{
    return run(lib, FindBySearchWordCode, searchWordStatement(word));
}

std::optional<RecordSet> findBySearchWordWhere(const Library &lib, const SqlCondition &condition)
{
    return runWith(lib, FindBySearchWordWhereCode, condition, searchWordWhereStatement(condition));
}

std::optional<RecordSet> findBySearchWordWhereLanguage(const Library &lib, const SqlCondition &condition,
                                                       int languageID)
{
    return runWith(lib, FindBySearchWordWhereLanguageCode, condition,
                   searchWordWhereLanguageStatement(condition, languageID));
}

std::optional<RecordSet> findBySearchWordsJoin(const Library &lib, const SqlCondition &joins, int joinCount)
{
    if (!joinsBalanced(joins, joinCount))
        return refuseUnbalanced(lib, FindBySearchWordsJoinCode);
    return run(lib, FindBySearchWordsJoinCode, searchWordsJoinStatement(joins, joinCount));
}

std::optional<RecordSet> findBySearchWordsJoinLanguage(const Library &lib, const SqlCondition &joins,
                                                       int languageID, int joinCount)
{
    if (!joinsBalanced(joins, joinCount))
        return refuseUnbalanced(lib, FindBySearchWordsJoinLanguageCode);
    return run(lib, FindBySearchWordsJoinLanguageCode, searchWordsJoinLanguageStatement(joins, languageID, joinCount));
}

std::optional<RecordSet> findByAuthorWhere(const Library &lib, const SqlCondition &condition)
{
    return runWith(lib, FindByAuthorWhereCode, condition, authorWhereStatement(condition));
}

std::optional<RecordSet> findByAuthorWhereLanguage(const Library &lib, const SqlCondition &condition,
                                                   int languageID)
{
    return runWith(lib, FindByAuthorWhereLanguageCode, condition,
                   authorWhereLanguageStatement(condition, languageID));
}

std::optional<RecordSet> findByDateRange(const Library &lib, const QDate &dateFrom, const QDate &dateTo)
{
    return run(lib, FindByDateRangeCode, dateRangeStatement(dateFrom, dateTo));
}

std::optional<RecordSet> findByDateRangeLanguage(const Library &lib, const QDate &dateFrom, const QDate &dateTo,
                                                 int languageID)
{
    return run(lib, FindByDateRangeLanguageCode, dateRangeLanguageStatement(dateFrom, dateTo, languageID));
}

} // namespace larkspan::datastore
