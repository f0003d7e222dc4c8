// Opening the library, the connection-failure road, compaction, and the
// error report's exact text.
#include "datastore/browsequeries.h"
#include "datastore/library.h"
#include "datastore/librarylock.h"
#include "datastore/msgutil.h"
#include "datastore/search.h"
#include "datastore/searchcondition.h"
#include "olderlibrary.h"
#include "templibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace larkspan::datastore;
using larkspan::testsupport::FileModesHold;
using larkspan::testsupport::ScriptedMessages;
using larkspan::testsupport::fileDigest;
using larkspan::testsupport::TempLibrary;

namespace {

// Rows of bulk, all but one deleted again: a compaction has work to do.
void addDeletedBulk(TempLibrary &t)
{
    // Fifty rows of 20000 characters each, about a million characters in appComment, give the file
    // bulk that deleting alone is not expected to give back, so compaction has something to
    // reclaim.
    const QString bulk(20000, u'x');
    for (int i = 0; i < 50; ++i)
        t.exec(u"INSERT INTO tblApplication (appName, appComment) VALUES (?1, ?2)"_qs, {QString::number(i), bulk});
    // Everything above appID 1 goes, and the one row added next is the only one later tests find
    // with appID > 1.
    t.exec(u"DELETE FROM tblApplication WHERE appID > 1"_qs);
    t.exec(u"INSERT INTO tblApplication (appName) VALUES ('survivor')"_qs);
}

// Device, inode and permission bits together show whether the library path still names the same
// file after compaction; all three stay zero when stat fails.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
};

FileId fileId(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // so a regular file set to 0640 reads back as 0640 and compares equal to the mode passed to
    // chmod.
    return {st.st_dev, st.st_ino, static_cast<mode_t>(st.st_mode & 07777)};
}

// Both texts are compared whole against what the message service showed, so any change in wording
// or spacing fails the tests that use them.
const QString SuccessText =
    u"The database has been successfully compacted (and repaired if there were any errors)."_qs;
const QString LockedText = u"Larkspan has detected that the database is currently opened by another application.  "
                           "Please close the database before compacting the database."_qs;

} // namespace

// Qt Test runs each private slot as one test, and a slot named with _data supplies the rows that
// the slot of the same name without it fetches with QFETCH.
class tst_Database : public QObject
{
    Q_OBJECT

private slots:
    void unusableLibrary_showsConnectionFailure_data();
    void unusableLibrary_showsConnectionFailure();
    void compaction_shrinksAndLeavesNoTemporaryFile();
    void compaction_removesLeftOverTemporaryFileFirst();
    void compaction_failureLeavesLibraryUnchanged();
    void compaction_readOnlyLibrary_saysItCannotBeChanged_data();
    void compaction_readOnlyLibrary_saysItCannotBeChanged();
    void compaction_writeLockElsewhere_isReported();
    void compaction_waitsForTheProgramsOwnReader();
    void compaction_writeElsewhereBeforeCopyBack_isKept();
    void compaction_keepsFileAndPermissions_data();
    void compaction_keepsFileAndPermissions();
    void compaction_ofLinkedLibrary_compactsTheTargetInItsFolder();
    void errorReportText();
    void argumentErrorText();
    void plannerStatistics_refreshedOnCloseAndCompaction();
};

void tst_Database::unusableLibrary_showsConnectionFailure_data()
{
    // One of nothing, text, empty database or folder; the test body builds that at the library
    // path before opening it.
    QTest::addColumn<QString>("kind");     // what stands at the library's path
    QTest::addColumn<QString>("cause");    // the description's words for it
    QTest::newRow("missing") << u"nothing"_qs << u"The library file %1 does not exist."_qs;
    QTest::newRow("not a database") << u"text"_qs << u"The file %1 is not a Larkspan library."_qs;
    QTest::newRow("a database without the library's tables")
        << u"empty database"_qs << u"The file %1 is not a Larkspan library."_qs;
    // Only this prefix is checked, through contains, so the reason the system gives after the
    // colon is not pinned down.
    QTest::newRow("unreadable") << u"folder"_qs << u"The library file %1 cannot be read: "_qs;
}

void tst_Database::unusableLibrary_showsConnectionFailure()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    // Left unopened so that whatever sits at the path can be replaced before the first
    // openDatabase call.
    TempLibrary t(TempLibrary::Open::No);
    // Whatever is at the path goes first, so the missing row really finds nothing there and the
    // other rows start from an empty place.
    QFile::remove(t.path());
    if (kind == u"text") {
        QFile f(t.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database file, only some text");
    } else if (kind == u"empty database") {
        // Create::Yes makes a real database, and the single table other gives it a schema that
        // lacks every table the library needs.
        auto db = Connection::open(t.path(), Connection::Create::Yes);
        QVERIFY(db);
        QVERIFY((*db)->executeScript(u"CREATE TABLE other (x)"_qs));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(t.path()));
    }
    // A failed open is seen through abortRequested and the missing connection, not through a
    // return value.
    openDatabase(t.lib());
    QVERIFY(t.lib().abortRequested);
    QVERIFY(!t.lib().connection());
    // Exactly one message, so a failure that is reported twice, or also as a second kind of error,
    // is caught.
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.last().title, ErrorTitle);
    QCOMPARE(t.messages.last().style, MessageService::Critical);
    const QString text = t.messages.last().text;
    // The code is followed by CR LF, which keeps a longer code that merely begins with these
    // digits from matching.
    QVERIFY2(text.contains(u"BVQ Error Code: 11151\r\n"_qs), qPrintable(text));
    QVERIFY2(text.contains(u"Error Description: Connection to Larkspan database failed. "_qs + cause.arg(t.path())),
             qPrintable(text));
    QVERIFY2(text.contains(u"Larkspan will now shut down."_qs), qPrintable(text));
    QVERIFY(!text.contains(u"MS Access"_qs));
    // Opening never creates a library.
    QCOMPARE(QFile::exists(t.path()), kind != u"nothing");
}

void tst_Database::compaction_shrinksAndLeavesNoTemporaryFile()
{
    TempLibrary t;
    QVERIFY(t.ok());
    addDeletedBulk(t);
    // Measured while the library is open; compactAndReopenDatabase closes it, compacts and opens
    // it again.
    const qint64 before = QFileInfo(t.path()).size();

    compactAndReopenDatabase(t.lib());

    QVERIFY(t.lib().connection());
    QVERIFY(!t.lib().abortRequested);
    // The file must end below a quarter of its size, so a file of 1200000 bytes has to come back
    // under 300000.
    QVERIFY(QFileInfo(t.path()).size() < before / 4);
    // compactionPath is where the compacted copy is built; nothing may remain there once
    // compaction has succeeded.
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    // The information title is compared as a literal here, while the error tests use ErrorTitle
    // and the read-only test uses InfoTitle.
    QCOMPARE(t.messages.last().title, u"Larkspan Information"_qs);
    // The reopened connection works, and every row is kept.
    QCOMPARE(t.scalar(u"SELECT appName FROM tblApplication WHERE appID > 1"_qs).toString(), u"survivor"_qs);
}

// A file left at compactionPath by an earlier run must be removed before the new copy is made,
// neither blocking the compaction nor mixing into the new copy; the integrity check proves the
// result is sound.
void tst_Database::compaction_removesLeftOverTemporaryFileFirst()
{
    TempLibrary t;
    QVERIFY(t.ok());
    {
        QFile left(t.lib().compactionPath());
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("left over from a failed compaction");
    }
    compactAndReopenDatabase(t.lib());
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
}

void tst_Database::compaction_failureLeavesLibraryUnchanged()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // Something the temporary file cannot replace: a folder of that name
    // with a file in it.
    QVERIFY(QDir(t.folder()).mkpath(CompactionFileName + u"/inside"_qs));
    // The digest is taken while the library is closed so that it covers the file as committed; the
    // library is then opened again before compacting.
    closeDatabase(t.lib());
    const QByteArray before = fileDigest(t.path());
    openDatabase(t.lib());

    compactAndReopenDatabase(t.lib());

    // Failure must leave the library byte for byte as it was, show a single error with code 11153,
    // and leave a working connection.
    QCOMPARE(fileDigest(t.path()), before);
    QCOMPARE(t.messages.shown.size(), 1);
    QCOMPARE(t.messages.last().title, u"Larkspan Error Message"_qs);
    QVERIFY(t.messages.last().text.contains(u"BVQ Error Code: 11153"_qs));
    QVERIFY(t.lib().connection());
}

void tst_Database::compaction_readOnlyLibrary_saysItCannotBeChanged_data()
{
    QTest::addColumn<bool>("folder");     // the folder read-only, else the file
    QTest::addColumn<bool>("lockFile");   // the lock file made before
    QTest::newRow("file") << false << true;
    QTest::newRow("folder") << true << true;
    QTest::newRow("folder without a lock file") << true << false;
}

// A library whose file or folder may not be written is met with one information message, not an
// error, and it must come through unchanged.
void tst_Database::compaction_readOnlyLibrary_saysItCannotBeChanged()
{
    QFETCH(bool, folder);
    QFETCH(bool, lockFile);
    TempLibrary t;
    QVERIFY(t.ok());
    addDeletedBulk(t);
    // Closed first so that the digest covers the whole file as stored on disk.
    closeDatabase(t.lib());
    const QByteArray before = fileDigest(t.path());
    // With the lock file gone and the folder read-only, the lock file cannot be made again when
    // the library is opened.
    if (!lockFile)
        QVERIFY(QFile::remove(LibraryLock::lockPath(t.path())));
    const QString locked = folder ? t.folder() : t.path();
    // 0555 forbids creating files in the folder, and 0444 forbids writing the file itself.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), folder ? 0555 : 0444), 0);
    {
        FileModesHold modes;
        openDatabase(t.lib());
        QVERIFY(t.lib().connection());
        // The library has to open, compact and reopen without losing its connection, even though
        // nothing can be written.
        compactAndReopenDatabase(t.lib());
        QVERIFY(t.lib().connection());
        closeDatabase(t.lib());
    }
    // Modes are restored before the checks, because a failing QCOMPARE returns at once and would
    // leave a read-only folder that the temporary folder's cleanup cannot empty.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), folder ? 0755 : 0644), 0);
    QCOMPARE(t.messages.shownTexts(), QStringList{LibraryReadOnlyText});
    QCOMPARE(t.messages.last().title, InfoTitle);
    QCOMPARE(fileDigest(t.path()), before);
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
}

void tst_Database::compaction_writeLockElsewhere_isReported()
{
    TempLibrary t;
    QVERIFY(t.ok());
    // A short wait keeps the compaction from waiting long on the other connection's lock before it
    // gives up.
    t.lib().lockWaitMilliseconds = 50;
    auto other = Connection::open(t.path());
    QVERIFY(other);
    // BEGIN IMMEDIATE takes the write lock and keeps it, with an insert not yet committed, until
    // the COMMIT further down.
    QVERIFY((*other)->executeScript(u"BEGIN IMMEDIATE; INSERT INTO tblCommonWord (commonWord) VALUES ('pending')"_qs));
    // compactAndReopenDatabase is called below on a closed library; it must still compare the file
    // against the digest and open the library again.
    closeDatabase(t.lib());
    const QByteArray before = fileDigest(t.path());

    compactAndReopenDatabase(t.lib());

    // A lock held by another connection is reported with the locked-by-another-application text,
    // shown as information.
    QCOMPARE(t.messages.shownTexts(), QStringList{LockedText});
    QCOMPARE(t.messages.last().title, u"Larkspan Information"_qs);
    QCOMPARE(fileDigest(t.path()), before);
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    // The other connection commits only after the compaction has given up, and the library's own
    // connection then sees the row at once.
    QVERIFY((*other)->executeScript(u"COMMIT"_qs));
    // The library is usable again at once.
    QCOMPARE(t.scalar(u"SELECT commonWord FROM tblCommonWord"_qs).toString(), u"pending"_qs);
}

// Right after start-up the index list's words still come in from the
// reader's thread, which holds its read of the library meanwhile. A
// compaction asked for then waits for the program's own reader and
// compacts; "another application" is said only of another program.
void tst_Database::compaction_waitsForTheProgramsOwnReader()
{
    TempLibrary t;
    // A recursive CTE adds 5000 search words, so the reader has many words to deliver after its
    // slow first one.
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
           "INSERT INTO tblSearchWord (searchWord, searchWordKey) SELECT 'word' || i, 'word' || i FROM n"_qs);
    // Shorter than the reader's hold below, so a statement waiting for a lock alone would not
    // outlast the reader.
    t.lib().lockWaitMilliseconds = 20;
    std::atomic<bool> reading{false};
    std::atomic<bool> copyingBack{false};
    // The hook runs just before the compacted copy is put back; the flag tells the reader that
    // this moment has come.
    t.lib().beforeCopyBack = [&copyingBack] { copyingBack = true; };
    qsizetype words = 0;
    // The reader is slow with its first word: it reads on past the moment
    // the compaction puts its copy back, unless the compaction waits for it
    // (then it stops waiting after a while, longer than a statement waits
    // for a lock).
    SearchWordsAhead reader(t.lib(), [&](QStringView) {
        // Only the first word is slow: the reader waits until copy back begins or until
        // BusyTimeoutMs plus 1000 milliseconds have passed, then reads for a further 200
        // milliseconds.
        if (words++ == 0) {
            reading = true;
            QElapsedTimer waited;
            waited.start();
            while (!copyingBack && waited.elapsed() < Connection::BusyTimeoutMs + 1000)
                QThread::msleep(5);
            if (copyingBack)
                QThread::msleep(200);
        }
    });
    // The compaction may not start until the reader is inside its first word and holding its read.
    while (!reading)
        QThread::msleep(1);
    compactAndReopenDatabase(t.lib());
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    // finish returns the number of words delivered, and all 5000 must arrive despite the
    // compaction running in between.
    QCOMPARE(reader.finish(), std::optional<qsizetype>(5000));
}

void tst_Database::compaction_writeElsewhereBeforeCopyBack_isKept()
{
    // Something that is not this program (the sqlite3 shell, say) commits
    // after the copy was made and before it goes back: the copy would lose
    // that unit, so the compaction stops and changes nothing.
    TempLibrary t;
    QVERIFY(t.ok());
    addDeletedBulk(t);
    const qint64 size = QFileInfo(t.path()).size();
    // The hook commits on a connection of its own, after the copy exists and before it replaces
    // the library.
    t.lib().beforeCopyBack = [&] {
        auto other = Connection::open(t.path());
        QVERIFY(other);
        QVERIFY((*other)->execute(u"INSERT INTO tblCommonWord (commonWord) VALUES ('meanwhile')"_qs));
    };

    compactAndReopenDatabase(t.lib());

    // The change is treated as a writer elsewhere, with the locked text, and the library keeps
    // both the new row and its uncompacted size.
    QCOMPARE(t.messages.shownTexts(), QStringList{LockedText});
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblCommonWord WHERE commonWord = 'meanwhile'"_qs).toInt(), 1);
    QCOMPARE(QFileInfo(t.path()).size(), size);
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    // Without a writer elsewhere the next one runs.
    t.lib().beforeCopyBack = nullptr;
    t.messages.shown.clear();
    compactAndReopenDatabase(t.lib());
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblCommonWord WHERE commonWord = 'meanwhile'"_qs).toInt(), 1);
}

void tst_Database::compaction_keepsFileAndPermissions_data()
{
    QTest::addColumn<int>("mode");
    // Private, group-readable and read-only modes, the last of which the user normally cannot
    // write.
    QTest::newRow("private") << 0600;
    QTest::newRow("group-readable") << 0640;
    QTest::newRow("read-only") << 0444;
}

void tst_Database::compaction_keepsFileAndPermissions()
{
    QFETCH(int, mode);
    TempLibrary t;
    QVERIFY(t.ok());
    addDeletedBulk(t);
    closeDatabase(t.lib());
    // The mode is set while the library is closed, before the identity, digest and size are taken
    // as the baseline.
    QCOMPARE(::chmod(QFile::encodeName(t.path()).constData(), static_cast<mode_t>(mode)), 0);
    const FileId before = fileId(t.path());
    const QByteArray content = fileDigest(t.path());
    const qint64 size = QFileInfo(t.path()).size();
    openDatabase(t.lib());

    compactAndReopenDatabase(t.lib());

    // The library is compacted in place: the same file, with its permissions.
    const FileId after = fileId(t.path());
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.inode, before.inode);
    QCOMPARE(after.device, before.device);
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    // A process running as root may write a file with mode 0444, so the branch follows access()
    // rather than the mode from the row.
    if (::access(QFile::encodeName(t.path()).constData(), W_OK) == 0) {
        QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
        QVERIFY(QFileInfo(t.path()).size() < size / 4);
        QCOMPARE(t.scalar(u"SELECT appName FROM tblApplication WHERE appID > 1"_qs).toString(), u"survivor"_qs);
    } else {
        // A library the user may not write is not rewritten either.
        QVERIFY(t.messages.last().text.contains(u"BVQ Error Code: 11153"_qs));
        QCOMPARE(fileDigest(t.path()), content);
    }
}

void tst_Database::compaction_ofLinkedLibrary_compactsTheTargetInItsFolder()
{
    TempLibrary t(TempLibrary::Open::No);
    QVERIFY(t.ok());
    QTemporaryDir store;
    QVERIFY(store.isValid());
    // The real library lives in a second temporary folder, reached only through a symbolic link at
    // the library path.
    const QString target = QFileInfo(store.filePath(u"shared.mde"_qs)).absoluteFilePath();
    QVERIFY(QFile::copy(t.path(), target));
    QVERIFY(QFile::remove(t.path()));
    QVERIFY(QFile::link(target, t.path()));
    // The lock path comes from the link's canonical target plus -lock, so every path that leads to
    // the same file shares one lock.
    QCOMPARE(LibraryLock::lockPath(t.path()), QFileInfo(target).canonicalFilePath() + u"-lock"_qs);
    // The compacted copy is built beside the target, in the target's own folder, and never beside
    // the link.
    QCOMPARE(QFileInfo(t.lib().compactionPath()).absolutePath(), QFileInfo(target).canonicalPath());
    openDatabase(t.lib());
    QVERIFY(t.lib().connection());
    addDeletedBulk(t);
    const qint64 before = QFileInfo(target).size();

    compactAndReopenDatabase(t.lib());

    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    // After compaction the link is still a link to the same target, and no temporary file is left
    // in either folder.
    QVERIFY(QFileInfo(t.path()).isSymLink());
    QCOMPARE(QFileInfo(t.path()).symLinkTarget(), target);
    QVERIFY(QFileInfo(target).size() < before / 4);
    QVERIFY(!QFile::exists(store.filePath(CompactionFileName)));
    QVERIFY(!QFile::exists(QDir(t.folder()).filePath(CompactionFileName)));
    // Writes through the link still reach the target.
    t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('through the link')"_qs);
    // Closed and opened straight on the target, which proves the write made through the link
    // reached the real file.
    closeDatabase(t.lib());
    auto direct = Connection::open(target);
    QVERIFY(direct);
    QCOMPARE((*direct)->query(u"SELECT count(*) FROM tblCommonWord WHERE commonWord = 'through the link'"_qs)
                 ->value(0, 0).toInt(),
             1);
    QCOMPARE((*direct)->query(u"SELECT appName FROM tblApplication WHERE appID > 1"_qs)->value(0, 0).toString(),
             u"survivor"_qs);
}

void tst_Database::errorReportText()
{
    // The whole report is compared: each part is separated by CR LF CR LF, and the support
    // addresses come from SupportEmail and SupportWeb.
    QCOMPARE(larkspan::datastore::errorReportText(10001, Error{-19, u"constraint failed"_qs}),
             u"An error has occurred.\r\n\r\nBVQ Error Code: 10001\r\n\r\nError Number: -19\r\n\r\n"
             "Error Description: constraint failed\r\n\r\nPlease write down the BVQ error code, error number, error "
             "description, the situation under which the error occurred, and report to Brevmoor for support.\r\n\r\n"
             "Email: "_qs + SupportEmail + u"\r\n\r\nWeb: "_qs + SupportWeb);

    ScriptedMessages messages;
    // An empty description still gives an Error Description line, with nothing after its colon.
    reportError(messages, 11191, Error{5, QString()});
    QCOMPARE(messages.last().title, u"Larkspan Error Message"_qs);
    QCOMPARE(messages.last().style, MessageService::Critical);
    QVERIFY(messages.last().text.contains(u"\r\n\r\nError Description: \r\n\r\nPlease write down"_qs));
    QVERIFY(messages.last().text.contains(u"BVQ Error Code: 11191"_qs));
}

void tst_Database::argumentErrorText()
{
    // The argument error text is compared character for character, with the value -1 placed in
    // quotes.
    QCOMPARE(larkspan::datastore::argumentErrorText(u"GetFromPath"_qs, u"Drive1Parent2File4Base8Ext16"_qs, -1, u"1: drive name"_qs),
             u"You have provided '-1' as the argument 'Drive1Parent2File4Base8Ext16' for the function 'GetFromPath' "
             "It is not correct.\r\n\r\nThe correct values are:\r\n\r\n1: drive name\r\n\r\nPlease type a correct "
             "value for this argument."_qs);
}

void tst_Database::plannerStatistics_refreshedOnCloseAndCompaction()
{
    // Without statistics the search-word statements start from every
    // procedure; closing and compaction give the planner what it needs.
    TempLibrary t;
    QVERIFY(t.ok());
    // One transaction around the 600 inserts below keeps the setup quick.
    t.exec(u"BEGIN"_qs);
    for (int i = 0; i < 200; ++i) {
        // Word i+1 is linked to keyword i+1, and a procedure with that keywordID is added, giving
        // the search-word statements something to join.
        t.exec(u"INSERT INTO tblSearchWord (searchWordID, searchWord) VALUES (?1, ?2)"_qs, {i + 1, u"word%1"_qs.arg(i)});
        t.exec(u"INSERT INTO tblKeyword_link_searchWord VALUES (?1, ?2)"_qs, {i + 1, i + 1});
        t.exec(u"INSERT INTO tblCode (codeName, code, classID, keywordID) VALUES ('p', '', 1, ?1)"_qs, {i + 1});
    }
    t.exec(u"COMMIT"_qs);
    // sqlite_stat1 is the table SQLite's ANALYZE writes its statistics to; this query counts
    // whether that table exists.
    const QString stats = u"SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"_qs;
    QCOMPARE(t.scalar(stats).toInt(), 0);
    // The search runs without statistics first; closing and reopening then has to create the
    // table.
    QVERIFY(findBySearchWordWhere(t.lib(), SqlCondition::equals(SearchColumn::SearchWord, u"word7"_qs)));
    closeDatabase(t.lib());
    openDatabase(t.lib());
    QCOMPARE(t.scalar(stats).toInt(), 1);

    // With the statistics dropped, the compaction alone must write them again, leaving at least
    // one row.
    t.exec(u"DROP TABLE sqlite_stat1"_qs);
    compactAndReopenDatabase(t.lib());
    QVERIFY(t.scalar(u"SELECT count(*) FROM sqlite_stat1"_qs).toInt() > 0);
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
