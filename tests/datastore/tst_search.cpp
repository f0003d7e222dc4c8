// The searches: topic rows with 0 and "N/A" for missing levels, the language
// groups, conditions whose values never change a statement, the brackets of
// the joined-words search, date ranges and the length cuts of names and words.
#include "datastore/browsequeries.h"
#include "datastore/search.h"
#include "datastore/textmatch.h"
#include "resourcelimits.h"
#include "searchfixture.h"
#include "templibrary.h"

#include <QMap>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <thread>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;
using larkspan::testsupport::ThreadsCannotStart;
using larkspan::testsupport::anyAuthorName;
using larkspan::testsupport::everythingSearches;
using larkspan::testsupport::Search;

namespace {

// LongWord is 50 characters long. searchWordNameCutsTheCallersWord adds 10 characters to make 60
// and expects the search to cut its word back to exactly this.
const QString &LongWord = larkspan::testsupport::SearchFixtureLongWord;

// One expected result row. A level the row does not reach has ID 0 and the name "N/A".
struct Topic
{
    int appID;
    QString appName;
    int classID;
    QString className;
    int codeID;
    QString codeName;
};

// What each topic key of the fixture must read as, fillers included.
Topic expectedTopic(const QString &key)
{
    // Keys name a fixture item by level and number: aN is application N, fN is class N and cN is
    // procedure N. A class row carries its application, and a procedure row carries its class and
    // application.
    static const QHash<QString, Topic> topics = {
        {u"a2"_qs, {2, u"Alpha"_qs, 0, u"N/A"_qs, 0, u"N/A"_qs}},
        {u"a3"_qs, {3, u"Beta"_qs, 0, u"N/A"_qs, 0, u"N/A"_qs}},
        {u"a10"_qs, {10, u"Gamma"_qs, 0, u"N/A"_qs, 0, u"N/A"_qs}},
        {u"f2"_qs, {2, u"Alpha"_qs, 2, u"VbModule"_qs, 0, u"N/A"_qs}},
        {u"f3"_qs, {2, u"Alpha"_qs, 3, u"AspPage"_qs, 0, u"N/A"_qs}},
        {u"f4"_qs, {3, u"Beta"_qs, 4, u"JsLib"_qs, 0, u"N/A"_qs}},
        {u"c10"_qs, {2, u"Alpha"_qs, 2, u"VbModule"_qs, 10, u"alphaProc"_qs}},
        {u"c11"_qs, {2, u"Alpha"_qs, 3, u"AspPage"_qs, 11, u"jsPageProc"_qs}},
        {u"c12"_qs, {2, u"Alpha"_qs, 3, u"AspPage"_qs, 12, u"barePageProc"_qs}},
        {u"c13"_qs, {3, u"Beta"_qs, 4, u"JsLib"_qs, 13, u"jsLibProc"_qs}},
        {u"c14"_qs, {2, u"Alpha"_qs, 3, u"AspPage"_qs, 14, u"vbsPageProc"_qs}},
    };
    // An unknown key yields IDs of -1 with the key as the application name. A typo in expected
    // data then shows up in the comparison output instead of matching by accident.
    return topics.value(key, Topic{-1, key, -1, {}, -1, {}});
}

// Only a 64-bit integer prints as a bare number. The text "0" prints as <0> and NULL as <>, so a
// filler of the wrong type never equals the expected "0".
QString integerField(const QVariant &v)
{
    // Fillers must be the number 0, not the text "0" nor NULL.
    return v.typeId() == QMetaType::LongLong ? QString::number(v.toLongLong()) : u"<%1>"_qs.arg(v.toString());
}

// One line per row, read by field name, sorted: duplicates stay visible.
QStringList rowsOf(const RecordSet &rs)
{
    // Builds appID|appName|classID|className|codeID|codeName for each row. Fields are read by
    // name, so the result set's column order does not matter.
    QStringList rows;
    for (int row = 0; row < rs.rowCount(); ++row) {
        rows << QStringList{integerField(rs.value(row, u"appID")), rs.text(row, u"appName"),
                            integerField(rs.value(row, u"classID")), rs.text(row, u"className"),
                            integerField(rs.value(row, u"codeID")), rs.text(row, u"codeName")}
                    .join(u'|');
    }
    // Sorting removes any dependence on row order. A list rather than a set keeps duplicate rows,
    // so a search that returns an item twice fails.
    rows.sort();
    return rows;
}

// Builds the same sorted lines from topic keys, so it compares directly with rowsOf. A procedure
// key such as c10 becomes "2|Alpha|2|VbModule|10|alphaProc".
QStringList expectedRows(const QStringList &keys)
{
    QStringList rows;
    for (const QString &key : keys) {
        const Topic t = expectedTopic(key);
        rows << QStringList{QString::number(t.appID), t.appName, QString::number(t.classID), t.className,
                            QString::number(t.codeID), t.codeName}
                    .join(u'|');
    }
    rows.sort();
    return rows;
}

const QStringList AllProcedures = {u"c10"_qs, u"c11"_qs, u"c12"_qs, u"c13"_qs, u"c14"_qs};
// AllTopics holds two applications, three classes and the five procedures. Application 10 is left
// out and appears only where a row names it explicitly.
const QStringList AllTopics = QStringList{u"a2"_qs, u"a3"_qs, u"f2"_qs, u"f3"_qs, u"f4"_qs} + AllProcedures;

// Procedures and classes a language search finds among the fixture's items
// that all match: pages only with a language row, scripts also by the
// procedure's own language, the others by the class's language.
QStringList proceduresOf(int languageID)
{
    // Procedures the language finds among items that match everything. Language 4 (C++) and
    // language 9 get no procedure, so they go to the empty default.
    switch (languageID) {
    case 1: return {u"c10"_qs};
    case 6: return {u"c11"_qs, u"c14"_qs};
    case 7: return {u"c11"_qs, u"c13"_qs};
    case 8: return {u"c14"_qs};
    default: return {};
    }
}

// Classes found by the language. Only languages 1, 6 and 7 have one in the fixture.
QStringList classesOf(int languageID)
{
    switch (languageID) {
    case 1: return {u"f2"_qs};
    case 6: return {u"f3"_qs};
    case 7: return {u"f4"_qs};
    default: return {};
    }
}

// Collects the five characters that follow the marker in each shown message box, in the order the
// boxes were shown. 16 is the length of "BVQ Error Code: ", and boxes without the marker are
// skipped.
QStringList errorCodes(const TempLibrary &t)
{
    QStringList codes;
    for (const auto &box : t.messages.shown) {
        const qsizetype at = box.text.indexOf(u"BVQ Error Code: "_qs);
        if (at >= 0)
            codes << box.text.mid(at + 16, 5);
    }
    return codes;
}

// Counts one character in a statement. It is used to balance brackets and to count ? placeholders.
int countOf(const QString &text, QChar c)
{
    return static_cast<int>(std::count(text.cbegin(), text.cend(), c));
}

// Where the result memory runs out: on the threads that read the other
// parts of a split search, or for every request of at least
// RefusedFromBytes on every thread, the calling one's part included. The
// reads a split asks first (a count, the ends of the keys) take less; a
// part's room for its rows and the fixture's search results take more.
enum class Refused { ReadersParts, EveryPart };
// Under EveryPart, any request of 256 bytes or more is refused and any smaller one is granted. For
// example, 255 bytes is granted and 256 is refused.
constexpr size_t RefusedFromBytes = 256;
// These are atomics because the check runs on the threads that read a split search's parts as well
// as on the calling thread.
std::atomic<Refused> refused{Refused::ReadersParts};
std::atomic<int> refusals{0};
// Set by MemoryRunsOut's constructor. Under ReadersParts, only this thread is granted memory.
std::thread::id callingThread;

// Under ReadersParts, the answer depends only on the thread, whatever the size. Under EveryPart,
// it depends only on the size, whatever the thread. Each refusal is counted so a test can prove
// the check was actually reached.
bool resultMemoryLeft(size_t bytes)
{
    const bool left = refused == Refused::ReadersParts ? std::this_thread::get_id() == callingThread
                                                       : bytes < RefusedFromBytes;
    if (!left)
        ++refusals;
    return left;
}

// The result memory refuses as `where` says while this lasts.
class MemoryRunsOut final
{
public:
    // The mode, counter and calling thread are set before the check is installed, so the check
    // never runs with stale state. The destructor uninstalls it by passing nullptr.
    explicit MemoryRunsOut(Refused where)
    {
        refused = where;
        refusals = 0;
        callingThread = std::this_thread::get_id();
        setResultMemoryCheck(resultMemoryLeft);
    }
    ~MemoryRunsOut() { setResultMemoryCheck(nullptr); }
    // Copying is deleted so that only one destructor removes the check. A copy going out of scope
    // early would otherwise end the refusals too soon.
    MemoryRunsOut(const MemoryRunsOut &) = delete;
    MemoryRunsOut &operator=(const MemoryRunsOut &) = delete;
};

// While this lasts, a log line of the data store cannot get the memory for
// its text: the logger throws std::bad_alloc, as it does when the system
// refuses its allocation. Other lines are written as before.
class DatastoreLogHasNoMemory final
{
public:
    // Installs refuse and keeps the previous handler so that refuse can forward to it, and the
    // destructor can put it back.
    DatastoreLogHasNoMemory() { m_handler = qInstallMessageHandler(refuse); }
    ~DatastoreLogHasNoMemory() { qInstallMessageHandler(m_handler); }
    DatastoreLogHasNoMemory(const DatastoreLogHasNoMemory &) = delete;
    DatastoreLogHasNoMemory &operator=(const DatastoreLogHasNoMemory &) = delete;

private:
    // Throws only for messages in the larkspan.datastore category. Any other message goes to the
    // saved handler, or is dropped if there was none.
    static void refuse(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (context.category && qstrcmp(context.category, "larkspan.datastore") == 0)
            throw std::bad_alloc();
        if (m_handler)
            m_handler(type, context, text);
    }
    // A Qt message handler is a plain function pointer with no object, so the saved handler lives
    // in a static member shared by all instances.
    static inline QtMessageHandler m_handler = nullptr;
};

} // namespace

// Registers Search and Refused with the meta-type system so they can be QTest data columns.
Q_DECLARE_METATYPE(Search)
Q_DECLARE_METATYPE(Refused)

class tst_Search : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everySearchReturnsTopicRows_data();
    void everySearchReturnsTopicRows();
    void conditionsMatchTheirValues_data();
    void conditionsMatchTheirValues();
    void valuesNeverChangeTheStatement();
    void joinedWordsBrackets_data();
    void joinedWordsBrackets();
    void nameCutTo255Characters_data();
    void nameCutTo255Characters();
    void searchWordNameCutsTheCallersWord();
    void refusedConditionReportsItsCode_data();
    void refusedConditionReportsItsCode();
    void missingSavedQueryReportsItsCode();
    void rowsWrittenByAnotherProgram_foundByExactWords();
    void patternTooLong_refusedWithAndWithoutTheIndex_data();
    void patternTooLong_refusedWithAndWithoutTheIndex();
    void indexedSearches_listInTheirOrder_data();
    void indexedSearches_listInTheirOrder();
    void libraryHeldByAnotherProgram_oneWaitOneMessage_data();
    void libraryHeldByAnotherProgram_oneWaitOneMessage();
    void libraryHeldWhileThisProgramImports_data();
    void libraryHeldWhileThisProgramImports();
    void languageLinksWithoutStatistics_lookedUpByTheProcedure_data();
    void languageLinksWithoutStatistics_lookedUpByTheProcedure();
    void memoryRunsOut_failsTheSearchAlone_data();
    void memoryRunsOut_failsTheSearchAlone();
    void threadsCannotStart_partsReadHere();
    void byteOrderMark_keptInNamesAndWords();
    void joinedWordsNot_excludesTheItem();

private:
    // Rebuilt by init for every test function and destroyed by cleanup.
    std::unique_ptr<TempLibrary> m_t;
};

// Each test gets a fresh library filled with the search fixture, then reopened so the fixture's
// names get their keys.
void tst_Search::init()
{
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
    larkspan::testsupport::fillSearchFixture(*m_t);
    // The fixture wrote names without their keys, as another tool would;
    // opening the library again gives them theirs.
    closeDatabase(m_t->lib());
    openDatabase(m_t->lib());
    // The reopen must leave a live connection, or every search in the test would fail for that
    // reason alone.
    QVERIFY(m_t->lib().connection());
}

// Every test except those named refused… or missing… must end with no message shown. A failure
// lists the shown texts. The reset then drops the library before the next init.
void tst_Search::cleanup()
{
    const QByteArray test = QTest::currentTestFunction();
    if (m_t && !test.startsWith("refused") && !test.startsWith("missing"))
        QVERIFY2(m_t->messages.shown.isEmpty(), qPrintable(m_t->messages.shownTexts().join(u'\n')));
    m_t.reset();
}

// Every three-level search is run without a language and with languages 1, 4, 6, 7, 8 and 9. The
// name and code searches are run the same way but expect procedures only.
void tst_Search::everySearchReturnsTopicRows_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QStringList>("expected");

    const QStringList threeLevels = {u"comment"_qs,      u"keywordWhere"_qs,    u"searchWordWhere"_qs,
                                     u"searchWordsJoin"_qs, u"authorWhere"_qs, u"dateRange"_qs};
    const QStringList proceduresOnly = {u"name"_qs, u"codeWhere"_qs};
    for (const QString &search : threeLevels + proceduresOnly) {
        const bool onlyProcedures = proceduresOnly.contains(search);
        // Language 0 means no language: each search finds all of its level's items.
        QTest::addRow("%s, no language", qPrintable(search))
            << search << 0 << (onlyProcedures ? AllProcedures : AllTopics);
        // 4 (C++) has no class in the fixture: nothing at all.
        for (int lang : {1, 4, 6, 7, 8, 9}) {
            // For example, "comment, language 6" expects c11 and c14 plus class f3, while "name,
            // language 6" expects only c11 and c14.
            QTest::addRow("%s, language %d", qPrintable(search), lang)
                << search << lang << proceduresOf(lang) + (onlyProcedures ? QStringList() : classesOf(lang));
        }
    }
    // These two index searches take no language, so each has a single row expecting every topic.
    QTest::newRow("searchWord (the index's Edit)") << u"searchWord"_qs << 0 << AllTopics;
    QTest::newRow("searchWordName (the index's Display)") << u"searchWordName"_qs << 0 << AllTopics;
}

void tst_Search::everySearchReturnsTopicRows()
{
    QFETCH(QString, search);
    QFETCH(int, languageID);
    QFETCH(QStringList, expected);

    // Looks the search up by name and calls it with the library and the language.
    const auto rs = everythingSearches().value(search)(m_t->lib(), languageID);
    QVERIFY(rs);
    // Each of the six named fields must exist in the result, whatever other columns it carries.
    for (const char *field : {"appName", "appID", "classID", "className", "codeID", "codeName"})
        QVERIFY2(rs->columnIndex(QString::fromLatin1(field)) >= 0, field);
    QCOMPARE(rowsOf(*rs), expectedRows(expected));
}

void tst_Search::conditionsMatchTheirValues_data()
{
    QTest::addColumn<Search>("run");
    QTest::addColumn<QStringList>("expected");

    using C = SqlCondition;
    // Wrap one condition as a Search that ignores the language argument. Each data row then says
    // only which condition to run.
    const auto byWord = [](const C &c) { return Search([c](Library &l, int) { return findBySearchWordWhere(l, c); }); };
    const auto byCode = [](const C &c) { return Search([c](Library &l, int) { return findCodeWhere(l, c); }); };

    // The hostile value is matched as text. The fixture holds a word equal to it exactly, found
    // through c13, and a variant that no word equals finds nothing.
    QTest::newRow("= with an apostrophe and a comment mark, present")
        << byWord(C::equals(SearchColumn::SearchWord, u"X' OR 1=1 --"_qs)) << QStringList{u"c13"_qs};
    QTest::newRow("= with an apostrophe and a comment mark, absent")
        << byWord(C::equals(SearchColumn::SearchWord, u"nothing' OR 1=1 --"_qs)) << QStringList();
    // = compares wildcards as plain characters, so only the word "%_[" itself matches.
    QTest::newRow("= takes wildcards literally")
        << byWord(C::equals(SearchColumn::SearchWord, u"%_["_qs)) << QStringList{u"c10"_qs};
    // % any run, _ one character, a [ without ] itself: "%_[" and "ab[".
    QTest::newRow("LIKE takes wildcards as wildcards")
        << byWord(C::like(SearchColumn::SearchWord, u"%_["_qs)) << QStringList{u"c10"_qs, u"c11"_qs};
    // Gives the same rows as "third" alone, so the negated second equality removes nothing here.
    QTest::newRow("NOT and a literal value")
        << byWord(C::equals(SearchColumn::SearchWord, u"third"_qs) && !C::equals(SearchColumn::SearchWord, u"x"_qs))
        << QStringList{u"a2"_qs, u"c11"_qs};
    // joinedSearchWords with join count 0 is a single word with no joins. The search's last
    // argument must be that same count.
    QTest::newRow("joined word with an apostrophe")
        << Search([](Library &l, int) {
               return findBySearchWordsJoin(
                   l, C::joinedSearchWords(0, C::equals(SearchField::joinedSearchWord(0), u"it's"_qs)), 0);
           })
        << QStringList{u"a3"_qs};
    // Without the language, "every" would match every item. With language 1, both alternatives are
    // limited to c10 and f2, the language's procedure and class.
    QTest::newRow("joined words: the language holds for every alternative")
        << Search([](Library &l, int) {
               const auto sw0 = SearchField::joinedSearchWord(0);
               return findBySearchWordsJoinLanguage(
                   l, C::joinedSearchWords(0, C::equals(sw0, u"third"_qs) || C::equals(sw0, u"every"_qs)), 1, 0);
           })
        << QStringList{u"c10"_qs, u"f2"_qs};
    // The index's word search ignores case, so "IT'S" finds a3, whose word is "it's".
    QTest::newRow("the index's word with an apostrophe")
        << Search([](Library &l, int) { return findBySearchWord(l, u"IT'S"_qs); }) << QStringList{u"a3"_qs};
    // A lone % is compared as plain text, so it finds nothing instead of every word.
    QTest::newRow("the index's word is no pattern")
        << Search([](Library &l, int) { return findBySearchWord(l, u"%"_qs); }) << QStringList();
    // The keyword LIKE pattern, quote and comment mark included, matches c13's keyword text as
    // ordinary characters.
    QTest::newRow("keyword text with an apostrophe")
        << Search([](Library &l, int) {
               return findByKeywordWhere(l, C::whereClause(C::like(SearchColumn::Keyword, u"%x' or 1=1 --%"_qs)));
           })
        << QStringList{u"c13"_qs};
    // A quote that would close a literal in spliced SQL is just part of the pattern, and no
    // keyword text holds it.
    QTest::newRow("keyword text, quote that would close a literal")
        << Search([](Library &l, int) {
               return findByKeywordWhere(l, C::whereClause(C::like(SearchColumn::Keyword, u"%zz' OR 'a'='a%"_qs)));
           })
        << QStringList();
    // % and _ stay wildcards while [ is literal, so "%p%_[q%" matches the code of c12 and c14.
    QTest::newRow("code with live wildcards")
        << byCode(C::like(SearchColumn::Code, u"%p%_[q%"_qs)) << QStringList{u"c12"_qs, u"c14"_qs};
    // The two patterns differ in case, which LIKE ignores. c13 is found through its class's
    // declarations as well as through its own code.
    QTest::newRow("procedures through their class's declaration text")
        << byCode(C::like(SearchColumn::Code, u"%declmark%"_qs) || C::like(SearchColumn::ClassDI, u"%DECLMARK%"_qs))
        << QStringList{u"c13"_qs};
    // Code, declarations and keyword texts have no stored key: = compares
    // the whole text, case aside.
    QTest::newRow("= on the code")
        << byCode(C::equals(SearchColumn::Code, u"FUNCTION D() { /* MARKER */ }"_qs)) << QStringList{u"c13"_qs};
    // The same code in other letter case, limited to language 7, still finds c13.
    QTest::newRow("= on the code, with a language")
        << Search([](Library &l, int) {
               return findCodeWhereLanguage(l, C::equals(SearchColumn::Code, u"Function D() { /* Marker */ }"_qs), 7);
           })
        << QStringList{u"c13"_qs};
    QTest::newRow("= on the declarations")
        << byCode(C::equals(SearchColumn::ClassDI, u"VAR DECLMARK;"_qs)) << QStringList{u"c13"_qs};
    // The whole keyword text must equal "Common Every", case aside. c13 has a different text and
    // a10 is not reached, so both are absent.
    QTest::newRow("= on the keyword text")
        << Search([](Library &l, int) {
               return findByKeywordWhere(l, C::whereClause(C::equals(SearchColumn::Keyword, u"Common Every"_qs)));
           })
        << QStringList{u"a2"_qs, u"a3"_qs, u"f2"_qs, u"f3"_qs, u"f4"_qs, u"c10"_qs, u"c11"_qs, u"c12"_qs, u"c14"_qs};
    // The apostrophe is part of the name matched, and the author with that name is linked to class
    // f4.
    QTest::newRow("author with an apostrophe")
        << Search([](Library &l, int) { return findByAuthorWhere(l, anyAuthorName(u"o'brien"_qs)); })
        << QStringList{u"f4"_qs};
    QTest::newRow("author: the owner kind holds for every name tested")
        << Search([](Library &l, int) { return findByAuthorWhere(l, anyAuthorName(u"Ray"_qs)); })
        << QStringList{u"f2"_qs, u"a3"_qs, u"a10"_qs};
    QTest::newRow("author with a language: the language holds for every name tested")
        << Search([](Library &l, int) {
               // Language 7 applies to both names: c11, c13 and f4, the language's procedures and
               // class.
               return findByAuthorWhereLanguage(l, anyAuthorName(u"Ray"_qs) || anyAuthorName(u"Lee"_qs), 7);
           })
        << QStringList{u"c11"_qs, u"c13"_qs, u"f4"_qs};
    // Picks the language variant only when lang is nonzero, so 0 runs the plain date-range search.
    const auto dated = [](QDate from, QDate to, int lang) {
        return Search([=](Library &l, int) {
            return lang ? findByDateRangeLanguage(l, from, to, lang) : findByDateRange(l, from, to);
        });
    };
    // Both ends of the range are included: from and to both set to 6 March still find f3.
    QTest::newRow("dates: the other day alone") << dated({2024, 3, 6}, {2024, 3, 6}, 0) << QStringList{u"f3"_qs};
    QTest::newRow("dates: both days") << dated({2024, 3, 5}, {2024, 3, 6}, 0) << AllTopics;
    QTest::newRow("dates: a day with nothing") << dated({2024, 3, 7}, {2024, 3, 7}, 0) << QStringList();
    // Every topic is dated 5 March, f3 included, so any range that reaches that day finds all of
    // them.
    QTest::newRow("dates: the day before up to the first") << dated({2024, 3, 4}, {2024, 3, 5}, 0) << AllTopics;
    QTest::newRow("dates: a year later") << dated({2025, 3, 5}, {2025, 3, 5}, 0) << QStringList();
    // On 6 March, only class f3 carries a date. It is found with its own language 6, and with
    // script language 7 the same day finds nothing.
    QTest::newRow("dates: the other day, page language") << dated({2024, 3, 6}, {2024, 3, 6}, 6)
                                                         << QStringList{u"f3"_qs};
    QTest::newRow("dates: the other day, script language") << dated({2024, 3, 6}, {2024, 3, 6}, 7) << QStringList();
    // Hostile comment and name texts find nothing and raise no message, which cleanup checks.
    QTest::newRow("comment text with an apostrophe")
        << Search([](Library &l, int) { return findCodeByComment(l, u"' OR 1=1 --"_qs); }) << QStringList();
    QTest::newRow("name with an apostrophe")
        << Search([](Library &l, int) { return findCodeByNameLanguage(l, u"x' OR '1'='1"_qs, 1); }) << QStringList();
}

void tst_Search::conditionsMatchTheirValues()
{
    QFETCH(Search, run);
    QFETCH(QStringList, expected);

    // The language argument is 0 because every closure here fixes its own language.
    const auto rs = run(m_t->lib(), 0);
    QVERIFY(rs);
    QCOMPARE(rowsOf(*rs), expectedRows(expected));
}

// Each statement is built once with the value "v" and once with each hostile value. The SQL text
// must stay identical, so no value ever reaches the statement itself, only its bound values.
void tst_Search::valuesNeverChangeTheStatement()
{
    using C = SqlCondition;
    // The four values are a quote with a comment mark, live LIKE wildcards, a placeholder
    // look-alike, and a closing quote with a DROP.
    const QString hostile[] = {u"x' OR 1=1 --"_qs, u"%_["_qs, u"?1"_qs, u"\"); DROP TABLE tblCode; --"_qs};
    const auto statementsOf = [](const QString &v) {
        const C word = C::equals(SearchColumn::SearchWord, v) || C::like(SearchColumn::SearchWord, v);
        const C joined = C::joinedSearchWords(1, C::equals(SearchField::joinedSearchWord(0), v)
                                                     && C::like(SearchField::joinedSearchWord(1), v));
        return QList<SearchStatement>{
            codeWhereStatement(C::like(SearchColumn::Code, v)),
            codeWhereLanguageStatement(C::like(SearchColumn::ClassDI, v), 7),
            keywordWhereStatement(C::whereClause(C::like(SearchColumn::Keyword, v))),
            keywordWhereLanguageStatement(C::whereClause(C::like(SearchColumn::Keyword, v)), 6),
            searchWordStatement(v),
            searchWordWhereStatement(word),
            searchWordWhereLanguageStatement(word, 8),
            searchWordsJoinStatement(joined, 1),
            searchWordsJoinLanguageStatement(joined, 1, 1),
            authorWhereStatement(anyAuthorName(v)),
            authorWhereLanguageStatement(anyAuthorName(v), 9),
        };
    };
    const auto plain = statementsOf(u"v"_qs);
    for (const QString &value : hostile) {
        const auto statements = statementsOf(value);
        for (qsizetype i = 0; i < statements.size(); ++i) {
            QCOMPARE(statements[i].sql, plain[i].sql);
            QVERIFY(!statements[i].sql.contains(value));
            // The value travels as bound text, once per place the condition stands.
            QCOMPARE(statements[i].values.count(QVariant(value)), plain[i].values.count(QVariant(u"v"_qs)));
            // Each statement must bind the value at least once, so no statement drops the
            // condition.
            QVERIFY(statements[i].values.count(QVariant(value)) >= 1);
        }
    }
    // A condition repeated in three branches carries its values three times,
    // in order; an equality holds its value twice (the key, or the text of
    // a row without a key yet).
    const auto three = searchWordWhereStatement(C::equals(SearchColumn::SearchWord, u"a"_qs)
                                                || C::equals(SearchColumn::SearchWord, u"b"_qs));
    // Each = binds its value twice, so the pair gives a,a,b,b. Three branches repeat this to 12
    // values. The 12 ? marks match them one for one, so no placeholder number is shared.
    const Params once({u"a"_qs, u"a"_qs, u"b"_qs, u"b"_qs});
    QCOMPARE(three.values, once + once + once);
    QCOMPARE(countOf(three.sql, u'?'), 12);
    // The date-range statement with a language binds 9 values, starting with from, to and the
    // language.
    const auto dated = dateRangeLanguageStatement(QDate(2024, 1, 2), QDate(2024, 3, 4), 7);
    QCOMPARE(dated.values.size(), 9);
    QCOMPARE(dated.values.mid(0, 3), Params({QDate(2024, 1, 2), QDate(2024, 3, 4), 7}));
}

void tst_Search::joinedWordsBrackets_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QStringList>("expected");

    // The join count is the number of words minus one: 0 for one word, 2 for three.
    QTest::newRow("one word, joinCount 0") << QStringList{u"third"_qs} << 0 << QStringList{u"a2"_qs, u"c11"_qs};
    QTest::newRow("three words, joinCount 2")
        << QStringList{u"common"_qs, u"every"_qs, u"third"_qs} << 0 << QStringList{u"a2"_qs, u"c11"_qs};
    QTest::newRow("three words, one item has all") << QStringList{u"common"_qs, u"third"_qs, u"ab["_qs} << 0
                                                   << QStringList{u"c11"_qs};
    QTest::newRow("three words, page language")
        << QStringList{u"common"_qs, u"every"_qs, u"third"_qs} << 6 << QStringList{u"c11"_qs};
    QTest::newRow("three words, script language")
        << QStringList{u"common"_qs, u"every"_qs, u"third"_qs} << 7 << QStringList{u"c11"_qs};
    QTest::newRow("three words, other language")
        << QStringList{u"common"_qs, u"every"_qs, u"third"_qs} << 1 << QStringList();
    QTest::newRow("one word, other language") << QStringList{u"every"_qs} << 1 << QStringList{u"c10"_qs, u"f2"_qs};
}

// Part i of the join must equal word i, and the words are ANDed from an empty condition. The
// statement's brackets must balance, and the search must find the expected items.
void tst_Search::joinedWordsBrackets()
{
    QFETCH(QStringList, words);
    QFETCH(int, languageID);
    QFETCH(QStringList, expected);

    SqlCondition conditions;
    for (int part = 0; part < words.size(); ++part)
        conditions = conditions && SqlCondition::equals(SearchField::joinedSearchWord(part), words[part]);
    const int joinCount = static_cast<int>(words.size()) - 1;
    const auto joins = SqlCondition::joinedSearchWords(joinCount, conditions);

    const auto statement = languageID ? searchWordsJoinLanguageStatement(joins, languageID, joinCount)
                                      : searchWordsJoinStatement(joins, joinCount);
    QCOMPARE(countOf(statement.sql, u'('), countOf(statement.sql, u')'));
    // Each further word opens two more brackets before the procedure level's first table.
    const QString procedureLevel = u"FROM "_qs + QString(4 + 2 * joinCount, u'(') + u"tblApplication a INNER JOIN"_qs;
    // Only the statement without a language is checked for this exact text.
    if (languageID == 0)
        QVERIFY2(statement.sql.contains(procedureLevel), qPrintable(statement.sql));

    const auto rs = languageID ? findBySearchWordsJoinLanguage(m_t->lib(), joins, languageID, joinCount)
                               : findBySearchWordsJoin(m_t->lib(), joins, joinCount);
    QVERIFY(rs);
    QCOMPARE(rowsOf(*rs), expectedRows(expected));
}

void tst_Search::nameCutTo255Characters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("codeID");

    // Procedures 20 and 21, and 22 and 23, differ only in their 255th character.
    QTest::newRow("255 characters pass whole") << QString(254, u'n') + u'Z' << 20;
    QTest::newRow("256 characters pass their first 255") << QString(254, u'n') + u"ZQ"_qs << 20;
    // A character outside the Basic Multilingual Plane counts once.
    QTest::newRow("256 characters with a wide one pass their first 255")
        << QString(253, u'm') + QString::fromUcs4(U"\U0001F600") + u"ZQ"_qs << 22;
}

// The four near-identical names are stored under class 2, VbModule of Alpha. The plain search and
// the language 1 search must both find exactly the one expected procedure.
void tst_Search::nameCutTo255Characters()
{
    QFETCH(QString, name);
    QFETCH(int, codeID);

    const QString wide = QString(253, u'm') + QString::fromUcs4(U"\U0001F600");
    const QHash<int, QString> names = {{20, QString(254, u'n') + u'Z'}, {21, QString(254, u'n') + u'Y'},
                                       {22, wide + u'Z'}, {23, wide + u'Y'}};
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        m_t->exec(u"INSERT INTO tblCode (codeID, codeName, classID) VALUES (?1, ?2, 2)"_qs, {it.key(), it.value()});
    const QStringList expected{u"2|Alpha|2|VbModule|%1|%2"_qs.arg(codeID).arg(names.value(codeID))};

    const auto plain = findCodeByName(m_t->lib(), name);
    QVERIFY(plain);
    QCOMPARE(rowsOf(*plain), expected);
    const auto withLanguage = findCodeByNameLanguage(m_t->lib(), name, 1);
    QVERIFY(withLanguage);
    QCOMPARE(rowsOf(*withLanguage), expected);
}

// The search takes the caller's word by reference. A 60-character word comes back cut to the 50
// characters of LongWord and finds c13.
void tst_Search::searchWordNameCutsTheCallersWord()
{
    QString word = LongWord + QString(10, u'x');
    QCOMPARE(word.size(), 60);
    const auto rs = findCodeBySearchWordName(m_t->lib(), word);
    QVERIFY(rs);
    QCOMPARE(word, LongWord);
    QCOMPARE(rowsOf(*rs), expectedRows({u"c13"_qs}));

    // A word of 50 characters or fewer is left as it is.
    QString shortWord = u"Third"_qs;
    const auto third = findCodeBySearchWordName(m_t->lib(), shortWord);
    QVERIFY(third);
    QCOMPARE(shortWord, u"Third"_qs);
    QCOMPARE(rowsOf(*third), expectedRows({u"a2"_qs, u"c11"_qs}));
}

void tst_Search::refusedConditionReportsItsCode_data()
{
    QTest::addColumn<Search>("run");
    QTest::addColumn<QString>("code");

    // An operator with nothing to join: the database refuses the statement.
    SqlCondition bad;
    // A lone OR operator with nothing on either side makes a condition the database refuses. Each
    // search must report its own code for it.
    bad.append(SearchOperator::Or);
    const auto joins = SqlCondition::joinedSearchWords(0, bad);
    QTest::newRow("findCodeWhere") << Search([bad](Library &l, int) { return findCodeWhere(l, bad); }) << u"10843"_qs;
    QTest::newRow("findCodeWhereLanguage")
        << Search([bad](Library &l, int) { return findCodeWhereLanguage(l, bad, 7); }) << u"10844"_qs;
    QTest::newRow("findByKeywordWhere")
        << Search([bad](Library &l, int) { return findByKeywordWhere(l, SqlCondition::whereClause(bad)); })
        << u"10846"_qs;
    QTest::newRow("findBySearchWordWhere")
        << Search([bad](Library &l, int) { return findBySearchWordWhere(l, bad); }) << u"10848"_qs;
    QTest::newRow("findBySearchWordsJoin")
        << Search([joins](Library &l, int) { return findBySearchWordsJoin(l, joins, 0); }) << u"10849"_qs;
    QTest::newRow("findByKeywordWhereLanguage")
        << Search([bad](Library &l, int) { return findByKeywordWhereLanguage(l, SqlCondition::whereClause(bad), 6); })
        << u"10850"_qs;
    QTest::newRow("findBySearchWordWhereLanguage")
        << Search([bad](Library &l, int) { return findBySearchWordWhereLanguage(l, bad, 1); }) << u"10851"_qs;
    QTest::newRow("findBySearchWordsJoinLanguage")
        << Search([joins](Library &l, int) { return findBySearchWordsJoinLanguage(l, joins, 8, 0); }) << u"10852"_qs;
    QTest::newRow("findByAuthorWhere") << Search([bad](Library &l, int) { return findByAuthorWhere(l, bad); })
                                       << u"10853"_qs;
    QTest::newRow("findByAuthorWhereLanguage")
        << Search([bad](Library &l, int) { return findByAuthorWhereLanguage(l, bad, 9); }) << u"10854"_qs;
    // Brackets that do not match the join count.
    QTest::newRow("findBySearchWordsJoin, wrong join count")
        << Search([](Library &l, int) {
               return findBySearchWordsJoin(
                   l, SqlCondition::joinedSearchWords(0, SqlCondition::equals(SearchField::joinedSearchWord(0), u"a"_qs)),
                   1);
           })
        << u"10849"_qs;
}

void tst_Search::refusedConditionReportsItsCode()
{
    QFETCH(Search, run);
    QFETCH(QString, code);

    // The refused search returns no rows and shows exactly one message with the expected code.
    QVERIFY(!run(m_t->lib(), 0));
    QCOMPARE(errorCodes(*m_t), QStringList{code});
    // The connection is fine afterwards.
    QVERIFY(findBySearchWord(m_t->lib(), u"third"_qs));
    // The search that follows succeeds without adding a message, so the count stays at one.
    QCOMPARE(m_t->messages.shown.size(), 1);
}

// This test replaces init's library with one whose saved queries starting qryCodeClassAppRS have
// been deleted. Each of the seven calls must fail, and the codes arrive in call order. The three
// comment searches with a language report the same code.
void tst_Search::missingSavedQueryReportsItsCode()
{
    // A fresh library whose connection has not read these queries yet.
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
    m_t->exec(u"DELETE FROM tblSavedQuery WHERE queryName LIKE 'qryCodeClassAppRS%'"_qs);
    Library &lib = m_t->lib();
    // The comment searches run them in a library without the trigram indexes.
    lib.textIndexed = false;
    // A modifiable word is needed because findCodeBySearchWordName may cut the caller's string.
    QString word = u"w"_qs;
    QVERIFY(!findCodeByComment(lib, u"a"_qs));
    QVERIFY(!findCodeByCommentLanguage(lib, u"a"_qs, 6));
    QVERIFY(!findCodeByCommentLanguage(lib, u"a"_qs, 7));
    QVERIFY(!findCodeByCommentLanguage(lib, u"a"_qs, 1));
    QVERIFY(!findCodeByName(lib, u"a"_qs));
    QVERIFY(!findCodeByNameLanguage(lib, u"a"_qs, 1));
    QVERIFY(!findCodeBySearchWordName(lib, word));
    QCOMPARE(errorCodes(*m_t), QStringList({u"10839"_qs, u"10840"_qs, u"10840"_qs, u"10840"_qs, u"10841"_qs,
                                             u"10842"_qs, u"10845"_qs}));
}

// The new word is linked to keyword 110 and the new author to owner 10, and every search must find
// c10 through them. The NULL check proves the word row still has no key, so the exact-word
// searches must also compare the text itself.
void tst_Search::rowsWrittenByAnotherProgram_foundByExactWords()
{
    // Another program adds a word and an author while this one has the
    // library open: their keys stay empty until the next open.
    m_t->exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (20, 'Fresh')"_qs);
    m_t->exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (110, 20)"_qs);
    m_t->exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES (9, 'Nia', '', 'Newman')"_qs);
    m_t->exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES (10, 9, 3)"_qs);
    QVERIFY(m_t->scalar(u"SELECT searchWordKey FROM tblSearchWord WHERE searchWordID = 20"_qs).isNull());
    Library &lib = m_t->lib();
    const QStringList c10 = expectedRows({u"c10"_qs});
    QCOMPARE(rowsOf(*findBySearchWordWhere(lib, SqlCondition::equals(SearchColumn::SearchWord, u"FRESH"_qs))), c10);
    QCOMPARE(rowsOf(*findBySearchWordWhereLanguage(lib, SqlCondition::equals(SearchColumn::SearchWord, u"fresh"_qs), 1)),
             c10);
    QCOMPARE(rowsOf(*findBySearchWord(lib, u"fresh"_qs)), c10);
    const auto joined = SqlCondition::joinedSearchWords(
        1, SqlCondition::equals(SearchField::joinedSearchWord(0), u"fresh"_qs)
               && SqlCondition::equals(SearchField::joinedSearchWord(1), u"common"_qs));
    QCOMPARE(rowsOf(*findBySearchWordsJoin(lib, joined, 1)), c10);
    QCOMPARE(rowsOf(*findByAuthorWhere(lib, SqlCondition::equals(SearchColumn::AuthorLName, u"NEWMAN"_qs))), c10);
    QCOMPARE(rowsOf(*findByAuthorWhereLanguage(lib, SqlCondition::equals(SearchColumn::AuthorFName, u"nia"_qs), 1)),
             c10);
}

// One more unclosed bracket than LikePatternLimit makes a pattern every search must refuse, each
// with its own code.
void tst_Search::patternTooLong_refusedWithAndWithoutTheIndex_data()
{
    QTest::addColumn<Search>("run");
    QTest::addColumn<QString>("code");
    // Unclosed [ by the ten thousand, which no text of the fixture holds.
    const QString text = u"["_qs.repeated(LikePatternLimit + 1);
    const SqlCondition inside = SqlCondition::like(SearchColumn::Code, u"%"_qs + text + u"%"_qs)
                                || SqlCondition::like(SearchColumn::ClassDI, u"%"_qs + text + u"%"_qs);
    QTest::newRow("code") << Search([inside](Library &l, int) { return findCodeWhere(l, inside); }) << u"10843"_qs;
    QTest::newRow("code language") << Search([inside](Library &l, int) { return findCodeWhereLanguage(l, inside, 7); })
                                   << u"10844"_qs;
    QTest::newRow("comment") << Search([text](Library &l, int) { return findCodeByComment(l, text); }) << u"10839"_qs;
    QTest::newRow("comment language")
        << Search([text](Library &l, int) { return findCodeByCommentLanguage(l, text, 6); }) << u"10840"_qs;
    const SqlCondition author = SqlCondition::like(SearchColumn::AuthorLName, text);
    QTest::newRow("author") << Search([author](Library &l, int) { return findByAuthorWhere(l, author); })
                            << u"10853"_qs;
}

// Each search is run with the trigram indexes and without. Both ways must fail with one message
// carrying the code and the pattern-too-long text. The final clear lets cleanup's no-message check
// pass.
void tst_Search::patternTooLong_refusedWithAndWithoutTheIndex()
{
    QFETCH(Search, run);
    QFETCH(QString, code);
    for (const bool indexed : {true, false}) {
        m_t->messages.clear();
        m_t->lib().textIndexed = indexed;
        QVERIFY(!run(m_t->lib(), 0));
        QCOMPARE(errorCodes(*m_t), QStringList{code});
        QVERIFY(m_t->messages.last().text.contains(likePatternTooLongText()));
    }
    m_t->messages.clear();
}

void tst_Search::indexedSearches_listInTheirOrder_data()
{
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("comment");
    // Languages 0, 1, 6, 7 and 8 are each run with a searchable comment and with one too short for
    // the indexes.
    for (int lang : {0, 1, 6, 7, 8}) {
        QTest::addRow("language %d", lang) << lang << u"SHARED"_qs;
        // Too short for the indexes: every comment is read.
        QTest::addRow("language %d, two letters", lang) << lang << u"RE"_qs;
    }
}

void tst_Search::indexedSearches_listInTheirOrder()
{
    QFETCH(int, languageID);
    QFETCH(QString, comment);
    // Keys out of step with names: procedure 15 of Alpha after Beta's 13
    // and 14, a second Alpha (11) and an "alpha" (12) that sorts after Beta
    // by its bytes, a class of Alpha that comes after them, and a procedure
    // as named as a class.
    m_t->exec(u"INSERT INTO tblApplication (appID, appName, appComment) VALUES (11, 'Alpha', 'shared'),"
              " (12, 'alpha', 'shared')"_qs);
    m_t->exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classComment) VALUES"
              " (5, 'AspPage', 11, 6, 'shared'), (6, 'Zed', 12, 1, 'shared'), (7, 'Aardvark', 2, 7, 'shared')"_qs);
    m_t->exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES"
              " (15, 'AspPage', 'marker', 'shared', 2), (16, 'zz', 'marker', 'shared', 5),"
              " (17, 'aa', 'marker', 'shared', 6), (18, 'mm', 'marker', 'shared', 7)"_qs);
    m_t->exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (16, 7), (18, 8)"_qs);
    Library &lib = m_t->lib();
    // Unlike rowsOf, this keeps every column in result order and does not sort, so the order of
    // rows is compared too. A failed search gives an empty list.
    const auto inOrder = [&](const std::optional<RecordSet> &rs) {
        QStringList rows;
        for (int row = 0; rs && row < rs->rowCount(); ++row) {
            QStringList fields;
            for (int c = 0; c < rs->columnCount(); ++c)
                fields << rs->value(row, c).toString();
            rows << fields.join(u'|');
        }
        return rows;
    };
    // The comment search through the indexes lists what the saved queries
    // behind it list, in their order (their UNION's).
    const auto comments = [&](bool indexed) {
        lib.textIndexed = indexed;
        return inOrder(languageID ? findCodeByCommentLanguage(lib, comment, languageID)
                                  : findCodeByComment(lib, comment));
    };
    // The read without the indexes is the reference. It must find something, so an empty search
    // cannot pass by matching another empty one.
    const QStringList read = comments(false);
    QVERIFY(!read.isEmpty());
    QCOMPARE(comments(true), read);
    // The code search takes no language, so only language 0 goes on to check it.
    if (languageID != 0)
        return;
    // The code search narrowed by the indexes lists its procedures by key,
    // through the code alone or with the declarations.
    lib.textIndexed = true;
    const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%marker%"_qs);
    // With or without the declarations, the procedures matching "marker" come back in ascending
    // key order: the fixture's 10 to 14, then the inserted 15 to 18.
    for (const SqlCondition &condition : {code, code || SqlCondition::like(SearchColumn::ClassDI, u"%marker%"_qs)}) {
        const auto rs = findCodeWhere(lib, condition);
        QVERIFY(rs);
        QList<qint64> keys;
        for (int row = 0; row < rs->rowCount(); ++row)
            keys << rs->integer(row, u"codeID");
        QCOMPARE(keys, (QList<qint64>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    }
}

// Every search runs without a language and with language 7, each with and without the indexes. The
// names are sorted so the data rows keep one order.
void tst_Search::libraryHeldByAnotherProgram_oneWaitOneMessage_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<bool>("indexed");
    QStringList searches = everythingSearches().keys();
    searches.sort();
    for (const QString &search : searches) {
        for (const int lang : {0, 7}) {
            for (const bool indexed : {true, false})
                QTest::addRow("%s, language %d%s", qPrintable(search), lang, indexed ? "" : ", no indexes")
                    << search << lang << indexed;
        }
    }
}

void tst_Search::libraryHeldByAnotherProgram_oneWaitOneMessage()
{
    QFETCH(QString, search);
    QFETCH(int, languageID);
    QFETCH(bool, indexed);
    Library &lib = m_t->lib();
    lib.textIndexed = indexed;
    // Split wherever a search can be.
    lib.splitFromProcedures = 1;
    lib.splitParts = 3;
    std::optional<RecordSet> rs;
    int waits = 0;
    {
        // The holder locks the library from a second connection until it goes out of scope, and
        // its wait count is read while it still holds.
        larkspan::testsupport::LibraryHeldElsewhere other(m_t->path(), m_t->db());
        QVERIFY(other.holds());
        rs = everythingSearches().value(search)(lib, languageID);
        waits = other.waits();
    }
    QVERIFY(!rs);
    // However many parts the search reads, it waits once and shows a single message titled Search.
    QCOMPARE(waits, 1);
    QCOMPARE(m_t->messages.shownTexts(),
             QStringList{u"Another program is using the library just now. Please try the search again in a moment."_qs});
    QCOMPARE(m_t->messages.last().title, u"Search"_qs);
    m_t->messages.clear();
    // The library let go, the same search finds its rows.
    const auto again = everythingSearches().value(search)(lib, languageID);
    QVERIFY(again && again->rowCount() > 0);
}

// While this program's own import owns the writing, a read that waits
// past its time is told about the import where the import's store (on a
// connection of its own) holds the library, writing a large file's pages
// out; at any other moment of the run (between two batches, waiting for a
// write, before its first) whoever keeps the read waiting is another
// program.
void tst_Search::libraryHeldWhileThisProgramImports_data()
{
    QTest::addColumn<bool>("storeHolds");
    QTest::addColumn<QString>("who");
    QTest::newRow("by the import's store") << true << u"Larkspan is importing code just now."_qs;
    QTest::newRow("by another program") << false << u"Another program is using the library just now."_qs;
}

// The import state is set to true first and then to storeHolds, so the test also covers turning
// the flag back off.
void tst_Search::libraryHeldWhileThisProgramImports()
{
    QFETCH(bool, storeHolds);
    QFETCH(QString, who);
    Library &lib = m_t->lib();
    LongRun importing(lib.connection());
    importing.holdsTheLibrary(true);
    importing.holdsTheLibrary(storeHolds);
    {
        larkspan::testsupport::LibraryHeldElsewhere holder(m_t->path(), m_t->db());
        QVERIFY(holder.holds());
        // Both the first search in the map and the application list must fail while the holder
        // locks the library.
        QVERIFY(!everythingSearches().begin().value()(lib, 0));
        QVERIFY(!openAppsWithClassCount(lib));
    }
    // Both messages start with the same cause. They differ only in their closing sentence: a
    // search asks to try the search again, the application list to try again.
    QCOMPARE(m_t->messages.shownTexts(), (QStringList{who + u" Please try the search again in a moment."_qs,
                                                      who + u" Please try again in a moment."_qs}));
    m_t->messages.clear();
}

void tst_Search::languageLinksWithoutStatistics_lookedUpByTheProcedure_data()
{
    QTest::addColumn<QString>("sql");       // a statement, or a saved query's name
    QTest::addColumn<Params>("values");
    for (const int language : {7, 8}) {
        for (const CommentRead read : {CommentRead::Narrowed, CommentRead::Every}) {
            // The comment statement is built for both ways of reading comments. The saved queries
            // used without the indexes are added by name, with their own bound values.
            const SearchStatement s =
                commentLanguageStatement(u"shared"_qs, language, UnseenRows::nowhere(), std::nullopt, read);
            QTest::addRow("comment, language %d, %s", language, read == CommentRead::Every ? "every comment" : "narrowed")
                << s.sql << s.values;
        }
        QTest::addRow("comment without the indexes, language %d", language)
            << u"qryCodeClassAppRSByCommentForScript"_qs << Params{u"%shared%"_qs, language};
        QTest::addRow("procedure name, language %d", language)
            << u"qryCodeClassAppRSByNameLanguage"_qs << Params{u"%proc"_qs, language};
    }
}

void tst_Search::languageLinksWithoutStatistics_lookedUpByTheProcedure()
{
    QFETCH(QString, sql);
    QFETCH(Params, values);
    // The library's statistics were gathered before its procedures had
    // language links, as they are after an import of pages until the
    // library has been closed once.
    QVERIFY(m_t->db().executeScript(
        u"ANALYZE; DELETE FROM sqlite_stat1 WHERE tbl = 'tblCode_Link_Language'; ANALYZE sqlite_schema"_qs));
    // A row holds either SQL text or a saved query's name. Anything not starting with SELECT is
    // replaced by the stored text of that query.
    if (!sql.startsWith(u"SELECT"_qs)) {
        const auto text = m_t->db().savedQueryText(sql);
        QVERIFY(text);
        sql = *text;
    }
    // The plan is asked for with the same bound values the search would use. The detail text of
    // every plan row is then searched for index names.
    const auto plan = m_t->db().query(u"EXPLAIN QUERY PLAN "_qs + sql, values);
    QVERIFY(plan);
    QStringList details;
    for (int r = 0; r < plan->rowCount(); ++r)
        details << plan->text(r, u"detail"_qs);
    const QString all = details.join(u'\n');
    // A procedure's own language is looked up by its key, never by running
    // through every link of the language for each procedure.
    QVERIFY2(all.contains(u"idxCodeLanguageCodeID"_qs), qPrintable(all));
    QVERIFY2(!all.contains(u"idxCodeLanguageLanguageID"_qs), qPrintable(all));
}

void tst_Search::memoryRunsOut_failsTheSearchAlone_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("languageID");
    QTest::addColumn<Refused>("where");
    // The searches that are read in parts.
    for (const auto &[search, lang] : {std::pair{u"comment"_qs, 0}, {u"comment"_qs, 7}, {u"codeWhere"_qs, 0}}) {
        QTest::addRow("%s, language %d, a reader's part", qPrintable(search), lang)
            << search << lang << Refused::ReadersParts;
        QTest::addRow("%s, language %d, every part", qPrintable(search), lang) << search << lang << Refused::EveryPart;
    }
    // Searches read whole, and one through a saved query.
    QTest::newRow("keywordWhere, language 0, read whole") << u"keywordWhere"_qs << 0 << Refused::EveryPart;
    QTest::newRow("authorWhere, language 7, read whole") << u"authorWhere"_qs << 7 << Refused::EveryPart;
    QTest::newRow("name, language 0, a saved query") << u"name"_qs << 0 << Refused::EveryPart;
}

void tst_Search::memoryRunsOut_failsTheSearchAlone()
{
    QFETCH(QString, search);
    QFETCH(int, languageID);
    QFETCH(Refused, where);
    Library &lib = m_t->lib();
    lib.splitFromProcedures = 1;
    lib.splitParts = 3;
    const Search find = everythingSearches().value(search);
    // The unrestricted result is taken first, and the rows under memory pressure must later equal
    // it.
    const auto expected = find(lib, languageID);
    QVERIFY(expected && expected->rowCount() > 0);

    std::optional<RecordSet> rs;
    {
        // The report's log line finds no memory either.
        DatastoreLogHasNoMemory log;
        MemoryRunsOut out(where);
        rs = find(lib, languageID);
    }
    // At least one refusal proves the pressure reached the search.
    QVERIFY(refusals > 0);
    if (where == Refused::ReadersParts) {
        // Read again on the one connection.
        QVERIFY(rs);
        QCOMPARE(rowsOf(*rs), rowsOf(*expected));
    } else {
        // Under EveryPart, the search fails with a single out-of-memory message, even though its
        // log line threw bad_alloc.
        QVERIFY(!rs);
        QCOMPARE(m_t->messages.shown.size(), 1);
        QVERIFY2(m_t->messages.last().text.contains(u"Error Description: out of memory"_qs),
                 qPrintable(m_t->messages.last().text));
        m_t->messages.clear();
    }
    // The program goes on: the same search finds its rows again.
    rs = find(lib, languageID);
    QVERIFY(rs);
    QCOMPARE(rowsOf(*rs), rowsOf(*expected));
}

// The same three split searches are read once with threads and once with thread creation refused,
// and each must give the same rows. Mismatches are collected so one failure lists every search
// that differed.
void tst_Search::threadsCannotStart_partsReadHere()
{
    Library &lib = m_t->lib();
    lib.splitFromProcedures = 1;
    lib.splitParts = 3;
    const std::pair<QString, int> searches[] = {{u"comment"_qs, 0}, {u"comment"_qs, 7}, {u"codeWhere"_qs, 0}};
    QMap<QString, QStringList> expected;
    for (const auto &[search, lang] : searches) {
        const auto rs = everythingSearches().value(search)(lib, lang);
        QVERIFY(rs && rs->rowCount() > 0);
        expected[search + QString::number(lang)] = rowsOf(*rs);
    }
    QStringList failures;
    {
        ThreadsCannotStart refused;
        QVERIFY(refused.held());
        for (const auto &[search, lang] : searches) {
            const auto rs = everythingSearches().value(search)(lib, lang);
            if (!rs || rowsOf(*rs) != expected.value(search + QString::number(lang)))
                failures << search + u' ' + QString::number(lang);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u", "_qs)));
    // A positive refusal count proves the searches did try to start threads.
    QVERIFY(ThreadsCannotStart::refusals > 0);
}

void tst_Search::byteOrderMark_keptInNamesAndWords()
{
    // U+FEFF at the start of stored names and words, where a UTF-8 decoder
    // takes it for a byte-order mark: procedure 10 and application 3 named
    // with it, procedure 11 carrying the word "\uFEFFparse" and procedure
    // 13 the word "parse"; the word rows without keys, as another tool
    // writes them, and with them, as this program does.
    const QString mark(QChar(0xFEFF));
    m_t->exec(u"UPDATE tblCode SET codeName = ?1 WHERE codeID = 10"_qs, {mark + u"leadname"_qs});
    m_t->exec(u"UPDATE tblApplication SET appName = ?1 WHERE appID = 3"_qs, {mark + u"Beta"_qs});
    m_t->exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (30, ?1), (31, 'parse')"_qs,
              {mark + u"parse"_qs});
    m_t->exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (111, 30), (113, 31)"_qs);
    Library &lib = m_t->lib();
    const auto keys = [](const std::optional<RecordSet> &rs) {
        QStringList found;
        for (int r = 0; rs && r < rs->rowCount(); ++r)
            found << rs->text(r, u"codeID") + u':' + rs->text(r, u"codeName") + u':' + rs->text(r, u"appName");
        found.sort();
        return found;
    };
    const auto word = [&](const QString &w) {
        return keys(findBySearchWordWhere(lib, SqlCondition::equals(SearchColumn::SearchWord, w)));
    };
    // The words are checked without keys first. Then the library is reopened so they get keys, and
    // every check runs again.
    for (const bool keyed : {false, true}) {
        if (keyed) {
            closeDatabase(lib);
            openDatabase(lib);
            QVERIFY(lib.connection());
        }
        // The mark is part of the word while case is ignored. Mark plus "PARSE" finds only
        // procedure 11, and plain "parse" finds only 13.
        QCOMPARE(word(mark + u"PARSE"_qs), QStringList{u"11:jsPageProc:Alpha"_qs});
        QCOMPARE(word(u"parse"_qs), QStringList{u"13:jsLibProc:"_qs + mark + u"Beta"_qs});
        QCOMPARE(keys(findCodeByName(lib, mark + u"LEADNAME"_qs)), QStringList{u"10:"_qs + mark + u"leadname:Alpha"_qs});
        // Without the mark, the name finds nothing, so the mark is never dropped when names are
        // compared.
        QCOMPARE(keys(findCodeByName(lib, u"leadname"_qs)), QStringList());
    }
    // Lists read row by row keep it too: the index's words, the tree's applications.
    QStringList words;
    // The callback receives each index word in turn, and the marked word must be among them, mark
    // intact.
    QVERIFY(openAllSearchWords(lib, [&](QStringView w) { words << w.toString(); }));
    QVERIFY(words.contains(mark + u"parse"_qs));
    const auto apps = readAppsWithClasses(lib);
    QVERIFY(apps);
    // The application tree must carry the marked name, not one with the mark removed.
    QVERIFY(std::any_of(apps->begin(), apps->end(), [&](const AppWithClasses &a) { return a.appName == mark + u"Beta"_qs; }));
}

void tst_Search::joinedWordsNot_excludesTheItem()
{
    // Every item carries "common" and "every"; application 2 and procedure
    // 11 also "third".
    Library &lib = m_t->lib();
    const auto word = [](int part, const QString &w) {
        return SqlCondition::equals(SearchField::joinedSearchWord(part), w);
    };
    const auto anyWord = [](const QString &w) {
        return SqlCondition::keywordRowHolds(SqlCondition::equals(SearchField::keywordRowWord(), w));
    };
    // "common and not third": no item that has "third" among its words.
    const auto notThird = SqlCondition::joinedSearchWords(1, word(0, u"common"_qs) && !anyWord(u"third"_qs));
    QCOMPARE(rowsOf(*findBySearchWordsJoin(lib, notThird, 1)),
             expectedRows({u"a3"_qs, u"f2"_qs, u"f3"_qs, u"f4"_qs, u"c10"_qs, u"c12"_qs, u"c13"_qs, u"c14"_qs}));
    QCOMPARE(rowsOf(*findBySearchWordsJoinLanguage(lib, notThird, 7, 1)), expectedRows({u"f4"_qs, u"c13"_qs}));
    // A word no item has excludes nothing; links without a keyword row change nothing.
    m_t->exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES (NULL, 3)"_qs);
    const auto notNone = SqlCondition::joinedSearchWords(1, word(0, u"common"_qs) && !anyWord(u"nowhere"_qs));
    // After the NULL-keyword link is added, a negated word that no item has keeps every topic, and
    // "not third" gives the same eight items as before.
    QCOMPARE(rowsOf(*findBySearchWordsJoin(lib, notNone, 1)), expectedRows(AllTopics));
    QCOMPARE(rowsOf(*findBySearchWordsJoin(lib, notThird, 1)),
             expectedRows({u"a3"_qs, u"f2"_qs, u"f3"_qs, u"f4"_qs, u"c10"_qs, u"c12"_qs, u"c13"_qs, u"c14"_qs}));
}

QTEST_GUILESS_MAIN(tst_Search)
#include "tst_search.moc"
