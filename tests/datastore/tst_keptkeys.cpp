// Keys of the tables keyed by largest key + 1 are handed out once: a row
// deleted by any program, the sqlite3 shell included, leaves its key
// behind, so an editor or dialog still holding it can never write it onto
// another item. A library of an older build gets this when it is opened.
#include "datastore/authorsdates.h"
#include "datastore/copies.h"
#include "datastore/keywords.h"
#include "datastore/languages.h"
#include "datastore/library.h"
#include "datastore/upgrade.h"
#include "templibrary.h"

#include <QDate>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

using Insert = std::function<int(Library &, int round)>;

// One case of the test: the table whose key is checked, its key column, and a call that adds one
// new row and returns that row's key. The round number changes the inserted text or date, so each
// call makes a different row.
struct KeyedTable
{
    QString table;
    QString key;
    Insert insert;
};

// Maps a test row's name to its case. Any name that matches none of the tests, "tblLanguage"
// included, falls through to the language case at the end.
KeyedTable keyedTable(const QString &name)
{
    if (name == u"tblKeyword"_qs)
        return {name, u"keywordID"_qs, [](Library &lib, int round) {
                    return insertKeyword(lib, u"words %1"_qs.arg(round), 1);
                }};
    if (name == u"tblSearchWord"_qs)
        return {name, u"searchWordID"_qs, [](Library &lib, int round) {
                    return insertSearchWord(lib, u"word%1"_qs.arg(round));
                }};
    if (name == u"tblAuthor"_qs)
        return {name, u"authorID"_qs, [](Library &lib, int round) {
                    return getOrAddAuthor(lib, u"Ann"_qs, QString(), u"Writer%1"_qs.arg(round));
                }};
    if (name == u"tblDate"_qs)
        return {name, u"dateID"_qs, [](Library &lib, int round) {
                    // Rounds 1 to 3 give March 2, 3 and 4. Each call therefore asks for a date not
                    // yet stored, so it makes a new row and does not find an existing one.
                    return getOrAddDateID(lib, QDate(2001, 3, round + 1));
                }};
    // A procedure copied with its keywords copies the keyword row.
    if (name == u"keyword copy"_qs)
        return {u"tblKeyword"_qs, u"keywordID"_qs, [](Library &lib, int round) {
                    // The copy returns the new procedure's key, not the keyword's, so the keyword
                    // key is read back from the copied tblCode row. It is 0 when that read fails,
                    // and then the test's first > 0 check fails.
                    const int id = copyCode(lib, 2, 1, u"copy%1"_qs.arg(round));
                    auto db = lib.db();
                    auto rs = (*db)->query(u"SELECT keywordID FROM tblCode WHERE codeID = ?1"_qs, {id});
                    return rs && !rs->isEmpty() ? rs->value(0, 0).toInt() : 0;
                }};
    return {u"tblLanguage"_qs, u"languageID"_qs, [](Library &lib, int round) {
                return saveLanguage(lib, u"Lang%1"_qs.arg(round));
            }};
}

// Deletes the row as another tool would: a plain SQLite connection that
// knows none of the program's functions.
bool deleteAsTheShellWould(const QString &path, const QString &table, const QString &key, int id)
{
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_CREATE is not passed, so a wrong path fails here and does not make an empty
    // database. The handle is still closed on failure, because sqlite3_open_v2 can hand one back
    // even when it errors.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray sql = u"DELETE FROM %1 WHERE %2 = %3"_qs.arg(table, key).arg(id).toUtf8();
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    if (error)
        qWarning("%s", error);
    // Freed whether or not an error was set, because sqlite3_free accepts a null pointer.
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// The library as a build before kept keys left it.
void makeOlderLibrary(TempLibrary &t)
{
    // Takes away the key store and all five keep triggers, then lowers user_version to 3. The
    // reopen that follows then upgrades the library the way it would upgrade one written by an
    // older build.
    QStringList script{u"DROP TABLE tblLastKey"_qs};
    for (const char *table : {"Keyword", "SearchWord", "Author", "Date", "Language"})
        script << u"DROP TRIGGER trg%1KeyKept"_qs.arg(QLatin1String(table));
    script << u"PRAGMA user_version = 3"_qs;
    QVERIFY(t.db().executeScript(script.join(u";\n"_qs)));
    closeDatabase(t.lib());
    openDatabase(t.lib());
    QVERIFY(t.lib().connection());
}

} // namespace

class tst_KeptKeys : public QObject
{
    Q_OBJECT

private slots:
    void deletedKeysAreNotHandedOutAgain_data();
    void deletedKeysAreNotHandedOutAgain();
};

void tst_KeptKeys::deletedKeysAreNotHandedOutAgain_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("olderLibrary");
    // Gives twelve rows in all: the six cases, each on a fresh library and on a downgraded one.
    for (const bool older : {false, true}) {
        for (const char *table : {"tblKeyword", "tblSearchWord", "tblAuthor", "tblDate", "tblLanguage",
                                  "keyword copy"})
            QTest::addRow("%s%s", table, older ? ", library of an older build" : "") << QString::fromLatin1(table)
                                                                                      << older;
    }
}

void tst_KeptKeys::deletedKeysAreNotHandedOutAgain()
{
    QFETCH(QString, table);
    QFETCH(bool, olderLibrary);
    TempLibrary t;
    QVERIFY(t.ok());
    if (olderLibrary) {
        makeOlderLibrary(t);
        // After the reopen the version is back at LibraryVersion, which shows the upgrade ran
        // before any key was handed out.
        QCOMPARE(t.scalar(u"PRAGMA user_version"_qs).toInt(), LibraryVersion);
    }
    // The application, class and procedure 1 are only needed by the copy case, but they are added
    // in every row so all cases start from the same library.
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'App')"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID) VALUES (2, 'C', 2, 1)"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (1, 'p', 'Sub p()', 2)"_qs);
    const KeyedTable keyed = keyedTable(table);
    if (table == u"keyword copy"_qs) {
        // Gives procedure 1 keyword row 1, so copying it must copy a keyword row.
        t.exec(u"INSERT INTO tblKeyword (keywordID, keyword, separatorID) VALUES (1, 'source words', 1)"_qs);
        t.exec(u"UPDATE tblCode SET keywordID = 1 WHERE codeID = 1"_qs);
    }

    // The largest key goes, by this program and then by another tool.
    const int first = keyed.insert(t.lib(), 1);
    QVERIFY(first > 0);
    t.exec(u"DELETE FROM %1 WHERE %2 = ?1"_qs.arg(keyed.table, keyed.key), {first});
    const int second = keyed.insert(t.lib(), 2);
    // If keys were simply the largest key + 1, deleting first would make second equal first.
    // Requiring it to be larger shows the deleted key was kept.
    QVERIFY2(second > first, qPrintable(u"%1 after %2"_qs.arg(second).arg(first)));
    // The program's connection is closed, so the plain connection is the only one touching the
    // file, as a separate tool would be.
    closeDatabase(t.lib());
    QVERIFY(deleteAsTheShellWould(t.path(), keyed.table, keyed.key, second));
    openDatabase(t.lib());
    const int third = keyed.insert(t.lib(), 3);
    // This deletion ran without any of the program's code, so third > second holds only if the
    // keeping is done inside the database file itself.
    QVERIFY2(third > second, qPrintable(u"%1 after %2"_qs.arg(third).arg(second)));
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(tst_KeptKeys)
#include "tst_keptkeys.moc"
