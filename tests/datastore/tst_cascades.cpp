// Cascading deletes: what each delete removes, table by table, on a library
// whose applications share search words, authors and dates; all or nothing
// when a step fails; the reserved application 1 and class 1 stay.
#include "datastore/cascades.h"
#include "datastore/msgutil.h"
#include "libraryinvariants.h"
#include "templibrary.h"

#include <QTest>

#include <map>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// Checks the four cascading deletes against one fixture. init builds the fixture with buildFixture
// and confirms it has no dangling references or unlinked shared rows; each test then calls a
// delete through runDelete and reads the tables back. snapshot turns every table in tableRows into
// sorted row texts, so removes can take before minus after and compare it with a Removed map, and
// the failure tests can compare whole snapshots. Failures are forced by temporary triggers that
// raise ABORT or by a rewritten saved query, and the messages shown are then checked in order.
// ClassStringsText is the stored text of class 5.
const QString ClassStringsText = u"class Strings {\r\n/***Procedure trimAll***/\r\n\r\n/***Procedure padLeft***/\r\n}\r\n"_qs;

// Application 1 (keyword 9) holds class 1 (keyword 8, procedure 14) and
// class 4 (procedure 16). Application 2 "Tools" (keyword 20) holds class 5
// (C++, keyword 50: procedures 10 and 11) and class 6 (VB: procedures 12 and
// 15, 15 without keyword). Application 3 "Games" (keyword 30) holds class 7
// (Java, keyword 70: procedure 13).
// Shared across the applications: the word "text" (procedures 10 and 13),
// "mod" (classes 5 and 7), "misc" (application 1 and class 1); the author
// Ada (procedures 10 and 13) and Cy (applications 2 and 3); the date
// 2001-01-01 (procedure 11 and class 7) and 2004-04-04 (procedures 14, 16).
void buildFixture(TempLibrary &t)
{
    Transaction tx(t.db());   // one commit: a commit per row makes every case slow
    // A failed QVERIFY returns only from buildFixture; the failure is recorded and init still goes
    // on to its own checks.
    QVERIFY(tx.begun());
    t.exec(u"INSERT INTO tblApplication (appID, appName, keywordID) VALUES (2, 'Tools', 20), (3, 'Games', 30)"_qs);
    // Application 1 and class 1 already exist in a new TempLibrary, so they receive keywords 9 and
    // 8 by UPDATE instead of being inserted.
    t.exec(u"UPDATE tblApplication SET keywordID = 9 WHERE appID = 1"_qs);
    t.exec(u"UPDATE tblClass SET keywordID = 8 WHERE classID = 1"_qs);
    // Only class 5 binds ?1, to ClassStringsText; the other classes have no stored text. Languages
    // 4 and 2 are among those that markerFollowsLanguage treats as brace-marker languages.
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classDI, keywordID) VALUES "
           "(4, 'Extra', 1, 1, NULL, NULL), (5, 'Strings', 2, 4, ?1, 50), (6, 'Forms', 2, 1, NULL, NULL), "
           "(7, 'Board', 3, 2, NULL, 70)"_qs,
           {ClassStringsText});
    // Procedure 15 carries keyword 0, which no tblKeyword row has, and procedure 16 carries NULL,
    // so the deletes meet both forms of an owner without a keyword.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID, keywordID) VALUES "
           "(10, 'trimAll', '', 5, 100), (11, 'padLeft', '', 5, 110), (12, 'vbProc', '', 6, 120), "
           "(13, 'play', '', 7, 130), (14, 'loose', '', 1, 140), (15, 'other', '', 6, 0), "
           "(16, 'extraProc', '', 4, NULL)"_qs);
    // Keywords 50 and 70 both read 'mod' and link the same search word 5, so deleting one of them
    // has to leave that word in place.
    t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES "
           "(8, 'holder misc', 1), (9, 'misc', 1), (20, 'tool', 1), (30, 'game', 1), (50, 'mod', 1), "
           "(70, 'mod', 1), (100, 'text trim', 1), (110, 'pad', 1), (120, 'form', 1), (130, 'text', 1), "
           "(140, 'loose', 1)"_qs);
    t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (1, 'text'), (2, 'pad'), (3, 'tool'), "
           "(4, 'game'), (5, 'mod'), (6, 'loose'), (7, 'misc'), (8, 'form'), (9, 'trim'), (10, 'holder')"_qs);
    // Each pair is keyword-searchWord. Keyword 8 links words 10 and 7, so it shares 'misc' with
    // keyword 9 while 'holder' belongs to it alone.
    t.exec(u"INSERT INTO tblKeyword_link_searchWord (keywordID, searchWordID) VALUES "
           "(8, 10), (8, 7), (9, 7), (20, 3), (30, 4), (50, 5), (70, 5), (100, 1), (100, 9), (110, 2), (120, 8), "
           "(130, 1), (140, 6)"_qs);
    t.exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES "
           "(1, '', '', 'Ada'), (2, '', '', 'Bo'), (3, '', '', 'Cy'), (4, '', '', 'Di'), (5, '', '', 'Ed'), "
           "(6, '', '', 'Fay')"_qs);
    // ownerTableID gives the owner's kind: 1 an application, 2 a class, 3 a procedure. So (2, 3,
    // 1) links application 2 to author 3, Cy, and author 6, Fay, is linked only from class 1.
    t.exec(u"INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) VALUES "
           "(10, 1, 3), (13, 1, 3), (5, 2, 2), (2, 3, 1), (3, 3, 1), (14, 4, 3), (12, 5, 3), (1, 6, 2)"_qs);
    t.exec(u"INSERT INTO tblDate (dateID, dDate) VALUES (1, '2001-01-01'), (2, '2002-02-02'), (3, '2003-03-03'), "
           "(4, '2004-04-04'), (5, '2005-05-05')"_qs);
    // Date 5 has class 4 as its only owner, date 2 only application 2 and date 3 only procedure
    // 12, so each goes with that owner. Dates 1 and 4 each have two owners.
    t.exec(u"INSERT INTO tbl_date_link (ownerID, dateID, ownerTableID) VALUES "
           "(11, 1, 3), (7, 1, 2), (2, 2, 1), (12, 3, 3), (14, 4, 3), (16, 4, 3), (4, 5, 2)"_qs);
    // A favorite with a NULL codeID marks a class. (1, 1, NULL) is the favorite of reserved class
    // 1 that reservedRowsStay expects to survive.
    t.exec(u"INSERT INTO tblFavorite (appID, classID, codeID) VALUES (2, 5, NULL), (2, 5, 10), (3, 7, 13), "
           "(1, 1, 14), (2, 6, NULL), (1, 1, NULL)"_qs);
    // Only procedures 10, 13 and 14 have language links, so each delete can drop at most the rows
    // of its own procedures.
    t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (10, 4), (13, 7), (14, 1)"_qs);
    QVERIFY(tx.commit());
}

// Each table as one text per row, in the terms the expectations use.
const std::map<QString, QString> &tableRows()
{
    // Link and favorite rows are rendered as one text each, so a string names a whole row. For
    // example, '3:10-1' is procedure 10 linked to row 1. coalesce is needed because concatenating
    // with NULL in SQLite yields NULL, which would blank out every class favorite.
    static const std::map<QString, QString> rows{
        {u"tblApplication"_qs, u"SELECT appID FROM tblApplication"_qs},
        {u"tblClass"_qs, u"SELECT classID FROM tblClass"_qs},
        {u"tblCode"_qs, u"SELECT codeID FROM tblCode"_qs},
        {u"tblKeyword"_qs, u"SELECT keywordID FROM tblKeyword"_qs},
        {u"tblKeyword_link_searchWord"_qs, u"SELECT keywordID || '-' || searchWordID FROM tblKeyword_link_searchWord"_qs},
        {u"tblSearchWord"_qs, u"SELECT searchWord FROM tblSearchWord"_qs},
        {u"tblAuthor"_qs, u"SELECT authorLName FROM tblAuthor"_qs},
        {u"tbl_Author_Link"_qs, u"SELECT ownerTableID || ':' || ownerID || '-' || authorID FROM tbl_Author_Link"_qs},
        {u"tblDate"_qs, u"SELECT dDate FROM tblDate"_qs},
        {u"tbl_date_link"_qs, u"SELECT ownerTableID || ':' || ownerID || '-' || dateID FROM tbl_date_link"_qs},
        {u"tblFavorite"_qs, u"SELECT appID || '/' || classID || '/' || coalesce(codeID, 'null') FROM tblFavorite"_qs},
        {u"tblCode_Link_Language"_qs, u"SELECT codeID FROM tblCode_Link_Language"_qs},
    };
    return rows;
}

using Snapshot = std::map<QString, QStringList>;

// Runs one query per table and keeps each row's first column as text, sorted, so two snapshots
// compare equal whatever order the rows come back in. Keys follow std::map order, which sorts by
// table name.
Snapshot snapshot(TempLibrary &t)
{
    Snapshot s;
    for (const auto &[table, sql] : tableRows()) {
        auto rs = t.db().query(sql);
        QStringList rows;
        for (const auto &row : rs->rows())
            rows << row.at(0).toString();
        rows.sort();
        s[table] = rows;
    }
    return s;
}

// Returns the rows of a that b lacks, in a's order and with duplicates kept; because snapshot
// lists are sorted, so is the result. For example, minus({"10", "11", "12"}, {"11"}) gives {"10",
// "12"}.
QStringList minus(const QStringList &a, const QStringList &b)
{
    QStringList d;
    for (const QString &x : a) {
        if (!b.contains(x))
            d << x;
    }
    return d;
}

// ClassRecord selects deleteClassRecord, the class delete the comments call the import's road; the
// other three map to deleteCode, deleteClass and deleteApplication.
enum class Delete { Code, Class, Application, ClassRecord };

bool runDelete(Library &lib, Delete which, int id)
{
    switch (which) {
    case Delete::Code: return deleteCode(lib, id);
    case Delete::Class: return deleteClass(lib, id);
    case Delete::Application: return deleteApplication(lib, id);
    case Delete::ClassRecord: return deleteClassRecord(lib, id);
    }
    // Reached only for a value outside the four enumerators, which then counts as a failed delete.
    return false;
}

// This is the text each failed delete is expected to show last. ClassRecord falls into default and
// so shares the class text with Class.
QString failureText(Delete which)
{
    switch (which) {
    case Delete::Code: return u"The selected procedure failed to be deleted."_qs;
    case Delete::Application: return u"The selected application failed to be deleted."_qs;
    default: return u"The selected class failed to be deleted."_qs;
    }
}

using Removed = std::map<QString, QStringList>;

// Splits expectations written as one space-separated string. Empty parts are dropped, so words("")
// gives an empty list.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// QFETCH can only hold types known to the meta-type system, so the enum and the map used as data
// columns are declared here.
Q_DECLARE_METATYPE(Delete)
Q_DECLARE_METATYPE(Removed)

class tst_Cascades : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void removes_data();
    void removes();
    void favoriteOfMovedProcedure_data();
    void favoriteOfMovedProcedure();
    void markerFollowsLanguage_data();
    void markerFollowsLanguage();
    void reservedRowsStay();
    void failedStep_rollsBackAll_data();
    void failedStep_rollsBackAll();
    void failureInsideCallersUnit_rollsBackDeleteOnly();
    void repeatLoopThatNeverEmpties_stops();
    void progressAndPointer();

private:
    // QTest calls init and cleanup around every test function and every data row, so each case
    // works on a freshly built fixture.
    std::unique_ptr<TempLibrary> m_t;
};

void tst_Cascades::init()
{
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
    buildFixture(*m_t);
    // A fixture that already broke the link rules would make every later comparison meaningless,
    // so these checks run before each case.
    QCOMPARE(larkspan::testsupport::danglingReferences(m_t->db()), QStringList());
    QCOMPARE(larkspan::testsupport::unlinkedSharedRows(m_t->db()), QStringList());
}

void tst_Cascades::cleanup()
{
    // Destroys this case's library before the next init builds another one.
    m_t.reset();
}

void tst_Cascades::removes_data()
{
    QTest::addColumn<Delete>("which");
    QTest::addColumn<int>("id");
    QTest::addColumn<Removed>("removed");

    // Shared rows still linked from elsewhere stay: "text" and Ada (procedure
    // 13), 2001-01-01 (class 7), "mod" (class 7), Cy (application 3).
    QTest::newRow("procedure") << Delete::Code << 10
                               << Removed{{u"tblCode"_qs, words("10")},
                                          {u"tblKeyword"_qs, words("100")},
                                          {u"tblKeyword_link_searchWord"_qs, words("100-1 100-9")},
                                          {u"tblSearchWord"_qs, words("trim")},
                                          {u"tbl_Author_Link"_qs, words("3:10-1")},
                                          {u"tblFavorite"_qs, words("2/5/10")},
                                          {u"tblCode_Link_Language"_qs, words("10")}};
    // Procedure 14 holds the only link to author Di, so she goes. Date 2004-04-04 stays because
    // procedure 16 still links it. Its favorite 1/1/14 goes while the class favorite 1/1/null
    // stays.
    QTest::newRow("procedure of class 1") << Delete::Code << 14
                                          << Removed{{u"tblCode"_qs, words("14")},
                                                     {u"tblKeyword"_qs, words("140")},
                                                     {u"tblKeyword_link_searchWord"_qs, words("140-6")},
                                                     {u"tblSearchWord"_qs, words("loose")},
                                                     {u"tbl_Author_Link"_qs, words("3:14-4")},
                                                     {u"tblAuthor"_qs, words("Di")},
                                                     {u"tbl_date_link"_qs, words("3:14-4")},
                                                     {u"tblFavorite"_qs, words("1/1/14")},
                                                     {u"tblCode_Link_Language"_qs, words("14")}};
    // Class 5 takes procedures 10 and 11 and keywords 50, 100 and 110. 'mod' survives through
    // keyword 70, Ada through link 3:13-1, and 2001-01-01 through class 7's link 2:7-1.
    const Removed classFive{{u"tblClass"_qs, words("5")},
                            {u"tblCode"_qs, words("10 11")},
                            {u"tblKeyword"_qs, words("50 100 110")},
                            {u"tblKeyword_link_searchWord"_qs, words("50-5 100-1 100-9 110-2")},
                            {u"tblSearchWord"_qs, words("pad trim")},
                            {u"tbl_Author_Link"_qs, words("2:5-2 3:10-1")},
                            {u"tblAuthor"_qs, words("Bo")},
                            {u"tbl_date_link"_qs, words("3:11-1")},
                            // The class favorite goes with the class.
                            {u"tblFavorite"_qs, words("2/5/10 2/5/null")},
                            {u"tblCode_Link_Language"_qs, words("10")}};
    // Both class deletes of class 5 share one expectation: the same rows must vanish whichever
    // road is taken.
    QTest::newRow("class") << Delete::Class << 5 << classFive;
    // The import's road leaves nothing of the abandoned class behind either.
    QTest::newRow("class record") << Delete::ClassRecord << 5 << classFive;
    // Class 1 itself is not removed, yet its keyword 8, its author link to Fay and its procedure
    // 14 are. 'misc' stays because keyword 9 of application 1 still links it.
    QTest::newRow("class 1") << Delete::Class << 1
                             << Removed{{u"tblCode"_qs, words("14")},
                                        {u"tblKeyword"_qs, words("8 140")},
                                        {u"tblKeyword_link_searchWord"_qs, words("8-7 8-10 140-6")},
                                        {u"tblSearchWord"_qs, words("holder loose")},
                                        {u"tbl_Author_Link"_qs, words("2:1-6 3:14-4")},
                                        {u"tblAuthor"_qs, words("Di Fay")},
                                        {u"tbl_date_link"_qs, words("3:14-4")},
                                        {u"tblFavorite"_qs, words("1/1/14")},
                                        {u"tblCode_Link_Language"_qs, words("14")}};
    // Application 2 removes procedure 15 but no keyword for it, since keyword 0 has no row. Cy
    // stays through application 3's link 1:3-3, and both dates that only application 2's own items
    // use go.
    QTest::newRow("application") << Delete::Application << 2
                                 << Removed{{u"tblApplication"_qs, words("2")},
                                            {u"tblClass"_qs, words("5 6")},
                                            {u"tblCode"_qs, words("10 11 12 15")},
                                            {u"tblKeyword"_qs, words("20 50 100 110 120")},
                                            {u"tblKeyword_link_searchWord"_qs, words("20-3 50-5 100-1 100-9 110-2 120-8")},
                                            {u"tblSearchWord"_qs, words("form pad tool trim")},
                                            {u"tbl_Author_Link"_qs, words("1:2-3 2:5-2 3:10-1 3:12-5")},
                                            {u"tblAuthor"_qs, words("Bo Ed")},
                                            {u"tbl_date_link"_qs, words("1:2-2 3:11-1 3:12-3")},
                                            {u"tblDate"_qs, words("2002-02-02 2003-03-03")},
                                            {u"tblFavorite"_qs, words("2/5/10 2/5/null 2/6/null")},
                                            {u"tblCode_Link_Language"_qs, words("10")}};
    // Every shared row that application 3 links, except the word 'game', is also linked from
    // application 2, so tblAuthor and tblDate lose nothing here.
    QTest::newRow("other application") << Delete::Application << 3
                                       << Removed{{u"tblApplication"_qs, words("3")},
                                                  {u"tblClass"_qs, words("7")},
                                                  {u"tblCode"_qs, words("13")},
                                                  {u"tblKeyword"_qs, words("30 70 130")},
                                                  {u"tblKeyword_link_searchWord"_qs, words("30-4 70-5 130-1")},
                                                  {u"tblSearchWord"_qs, words("game")},
                                                  {u"tbl_Author_Link"_qs, words("1:3-3 3:13-1")},
                                                  {u"tbl_date_link"_qs, words("2:7-1")},
                                                  {u"tblFavorite"_qs, words("3/7/13")},
                                                  {u"tblCode_Link_Language"_qs, words("13")}};
    // The reserved application and class 1 stay. Class 4, procedures 14 and 16 and all three
    // keywords go, including keyword 9 of the application row. Date 2005-05-05 leaves with class
    // 4, and 2004-04-04 leaves once procedures 14 and 16 are both gone.
    QTest::newRow("application 1") << Delete::Application << 1
                                   << Removed{{u"tblClass"_qs, words("4")},
                                              {u"tblCode"_qs, words("14 16")},
                                              {u"tblKeyword"_qs, words("8 9 140")},
                                              {u"tblKeyword_link_searchWord"_qs, words("8-7 8-10 9-7 140-6")},
                                              {u"tblSearchWord"_qs, words("holder loose misc")},
                                              {u"tbl_Author_Link"_qs, words("2:1-6 3:14-4")},
                                              {u"tblAuthor"_qs, words("Di Fay")},
                                              {u"tbl_date_link"_qs, words("2:4-5 3:14-4 3:16-4")},
                                              {u"tblDate"_qs, words("2004-04-04 2005-05-05")},
                                              {u"tblFavorite"_qs, words("1/1/14")},
                                              {u"tblCode_Link_Language"_qs, words("14")}};
}

void tst_Cascades::removes()
{
    QFETCH(Delete, which);
    QFETCH(int, id);
    QFETCH(Removed, removed);

    const Snapshot before = snapshot(*m_t);
    QVERIFY(runDelete(m_t->lib(), which, id));
    const Snapshot after = snapshot(*m_t);

    for (const auto &[table, rows] : before) {
        // Tables absent from the Removed map must lose nothing. Sorting is needed because minus
        // returns rows in string order: words("8-7 8-10") becomes {"8-10", "8-7"} and words("50
        // 100 110") becomes {"100", "110", "50"}.
        QStringList expected = removed.count(table) ? removed.at(table) : QStringList();
        expected.sort();
        QCOMPARE(minus(rows, after.at(table)), expected);
        // The reverse difference catches a delete that adds or rewrites rows; on failure it names
        // the table.
        QVERIFY2(minus(after.at(table), rows).isEmpty(), qPrintable(table));
    }
    // After the delete, no row may point at a removed one and no shared row may be left without a
    // link.
    QCOMPARE(larkspan::testsupport::danglingReferences(m_t->db()), QStringList());
    QCOMPARE(larkspan::testsupport::unlinkedSharedRows(m_t->db()), QStringList());
    // A successful delete shows no message at all.
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cascades::favoriteOfMovedProcedure_data()
{
    QTest::addColumn<Delete>("which");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("stays");
    // Procedure 13 was a favorite while it stood in class 5 of application
    // 2; the favorite row still names them. It has moved to class 7 since.
    QTest::newRow("its former class") << Delete::Class << 5 << true;
    QTest::newRow("its former class, import's road") << Delete::ClassRecord << 5 << true;
    QTest::newRow("its former application") << Delete::Application << 2 << true;
    QTest::newRow("its class now") << Delete::Class << 7 << false;
    QTest::newRow("itself") << Delete::Code << 13 << false;
}

void tst_Cascades::favoriteOfMovedProcedure()
{
    QFETCH(Delete, which);
    QFETCH(int, id);
    QFETCH(bool, stays);
    // Adds a second favorite of procedure 13 that names class 5 and application 2, so procedure 13
    // now has two favorites.
    m_t->exec(u"INSERT INTO tblFavorite (appID, classID, codeID) VALUES (2, 5, 13)"_qs);

    QVERIFY(runDelete(m_t->lib(), which, id));

    // Both favorites follow the procedure, not the class or application a row names. Deleting
    // class 5 or application 2 leaves the count at 2; deleting class 7 or procedure 13 removes
    // both.
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblFavorite WHERE codeID = 13"_qs).toInt(), stays ? 2 : 0);
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cascades::markerFollowsLanguage_data()
{
    QTest::addColumn<int>("languageID");
    QTest::addColumn<QString>("expected");

    const QString brace = u"/***Procedure pick***/"_qs;
    const QString page = u"<!--**Procedure pick**-->"_qs;
    const QString vb = u"'***Procedure pick()***"_qs;
    // A removed marker takes its whole line.
    const auto text = [&](const QString &b, const QString &p) {
        QString lines = u"head\r\n"_qs;
        for (const QString &line : {b, p, vb}) {
            if (!line.isEmpty())
                lines += line + u"\r\n"_qs;
        }
        return lines;
    };
    // Languages 2, 4, 5 and 7 remove the brace-style line, 6 and 9 remove the page-style line, and
    // 1, 8, 10 and 11 remove neither. The vb-style line is kept in every row.
    for (int language : {2, 4, 5, 7})
        QTest::addRow("brace %d", language) << language << text(QString(), page);
    for (int language : {6, 9})
        QTest::addRow("page %d", language) << language << text(brace, QString());
    for (int language : {1, 8, 10, 11})
        QTest::addRow("no marker %d", language) << language << text(brace, page);
}

void tst_Cascades::markerFollowsLanguage()
{
    QFETCH(int, languageID);
    QFETCH(QString, expected);

    // The stored text holds a marker for 'pick' in all three styles, each on its own CRLF-ended
    // line, so the expected text shows which style the language selects.
    const QString text = u"head\r\n/***Procedure pick***/\r\n<!--**Procedure pick**-->\r\n'***Procedure pick()***\r\n"_qs;
    m_t->exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classDI) VALUES (40, 'Mixed', 2, ?1, ?2)"_qs,
              {languageID, text});
    // Procedure 42 keeps class 40 from being emptied and shows that only the named procedure goes.
    m_t->exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (41, 'pick', '', 40), (42, 'keep', '', 40)"_qs);

    QVERIFY(deleteCode(m_t->lib(), 41));
    QCOMPARE(m_t->scalar(u"SELECT classDI FROM tblClass WHERE classID = 40"_qs).toString(), expected);
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblCode WHERE classID = 40"_qs).toInt(), 1);
}

void tst_Cascades::reservedRowsStay()
{
    Library &lib = m_t->lib();
    // All three deletes report success on the reserved numbers, although the rows themselves
    // remain.
    QVERIFY(deleteClass(lib, 1));
    QVERIFY(deleteApplication(lib, 1));
    QVERIFY(deleteClassRecord(lib, 1));

    // The rows stay as they were, only without the keyword rows that went.
    auto rs = m_t->db().query(u"SELECT a.appName, a.keywordID, c.className, c.appID, c.keywordID FROM tblApplication a "
                              "INNER JOIN tblClass c ON c.classID = 1 WHERE a.appID = 1"_qs);
    // The join yields a row only when application 1 and class 1 both still exist.
    QVERIFY(rs);
    QCOMPARE(rs->rowCount(), 1);
    QCOMPARE(rs->text(0, u"appName"), u"Application Undefined"_qs);
    QCOMPARE(rs->text(0, u"className"), u"Class/Module Undefined"_qs);
    // Column 3 is c.appID, so class 1 still belongs to application 1.
    QCOMPARE(rs->value(0, 3).toInt(), 1);
    // Columns 1 and 4 are the two keywordID values, cleared now that keywords 9 and 8 are gone.
    QVERIFY(rs->value(0, 1).isNull());
    QVERIFY(rs->value(0, 4).isNull());
    // The class favorite of class 1 stays with its class.
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblFavorite WHERE classID = 1 AND codeID IS NULL"_qs).toInt(), 1);
    // Procedure 14 is gone from class 1 although the class stays.
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblCode WHERE classID = 1"_qs).toInt(), 0);
    // The other applications keep their procedures.
    QCOMPARE(m_t->count(u"tblCode"_qs), 5);
    QCOMPARE(larkspan::testsupport::danglingReferences(m_t->db()), QStringList());
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cascades::failedStep_rollsBackAll_data()
{
    QTest::addColumn<Delete>("which");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("trigger");

    // Each trigger breaks a different step: the last row delete, the date
    // clean-up, the author clean-up, the marker, the search words, the
    // class favorites.
    QTest::newRow("procedure row") << Delete::Code << 10 << u"BEFORE DELETE ON tblCode"_qs;
    QTest::newRow("procedure marker") << Delete::Code << 10 << u"BEFORE UPDATE ON tblClass"_qs;
    // Procedure 14 is used here because procedure 10 has no date link, so a trigger on
    // tbl_date_link would never fire for it.
    QTest::newRow("procedure dates") << Delete::Code << 14 << u"BEFORE DELETE ON tbl_date_link"_qs;
    // Deleting class 5 removes author Bo, so this row reaches a delete from tblAuthor.
    QTest::newRow("class authors") << Delete::Class << 5 << u"BEFORE DELETE ON tblAuthor"_qs;
    QTest::newRow("class record favorites") << Delete::ClassRecord << 5 << u"BEFORE DELETE ON tblFavorite"_qs;
    // Application 2's delete removes dates 2002-02-02 and 2003-03-03, so the tblDate trigger
    // fires.
    QTest::newRow("application dates") << Delete::Application << 2 << u"BEFORE DELETE ON tblDate"_qs;
    QTest::newRow("application words") << Delete::Application << 2 << u"BEFORE DELETE ON tblSearchWord"_qs;
    QTest::newRow("application row") << Delete::Application << 2 << u"BEFORE DELETE ON tblApplication"_qs;
}

void tst_Cascades::failedStep_rollsBackAll()
{
    QFETCH(Delete, which);
    QFETCH(int, id);
    QFETCH(QString, trigger);

    // The TEMP trigger lives only in this connection. RAISE(ABORT) fails the one statement that
    // fires it, which is the step under test.
    m_t->exec(u"CREATE TEMP TRIGGER forcedFailure "_qs + trigger + u" BEGIN SELECT RAISE(ABORT, 'forced'); END"_qs);
    const Snapshot before = snapshot(*m_t);
    // classDI is not part of the snapshot, so class 5's text is saved separately to show that a
    // marker edit is undone too.
    const QString classText = m_t->scalar(u"SELECT classDI FROM tblClass WHERE classID = 5"_qs).toString();

    QVERIFY(!runDelete(m_t->lib(), which, id));

    // Equal snapshots show that every step finished before the failing one was undone.
    QCOMPARE(snapshot(*m_t), before);
    QCOMPARE(m_t->scalar(u"SELECT classDI FROM tblClass WHERE classID = 5"_qs).toString(), classText);
    // The scratch table has to be emptied even on failure, and no transaction may be left open.
    QCOMPARE(m_t->count(u"tblIDsToDelete"_qs), 0);
    QVERIFY(!m_t->db().inTransaction());
    // The failing step's report, then the delete's own message.
    const auto &shown = m_t->messages.shown;
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).title, ErrorTitle);
    // The first report carries the trigger's own message text.
    QVERIFY2(shown.at(0).text.contains(u"forced"_qs), qPrintable(shown.at(0).text));
    QCOMPARE(shown.at(1).title, ErrorTitle);
    QCOMPARE(shown.at(1).text, failureText(which));

    // With the cause gone the same delete runs to its end.
    m_t->exec(u"DROP TRIGGER forcedFailure"_qs);
    m_t->messages.clear();
    // Running the delete again after the drop shows the rollback left a state the delete can
    // finish from.
    QVERIFY(runDelete(m_t->lib(), which, id));
    QCOMPARE(larkspan::testsupport::danglingReferences(m_t->db()), QStringList());
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Cascades::failureInsideCallersUnit_rollsBackDeleteOnly()
{
    Library &lib = m_t->lib();
    m_t->exec(u"CREATE TEMP TRIGGER forcedFailure BEFORE DELETE ON tblDate BEGIN SELECT RAISE(ABORT, 'forced'); END"_qs);
    {
        // The delete runs inside a transaction the caller has already opened.
        Transaction outer(m_t->db());
        QVERIFY(outer.begun());
        m_t->exec(u"INSERT INTO tblApplication (appID, appName) VALUES (50, 'Imported')"_qs);
        // The delete fails at the tblDate step, because application 2 owns two dates.
        QVERIFY(!deleteApplication(lib, 2));
        // The caller's commit still has to succeed after the inner failure.
        QVERIFY(outer.commit());
    }
    // Application 50 from the caller and application 2 both exist afterwards: the delete's changes
    // were undone while the caller's insert was kept.
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblApplication WHERE appID IN (2, 50)"_qs).toInt(), 2);
    // Classes 5 and 6 still hold their four procedures: 10, 11, 12 and 15.
    QCOMPARE(m_t->scalar(u"SELECT count(*) FROM tblCode WHERE classID IN (5, 6)"_qs).toInt(), 4);
    QCOMPARE(larkspan::testsupport::danglingReferences(m_t->db()), QStringList());
}

void tst_Cascades::repeatLoopThatNeverEmpties_stops()
{
    // A count that never reaches 0 (here a broken saved query) must neither
    // spin nor let the delete go on as if the procedures were gone.
    m_t->exec(u"UPDATE tblSavedQuery SET queryText = 'SELECT 1 WHERE ?1 IS NOT NULL' "
              "WHERE queryName = 'qryCountCodeByAppID'"_qs);
    // qryCountCodeByAppID now returns 1 for any non-NULL parameter, so the procedure count of
    // application 2 never reaches 0.
    const Snapshot before = snapshot(*m_t);
    QVERIFY(!deleteApplication(m_t->lib(), 2));
    QCOMPARE(snapshot(*m_t), before);
    QCOMPARE(m_t->messages.shown.size(), 2);
    // The first message carries the error code of the stopped loop; the second is the
    // application's failure text.
    QVERIFY(m_t->messages.shown.at(0).text.contains(u"BVQ Error Code: 10821"_qs));
    QCOMPARE(m_t->messages.shown.at(1).text, failureText(Delete::Application));
}

void tst_Cascades::progressAndPointer()
{
    Library &lib = m_t->lib();
    QList<int> values;
    QList<bool> pointer;
    // The callbacks record every call, so both the percentage sequence and the on/off order can be
    // checked.
    lib.progress = [&](int percent) { values << percent; };
    lib.busyPointer = [&](bool on) { pointer << on; };

    QVERIFY(deleteApplication(lib, 2));
    // There must be more than two values, starting at 1, ending at 100, and all within 0 to 100.
    QVERIFY(values.size() > 2);
    QCOMPARE(values.constFirst(), 1);
    QCOMPARE(values.constLast(), 100);
    for (int v : values)
        QVERIFY(v >= 0 && v <= 100);
    // The busy pointer goes on exactly once and off exactly once.
    QCOMPARE(pointer, (QList<bool>{true, false}));

    // The import's class delete leaves the pointer alone.
    pointer.clear();
    // busyPointer is still set here, yet deleteClassRecord on class 7 never calls it.
    QVERIFY(deleteClassRecord(lib, 7));
    QVERIFY(pointer.isEmpty());
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(tst_Cascades)
#include "tst_cascades.moc"
