// Copies of classes and procedures: what travels with a copy (keywords as
// new rows, date links, markers, the form of the class's file), what stays
// behind, that overloaded procedures keep their own keywords and dates, that
// a copy is all or nothing, and that deleting a copy leaves its source as it
// was.
#include "datastore/authorsdates.h"
#include "datastore/cascades.h"
#include "datastore/connection.h"
#include "datastore/copies.h"
#include "datastore/items.h"
#include "datastore/keywords.h"
#include "templibrary.h"

#include <QDate>
#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

const QStringList NoDates{QString()};

// The class text that each copy must reproduce exactly: one marker line for each overload of f and
// one for g, with lines joined by CRLF; the procedure-copy test also checks that copying leaves it
// unchanged.
const QString SourceText = QStringLiteral("class C {\r\n/***Procedure f***/\r\n\r\n/***Procedure f***/\r\n\r\n"
                                          "/***Procedure g***/\r\n\r\n}");
// The form of the file the source class was imported from.
const auto ClassFileForm = larkspan::text::sourceFormFromText(QStringLiteral("utf-8 bom lf"));

// Every table a copy or a delete writes, row by row, so that two dumps
// compare the whole library.
QStringList dump(TempLibrary &t)
{
    // Each query orders its rows by key, or by every linking column for link tables that have no
    // single key, so that two dumps of an unchanged library list their rows in the same order.
    static const QStringList statements{
        QStringLiteral("SELECT * FROM tblApplication ORDER BY appID"),
        QStringLiteral("SELECT * FROM tblClass ORDER BY classID"),
        QStringLiteral("SELECT * FROM tblCode ORDER BY codeID"),
        QStringLiteral("SELECT * FROM tblCode_Link_Language ORDER BY 1, 2"),
        QStringLiteral("SELECT * FROM tblKeyword ORDER BY keywordID"),
        QStringLiteral("SELECT * FROM tblKeyword_link_searchWord ORDER BY 1, 2"),
        QStringLiteral("SELECT * FROM tblSearchWord ORDER BY searchWordID"),
        QStringLiteral("SELECT * FROM tblDate ORDER BY dateID"),
        QStringLiteral("SELECT * FROM tbl_date_link ORDER BY 3, 1, 2"),
        QStringLiteral("SELECT * FROM tblAuthor ORDER BY authorID"),
        QStringLiteral("SELECT * FROM tbl_Author_Link ORDER BY 3, 1, 2"),
        QStringLiteral("SELECT * FROM tblFavorite ORDER BY 1, 2, 3"),
    };
    QStringList rows;
    // A query that fails adds one line naming itself instead of stopping, so a failure that
    // happens in only one of the two dumps shows up as a difference in the comparison.
    for (const QString &sql : statements) {
        auto rs = t.db().query(sql);
        if (!rs) {
            rows << QStringLiteral("failed: ") + sql;
            continue;
        }
        // Nulls are written as <null> so that a null and an empty string do not compare equal.
        for (const QVariantList &row : rs->rows()) {
            QStringList fields;
            for (const QVariant &v : row)
                fields << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            // The fourth space-separated word of the statement is the table name (SELECT, *, FROM,
            // tblClass), so each row carries its table and rows from different tables with the
            // same fields cannot be mistaken for each other.
            rows << sql.section(u' ', 3, 3) + u':' + fields.join(u'|');
        }
    }
    return rows;
}

QString keywordText(TempLibrary &t, int keywordID)
{
    return t.scalar(QStringLiteral("SELECT keyword FROM tblKeyword WHERE keywordID = ?1"), {keywordID}).toString();
}

// The words a keyword row links, sorted.
QStringList linkedWords(TempLibrary &t, int keywordID)
{
    // The words are sorted so that a source keyword and its copy compare equal whatever order
    // their links were inserted in.
    auto rs = t.db().query(QStringLiteral("SELECT sw.searchWord FROM tblKeyword_link_searchWord l "
                                          "JOIN tblSearchWord sw ON sw.searchWordID = l.searchWordID "
                                          "WHERE l.keywordID = ?1 ORDER BY sw.searchWord"),
                           {keywordID});
    QStringList words;
    // A failed query gives an empty list, which the tests then compare like any other result.
    if (rs)
        for (const QVariantList &row : rs->rows())
            words << row.at(0).toString();
    return words;
}

// The dates an item is linked to, sorted.
QStringList linkedDates(TempLibrary &t, int ownerID, int ownerTableID)
{
    // The links are filtered by both owner ID and owner kind because items of different kinds can
    // share a number; addSource links a date to the class's ID under kinds 1 and 3 to test exactly
    // this.
    auto rs = t.db().query(QStringLiteral("SELECT d.dDate FROM tbl_date_link l JOIN tblDate d ON d.dateID = l.dateID "
                                          "WHERE l.ownerID = ?1 AND l.ownerTableID = ?2 ORDER BY d.dDate"),
                           {ownerID, ownerTableID});
    QStringList dates;
    if (rs)
        for (const QVariantList &row : rs->rows())
            dates << row.at(0).toString();
    return dates;
}

// The codes are ordered by codeID, so the copies of a class come back in the order they were
// inserted; the class test pairs them by position with f1, f2 and g.
QList<int> codesOf(TempLibrary &t, int classID)
{
    auto rs = t.db().query(QStringLiteral("SELECT codeID FROM tblCode WHERE classID = ?1 ORDER BY codeID"), {classID});
    QList<int> ids;
    if (rs)
        for (const QVariantList &row : rs->rows())
            ids << row.at(0).toInt();
    return ids;
}

// coalesce turns a null keywordID into 0, so "no keyword" compares as 0 whether it is stored as
// null or as 0. Table and column names are put into the SQL text, so callers pass only fixed
// names.
int keywordOf(TempLibrary &t, const QString &table, const QString &key, int id)
{
    return t.scalar(QStringLiteral("SELECT coalesce(keywordID, 0) FROM %1 WHERE %2 = ?1").arg(table, key), {id})
        .toInt();
}

// The keyword row gets separator 1, which the class test checks the copy keeps. Its ID is returned
// to be stored as the keyword of the item being inserted.
int keywordWithWords(Library &lib, const QString &text, const QStringList &words)
{
    const int keywordID = insertKeyword(lib, text, 1);
    for (const QString &word : words)
        linkSearchWord(lib, word, keywordID);
    return keywordID;
}

// A Java class with two overloads of f and a g, keywords, dates, an author
// and favorites, in its own application; a second, empty application takes
// the copies.
struct Source
{
    // The application that holds class C.
    int appID = 0;
    // An application that starts empty and receives the class copies.
    int targetAppID = 0;
    int classID = 0;
    // The first overload of f; it and f2 share a name, so a copy that paired procedures by name
    // could swap their keywords or dates.
    int f1 = 0;
    int f2 = 0;
    // The procedure with no keyword and no dates; its copy must also have keyword 0.
    int g = 0;
};

Source addSource(TempLibrary &t)
{
    auto &lib = t.lib();
    Source s;
    QString name = QStringLiteral("Source");
    s.appID = insertApplication(lib, name, {}, {}, {}, NoDates, 0);
    name = QStringLiteral("Target");
    s.targetAppID = insertApplication(lib, name, {}, {}, {}, NoDates, 0);

    QString className = QStringLiteral("C");
    int appID = s.appID;
    // Class C gets a path, a comment, two dates, language 2, the keyword "alpha beta" and the file
    // form, each of which the class test then checks on the copy.
    s.classID = insertClass(lib, className, QStringLiteral("src\\C.java"), appID, QStringLiteral("it's a class"),
                            SourceText, QStringList{QStringLiteral("2020-01-02"), QStringLiteral("2021-03-04")}, 2,
                            keywordWithWords(lib, QStringLiteral("alpha beta"),
                                             {QStringLiteral("alpha"), QStringLiteral("beta")}),
                            nullptr, nullptr, ClassFileForm);

    int classID = s.classID;
    QString codeName = QStringLiteral("f");
    // f1 has one date, 2019-05-06. Its keyword shares the word "shared" with f2's, so only the
    // keyword text and the dates tell the two copies apart.
    s.f1 = insertCode(lib, codeName, QStringLiteral("void f() {}"), QStringLiteral("first"),
                      QStringList{QStringLiteral("2019-05-06")}, classID,
                      keywordWithWords(lib, QStringLiteral("one shared"), {QStringLiteral("one"), QStringLiteral("shared")}));
    // f2 has two dates, 2018-07-08 and 2017-01-01, neither of which f1 has.
    s.f2 = insertCode(lib, codeName, QStringLiteral("void f(int) {}"), QStringLiteral("second"),
                      QStringList{QStringLiteral("2018-07-08"), QStringLiteral("2017-01-01")}, classID,
                      keywordWithWords(lib, QStringLiteral("two shared"), {QStringLiteral("two"), QStringLiteral("shared")}));
    codeName = QStringLiteral("g");
    s.g = insertCode(lib, codeName, QStringLiteral("int g;"), {}, NoDates, classID, 0);

    // What stays behind.
    const int authorID = getOrAddAuthor(lib, QStringLiteral("Ada"), {}, QStringLiteral("Byron"));
    // Author links on the class (kind 2) and on f1 (kind 3); a copy must not receive either.
    insertAuthorLink(lib, s.classID, authorID, 2);
    insertAuthorLink(lib, s.f1, authorID, 3);
    // A language link on g, which the copies must not bring along.
    insertCodeLanguage(lib, s.g, 7);
    // One favorite names only the class and a second names f1 as well; neither may point at the
    // copies.
    t.exec(QStringLiteral("INSERT INTO tblFavorite (appID, classID) VALUES (?1, ?2)"), {s.appID, s.classID});
    t.exec(QStringLiteral("INSERT INTO tblFavorite VALUES (?1, ?2, ?3)"), {s.appID, s.classID, s.f1});
    // Date links of other kinds of owner that share the class's identifier.
    const int otherDate = getOrAddDateID(lib, QDate(2000, 1, 1));
    // These links reuse the class's number under kinds 1 and 3; a copy that selected date links by
    // owner ID alone would wrongly pick them up.
    insertDateLink(lib, s.classID, otherDate, 1);
    insertDateLink(lib, s.classID, otherDate, 3);
    return s;
}

// A class in the target application that a procedure is copied into.
int addTargetClass(Library &lib, const Source &s, int languageID = 2,
                   const QString &text = QStringLiteral("class T {\r\n}"))
{
    // The target class has no dates and no keyword. Its default text, "class T {\r\n}", is what
    // the marker tests insert into and what a deleted procedure copy must restore.
    QString className = QStringLiteral("T");
    int appID = s.targetAppID;
    return insertClass(lib, className, {}, appID, {}, text, NoDates, languageID, 0);
}

} // namespace

class tst_Copies : public QObject
{
    Q_OBJECT

private slots:
    void classCopyBringsItsParts_data();
    void classCopyBringsItsParts();
    void deletingTheCopyLeavesTheSourceIntact_data();
    void deletingTheCopyLeavesTheSourceIntact();
    void procedureCopyPairsByIdentifierAndAddsMarker_data();
    void procedureCopyPairsByIdentifierAndAddsMarker();
    void failedCopyLeavesNothing_data();
    void failedCopyLeavesNothing();
    void sourceWithoutKeywordGivesZero();
    void copiesNeedSourceAndTarget();
};

// The class copy is made in two ways, as one call or as two calls, and both must produce the same
// rows.
void tst_Copies::classCopyBringsItsParts_data()
{
    QTest::addColumn<bool>("oneUnit");
    QTest::newRow("copyClass then copyClassCodes") << false;
    QTest::newRow("copyClassWithCodes") << true;
}

void tst_Copies::classCopyBringsItsParts()
{
    QFETCH(bool, oneUnit);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const Source s = addSource(t);
    const QString name = QStringLiteral("Copy's C");

    int copyID = 0;
    if (oneUnit) {
        // A single call copies the class together with its procedures.
        copyID = copyClassWithCodes(lib, s.targetAppID, s.classID, name);
    } else {
        // The two-call route first creates the class row, then copies the procedures from the
        // source class ID into the new class ID.
        copyID = copyClass(lib, s.targetAppID, s.classID, name);
        QVERIFY(copyID > 0);
        QVERIFY(copyClassCodes(lib, s.classID, copyID));
    }
    // The copy is a new row whose ID comes after the source's, not the source row reused.
    QVERIFY(copyID > s.classID);
    // No message may be shown to the user; on failure, the texts of any shown messages are
    // printed.
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));

    // The class row, its text whole with the markers of its procedures.
    auto row = t.db().query(QStringLiteral("SELECT className, appID, languageID, classPathInApp, classComment, classDI, "
                                           "classFileForm FROM tblClass WHERE classID = ?1"),
                            {copyID});
    QVERIFY(row && row->rowCount() == 1);
    QCOMPARE(row->text(0, u"className"), name);
    QCOMPARE(row->integer(0, u"appID"), s.targetAppID);
    QCOMPARE(row->integer(0, u"languageID"), 2);
    QCOMPARE(row->text(0, u"classPathInApp"), QStringLiteral("src\\C.java"));
    QCOMPARE(row->text(0, u"classComment"), QStringLiteral("it's a class"));
    QCOMPARE(row->text(0, u"classDI"), SourceText);
    // Written back, the copy's file takes the form of the file the class came from.
    QCOMPARE(getClassFileForm(lib, copyID), ClassFileForm);

    // Its keyword: a row of its own with the same text, separator and words.
    const int sourceKeyword = keywordOf(t, QStringLiteral("tblClass"), QStringLiteral("classID"), s.classID);
    const int copyKeyword = keywordOf(t, QStringLiteral("tblClass"), QStringLiteral("classID"), copyID);
    // The copy gets a keyword row of its own, so a later change or delete of one item's keyword
    // cannot reach the other item.
    QVERIFY(copyKeyword > 0 && copyKeyword != sourceKeyword);
    QCOMPARE(keywordText(t, copyKeyword), QStringLiteral("alpha beta"));
    QCOMPARE(t.scalar(QStringLiteral("SELECT separatorID FROM tblKeyword WHERE keywordID = ?1"), {copyKeyword}).toInt(),
             1);
    QCOMPARE(linkedWords(t, copyKeyword), linkedWords(t, sourceKeyword));

    // Its own date links only, none of the other owners of the same number.
    QCOMPARE(linkedDates(t, copyID, 2), (QStringList{QStringLiteral("2020-01-02"), QStringLiteral("2021-03-04")}));
    QCOMPARE(linkedDates(t, copyID, 1), QStringList());
    QCOMPARE(linkedDates(t, copyID, 3), QStringList());

    // Authors and favorites stay behind.
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tbl_Author_Link WHERE ownerID = ?1 AND ownerTableID = 2"),
                      {copyID})
                 .toInt(),
             0);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblFavorite WHERE classID = ?1"), {copyID}).toInt(), 0);

    // The procedures, each with its own source's keyword and dates: the two
    // overloads of f must not swap or share.
    const QList<int> sources{s.f1, s.f2, s.g};
    const QList<int> copies = codesOf(t, copyID);
    QCOMPARE(copies.size(), 3);
    QList<int> keywords;
    for (int i = 0; i < 3; ++i) {
        const int from = sources.at(i);
        const int to = copies.at(i);
        QCOMPARE(t.scalar(QStringLiteral("SELECT codeName || '/' || code || '/' || coalesce(codeComment, '') "
                                         "FROM tblCode WHERE codeID = ?1"),
                          {to}),
                 t.scalar(QStringLiteral("SELECT codeName || '/' || code || '/' || coalesce(codeComment, '') "
                                         "FROM tblCode WHERE codeID = ?1"),
                          {from}));
        QCOMPARE(linkedDates(t, to, 3), linkedDates(t, from, 3));
        const int fromKeyword = keywordOf(t, QStringLiteral("tblCode"), QStringLiteral("codeID"), from);
        const int toKeyword = keywordOf(t, QStringLiteral("tblCode"), QStringLiteral("codeID"), to);
        // g has no keyword, so its copy must have none either, and it adds nothing to the list of
        // new keywords.
        if (fromKeyword == 0) {
            QCOMPARE(toKeyword, 0);
            continue;
        }
        // Each copied keyword must be new and different from every other copy's keyword, so the
        // two copies of f cannot share one row.
        QVERIFY(toKeyword != fromKeyword && !keywords.contains(toKeyword));
        keywords << toKeyword;
        QCOMPARE(keywordText(t, toKeyword), keywordText(t, fromKeyword));
        QCOMPARE(linkedWords(t, toKeyword), linkedWords(t, fromKeyword));
    }
    // Index 1 holds f2's copy: f1's keyword was added at index 0, and g was skipped.
    QCOMPARE(keywordText(t, keywords.at(1)), QStringLiteral("two shared"));
    // f2's copy carries f2's date 2018-07-08 and not f1's 2019-05-06, so the overloads were not
    // swapped.
    QVERIFY(linkedDates(t, copies.at(1), 3).contains(QStringLiteral("2018-07-08")));
    QVERIFY(!linkedDates(t, copies.at(1), 3).contains(QStringLiteral("2019-05-06")));

    // Neither the language link nor the authors or favorites of procedures.
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCode_Link_Language WHERE codeID IN (?1, ?2, ?3)"),
                      {copies.at(0), copies.at(1), copies.at(2)})
                 .toInt(),
             0);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tbl_Author_Link WHERE ownerTableID = 3 AND ownerID IN "
                                     "(?1, ?2, ?3)"),
                      {copies.at(0), copies.at(1), copies.at(2)})
                 .toInt(),
             0);
}

void tst_Copies::deletingTheCopyLeavesTheSourceIntact_data()
{
    // The copy is either the whole class or one procedure copied into another class.
    QTest::addColumn<bool>("wholeClass");
    QTest::newRow("class copy") << true;
    QTest::newRow("procedure copy") << false;
}

void tst_Copies::deletingTheCopyLeavesTheSourceIntact()
{
    QFETCH(bool, wholeClass);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const Source s = addSource(t);
    // The procedure copy goes into a second Java class, whose text gains its marker.
    int targetClass = 0;
    // The target class is created before the first dump, so its row and unchanged text are part of
    // the starting state.
    if (!wholeClass) {
        targetClass = addTargetClass(lib, s);
    }
    const QStringList before = dump(t);

    if (wholeClass) {
        // The copy keeps the source's name "C" but goes into a different application.
        const int copyID = copyClassWithCodes(lib, s.targetAppID, s.classID, QStringLiteral("C"));
        QVERIFY(copyID > 0);
        QVERIFY(deleteClass(lib, copyID));
    } else {
        // f2 is copied into T, which adds an "f" marker to T's text.
        const int copyID = copyCode(lib, targetClass, s.f2, QStringLiteral("f"));
        QVERIFY(copyID > 0);
        QVERIFY(t.scalar(QStringLiteral("SELECT classDI FROM tblClass WHERE classID = ?1"), {targetClass})
                    .toString()
                    .contains(QStringLiteral("/***Procedure f***/")));
        // Deleting the procedure copy must also remove the marker from the target class's text.
        QVERIFY(deleteCode(lib, copyID));
        // The marker goes with the lines it brought.
        QCOMPARE(t.scalar(QStringLiteral("SELECT classDI FROM tblClass WHERE classID = ?1"), {targetClass}).toString(),
                 QStringLiteral("class T {\r\n}"));
    }
    // Neither the copy nor the delete may show a message to the user.
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
    // Everything is back as it was: the source's keywords, search words,
    // dates and links, and the target's text without the copy's marker.
    QCOMPARE(dump(t), before);
}

void tst_Copies::procedureCopyPairsByIdentifierAndAddsMarker_data()
{
    // Each row gives the target class's language, its text before the copy and the text expected
    // after the copy.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The apostrophe in the name has to survive both the SQL and the marker text unchanged.
    const QString marker = QStringLiteral("/***Procedure it's f***/");
    // For language 2 the marker goes just before the final brace and is followed by a blank line,
    // matching the layout of SourceText.
    QTest::newRow("2: before the last brace") << 2 << QStringLiteral("class T {\r\n}")
                                              << QStringLiteral("class T {\r\n") + marker + QStringLiteral("\r\n\r\n}");
    // With empty text, language 5 gets the marker on a line of its own, with a CRLF before and
    // after it.
    QTest::newRow("5: appended") << 5 << QString() << QStringLiteral("\r\n") + marker + QStringLiteral("\r\n");
    // The page form uses an HTML comment with two asterisks on each side.
    QTest::newRow("9: page form") << 9 << QStringLiteral("<p>")
                                  << QStringLiteral("<p>\r\n<!--**Procedure it's f**-->\r\n");
    // The VB form uses a quote-comment line, added after the existing text.
    QTest::newRow("1: VB form") << 1 << QStringLiteral("Option Explicit")
                                << QStringLiteral("Option Explicit\r\n'***Procedure it's f***\r\n");
}

void tst_Copies::procedureCopyPairsByIdentifierAndAddsMarker()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const Source s = addSource(t);
    // The target class takes the row's language and text.
    const int targetClass = addTargetClass(lib, s, language, text);

    // The second overload of f: its own keyword and dates, not the first one's.
    const int copyID = copyCode(lib, targetClass, s.f2, QStringLiteral("it's f"));
    QVERIFY(copyID > 0);
    QVERIFY2(t.messages.shown.isEmpty(), qPrintable(t.messages.shownTexts().join(u'\n')));
    // A single joined string checks the name, code, comment and owning class together; the classID
    // part shows the copy belongs to the target class.
    QCOMPARE(t.scalar(QStringLiteral("SELECT codeName || '/' || code || '/' || codeComment || '/' || classID "
                                     "FROM tblCode WHERE codeID = ?1"),
                      {copyID})
                 .toString(),
             QStringLiteral("it's f/void f(int) {}/second/") + QString::number(targetClass));
    const int copyKeyword = keywordOf(t, QStringLiteral("tblCode"), QStringLiteral("codeID"), copyID);
    QVERIFY(copyKeyword > 0 && copyKeyword != keywordOf(t, QStringLiteral("tblCode"), QStringLiteral("codeID"), s.f2));
    QCOMPARE(keywordText(t, copyKeyword), QStringLiteral("two shared"));
    // The same words as f2's keyword, in sorted order, linked to the copy's own keyword row.
    QCOMPARE(linkedWords(t, copyKeyword), (QStringList{QStringLiteral("shared"), QStringLiteral("two")}));
    QCOMPARE(linkedDates(t, copyID, 3), linkedDates(t, s.f2, 3));
    QVERIFY(linkedDates(t, copyID, 3).contains(QStringLiteral("2018-07-08")));
    // coalesce makes a null text compare as an empty string for the row whose text started as an
    // empty QString.
    QCOMPARE(t.scalar(QStringLiteral("SELECT coalesce(classDI, '') FROM tblClass WHERE classID = ?1"), {targetClass})
                 .toString(),
             expected);
    // The source class's text is not touched.
    QCOMPARE(t.scalar(QStringLiteral("SELECT classDI FROM tblClass WHERE classID = ?1"), {s.classID}).toString(),
             SourceText);
}

void tst_Copies::failedCopyLeavesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("refused");   // the event a temporary trigger refuses
    // The error code expected in the single message shown when the copy fails.
    QTest::addColumn<int>("code");

    // Refuses only procedure date links (kind 3), so the class row and its own date links are
    // already written when the copy fails.
    QTest::newRow("class: a procedure's date link") << "class" << "INSERT ON main.tbl_date_link WHEN new.ownerTableID = 3"
                                                    << 10947;
    QTest::newRow("class: a keyword's word link") << "class" << "INSERT ON main.tblKeyword_link_searchWord" << 10949;
    // Refuses the insert of g, which comes after f and its overload, so two procedures have
    // already been copied when it fails.
    QTest::newRow("class: the last procedure") << "class" << "INSERT ON main.tblCode WHEN new.codeName = 'g'" << 10946;
    // Refuses the update that writes the marker into the target class's text, after the procedure
    // row exists.
    QTest::newRow("procedure: the marker") << "code" << "UPDATE OF classDI ON main.tblClass" << 10957;
    QTest::newRow("procedure: its date link") << "code" << "INSERT ON main.tbl_date_link" << 10947;
}

void tst_Copies::failedCopyLeavesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, refused);
    QFETCH(int, code);
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const Source s = addSource(t);
    const int targetClass = addTargetClass(lib, s);
    const QStringList before = dump(t);
    // The trigger is created after the first dump and lives in the temp schema, which dump does
    // not read; RAISE(ABORT) makes the refused statement fail.
    t.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(refused));

    if (operation == u"class")
        QCOMPARE(copyClassWithCodes(lib, s.targetAppID, s.classID, QStringLiteral("C2")), 0);
    else
        QCOMPARE(copyCode(lib, targetClass, s.f1, QStringLiteral("f")), 0);
    // Every row written before the refusal must have been undone, so the library matches the first
    // dump.
    QCOMPARE(dump(t), before);
    // Exactly one message is shown for the failure.
    QCOMPARE(t.messages.shown.size(), 1);
    QVERIFY2(t.messages.last().text.contains(QStringLiteral("BVQ Error Code: ") + QString::number(code)),
             qPrintable(t.messages.last().text));
}

void tst_Copies::sourceWithoutKeywordGivesZero()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    QString name = QStringLiteral("Plain");
    // Both classes are placed in application 1 and copied back into it.
    int appID = 1;
    // Plain is stored with keyword 0.
    const int plain = insertClass(lib, name, {}, appID, {}, {}, NoDates, 5, 0);
    name = QStringLiteral("Dangling");
    const int dangling = insertClass(lib, name, {}, appID, {}, {}, NoDates, 5, 0);
    // Dangling points at keyword 999, which has no row in tblKeyword.
    t.exec(QStringLiteral("UPDATE tblClass SET keywordID = 999 WHERE classID = ?1"), {dangling});
    const int keywords = t.count(QStringLiteral("tblKeyword"));

    // For both sources the copy must store 0, not null, and must not create a keyword row.
    for (int source : {plain, dangling}) {
        const int copyID = copyClass(lib, 1, source, QStringLiteral("Copy"));
        QVERIFY(copyID > 0);
        const QVariant keywordID = t.scalar(QStringLiteral("SELECT keywordID FROM tblClass WHERE classID = ?1"), {copyID});
        QVERIFY(!keywordID.isNull());
        QCOMPARE(keywordID.toInt(), 0);
    }
    // Neither copy added a keyword row.
    QCOMPARE(t.count(QStringLiteral("tblKeyword")), keywords);
    // Copying keyword 0 gives 0 rather than creating a row.
    QCOMPARE(copyKeyword(lib, 0), 0);
    QCOMPARE(getKeywordIDByClassID(lib, plain), 0);
    QVERIFY(t.messages.shown.isEmpty());
}

// A copy into a missing class or application, or of a missing item, would
// store rows nothing can reach: it stores nothing.
void tst_Copies::copiesNeedSourceAndTarget()
{
    TempLibrary t;
    QVERIFY(t.ok());
    auto &lib = t.lib();
    const Source s = addSource(t);
    const QStringList before = dump(t);

    // The target application 999 does not exist.
    QCOMPARE(copyClass(lib, 999, s.classID, QStringLiteral("C")), 0);
    // The source class 999 does not exist.
    QCOMPARE(copyClass(lib, s.targetAppID, 999, QStringLiteral("C")), 0);
    QCOMPARE(copyClassWithCodes(lib, 999, s.classID, QStringLiteral("C")), 0);
    QVERIFY(!copyClassCodes(lib, s.classID, 999));
    // Target class 0 is refused, as is the missing class 999.
    QVERIFY(!copyClassCodes(lib, s.classID, 0));
    // Copying into the missing class 999.
    QCOMPARE(copyCode(lib, 999, s.f1, QStringLiteral("f")), 0);
    // The target class exists, but the source procedure 999 does not.
    QCOMPARE(copyCode(lib, s.classID, 999, QStringLiteral("f")), 0);
    // None of the refused copies may leave a row behind.
    QCOMPARE(dump(t), before);
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(tst_Copies)
#include "tst_copies.moc"
