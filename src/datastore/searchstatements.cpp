#include "search.h"

#include "searchcandidates.h"
#include "textindex.h"

#include <functional>

namespace larkspan::datastore {

namespace {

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

} // namespace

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

} // namespace larkspan::datastore
