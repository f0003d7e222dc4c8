/*
 * Removes the keywords, search words, author links and date links of applications, classes and
 * procedures, and the shared rows (search words, authors, dates) that no link keeps any more. Each
 * set of owners is an IdSet whose subquery binds the owner's id as ?1, so one statement covers one
 * item or everything below it. A clean-up collects candidate ids in the tblIDsToDelete scratch
 * table, drops the owners' links, strikes candidates still linked elsewhere and deletes the rest.
 * Keyword deletes are checked afterwards with counting queries and repeated a few passes while
 * rows remain. Each compound step opens its own WriteUnit and commits it only after all its steps
 * succeeded.
 */
#include "cleanup.h"

#include "namekeys.h"
#include "noisewords.h"
#include "progress.h"
#include "text/wordfilters.h"
#include "writeunit.h"

#include <QJsonArray>
#include <QJsonDocument>


namespace larkspan::datastore {

namespace {

// Report codes handed to WriteUnit, runStatement and lib.report so that a failure names its
// operation; ClearKeywordIdCode has the same value as in cascades.cpp.
constexpr int ClearKeywordIdCode = 10797;
constexpr int DeleteKeywordLinksCode = 10798;
constexpr int DeleteKeywordsUntilGoneCode = 10799;
constexpr int DeleteApplicationKeywordsCode = 10800;
constexpr int DeleteClassKeywordsCode = 10801;
constexpr int DeleteCodeKeywordsCode = 10802;
constexpr int DeleteKeywordRowsCode = 10803;
constexpr int DeleteAuthorLinksCode = 10804;
constexpr int DeleteAuthorLinkCode = 10805;
constexpr int DeleteDateLinksCode = 10806;
constexpr int DeleteOwnerKeywordsCode = 10807;
constexpr int DeleteKeywordsBySubqueryCode = 10808;
constexpr int DeleteSearchWordCode = 10810;
constexpr int RemoveSearchWordFromKeywordsCode = 10811;
constexpr int HasAuthorLinksCode = 10815;
constexpr int HasDateLinksCode = 10816;
constexpr int DeleteOrphansCode = 11182;
// The counting queries report as countByID does; a failed count must not
// read as "nothing left", so they are run here and not through countByID.
constexpr int CountByIdCode = 10824;

// A count query that keeps answering while its delete removes rows would
// otherwise spin for ever; one pass normally empties the set.
constexpr int MaxRepeatPasses = 5;

// The three kinds of rows that many owners can share, each kept only by the rows of its link
// table.
enum class Shared { SearchWords, Authors, Dates };

// Table and column names that cleanUpShared and findLinks splice into their statements; the only
// instances are the three built by sharedTable.
struct SharedTable
{
    QString childTable;   // the shared rows
    QString linkTable;    // the links that keep them
    QString childField;   // the shared rows' key, in both tables
    QString ownerField;   // what the links hang from
    bool byKind;          // links name their owner's kind in ownerTableID
};

// The tables are function-local statics built on the first call; the return after the switch is
// reached only by a value outside the enum and falls back to the search words.
const SharedTable &sharedTable(Shared which)
{
    static const SharedTable searchWords{QStringLiteral("tblSearchWord"), QStringLiteral("tblKeyword_link_searchWord"),
                                         QStringLiteral("searchWordID"), QStringLiteral("keywordID"), false};
    static const SharedTable authors{QStringLiteral("tblAuthor"), QStringLiteral("tbl_Author_Link"),
                                     QStringLiteral("authorID"), QStringLiteral("ownerID"), true};
    static const SharedTable dates{QStringLiteral("tblDate"), QStringLiteral("tbl_date_link"),
                                   QStringLiteral("dateID"), QStringLiteral("ownerID"), true};
    switch (which) {
    case Shared::SearchWords: return searchWords;
    case Shared::Authors: return authors;
    case Shared::Dates: return dates;
    }
    return searchWords;
}

// For example {IdSet::One, 7} gives " IN (?1)" with 7 bound as ?1, and {IdSet::CodesOfClass, 7}
// gives " IN (SELECT codeID FROM tblCode WHERE classID = ?1)".
QString inSet(const OwnerSet &set)
{
    return QStringLiteral(" IN (") + idSetStatement(set.kind) + QLatin1Char(')');
}

// The five statements of a clean-up, with the scratch table emptied first
// as well, so candidates left behind by anybody else cannot be taken for
// ours. The savepoint makes the whole clean-up one step: after a failure
// the scratch table is as empty as before.
bool cleanUpShared(Library &lib, int code, Shared which, const OwnerSet &owners, int ownerTableID, bool steps)
{
    const SharedTable &t = sharedTable(which);
    // Search-word links hang from keywords alone; author and date links also carry the owner's
    // kind, bound as ?2, because the same id can be an application, a class or a procedure.
    QString ownerCondition = t.ownerField + inSet(owners);
    Params ownerParams{owners.id};
    if (t.byKind) {
        ownerCondition += QStringLiteral(" AND ownerTableID = ?2");
        ownerParams << ownerTableID;
    }
    const QString emptyScratch = QStringLiteral("DELETE FROM tblIDsToDelete");
    // Order matters: candidates are collected before their links are dropped, and candidates are
    // struck for other links only after the owners' own links are gone. For example, author 5
    // linked to classes 7 and 9: dropping class 7's links leaves the link from class 9, so author
    // 5 is struck from the scratch table and stays.
    const struct
    {
        QString sql;
        Params params;
    } statements[] = {
        {QStringLiteral("INSERT INTO tblIDsToDelete (ID) SELECT DISTINCT ") + t.childField + QStringLiteral(" FROM ")
             + t.linkTable + QStringLiteral(" WHERE ") + ownerCondition,
         ownerParams},
        {QStringLiteral("DELETE FROM ") + t.linkTable + QStringLiteral(" WHERE ") + ownerCondition, ownerParams},
        // Candidates that any other owner still links stay.
        {QStringLiteral("DELETE FROM tblIDsToDelete WHERE ID IN (SELECT ") + t.childField + QStringLiteral(" FROM ")
             + t.linkTable + QLatin1Char(')'),
         {}},
        {QStringLiteral("DELETE FROM ") + t.childTable + QStringLiteral(" WHERE ") + t.childField
             + QStringLiteral(" IN (SELECT ID FROM tblIDsToDelete)"),
         {}},
        {emptyScratch, {}},
    };

    WriteUnit unit(lib, code);
    if (!unit || !unit.run(emptyScratch))
        return false;
    for (const auto &statement : statements) {
        if (!unit.run(statement.sql, statement.params))
            return false;
        // Only the search-word clean-up advances progress here, one step for each of its five
        // statements.
        if (steps)
            stepProgress(lib);
    }
    return unit.commit();
}

// The rows a counting query still sees, or nothing after a reported failure.
std::optional<int> countLeft(const Library &lib, CountQuery query, int id)
{
    // An empty result reads as zero rows left; otherwise the first column of the first row is the
    // count.
    const auto rs = runSavedQuery(lib, CountByIdCode, countQueryName(query), {id});
    if (!rs)
        return std::nullopt;
    return rs->isEmpty() ? 0 : rs->value(0, 0).toInt();
}

// Answers how many link rows the statement removed, which repeatUntilGone uses to notice a pass
// that removed nothing.
std::optional<int> deleteLinksOf(Library &lib, const OwnerSet &keywords)
{
    return runCounted(lib, DeleteKeywordLinksCode,
                      QStringLiteral("DELETE FROM tblKeyword_link_searchWord WHERE keywordID") + inSet(keywords),
                      {keywords.id});
}

// Answers how many keyword rows were removed, for the same check in repeatUntilGone.
std::optional<int> deleteRowsOf(Library &lib, const OwnerSet &keywords)
{
    return runCounted(lib, DeleteKeywordRowsCode, QStringLiteral("DELETE FROM tblKeyword WHERE keywordID") + inSet(keywords),
                      {keywords.id});
}

// Whether any link of the table hangs from the item or from what is below it.
std::optional<bool> findLinks(const Library &lib, int code, Shared which, int id, int ownerTableID)
{
    const QString linkTable = sharedTable(which).linkTable;
    const auto exists = [&](int kind, IdSet owners) {
        // The kind is one of the fixed numbers below, spliced as text; the item's id is bound once
        // as ?1 and shared by every subquery.
        return QStringLiteral("EXISTS (SELECT 1 FROM ") + linkTable + QStringLiteral(" WHERE ownerTableID = ")
               + QString::number(kind) + QStringLiteral(" AND ownerID IN (") + idSetStatement(owners)
               + QStringLiteral("))");
    };
    QString condition;
    // Kinds follow Kind in cascades.cpp: 1 application, 2 class, 3 procedure. For example
    // ownerTableID 2 with id 7 asks for kind-3 links of the procedures of class 7 or a kind-2 link
    // of class 7 itself. Any other kind answers false without a query.
    switch (ownerTableID) {
    case 1:
        condition = exists(3, IdSet::CodesOfApp) + QStringLiteral(" OR ") + exists(2, IdSet::ClassesOfApp)
                    + QStringLiteral(" OR ") + exists(1, IdSet::One);
        break;
    case 2:
        condition = exists(3, IdSet::CodesOfClass) + QStringLiteral(" OR ") + exists(2, IdSet::One);
        break;
    case 3:
        condition = exists(3, IdSet::One);
        break;
    default:
        return false;
    }
    const auto rs = runQuery(lib, code, QStringLiteral("SELECT ") + condition, {id});
    if (!rs)
        return std::nullopt;
    // A SELECT without FROM gives one row holding 0 or 1; an empty result still reads as false.
    return !rs->isEmpty() && rs->value(0, 0).toInt() != 0;
}

// The rows of the search words, as one bound value: a JSON array of their
// identifiers that the statements open with json_each, so any number of
// words is one parameter. Each word is looked up on its own, bound as it is
// (a NUL or any other character included) and compared ignoring case.
// Nothing after a reported failure.
std::optional<QString> searchWordIdArray(const Library &lib, int code, const QStringList &words)
{
    QJsonArray ids;
    for (const QString &word : words) {
        // A word may match several rows, and all their ids go in; a word that matches none adds
        // nothing.
        const auto rs = runQuery(lib, code,
                                 QStringLiteral("SELECT searchWordID FROM tblSearchWord WHERE ")
                                     + keyMatches(QStringLiteral("searchWord"), QStringLiteral("searchWordKey"),
                                                  QStringLiteral("?1")),
                                 {word});
        if (!rs)
            return std::nullopt;
        for (const QVariantList &row : rs->rows())
            ids.append(row.at(0).toLongLong());
    }
    // For example ids 4 and 12 become the text [4,12], bound as a single parameter; no words give
    // [].
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

// The search words named by the array ?1.
const QString WordsInArray = QStringLiteral("SELECT value FROM json_each(?1)");

// Every occurrence of the word in the delimited list, neighbours included:
// one pass of text::removeFromDelimitedList leaves the second of two neighbours,
// since they share a delimiter. Each further pass removes at least one
// occurrence, so the loop ends.
QString withoutWord(QString list, const QString &word, const QString &delimiter)
{
    for (;;) {
        const QString next = text::removeFromDelimitedList(list, word, delimiter);
        // Comparing lengths is enough because the callers pass no empty word, so each removal
        // shortens the text.
        if (next.size() == list.size())
            return list;
        list = next;
    }
}

} // namespace

// Every statement binds the owner id as ?1, so callers pass one parameter whatever the set. The
// keyword sets leave out NULL keywordIDs, and ClassesOfAppButFirst leaves out class 1, which stays
// when its application is emptied.
QString idSetStatement(IdSet kind)
{
    switch (kind) {
    case IdSet::One: return QStringLiteral("?1");
    case IdSet::CodesOfClass: return QStringLiteral("SELECT codeID FROM tblCode WHERE classID = ?1");
    case IdSet::ClassesOfApp: return QStringLiteral("SELECT classID FROM tblClass WHERE appID = ?1");
    case IdSet::ClassesOfAppButFirst: return QStringLiteral("SELECT classID FROM tblClass WHERE appID = ?1 AND classID > 1");
    case IdSet::CodesOfApp:
        return QStringLiteral("SELECT cd.codeID FROM tblCode cd INNER JOIN tblClass cls ON cd.classID = cls.classID "
                              "WHERE cls.appID = ?1");
    case IdSet::KeywordOfApp:
        return QStringLiteral("SELECT keywordID FROM tblApplication WHERE appID = ?1 AND keywordID IS NOT NULL");
    case IdSet::KeywordOfClass:
        return QStringLiteral("SELECT keywordID FROM tblClass WHERE classID = ?1 AND keywordID IS NOT NULL");
    case IdSet::KeywordOfCode:
        return QStringLiteral("SELECT keywordID FROM tblCode WHERE codeID = ?1 AND keywordID IS NOT NULL");
    case IdSet::KeywordsOfClassCodes:
        return QStringLiteral("SELECT keywordID FROM tblCode WHERE classID = ?1 AND keywordID IS NOT NULL");
    case IdSet::KeywordsOfAppClasses:
        return QStringLiteral("SELECT keywordID FROM tblClass WHERE appID = ?1 AND keywordID IS NOT NULL");
    case IdSet::KeywordsOfAppCodes:
        return QStringLiteral("SELECT cd.keywordID FROM tblCode cd INNER JOIN tblClass cls ON cd.classID = cls.classID "
                              "WHERE cls.appID = ?1 AND cd.keywordID IS NOT NULL");
    }
    return {};
}

// A pass that removes nothing, or rows still there after the last pass,
// would leave rows pointing at deleted ones, so both are failures.
bool repeatUntilGone(Library &lib, int code, CountQuery query, int id, const std::function<std::optional<int>()> &again)
{
    // Each pass counts first and deletes only while rows remain, for at most MaxRepeatPasses
    // passes. For example a count of 3, a delete removing 3, then a count of 0 answers true; a
    // delete removing 0 while 3 are counted breaks the loop and is reported with left = 3.
    int left = 0;
    for (int pass = 0; pass < MaxRepeatPasses; ++pass) {
        stepProgress(lib);
        const auto counted = countLeft(lib, query, id);
        if (!counted)
            return false;
        left = *counted;
        if (left < 1)
            return true;
        const auto removed = again();
        if (!removed)
            return false;
        if (*removed == 0)
            break;
    }
    // Reported under the caller's code with error number 0, naming the count left and the counting
    // query.
    lib.report(code, Error{0, QStringLiteral("%1 rows counted by %2 are still there after the delete.")
                                  .arg(left)
                                  .arg(countQueryName(query))});
    return false;
}

bool deleteOrphans(Library &lib, const OwnerSet &keywords)
{
    // Search-word links have no owner kind (byKind is false), so the 0 passed here is never bound.
    return cleanUpShared(lib, DeleteOrphansCode, Shared::SearchWords, keywords, 0, true);
}

bool deleteAuthorLinks(Library &lib, const OwnerSet &owners, int ownerTableID)
{
    // Drops the owners' author links of that kind and deletes authors that no other link keeps.
    return cleanUpShared(lib, DeleteAuthorLinksCode, Shared::Authors, owners, ownerTableID, false);
}

bool deleteDateLinks(Library &lib, const OwnerSet &owners, int ownerTableID)
{
    return cleanUpShared(lib, DeleteDateLinksCode, Shared::Dates, owners, ownerTableID, false);
}

bool deleteAuthorLink(Library &lib, int authorID, int ownerID, int ownerTableID)
{
    // Removes one link only; the author row stays even when nothing else links it.
    return runStatement(lib, DeleteAuthorLinkCode,
                        QStringLiteral("DELETE FROM tbl_Author_Link WHERE ownerID = ?1 AND ownerTableID = ?2 AND authorID = ?3"),
                        {ownerID, ownerTableID, authorID});
}

std::optional<bool> findAuthorLinks(const Library &lib, int id, int ownerTableID)
{
    return findLinks(lib, HasAuthorLinksCode, Shared::Authors, id, ownerTableID);
}

std::optional<bool> findDateLinks(const Library &lib, int id, int ownerTableID)
{
    return findLinks(lib, HasDateLinksCode, Shared::Dates, id, ownerTableID);
}

bool hasAuthorLinks(const Library &lib, int id, int ownerTableID)
{
    // A failed lookup, already reported, reads as false here; the find forms let cascades stop on
    // it instead.
    return findAuthorLinks(lib, id, ownerTableID).value_or(false);
}

bool hasDateLinks(const Library &lib, int id, int ownerTableID)
{
    return findDateLinks(lib, id, ownerTableID).value_or(false);
}

bool deleteKeywordLinks(Library &lib, const OwnerSet &keywords)
{
    return deleteLinksOf(lib, keywords).has_value();
}

bool deleteKeywordRows(Library &lib, const OwnerSet &keywords)
{
    return deleteRowsOf(lib, keywords).has_value();
}

bool deleteKeywordsBySubquery(Library &lib, const OwnerSet &keywords)
{
    WriteUnit unit(lib, DeleteKeywordsBySubqueryCode);
    // The orphaned search words go first, since cleanUpShared finds them through the keywords'
    // links; the keyword rows follow.
    return unit && deleteOrphans(lib, keywords) && deleteKeywordRows(lib, keywords) && unit.commit();
}

bool deleteKeywordsUntilGone(Library &lib, const OwnerSet &keywords, CountQuery linkCount, CountQuery keywordCount,
                             int id)
{
    WriteUnit unit(lib, DeleteKeywordsUntilGoneCode);
    // Orphans and links go first; the link count must then reach zero before the keyword rows go,
    // and the keyword count must reach zero after them.
    return unit && deleteOrphans(lib, keywords) && deleteKeywordLinks(lib, keywords)
           && repeatUntilGone(lib, DeleteKeywordsUntilGoneCode, linkCount, id, [&] { return deleteLinksOf(lib, keywords); })
           && deleteKeywordRows(lib, keywords)
           && repeatUntilGone(lib, DeleteKeywordsUntilGoneCode, keywordCount, id, [&] { return deleteRowsOf(lib, keywords); })
           && unit.commit();
}

bool deleteApplicationKeywords(Library &lib, int appID)
{
    WriteUnit unit(lib, DeleteApplicationKeywordsCode);
    // Procedure keywords go first, then class keywords, each checked by counts by appID, then the
    // application's own keyword.
    return unit
           && deleteKeywordsUntilGone(lib, {IdSet::KeywordsOfAppCodes, appID}, CountQuery::CodeKeywordLinksByAppID,
                                      CountQuery::CodeKeywordsByAppID, appID)
           && deleteKeywordsUntilGone(lib, {IdSet::KeywordsOfAppClasses, appID}, CountQuery::ClassKeywordLinksByAppID,
                                      CountQuery::ClassKeywordsByAppID, appID)
           && deleteKeywordsBySubquery(lib, {IdSet::KeywordOfApp, appID}) && unit.commit();
}

bool deleteClassKeywords(Library &lib, int classID)
{
    WriteUnit unit(lib, DeleteClassKeywordsCode);
    return unit
           && deleteKeywordsUntilGone(lib, {IdSet::KeywordsOfClassCodes, classID}, CountQuery::CodeKeywordLinksByClassID,
                                      CountQuery::CodeKeywordsByClassID, classID)
           && deleteKeywordsBySubquery(lib, {IdSet::KeywordOfClass, classID}) && unit.commit();
}

bool deleteCodeKeywords(Library &lib, int codeID)
{
    WriteUnit unit(lib, DeleteCodeKeywordsCode);
    return unit && deleteKeywordsBySubquery(lib, {IdSet::KeywordOfCode, codeID}) && unit.commit();
}

bool deleteOwnerKeywords(Library &lib, int id, int ownerTableID)
{
    WriteUnit unit(lib, DeleteOwnerKeywordsCode);
    if (!unit)
        return false;
    bool done = true;
    // An owner kind outside 1 to 3 deletes nothing and still answers true once the unit commits.
    switch (ownerTableID) {
    case 1: done = deleteApplicationKeywords(lib, id); break;
    case 2: done = deleteClassKeywords(lib, id); break;
    case 3: done = deleteCodeKeywords(lib, id); break;
    default: break;
    }
    return done && unit.commit();
}

bool clearKeywordID(Library &lib, int id, int ownerTableID)
{
    QString sql;
    // Unlike deleteOwnerKeywords, an owner kind outside 1 to 3 is reported as an error and answers
    // false.
    switch (ownerTableID) {
    case 1: sql = QStringLiteral("UPDATE tblApplication SET keywordID = NULL WHERE appID = ?1"); break;
    case 2: sql = QStringLiteral("UPDATE tblClass SET keywordID = NULL WHERE classID = ?1"); break;
    case 3: sql = QStringLiteral("UPDATE tblCode SET keywordID = NULL WHERE codeID = ?1"); break;
    default:
        lib.report(ClearKeywordIdCode,
                   Error{5, QStringLiteral("The owner kind %1 names no table of items.").arg(ownerTableID)});
        return false;
    }
    return runStatement(lib, ClearKeywordIdCode, sql, {id});
}

bool deleteSearchWord(Library &lib, const QStringList &words)
{
    WriteUnit unit(lib, DeleteSearchWordCode);
    if (!unit)
        return false;
    const auto ids = searchWordIdArray(lib, DeleteSearchWordCode, words);
    if (!ids)
        return false;
    // Links go before the search-word rows so that no link names a deleted word; an array of no
    // ids deletes nothing.
    return unit.run(QStringLiteral("DELETE FROM tblKeyword_link_searchWord WHERE searchWordID IN (") + WordsInArray
                        + QLatin1Char(')'),
                    {*ids})
           && unit.run(QStringLiteral("DELETE FROM tblSearchWord WHERE searchWordID IN (") + WordsInArray + QLatin1Char(')'),
                       {*ids})
           && unit.commit();
}

bool removeSearchWordFromKeywords(Library &lib, const QStringList &words)
{
    WriteUnit unit(lib, RemoveSearchWordFromKeywordsCode);
    if (!unit)
        return false;
    const auto ids = searchWordIdArray(lib, RemoveSearchWordFromKeywordsCode, words);
    if (!ids)
        return false;
    // The LEFT JOIN keeps keywords without a separator row; their separator reads as empty and
    // becomes a space below.
    const auto rows = runQuery(
        lib, RemoveSearchWordFromKeywordsCode,
        QStringLiteral("SELECT k.keywordID, k.keyword, s.separator FROM tblKeyword k "
                       "LEFT JOIN tblSeparator s ON s.separatorID = k.separatorID "
                       "WHERE k.keywordID IN (SELECT keywordID FROM tblKeyword_link_searchWord WHERE searchWordID IN (")
            + WordsInArray + QStringLiteral(")) ORDER BY k.keywordID"),
        {*ids});
    if (!rows)
        return false;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString keyword = rows->text(row, u"keyword");
        QString separator = rows->text(row, u"separator");
        if (separator.isEmpty())
            separator = QStringLiteral(" ");
        // Every word comes out of the row's text before it is written once,
        // whichever of them the row links.
        QString text = keyword;
        for (const QString &word : words) {
            if (!word.isEmpty())
                text = withoutWord(text, word, separator);
        }
        // A keyword whose text did not change is not written.
        if (text == keyword)
            continue;
        if (!unit.run(QStringLiteral("UPDATE tblKeyword SET keyword = ?1 WHERE keywordID = ?2"),
                      {text, rows->value(row, u"keywordID")}))
            return false;
    }
    return unit.commit();
}

bool deleteIndexWords(Library &lib, const QStringList &words)
{
    WriteUnit unit(lib, DeleteSearchWordCode);
    // The words are recorded as common words, then taken out of keyword text while their links
    // still find those keywords, and only then are the links and search words deleted.
    return unit && addCommonWords(lib, words) && removeSearchWordFromKeywords(lib, words)
           && deleteSearchWord(lib, words) && unit.commit();
}

bool isSqlCountPositive(const Library &lib, const QString &sql, const Params &params)
{
    // Answers false for any value below 1 from the statement.
    return getSqlLong(lib, sql, params) >= 1;
}

} // namespace larkspan::datastore
