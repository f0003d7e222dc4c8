// The trigram indexes in front of the code and comment searches: over many
// generated texts of every letter case, script and wildcard character the
// searches through the indexes give exactly the rows of the plain scan,
// also after writes of every kind; a library without the indexes gets them
// built once when opened, with progress shown; a connection without this
// program's functions (the sqlite3 shell) reads and writes the file and
// keeps the indexes right; a row the index cannot see whole (a NUL in its
// text) is found whoever writes it, also once the searches have learnt that
// no such row was there. A search split over several readers gives the rows
// of one reader, in their order, and sees another program's commit. The
// comment searches read the procedures' comments from an index of their
// own, which a library of an older build gains when opened.
#include "datastore/cascades.h"
#include "datastore/search.h"
#include "datastore/textindex.h"
#include "datastore/trigramfold.h"
#include "datastore/upgrade.h"
#include "templibrary.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;
using namespace Qt::StringLiterals;

namespace {

// Characters whose case forms fold in unusual ways (long s, Kelvin sign,
// dotted and dotless i, final sigma, sharp s, the rounded Cyrillic ve that
// folds to в, Georgian capitals), other scripts, a character
// outside the BMP, the wildcards, quotes, line ends, NUL (which an imported
// file can bring) and the replacement character.
const QStringList Pieces = {
    u"a"_s, u"b"_s, u"c"_s, u"s"_s, u"S"_s, u"k"_s, u"K"_s, u"i"_s, u"I"_s, u"x"_s, u"ab"_s, u"abc"_s,
    u"ſ"_s, u"\u212A"_s, u"İ"_s, u"ı"_s, u"Σ"_s, u"σ"_s, u"ς"_s, u"ß"_s, u"ẞ"_s, u"Ä"_s, u"ä"_s, u"Я"_s,
    u"я"_s, u"\u1C80"_s, u"в"_s, u"В"_s, u"вве"_s, u"\u1C90"_s, u"\u10D0"_s, u"中文"_s, u"😀"_s, u"%"_s, u"_"_s, u"["_s, u"]"_s, u"!"_s, u"*"_s, u"?"_s, u"\""_s, u"'"_s,
    u" "_s, u"\r\n"_s, u"Get"_s, u"GET"_s, u"get"_s, u"strasse"_s, u"STRASSE"_s, u"Ärger"_s,
    QString(QChar(0)), QString(QChar(0xFFFD))};

QString randomText(QRandomGenerator &random, int pieces)
{
    QString text;
    for (int i = 0; i < pieces; ++i)
        text += Pieces.at(random.bounded(Pieces.size()));
    return text;
}

// A stretch of a text, with its letter case changed at random: what a user
// who remembers the text roughly types.
QString recalled(QRandomGenerator &random, const QString &text)
{
    const QList<uint> characters = text.toUcs4();   // never half a character
    if (characters.isEmpty())
        return text;
    const QList<uint> stretch = characters.mid(random.bounded(characters.size()), 2 + random.bounded(8));
    QString part = QString::fromUcs4(reinterpret_cast<const char32_t *>(stretch.constData()), stretch.size());
    switch (random.bounded(4)) {
    case 0: part = part.toUpper(); break;
    case 1: part = part.toLower(); break;
    case 2: part = part.toCaseFolded(); break;
    default: break;
    }
    return part;
}

// Every field of every row, in the order the search gave them.
QStringList rowsInOrder(const std::optional<RecordSet> &rs)
{
    QStringList rows;
    if (!rs)
        return {u"failed"_s};
    for (int r = 0; r < rs->rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < rs->columnCount(); ++c)
            fields << rs->value(r, c).toString();
        rows << fields.join(u'|');
    }
    return rows;
}

QStringList rowsOf(const std::optional<RecordSet> &rs)
{
    QStringList rows = rowsInOrder(rs);
    rows.sort();
    return rows;
}

// Writes a row whose text holds a NUL before the searched word; calls
// `check` wherever the row must be found.
using NulWriter = std::function<void(TempLibrary &t, const std::function<void()> &check)>;

// What another program writes into the library file while this one has it open.
void writeElsewhere(const TempLibrary &t, const QString &sql)
{
    // Only what every sqlite3 has, as in the sqlite3 shell.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(t.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString text = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close_v2(db);
    QCOMPARE(rc, SQLITE_OK);
    QVERIFY2(text.isEmpty(), qPrintable(text));
}

} // namespace

Q_DECLARE_METATYPE(NulWriter)

class tst_TextIndex : public QObject
{
    Q_OBJECT

private slots:
    void queries_data();
    void queries();
    void searches_sameRowsWithAndWithoutIndexes();
    void libraryWithoutIndexes_builtOnceWhenOpened();
    void plainSqliteConnection_readsWritesAndKeepsIndexes();
    void codeSearch_readsOnlyTheCandidates();
    void commentSearch_readsNoProcedureRow();
    void olderLibrary_gainsTheCommentIndexesWhenOpened();
    void rowWithNul_foundWhoeverWritesIt_data();
    void rowWithNul_foundWhoeverWritesIt();
    void foldTable_ofTheBuild_isTheTokenizers();
    void splitSearches_giveTheRowsOfOneReader_data();
    void splitSearches_giveTheRowsOfOneReader();
    void splitSearches_seeAnotherProgramsCommit();
    void splitSearches_letAWaitingWriterCommit();
    void byteOrderMarkInText_foundWithAndWithoutIndexes();

private:
    void fill(TempLibrary &t, QRandomGenerator &random);
    // A filled library whose code and comment searches are split in three
    // parts, however few procedures they read.
    void fillSplit(TempLibrary &t);
    // Every pattern searched with the indexes and with the plain scan;
    // answers how many searches went through an index.
    int compareSearches(TempLibrary &t, QRandomGenerator &random, int searches);
    QStringList m_texts;
};

void tst_TextIndex::queries_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("query");   // empty: no filter
    QTest::newRow("word") << u"%Get%"_s << u"\"get\""_s;
    QTest::newRow("sequences of a word") << u"%abcd%"_s << u"\"abc\" AND \"bcd\""_s;
    QTest::newRow("too short") << u"%ab%"_s << QString();
    QTest::newRow("wildcards end stretches") << u"%ab_cd[x]ef%gh%"_s << QString();
    QTest::newRow("stretch between wildcards") << u"%a_bcd%"_s << u"\"bcd\""_s;
    QTest::newRow("list is no literal") << u"%[abc]de%"_s << QString();
    QTest::newRow("open bracket is literal") << u"%[ab%"_s << u"\"[ab\""_s;
    QTest::newRow("quote doubled") << u"%a\"b%"_s << u"\"a\"\"b\""_s;
    QTest::newRow("other scripts fold") << u"%ÄRG%"_s << u"\"ärg\""_s;
    QTest::newRow("outside the BMP") << u"%a😀b%"_s << u"\"a😀b\""_s;
    // A sequence that begins with U+FEFF is three characters like any other.
    QTest::newRow("byte-order mark inside") << u"%a\uFEFFbc%"_s << u"\"a\uFEFFb\" AND \"\uFEFFbc\""_s;
}

void tst_TextIndex::queries()
{
    QFETCH(QString, pattern);
    QFETCH(QString, query);
    const auto made = trigramQuery(pattern);
    QCOMPARE(made.value_or(QString()), query);
}

void tst_TextIndex::fill(TempLibrary &t, QRandomGenerator &random)
{
    Transaction unit(t.db());
    t.exec(u"INSERT INTO tblApplication (appID, appName, appComment) VALUES (2, 'A', ?1), (3, 'B', ?2), (4, 'C', NULL)"_s,
           {randomText(random, 12), randomText(random, 12)});
    for (int c = 2; c <= 13; ++c) {
        const QString declarations = c % 4 ? randomText(random, 30) : QString();
        t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classComment, classDI) "
               "VALUES (?1, 'K', ?2, ?3, ?4, ?5)"_s,
               {c, 2 + c % 3, 1 + c % 9, randomText(random, 10), declarations.isEmpty() ? QVariant() : declarations});
        m_texts << declarations;
    }
    for (int p = 1; p <= 240; ++p) {
        const QString code = randomText(random, 5 + random.bounded(60));
        const QString comment = randomText(random, random.bounded(20));
        t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES (?1, 'p', ?2, ?3, ?4)"_s,
               {p, p % 17 ? QVariant(code) : QVariant(), comment, 2 + p % 12});
        if (p % 5 == 0)
            t.exec(u"INSERT INTO tblCode_Link_Language (codeID, languageID) VALUES (?1, ?2)"_s, {p, 6 + p % 4});
        m_texts << code << comment;
    }
    QVERIFY(unit.commit());
}

void tst_TextIndex::fillSplit(TempLibrary &t)
{
    QRandomGenerator random(4321);
    fill(t, random);
    t.lib().splitFromProcedures = 1;
    t.lib().splitParts = 3;
}

int tst_TextIndex::compareSearches(TempLibrary &t, QRandomGenerator &random, int searches)
{
    Library &lib = t.lib();
    int narrowed = 0;
    for (int i = 0; i < searches; ++i) {
        QString term = random.bounded(5) ? recalled(random, m_texts.at(random.bounded(m_texts.size())))
                                         : randomText(random, 1 + random.bounded(4));
        if (random.bounded(4) == 0) {
            qsizetype at = random.bounded(term.size() + 1);
            if (at > 0 && at < term.size() && term.at(at).isLowSurrogate())
                ++at;
            term.insert(at, QStringList{u"%"_s, u"_"_s, u"[!a]"_s}.at(random.bounded(3)));
        }
        const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%"_s + term + u"%"_s);
        const SqlCondition declarations = SqlCondition::like(SearchColumn::ClassDI, u"%"_s + term + u"%"_s);
        const SqlCondition other = SqlCondition::like(SearchColumn::Code, u"%"_s + recalled(random, term) + u"%"_s);
        // Expressions of many terms, as the translator writes them: one flat
        // run of operators, brackets only where typed.
        SqlCondition many;
        const int terms = 5 + random.bounded(14);
        for (int k = 0; k < terms; ++k) {
            if (k > 0)
                many.append(random.bounded(3) ? SearchOperator::Or : SearchOperator::And);
            if (random.bounded(5) == 0)
                many.append(SearchOperator::Not);
            const QString word = u"%"_s + (k == 0 ? term : recalled(random, m_texts.at(random.bounded(m_texts.size()))))
                                 + u"%"_s;
            many.append(SqlCondition::like(random.bounded(3) ? SearchColumn::Code : SearchColumn::ClassDI, word));
        }
        const SqlCondition conditions[] = {code, code || declarations, code && !other,
                                           (code || other) && declarations, many, many.bracketed() || declarations,
                                           many && (other || declarations)};
        const int language = 1 + random.bounded(9);
        const auto searchAll = [&] {
            QList<QStringList> all;
            for (const SqlCondition &condition : conditions) {
                all << rowsOf(findCodeWhere(lib, condition)) << rowsOf(findCodeWhereLanguage(lib, condition, language));
            }
            all << rowsOf(findCodeByComment(lib, term)) << rowsOf(findCodeByCommentLanguage(lib, term, language));
            return all;
        };
        lib.textIndexed = true;
        const QList<QStringList> indexed = searchAll();
        lib.textIndexed = false;
        const QList<QStringList> scanned = searchAll();
        lib.textIndexed = true;
        for (qsizetype k = 0; k < indexed.size(); ++k) {
            if (indexed[k] != scanned[k]) {
                qWarning() << "term" << term << "search" << k;
                [&] { QCOMPARE(indexed[k], scanned[k]); }();
                return -1;
            }
        }
        if (codeWhereStatement(code || declarations, TextFilter::Trigrams).sql.contains(u"tblTrigram"_s))
            ++narrowed;
    }
    return narrowed;
}

void tst_TextIndex::searches_sameRowsWithAndWithoutIndexes()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QVERIFY(t.lib().textIndexed);
    QRandomGenerator random(1234);
    fill(t, random);
    QVERIFY(compareSearches(t, random, 60) > 20);

    // Writes of every kind keep the indexes in step: changed texts, texts set
    // to NULL and back, keys moved, a cascade delete.
    t.exec(u"UPDATE tblCode SET code = ?1 WHERE codeID % 7 = 0"_s, {u"GET strasse ſ ẞ"_s});
    t.exec(u"UPDATE tblCode SET codeComment = NULL WHERE codeID % 5 = 0"_s);
    t.exec(u"UPDATE tblCode SET code = 'Get[x]' WHERE code IS NULL"_s);
    t.exec(u"UPDATE tblClass SET classDI = classComment, classComment = classDI WHERE classID % 2 = 0"_s);
    t.exec(u"UPDATE tblCode SET codeID = codeID + 1000 WHERE codeID % 9 = 0"_s);
    t.exec(u"UPDATE tblApplication SET appComment = 'GET strasse' WHERE appID = 4"_s);
    t.exec(u"DELETE FROM tblCode WHERE codeID % 11 = 0"_s);
    QVERIFY(deleteApplication(t.lib(), 3));
    m_texts << u"GET strasse ſ ẞ"_s << u"Get[x]"_s;
    QVERIFY(compareSearches(t, random, 60) > 20);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_TextIndex::libraryWithoutIndexes_builtOnceWhenOpened()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QRandomGenerator random(99);
    fill(t, random);
    // As an older build leaves it: tables, no indexes; or with one trigger lost.
    // Or with the triggers of a build that handed texts over whole, so that
    // the index saw nothing after a NUL.
    const QString wholeTexts =
        u"DROP TRIGGER trgTrigramCodeInsert; CREATE TRIGGER trgTrigramCodeInsert AFTER INSERT ON tblCode BEGIN "
        "INSERT INTO tblTrigramCode (rowid, code) SELECT new.codeID, new.code WHERE new.code IS NOT NULL; END;"_s;
    for (const QString &drop : {u"DROP TABLE tblTrigramCode; DROP TABLE tblTrigramClassComment;"_s,
                                u"DROP TRIGGER trgTrigramCodeUpdate;"_s, wholeTexts}) {
        QVERIFY(t.db().executeScript(drop));
        QVERIFY(!textIndexesPresent(t.db()));
        closeDatabase(t.lib());
        QList<int> percents;
        QStringList windows;
        t.lib().progress = [&](int percent) { percents << percent; };
        t.lib().progressWindow = [&](bool shown, const QString &title) {
            windows << (shown ? title : u"closed"_s);
        };
        openDatabase(t.lib());
        QVERIFY(t.lib().connection());
        QVERIFY(t.lib().textIndexed);
        QVERIFY(textIndexesPresent(t.db()));
        QCOMPARE(windows, QStringList({u"Building the search index"_s, u"closed"_s}));
        QVERIFY(percents.size() >= 2);
        QCOMPARE(percents.front(), 0);
        QCOMPARE(percents.back(), 100);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));

        // Opened again: nothing left to build.
        windows.clear();
        closeDatabase(t.lib());
        openDatabase(t.lib());
        QVERIFY(windows.isEmpty());
        QVERIFY(compareSearches(t, random, 25) > 5);
    }
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_TextIndex::plainSqliteConnection_readsWritesAndKeepsIndexes()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QRandomGenerator random(7);
    fill(t, random);
    closeDatabase(t.lib());

    // Nothing of this program registered: only what every sqlite3 has.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(t.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto run = [db](const char *sql) {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const QString text = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        return rc == SQLITE_OK ? QString() : text;
    };
    QCOMPARE(run("SELECT count(*) FROM tblCode WHERE code LIKE '%get%'"), QString());
    QCOMPARE(run("UPDATE tblCode SET code = 'Plain shell WRITE' WHERE codeID = 3;"
                 "INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (900, 'q', 'shell write too', 2);"
                 "DELETE FROM tblCode WHERE codeID = 4;"
                 "UPDATE tblClass SET classDI = 'shell declares' WHERE classID = 2;"
                 "UPDATE tblCode SET codeComment = 'shell notes' WHERE codeID = 5;"
                 "INSERT INTO tblTrigramCode (tblTrigramCode) VALUES ('integrity-check');"),
             QString());
    QCOMPARE(run("PRAGMA integrity_check"), QString());
    sqlite3_close_v2(db);

    openDatabase(t.lib());
    QVERIFY(t.lib().textIndexed);
    const auto keys = [&](const QString &term) {
        const auto rs = findCodeWhere(t.lib(), SqlCondition::like(SearchColumn::Code, u"%"_s + term + u"%"_s)
                                                   || SqlCondition::like(SearchColumn::ClassDI, u"%"_s + term + u"%"_s));
        QStringList ids;
        for (int r = 0; rs && r < rs->rowCount(); ++r)
            ids << rs->text(r, u"codeID");
        ids.sort();
        return ids;
    };
    QCOMPARE(keys(u"SHELL WRITE"_s), QStringList({u"3"_s, u"900"_s}));
    const auto notes = findCodeByComment(t.lib(), u"SHELL NOTE"_s);
    QVERIFY(notes && notes->rowCount() == 1);
    QCOMPARE(notes->text(0, u"codeID"), u"5"_s);
    m_texts << u"shell write"_s << u"shell declares"_s << u"shell notes"_s;
    QVERIFY(compareSearches(t, random, 20) > 4);
}

void tst_TextIndex::codeSearch_readsOnlyTheCandidates()
{
    TempLibrary t;
    QVERIFY(t.ok());
    const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%needle%"_s);
    const SqlCondition condition = code || SqlCondition::like(SearchColumn::ClassDI, u"%needle%"_s);
    for (const SearchStatement &statement :
         {codeWhereStatement(code, TextFilter::Trigrams), codeWhereStatement(condition, TextFilter::Trigrams),
          codeWhereLanguageStatement(condition, 1, TextFilter::Trigrams)}) {
        auto plan = t.db().query(u"EXPLAIN QUERY PLAN "_s + statement.sql, statement.values);
        QVERIFY(plan);
        QStringList steps;
        for (int r = 0; r < plan->rowCount(); ++r)
            steps << plan->text(r, u"detail");
        // The procedures are looked up by key, never read one after another.
        QVERIFY2(!steps.join(u'\n').contains(u"SCAN cd"_s), qPrintable(steps.join(u'\n')));
    }
}

void tst_TextIndex::commentSearch_readsNoProcedureRow()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Narrowed by the index, and a word of two letters, which reads every
    // comment; whole and as a part of a split search; with a language of
    // each group.
    const Slice part{1, 100, true, 0, 0};
    std::vector<SearchStatement> statements;
    for (const QString &text : {u"needle"_s, u"ab"_s}) {
        for (const auto &slice : {std::optional<Slice>(), std::optional<Slice>(part)}) {
            statements.push_back(commentStatement(text, UnseenRows::everywhere(), slice));
            for (const int language : {6, 7, 1})
                statements.push_back(commentLanguageStatement(text, language, UnseenRows::everywhere(), slice));
        }
    }
    for (const SearchStatement &statement : statements) {
        auto plan = t.db().query(u"EXPLAIN QUERY PLAN "_s + statement.sql, statement.values);
        QVERIFY(plan);
        QStringList procedures;
        QStringList classes;
        for (int r = 0; r < plan->rowCount(); ++r) {
            const QString step = plan->text(r, u"detail");
            if (step.contains(u" cd "_s))
                procedures << step;
            else if (step.contains(u" cls "_s))
                classes << step;
        }
        // The procedures' code stands before their comments in their rows:
        // a search that reads every comment reads only the index of the
        // comments, one narrowed by the text index looks each found
        // procedure up by its key.
        QVERIFY2(!procedures.isEmpty(), qPrintable(statement.sql));
        const bool everyComment = !statement.sql.contains(u"MATCH ?2"_s);
        for (const QString &step : procedures) {
            QVERIFY2(step.contains(everyComment ? u"USING COVERING INDEX idxCodeComment"_s
                                                : u"USING INTEGER PRIMARY KEY (rowid=?)"_s),
                     qPrintable(step));
        }
        // Nor the classes' declarations, which stand beside their comments.
        for (const QString &step : classes) {
            if (everyComment)
                QVERIFY2(step.contains(u"USING COVERING INDEX idxClassSearch"_s), qPrintable(step));
        }
    }
}

void tst_TextIndex::olderLibrary_gainsTheCommentIndexesWhenOpened()
{
    TempLibrary t;
    QVERIFY(t.ok());
    QRandomGenerator random(31);
    fill(t, random);
    const auto commentIndexes = [&] {
        return t.scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'index'"
                        " AND name IN ('idxCodeComment', 'idxClassSearch')"_s).toInt();
    };
    const auto classComments = [&] {
        return t.scalar(u"SELECT sql FROM sqlite_master WHERE name = 'idxClassSearch'"_s).toString();
    };
    QCOMPARE(commentIndexes(), 2);
    // As older builds leave it; and as a tool that knows nothing of the
    // indexes leaves a library of this build.
    for (const QString &older : {u"DROP INDEX idxCodeComment; DROP INDEX idxClassSearch; PRAGMA user_version = 4"_s,
                                 u"DROP INDEX idxClassSearch; CREATE INDEX idxClassSearch ON tblClass "
                                 "(classID, appID, languageID, className); PRAGMA user_version = 5"_s,
                                 u"DROP INDEX idxClassSearch"_s}) {
        QVERIFY(t.db().executeScript(older));
        closeDatabase(t.lib());
        openDatabase(t.lib());
        QVERIFY(t.lib().connection());
        QCOMPARE(commentIndexes(), 2);
        QVERIFY2(classComments().contains(u"classComment"_s), qPrintable(classComments()));
        QCOMPARE(t.scalar(u"PRAGMA user_version"_s).toInt(), LibraryVersion);
        QVERIFY(compareSearches(t, random, 10) > 2);
    }
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_TextIndex::rowWithNul_foundWhoeverWritesIt_data()
{
    QTest::addColumn<NulWriter>("write");
    QTest::addColumn<QString>("codeRows");      // class/procedure, as the code searches find them
    QTest::addColumn<QString>("commentRows");   // the same of the comment searches
    const QString added = u"2/1 2/5"_s;
    const QString unchanged = u"2/1"_s;
    const QString insert = u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) "
                           "VALUES (5, 'r', 'x' || char(0) || 'needle', 'y' || char(0) || 'needle', 2)"_s;
    const QString change = u"UPDATE tblCode SET code = 'x' || char(0) || code, "
                           "codeComment = 'y' || char(0) || codeComment WHERE codeID = 1"_s;

    QTest::newRow("this connection adds a row") << NulWriter([insert](TempLibrary &t, const auto &check) {
        t.exec(insert);
        check();
    }) << added << added;
    QTest::newRow("this connection changes a row") << NulWriter([change](TempLibrary &t, const auto &check) {
        t.exec(change);
        check();
    }) << unchanged << unchanged;
    QTest::newRow("this connection, its unit still open")
        << NulWriter([insert](TempLibrary &t, const auto &check) {
               Transaction unit(t.db());
               t.exec(insert);
               check();
           })
        << added << added;
    QTest::newRow("the sqlite3 shell adds a row") << NulWriter([insert](TempLibrary &t, const auto &check) {
        writeElsewhere(t, insert);
        check();
    }) << added << added;
    QTest::newRow("another copy of the program changes rows")
        << NulWriter([change](TempLibrary &t, const auto &check) {
               auto other = Connection::open(t.path());
               QVERIFY(other);
               QVERIFY((*other)->execute(change));
               QVERIFY((*other)->execute(u"UPDATE tblClass SET classComment = 'z' || char(0) || 'needle' "
                                         "WHERE classID = 2"_s));
               check();
           })
        << unchanged << u"2/0 2/1"_s;
    // A rollback brings the row back without a change counted: what the
    // searches learnt inside the unit no longer holds.
    QTest::newRow("a unit that took it out rolls back") << NulWriter([insert](TempLibrary &t, const auto &check) {
        t.exec(insert);
        check();
        {
            Transaction unit(t.db());
            t.exec(u"DELETE FROM tblCode WHERE codeID = 5"_s);
            QCOMPARE(findCodeByComment(t.lib(), u"needle"_s)->rowCount(), 1);
        }
        check();
    }) << added << added;
    QTest::newRow("an inner unit that took it out rolls back")
        << NulWriter([insert](TempLibrary &t, const auto &check) {
               t.exec(insert);
               Transaction outer(t.db());
               {
                   Transaction inner(t.db());
                   t.exec(u"DELETE FROM tblCode WHERE codeID = 5"_s);
                   QCOMPARE(findCodeByComment(t.lib(), u"needle"_s)->rowCount(), 1);
               }
               check();
           })
        << added << added;
}

void tst_TextIndex::rowWithNul_foundWhoeverWritesIt()
{
    QFETCH(NulWriter, write);
    QFETCH(QString, codeRows);
    QFETCH(QString, commentRows);
    TempLibrary t;
    QVERIFY(t.ok());
    t.exec(u"INSERT INTO tblApplication (appID, appName, appComment) VALUES (2, 'A', 'app note')"_s);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classComment, classDI) "
           "VALUES (2, 'K', 2, 1, 'class note', 'Dim x')"_s);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) "
           "VALUES (1, 'p', 'needle here', 'a needle note', 2), (2, 'q', 'hay', 'hay note', 2)"_s);
    Library &lib = t.lib();
    const auto found = [&] {
        const auto keys = [](const std::optional<RecordSet> &rs) {
            QStringList rows;
            for (int r = 0; rs && r < rs->rowCount(); ++r)
                rows << rs->text(r, u"classID") + u'/' + rs->text(r, u"codeID");
            rows.sort();
            return rows.join(u' ');
        };
        const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%needle%"_s);
        return QStringList{keys(findCodeWhere(lib, code)), keys(findCodeWhereLanguage(lib, code, 1)),
                           keys(findCodeByComment(lib, u"needle"_s)),
                           keys(findCodeByCommentLanguage(lib, u"needle"_s, 1))};
    };
    // The searches have learnt that no index holds such a row.
    QCOMPARE(found(), QStringList({u"2/1"_s, u"2/1"_s, u"2/1"_s, u"2/1"_s}));
    QVERIFY(unseenRows(t.db()) == UnseenRows::nowhere());

    int checks = 0;
    write(t, [&] {
        ++checks;
        QCOMPARE(found(), QStringList({codeRows, codeRows, commentRows, commentRows}));
    });
    QVERIFY(checks > 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_TextIndex::foldTable_ofTheBuild_isTheTokenizers()
{
    // The build wrote the table with the SQLite and Qt the tests run on.
    const auto built = builtUnsafeFoldCharacters();
    QVERIFY(built.has_value());
    QVERIFY(built->size() > 2);
    QCOMPARE(*built, computeUnsafeFoldCharacters().value_or(std::vector<char32_t>{}));
}

QTEST_GUILESS_MAIN(tst_TextIndex)
#include "tst_textindex.moc"

void tst_TextIndex::splitSearches_giveTheRowsOfOneReader_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("uncommitted");
    // Narrowed by the indexes (in code, declarations and comments); a word
    // of two letters, which reads every comment; a word after a NUL; and
    // each of them while a write of this connection is still open, which
    // the other readers cannot see: the one connection reads then.
    for (const bool open : {false, true}) {
        const QByteArray write = open ? " under an open write" : "";
        QTest::newRow("narrowed" + write) << u"abc"_s << open;
        QTest::newRow("narrowed, letter case" + write) << u"gEt"_s << open;
        QTest::newRow("two letters" + write) << u"ab"_s << open;
        QTest::newRow("after a NUL" + write) << u"wordy"_s << open;
    }
}

void tst_TextIndex::splitSearches_giveTheRowsOfOneReader()
{
    QFETCH(QString, term);
    QFETCH(bool, uncommitted);
    TempLibrary t;
    QVERIFY(t.ok());
    fillSplit(t);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES (900, 'n', ?1, ?1, 3)"_s,
           {u"x"_s + QChar(0) + u"wordy abc"_s});
    Library &lib = t.lib();
    const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%"_s + term + u"%"_s);
    const SqlCondition declarations = SqlCondition::like(SearchColumn::ClassDI, u"%"_s + term + u"%"_s);
    const auto searchAll = [&] {
        QList<QStringList> all{rowsInOrder(findCodeWhere(lib, code)),
                               rowsInOrder(findCodeWhere(lib, code || declarations)),
                               rowsInOrder(findCodeByComment(lib, term))};
        // A language of each group: pages, scripts and the others.
        for (const int language : {6, 7, 1}) {
            all << rowsInOrder(findCodeWhereLanguage(lib, code, language))
                << rowsInOrder(findCodeByCommentLanguage(lib, term, language));
        }
        return all;
    };
    std::optional<Transaction> unit;
    if (uncommitted) {
        unit.emplace(t.db());
        t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES (901, 'u', ?1, ?1, 2)"_s,
               {term});
    }
    lib.splitParts = 1;
    const QList<QStringList> alone = searchAll();
    lib.splitParts = 3;
    const QList<QStringList> split = searchAll();
    for (qsizetype k = 0; k < alone.size(); ++k)
        QCOMPARE(split[k], alone[k]);
    QVERIFY(!alone[0].isEmpty() && !alone[2].isEmpty());
    if (uncommitted) {
        QVERIFY(alone[0].join(u' ').contains(u"|901|u"_s));
        QCOMPARE(t.db().splitReaders(), 0);
    } else {
        QCOMPARE(t.db().splitReaders(), 2);
    }
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_TextIndex::splitSearches_seeAnotherProgramsCommit()
{
    TempLibrary t;
    QVERIFY(t.ok());
    fillSplit(t);
    Library &lib = t.lib();
    const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%abc%"_s);
    const auto found = [&] {
        return QStringList{rowsInOrder(findCodeWhere(lib, code)).join(u' '),
                           rowsInOrder(findCodeByComment(lib, u"abc"_s)).join(u' ')};
    };
    const QStringList before = found();
    QCOMPARE(t.db().splitReaders(), 2);
    // In the last part's keys, which another reader than this connection reads.
    writeElsewhere(t, u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) "
                      "VALUES (5000, 'late', 'late abc', 'late abc', 2)"_s);
    const QStringList after = found();
    for (const QString &rows : after)
        QVERIFY2(rows.contains(u"|5000|late"_s), qPrintable(rows));
    lib.splitParts = 1;
    QCOMPARE(found(), after);
    QVERIFY(before != after);
}

void tst_TextIndex::splitSearches_letAWaitingWriterCommit()
{
    TempLibrary t;
    QVERIFY(t.ok());
    fillSplit(t);
    Library &lib = t.lib();
    QCOMPARE(t.db().splitReaders(), 0);
    lib.splitParts = 1;
    const QStringList alone = rowsInOrder(findCodeByComment(lib, u"abc"_s));
    lib.splitParts = 3;

    // Another copy of the program commits while this one reads: it waits for
    // the read to end, and gives up a little before a reader that waited for
    // it in turn (2 s) would.
    auto other = Connection::open(t.path());
    QVERIFY(other);
    sqlite3 *writer = (*other)->handle();
    struct Wait
    {
        std::atomic<bool> begun{false};
        QElapsedTimer clock;
    } wait;
    sqlite3_busy_handler(
        writer,
        [](void *data, int) {
            auto *w = static_cast<Wait *>(data);
            if (!w->begun.exchange(true))
                w->clock.start();
            if (w->clock.elapsed() >= 1800)
                return 0;
            sqlite3_sleep(1);
            return 1;
        },
        &wait);
    QVERIFY((*other)->executeScript(u"BEGIN IMMEDIATE; INSERT INTO tblCommonWord (commonWord) VALUES ('late')"_s));

    QStringList split;
    int readers = -1;
    std::atomic<int> committed{-1};
    {
        std::optional<ReadUnit> reading;
        reading.emplace(t.db());
        QVERIFY(t.db().query(u"SELECT count(*) FROM tblCode"_s));
        std::jthread commit([&] { committed = sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr); });
        QElapsedTimer patience;
        patience.start();
        while (!wait.begun && patience.elapsed() < 10000)
            QThread::msleep(1);
        QVERIFY(wait.begun);
        // The first split search of this connection opens its readers now.
        split = rowsInOrder(findCodeByComment(lib, u"abc"_s));
        readers = t.db().splitReaders();
        reading.reset();
    }
    QCOMPARE(committed.load(), SQLITE_OK);
    QCOMPARE(split, alone);
    QCOMPARE(readers, 0);
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblCommonWord WHERE commonWord = 'late'"_s).toInt(), 1);
    // With nobody waiting, the next search opens its readers and splits.
    QCOMPARE(rowsInOrder(findCodeByComment(lib, u"abc"_s)), alone);
    QCOMPARE(t.db().splitReaders(), 2);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_TextIndex::byteOrderMarkInText_foundWithAndWithoutIndexes()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // U+FEFF inside a text and at its start, where a decoder takes it for a
    // byte-order mark.
    const QString inside = u"x = a\uFEFFbc"_s;
    const QString leading = u"\uFEFFbcd = 1"_s;
    t.exec(u"INSERT INTO tblApplication (appID, appName, appComment) VALUES (2, 'A', ?1)"_s, {leading});
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classComment, classDI) "
           "VALUES (2, 'K', 2, 1, ?1, ?2)"_s,
           {inside, leading});
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES "
           "(1, 'p', ?1, ?2, 2), (2, 'q', ?2, ?1, 2), (3, 'r', 'x = abc', 'abc', 2)"_s,
           {inside, leading});
    Library &lib = t.lib();
    const auto searchAll = [&] {
        QList<QStringList> all;
        for (const QString &term : {u"a\uFEFFbc"_s, u"\uFEFFbcd"_s, u"\uFEFFbc"_s}) {
            const SqlCondition code = SqlCondition::like(SearchColumn::Code, u"%"_s + term + u"%"_s)
                                      || SqlCondition::like(SearchColumn::ClassDI, u"%"_s + term + u"%"_s);
            all << rowsOf(findCodeWhere(lib, code)) << rowsOf(findCodeWhereLanguage(lib, code, 1))
                << rowsOf(findCodeByComment(lib, term)) << rowsOf(findCodeByCommentLanguage(lib, term, 1));
        }
        return all;
    };
    QVERIFY(lib.textIndexed);
    const QList<QStringList> indexed = searchAll();
    lib.textIndexed = false;
    const QList<QStringList> scanned = searchAll();
    QCOMPARE(indexed, scanned);
    // "a\uFEFFbc" is in the code of procedure 1 and in the comments of
    // procedure 2 and the class.
    QCOMPARE(indexed.at(0), QStringList{u"A|2|2|K|1|p"_s});
    QCOMPARE(indexed.at(2), (QStringList{u"A|2|2|K|0|N/A"_s, u"A|2|2|K|2|q"_s}));
    // A text that begins with the mark is read back with it.
    QCOMPARE(indexed.at(6), (QStringList{u"A|2|0|N/A|0|N/A"_s, u"A|2|2|K|1|p"_s}));
    QVERIFY(t.messages.shown.isEmpty());
}
