// Authors and dates of items: shared author and date rows found or added
// once, links written once, the 50-character cut on author names, the
// importer's name triples, and date lists replaced per item.
#include "datastore/authorsdates.h"
#include "datastore/dates.h"
#include "datastore/library.h"
#include "templibrary.h"

#include <QTest>

#include <sqlite3.h>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

// ownerTableID values for applications, classes and procedures, the same mapping the invariant
// rules use for the link tables.
constexpr int App = 1, Class = 2, Code = 3;   // ownerTableID

// Counts one item's rows in the given link table. The table name is joined into the SQL text
// because a table name can't be a bound parameter.
int links(TempLibrary &t, const QString &table, int ownerID, int ownerTableID)
{
    return t.scalar(u"SELECT count(*) FROM "_qs + table + u" WHERE ownerID = ?1 AND ownerTableID = ?2"_qs,
                    {ownerID, ownerTableID})
        .toInt();
}

int authorLinks(TempLibrary &t, int ownerID, int ownerTableID)
{
    return links(t, u"tbl_Author_Link"_qs, ownerID, ownerTableID);
}

int dateLinks(TempLibrary &t, int ownerID, int ownerTableID)
{
    return links(t, u"tbl_date_link"_qs, ownerID, ownerTableID);
}

// Answers the item's linked dates as stored text in date order, one per link row, so a date linked
// twice appears twice.
QStringList linkedDates(TempLibrary &t, int ownerID, int ownerTableID)
{
    auto rs = t.db().query(u"SELECT d.dDate FROM tbl_date_link l JOIN tblDate d ON d.dateID = l.dateID "
                           "WHERE l.ownerID = ?1 AND l.ownerTableID = ?2 ORDER BY d.dDate"_qs,
                           {ownerID, ownerTableID});
    QStringList dates;
    for (const auto &row : rs->rows())
        dates << row.at(0).toString();
    return dates;
}

} // namespace

class tst_Authors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstAuthorGetsOneThenLargestPlusOne();
    void sameAuthorFoundNotAdded_data();
    void sameAuthorFoundNotAdded();
    void apostropheStoredOnce();
    void authorAddedByAnotherProgramMeanwhileIsFound();
    void namesCutToFifty_data();
    void namesCutToFifty();
    void updateAuthorRenamesAndCuts();
    void authorIDsFromTriples_data();
    void authorIDsFromTriples();
    void authorLinksWrittenOnce();
    void replacedLinksStayOnePerAuthor();
    void linkingCostsTheSameHoweverManyItemsAnAuthorHas_data();
    void linkingCostsTheSameHoweverManyItemsAnAuthorHas();

    void sameDateSharesOneRow();
    void dateListSkipsRubbishKeepsDuplicates();
    void dateListReplacesOnlyThisItem();
    void emptyFirstDateClearsTheList();
    void failuresReportTheirCodes_data();
    void failuresReportTheirCodes();

private:
    // A fresh library for each test, made in init and dropped in cleanup, so no test sees another
    // test's rows.
    std::unique_ptr<TempLibrary> m_t;
};

void tst_Authors::init()
{
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
}

void tst_Authors::cleanup()
{
    // Any message the code under test showed makes the test fail and is printed. The exception is
    // failuresReportTheirCodes, whose cases show messages on purpose.
    QVERIFY2(m_t->messages.shown.isEmpty() || QTest::currentTestFunction() == QByteArray("failuresReportTheirCodes"),
             qPrintable(m_t->messages.shownTexts().join(u'\n')));
    m_t.reset();
}

void tst_Authors::firstAuthorGetsOneThenLargestPlusOne()
{
    Library &lib = m_t->lib();
    // IDs are the largest stored ID plus one: 1 for an empty table, then 8, not 2, after a row
    // with ID 7 is inserted directly.
    QCOMPARE(getOrAddAuthor(lib, u"Ada"_qs, u""_qs, u"Lovelace"_qs), 1);
    m_t->exec(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES (7, 'Alan', '', 'Turing')"_qs);
    QCOMPARE(getOrAddAuthor(lib, u"Grace"_qs, u"B"_qs, u"Hopper"_qs), 8);
    // An empty middle name is stored as the empty text, not Null.
    QCOMPARE(m_t->scalar(u"SELECT authorMName IS NOT NULL AND authorMName = '' FROM tblAuthor WHERE authorID = 1"_qs)
                 .toInt(),
             1);
}

void tst_Authors::sameAuthorFoundNotAdded_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("same");

    // Rows differ only in case (including Ë/ë and Ó/ó), in the middle name, or in the last name.
    // Only the case change must find the stored author.
    QTest::newRow("exact") << "Zoë" << "" << "Ó Briain" << true;
    QTest::newRow("other case, non-ASCII too") << "ZOË" << "" << "ó briain" << true;
    QTest::newRow("middle name given") << "Zoë" << "M" << "Ó Briain" << false;
    QTest::newRow("other last name") << "Zoë" << "" << "Briain" << false;
}

void tst_Authors::sameAuthorFoundNotAdded()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(bool, same);
    Library &lib = m_t->lib();
    const int existing = getOrAddAuthor(lib, u"Zoë"_qs, u""_qs, u"Ó Briain"_qs);
    QVERIFY(existing > 0);
    const int id = getOrAddAuthor(lib, first, middle, last);
    QCOMPARE(id == existing, same);
    // A found author adds no row; any other name adds a second row.
    QCOMPARE(m_t->count(u"tblAuthor"_qs), same ? 1 : 2);
}

void tst_Authors::apostropheStoredOnce()
{
    Library &lib = m_t->lib();
    const int id = getOrAddAuthor(lib, u"Miles"_qs, u""_qs, u"O'Brien"_qs);
    // The apostrophe is stored as one character, and searching for the same name again finds that
    // row.
    QCOMPARE(m_t->scalar(u"SELECT authorLName FROM tblAuthor WHERE authorID = ?1"_qs, {id}).toString(), u"O'Brien"_qs);
    QCOMPARE(getOrAddAuthor(lib, u"Miles"_qs, u""_qs, u"O'Brien"_qs), id);
    QCOMPARE(m_t->count(u"tblAuthor"_qs), 1);
}

namespace {

// Another program on the same library that adds an author the moment this
// one starts its next statement of the given kind.
struct OtherProgram
{
    QString path;
    // Prefix of the SQL text that triggers the insert, such as BEGIN.
    QByteArray when;
    // Set before the insert is tried, so the insert runs at most once, even if it fails.
    bool added = false;
    QString failure;

    // Trace callback. With SQLITE_TRACE_STMT the engine calls it as each statement starts, passing
    // the statement as the third argument. On the first statement whose text starts with when, it
    // opens its own Connection on the same file and inserts author 50 there, so the row arrives
    // through another connection. Any failure is kept in failure for the test to report.
    static int onStatement(unsigned, void *self, void *statement, void *)
    {
        auto *other = static_cast<OtherProgram *>(self);
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        if (other->added || !sql || !QByteArray(sql).startsWith(other->when))
            return 0;
        other->added = true;
        auto db = Connection::open(other->path);
        if (!db) {
            other->failure = db.error().description;
            return 0;
        }
        auto r = (*db)->execute(u"INSERT INTO tblAuthor (authorID, authorFName, authorMName, authorLName) VALUES (50, 'Ada', '', 'Lovelace')"_qs);
        if (!r)
            other->failure = r.error().description;
        // The engine ignores a trace callback's return value; 0 is returned on every path.
        return 0;
    }
};

} // namespace

void tst_Authors::authorAddedByAnotherProgramMeanwhileIsFound()
{
    // The other program adds the author when this one begins its unit of
    // work, that is after any look-up made outside the unit.
    OtherProgram other{m_t->path(), "BEGIN"};
    // Hooks the callback onto this connection's handle only, so the second connection's own
    // statements don't trigger it.
    sqlite3_trace_v2(m_t->db().handle(), SQLITE_TRACE_STMT, &OtherProgram::onStatement, &other);
    const int id = getOrAddAuthor(m_t->lib(), u"ADA"_qs, u""_qs, u"lovelace"_qs);
    // Unhooked before the checks and before other goes out of scope. Otherwise later statements on
    // this handle, including cleanup's, would call into a destroyed object.
    sqlite3_trace_v2(m_t->db().handle(), 0, nullptr, nullptr);
    QVERIFY(other.added);
    QVERIFY2(other.failure.isEmpty(), qPrintable(other.failure));
    // Answering 50 shows the look-up was repeated inside the unit, after the other connection
    // added the row. The ADA/lovelace spelling also shows that this look-up ignores case.
    QCOMPARE(id, 50);
    QCOMPARE(m_t->count(u"tblAuthor"_qs), 1);
}

// Each row is a name given to the library and the text that must be stored. In the surrogate row,
// the clef replaces UTF-16 units 48 and 49 of 60, which leaves 59 characters. The 50 characters
// kept are 48 a's, the clef and one a, which is 51 UTF-16 units.
void tst_Authors::namesCutToFifty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    // 49 x's and an apostrophe: exactly 50 characters, with the apostrophe last.
    const QString fifty = QString(49, u'x') + u'\'';
    QTest::newRow("50 kept") << fifty << fifty;
    QTest::newRow("51 cut") << fifty + u'y' << fifty;
    // é takes two bytes in UTF-8, so a cut counted in bytes would keep only 25 of them; 50 are
    // expected.
    QTest::newRow("80 cut") << QString(80, u'é') << QString(50, u'é');
    // Counted in characters: a letter outside the BMP is one, never split.
    QTest::newRow("surrogates") << QString(60, u'a').replace(48, 2, u"\U0001D11E"_qs)
                                << QString(48, u'a') + u"\U0001D11E"_qs + u'a';
}

void tst_Authors::namesCutToFifty()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    Library &lib = m_t->lib();
    // The same text goes in as first, middle and last name, so the cut is checked in all three
    // columns.
    const int id = getOrAddAuthor(lib, name, name, name);
    QVERIFY(id > 0);
    auto rs = m_t->db().query(u"SELECT authorFName, authorMName, authorLName FROM tblAuthor WHERE authorID = ?1"_qs, {id});
    QVERIFY(rs.ok());
    for (int column = 0; column < 3; ++column)
        QCOMPARE(rs->value(0, column).toString(), stored);
    // The long name finds the author it was stored as.
    QCOMPARE(getOrAddAuthor(lib, name, name, name), id);
    QCOMPARE(m_t->count(u"tblAuthor"_qs), 1);
}

void tst_Authors::updateAuthorRenamesAndCuts()
{
    Library &lib = m_t->lib();
    const int id = getOrAddAuthor(lib, u"Jon"_qs, u""_qs, u"Smith"_qs);
    const int other = getOrAddAuthor(lib, u"Ann"_qs, u""_qs, u"Other"_qs);
    // The middle name keeps its apostrophe, and the 60-character last name is cut to 50, just as
    // when adding an author.
    QVERIFY(updateAuthor(lib, u"John"_qs, u"Q'"_qs, QString(60, u's'), id));
    auto rs = m_t->db().query(u"SELECT authorFName, authorMName, authorLName FROM tblAuthor WHERE authorID = ?1"_qs, {id});
    QCOMPARE(rs->value(0, 0).toString(), u"John"_qs);
    QCOMPARE(rs->value(0, 1).toString(), u"Q'"_qs);
    QCOMPARE(rs->value(0, 2).toString(), QString(50, u's'));
    // Only the row with the given ID changes.
    QCOMPARE(m_t->scalar(u"SELECT authorFName FROM tblAuthor WHERE authorID = ?1"_qs, {other}).toString(), u"Ann"_qs);
}

void tst_Authors::authorIDsFromTriples_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("authors");   // identifiers answered, and rows in tblAuthor

    // Names come in groups of first, middle and last. A trailing group of fewer than three names
    // is dropped, and a group of three empty names adds no author.
    QTest::newRow("no names") << QStringList() << 0;
    QTest::newRow("one empty text") << QStringList{u""_qs} << 0;
    QTest::newRow("one triple") << QStringList{u"Ada"_qs, u""_qs, u"Lovelace"_qs} << 1;
    QTest::newRow("two triples") << QStringList{u"Ada"_qs, u""_qs, u"Lovelace"_qs, u"Alan"_qs, u"M"_qs, u"Turing"_qs}
                                 << 2;
    QTest::newRow("incomplete last triple")
        << QStringList{u"Ada"_qs, u""_qs, u"Lovelace"_qs, u"Alan"_qs, u"M"_qs, u"Turing"_qs, u"Grace"_qs} << 2;
    QTest::newRow("two of three names") << QStringList{u"Ada"_qs, u""_qs, u"Lovelace"_qs, u"Alan"_qs, u"M"_qs} << 1;
    QTest::newRow("only an incomplete triple") << QStringList{u"Ada"_qs, u"Lovelace"_qs} << 0;
    QTest::newRow("triple of empty names") << QStringList{u""_qs, u""_qs, u""_qs, u"Ada"_qs, u""_qs, u"Lovelace"_qs}
                                           << 1;
}

void tst_Authors::authorIDsFromTriples()
{
    QFETCH(QStringList, names);
    QFETCH(int, authors);
    const LongArray ids = getAuthorIDs(m_t->lib(), names);
    // No author means the empty array's placeholder, not zero elements.
    if (authors == 0) {
        QCOMPARE(ids, LongArray{-1});   // the empty array
    } else {
        QCOMPARE(ids.size(), authors);
        for (const qint32 id : ids)
            QVERIFY(id > 0);
    }
    QCOMPARE(m_t->count(u"tblAuthor"_qs), authors);
}

void tst_Authors::authorLinksWrittenOnce()
{
    Library &lib = m_t->lib();
    // The same author named twice in one import, and once already linked.
    const LongArray ids = getAuthorIDs(lib, {u"Ada"_qs, u""_qs, u"Lovelace"_qs, u"Alan"_qs, u""_qs, u"Turing"_qs,
                                             u"ada"_qs, u""_qs, u"LOVELACE"_qs});
    // One ID per triple even when two triples name the same author, who is stored once: ids is
    // {Ada, Alan, Ada}.
    QCOMPARE(ids.size(), 3);
    QCOMPARE(ids.at(0), ids.at(2));
    QVERIFY(insertAuthorLink(lib, 5, ids.at(1), Code));
    // A second insert of the same link is not an error and adds no row.
    QVERIFY(insertAuthorLink(lib, 5, ids.at(1), Code));
    QCOMPARE(authorLinks(*m_t, 5, Code), 1);

    // Only Ada is new for item 5. Her two places in ids still yield one link, so item 5 has Alan
    // plus Ada, 2 links in all.
    QVERIFY(addAuthorLinks(lib, 5, ids, Code));
    QCOMPARE(authorLinks(*m_t, 5, Code), 2);
    // Repeating the whole call adds nothing.
    QVERIFY(addAuthorLinks(lib, 5, ids, Code));
    QCOMPARE(authorLinks(*m_t, 5, Code), 2);
    // The same identifier of another kind of item is another item.
    QVERIFY(addAuthorLinks(lib, 5, ids, Class));
    QCOMPARE(authorLinks(*m_t, 5, Class), 2);
    // The empty array links nothing.
    QVERIFY(addAuthorLinks(lib, 6, newLongArray(), Code));
    QCOMPARE(authorLinks(*m_t, 6, Code), 0);
    QCOMPARE(m_t->count(u"tblAuthor"_qs), 2);
}

void tst_Authors::replacedLinksStayOnePerAuthor()
{
    Library &lib = m_t->lib();
    const int jon = getOrAddAuthor(lib, u"Jon"_qs, u""_qs, u"Smith"_qs);
    const int john = getOrAddAuthor(lib, u"John"_qs, u""_qs, u"Smith"_qs);
    QVERIFY(insertAuthorLink(lib, 4, jon, Code));
    QVERIFY(insertAuthorLink(lib, 4, jon, Class));
    QVERIFY(insertAuthorLink(lib, 4, jon, App));
    QVERIFY(insertAuthorLink(lib, 4, john, App));
    // Answers the authors linked to item 4 of one kind, in ID order.
    const auto authorsOf = [&](int ownerTableID) {
        auto rs = m_t->db().query(u"SELECT authorID FROM tbl_Author_Link WHERE ownerID = 4 AND ownerTableID = ?1 "
                                  "ORDER BY authorID"_qs,
                                  {ownerTableID});
        QList<int> ids;
        for (const auto &row : rs->rows())
            ids << row.at(0).toInt();
        return ids;
    };

    // The arguments are item, new author, kind and old author, so procedure 4 moves from Jon to
    // John.
    QVERIFY(replaceAuthorLink(lib, 4, john, Code, jon));
    QCOMPARE(authorsOf(Code), QList<int>{john});
    // Class 4 is another item and keeps its author.
    QCOMPARE(authorsOf(Class), QList<int>{jon});
    // Renaming Jon into the John the item already names leaves one John.
    QVERIFY(replaceAuthorLink(lib, 4, john, App, jon));
    // App 4 already named John; the replacement leaves one John link, not two.
    QCOMPARE(authorsOf(App), QList<int>{john});
}

// One programmer's own tree names one author in every procedure: linking
// that author to one more item, or renaming one item's author to it, does as much
// work with thousands of the author's items stored as with a few. Counted
// in the engine's steps, not in time.
void tst_Authors::linkingCostsTheSameHoweverManyItemsAnAuthorHas_data()
{
    // 0, 1 and 2 select addAuthorLinks, insertAuthorLink and replaceAuthorLink in the switch
    // below.
    QTest::addColumn<int>("operation");
    QTest::newRow("import's links") << 0;
    QTest::newRow("dialog's link") << 1;
    QTest::newRow("dialog's rename") << 2;
}

void tst_Authors::linkingCostsTheSameHoweverManyItemsAnAuthorHas()
{
    QFETCH(int, operation);
    const auto stepsWith = [&](int items) {
        // A fresh library for each size, so nothing from the other run is stored.
        TempLibrary t;
        Library &lib = t.lib();
        const int ann = getOrAddAuthor(lib, u"Ann"_qs, u""_qs, u"Lee"_qs);
        const int bob = getOrAddAuthor(lib, u"Bob"_qs, u""_qs, u"Lee"_qs);
        // A recursive CTE numbers 1 to items and, in one statement, links Ann as author of each of
        // those procedures (ownerTableID 3).
        t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
               "INSERT INTO tbl_Author_Link (ownerID, authorID, ownerTableID) SELECT i, ?2, 3 FROM n"_qs,
               {items, ann});
        // The item worked on has no link yet; with 10 items it is item 11.
        const int item = items + 1;
        // The rename needs an old author to replace, so Bob is linked before counting starts.
        if (operation == 2)
            insertAuthorLink(lib, item, bob, Code);
        qint64 steps = 0;
        // With 1 as the period, the engine calls the handler at about every virtual machine
        // instruction, so steps counts only the work of the one call below.
        sqlite3_progress_handler(
            t.db().handle(), 1,
            [](void *count) {
                ++*static_cast<qint64 *>(count);
                return 0;
            },
            &steps);
        bool ok = false;
        switch (operation) {
        case 0: ok = addAuthorLinks(lib, item, LongArray{ann}, Code); break;
        case 1: ok = insertAuthorLink(lib, item, ann, Code); break;
        default: ok = replaceAuthorLink(lib, item, ann, Code, bob); break;
        }
        sqlite3_progress_handler(t.db().handle(), 0, nullptr, nullptr);
        // A failed call answers -1 instead of its step count.
        return ok ? steps : -1;
    };
    const qint64 few = stepsWith(10);
    const qint64 many = stepsWith(5000);
    QVERIFY(few > 0);
    // 500 times the author's items must cost less than twice the steps. For example, if 10 items
    // took 300 steps, 5000 items must take fewer than 600, so the work can't grow with the number
    // of the author's links.
    QVERIFY2(many < 2 * few, qPrintable(u"%1 steps against %2"_qs.arg(many).arg(few)));
}

void tst_Authors::sameDateSharesOneRow()
{
    Library &lib = m_t->lib();
    // One day written three ways by three items; the last in the user's form.
    QVERIFY(setDateLinks(lib, 2, Class, {u"2024-03-05"_qs}));
    QVERIFY(setDateLinks(lib, 7, Code, {u"3/5/2024"_qs}));
    QVERIFY(setDateLinks(lib, 2, App, {formatShortDate(QDate(2024, 3, 5))}));
    // All three spellings end up as one row, ID 1, stored as 2024-03-05, so 3/5/2024 is read month
    // first.
    QCOMPARE(m_t->count(u"tblDate"_qs), 1);
    QCOMPARE(m_t->scalar(u"SELECT dateID FROM tblDate"_qs).toInt(), 1);
    QCOMPARE(m_t->scalar(u"SELECT dDate FROM tblDate"_qs).toString(), u"2024-03-05"_qs);
    QCOMPARE(m_t->count(u"tbl_date_link"_qs), 3);
    // getOrAddDateID finds the existing row by its date and gives a new date the next ID, 2.
    QCOMPARE(getOrAddDateID(lib, QDate(2024, 3, 5)), 1);
    QCOMPARE(getOrAddDateID(lib, QDate(1999, 12, 31)), 2);
    QCOMPARE(m_t->count(u"tblDate"_qs), 2);
}

void tst_Authors::dateListSkipsRubbishKeepsDuplicates()
{
    Library &lib = m_t->lib();
    // An imported list: "date; date; " splits with a blank before each date.
    QVERIFY(setDateLinks(lib, 3, Code, {u"2024-03-05"_qs, u" no date"_qs, u" 2024-03-05"_qs, u" 1/2/2023"_qs, u""_qs}));
    // Leading blanks are ignored, text that is no date and the empty text are skipped, and the
    // repeated 2024-03-05 keeps both links. 1/2/2023 becomes 2023-01-02.
    QCOMPARE(linkedDates(*m_t, 3, Code), (QStringList{u"2023-01-02"_qs, u"2024-03-05"_qs, u"2024-03-05"_qs}));
    // The repeated date still shares one row.
    QCOMPARE(m_t->count(u"tblDate"_qs), 2);
    // Rubbish is skipped without showing any message.
    QVERIFY(m_t->messages.shown.isEmpty());
}

void tst_Authors::dateListReplacesOnlyThisItem()
{
    Library &lib = m_t->lib();
    QVERIFY(setDateLinks(lib, 3, Code, {u"2024-03-05"_qs, u"2024-03-06"_qs}));
    QVERIFY(setDateLinks(lib, 3, Class, {u"2024-03-05"_qs}));
    QVERIFY(setDateLinks(lib, 4, Code, {u"2024-03-05"_qs}));
    // Setting the list again for procedure 3 drops its two old links and keeps the links of class
    // 3 and procedure 4.
    QVERIFY(setDateLinks(lib, 3, Code, {u"2020-01-01"_qs}));
    QCOMPARE(linkedDates(*m_t, 3, Code), QStringList{u"2020-01-01"_qs});
    QCOMPARE(dateLinks(*m_t, 3, Class), 1);
    QCOMPARE(dateLinks(*m_t, 4, Code), 1);
    // Date rows nothing links any more are the orphan clean-up's to remove.
    QCOMPARE(m_t->count(u"tblDate"_qs), 3);
}

void tst_Authors::emptyFirstDateClearsTheList()
{
    Library &lib = m_t->lib();
    QVERIFY(setDateLinks(lib, 3, Code, {u"2024-03-05"_qs}));
    // An empty first element clears the item's dates, even though a real date follows it.
    QVERIFY(setDateLinks(lib, 3, Code, {u""_qs, u"2024-03-06"_qs}));
    QCOMPARE(dateLinks(*m_t, 3, Code), 0);
    QVERIFY(setDateLinks(lib, 3, Code, {u"2024-03-05"_qs}));
    // An empty list clears them too.
    QVERIFY(setDateLinks(lib, 3, Code, {}));
    QCOMPARE(dateLinks(*m_t, 3, Code), 0);
}

void tst_Authors::failuresReportTheirCodes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    // Each row pairs an operation with the error code its failure message must carry.
    QTest::newRow("getOrAddAuthor") << 0 << 10907;
    QTest::newRow("updateAuthor") << 1 << 10926;
    QTest::newRow("addAuthorLinks") << 2 << 10923;
    QTest::newRow("insertAuthorLink") << 3 << 10924;
    QTest::newRow("replaceAuthorLink") << 4 << 10925;
    QTest::newRow("setDateLinks") << 5 << 10918;
    QTest::newRow("getOrAddDateID") << 6 << 10920;
    QTest::newRow("insertDateLink") << 7 << 10921;
}

void tst_Authors::failuresReportTheirCodes()
{
    QFETCH(int, operation);
    QFETCH(int, code);
    Library &lib = m_t->lib();
    // With the connection closed, every call must fail, which sends each one down its error path
    // to show its message.
    closeDatabase(lib);
    QVERIFY(!lib.connection());
    // Non-empty, because the empty array links nothing, and the call needs work that can fail.
    const LongArray ids{1};
    bool answered = true;
    switch (operation) {
    // getOrAddAuthor and getOrAddDateID answer 0 on failure; the other calls answer false.
    case 0: answered = getOrAddAuthor(lib, u"a"_qs, u""_qs, u"b"_qs) != 0; break;
    case 1: answered = updateAuthor(lib, u"a"_qs, u""_qs, u"b"_qs, 1); break;
    case 2: answered = addAuthorLinks(lib, 1, ids, Code); break;
    case 3: answered = insertAuthorLink(lib, 1, 1, Code); break;
    case 4: answered = replaceAuthorLink(lib, 1, 2, Code, 1); break;
    case 5: answered = setDateLinks(lib, 1, Code, {u"2024-03-05"_qs}); break;
    case 6: answered = getOrAddDateID(lib, QDate(2024, 3, 5)) != 0; break;
    case 7: answered = insertDateLink(lib, 1, 1, Code); break;
    }
    QVERIFY(!answered);
    QVERIFY(!m_t->messages.shown.isEmpty());
    // Only the first message shown is checked, for "BVQ Error Code: " followed by the row's code.
    QVERIFY2(m_t->messages.shown.constFirst().text.contains(u"BVQ Error Code: "_qs + QString::number(code)),
             qPrintable(m_t->messages.shown.constFirst().text));
}

QTEST_GUILESS_MAIN(tst_Authors)
#include "tst_authors.moc"
