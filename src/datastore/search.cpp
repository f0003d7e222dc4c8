#include "search.h"

#include "keywords.h"
#include "msgutil.h"
#include "searchcandidates.h"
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

// Another program (or this one's import) holding the library past a
// statement's wait is no fault of the search: the user is told so, once,
// and may search again.
void reportFailure(const Library &lib, int code, const Error &error)
{
    if (!isBusy(error)) {
        lib.report(code, error);
        return;
    }
    showInfoMessage(lib.messages(), lib.busyText() + QStringLiteral(" Please try the search again in a moment."),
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
            // Its rows go before the report, which needs memory of its own.
            rows.reset();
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
