// Two programs on one library: every running program holds the library's
// lock shared, so a compaction refuses while any other program has the file
// open (idle or writing) and changes nothing; a program that ends, even by
// a kill, lets the lock go; a compaction killed at any moment leaves the
// old library or the new one, never a mixture.
#include "datastore/library.h"
#include "templibrary.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>

using namespace larkspan::datastore;
using larkspan::testsupport::fileDigest;
using larkspan::testsupport::TempLibrary;

namespace {

// The message expected after a successful compaction, whether this library shows it or the child
// prints it.
const QString SuccessText =
    u"The database has been successfully compacted (and repaired if there were any errors)."_qs;
// The refusal message; the library shows it in a box titled "Larkspan Information", and the child
// in the compact role prints it as a line.
const QString LockedText = u"Larkspan has detected that the database is currently opened by another application.  "
                           "Please close the database before compacting the database."_qs;

// Returns the file's inode number, or 0 when stat fails; comparing it before and after shows
// whether the path still names the same file and not a replacement.
ino_t inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The other program: tests/datastore/lockchild.
class Child
{
public:
    // Starts the helper program with the library folder and a role; the start does not wait, so
    // callers wait for the child's "ready" line first.
    Child(const QString &folder, const QString &role)
    {
        m_process.setProgram(QStringLiteral(LARKSPAN_LOCK_CHILD));
        m_process.setArguments({folder, role});
        m_process.start();
    }
    // A child still running when its object dies is killed and reaped, so it cannot keep holding
    // the library after its test.
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The next line it prints; empty when none comes in time.
    QString line(int timeoutMilliseconds = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        // Waits in slices of the remaining time until a whole line is buffered; with a timeout of
        // 0 it never waits and returns only a line already read.
        while (!m_process.canReadLine()) {
            const int left = timeoutMilliseconds - static_cast<int>(clock.elapsed());
            if (left <= 0 || !m_process.waitForReadyRead(left))
                break;
        }
        if (!m_process.canReadLine())
            return {};
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString ask(const QString &command)
    {
        // Sends one command line, then returns the child's reply, or empty if none comes within
        // line()'s default 10 s.
        m_process.write((command + u'\n').toUtf8());
        m_process.waitForBytesWritten(5000);
        return line();
    }
    void killNow()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    bool finish()
    {
        // Closing stdin gives the child end of input; success needs an exit within 10 s with code
        // 0.
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitCode() == 0;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

QString integrity(const QString &path)
{
    // Uses a separate connection and returns the check's first value, "ok" when sound, or the
    // error text when opening or querying fails, so a failed compare shows the reason.
    auto db = Connection::open(path);
    if (!db)
        return db.error().description;
    auto check = (*db)->query(u"PRAGMA integrity_check"_qs);
    return check ? check->value(0, 0).toString() : check.error().description;
}

// Some bulk, half of it deleted, so that a compaction has work to do.
void addBulk(TempLibrary &t, int rows)
{
    // Each inserted row carries 20000 characters, and the rows with even appID are deleted again
    // in the same transaction, which leaves freed space for a compaction to reclaim.
    const QString bulk(20000, u'x');
    t.exec(u"BEGIN"_qs);
    for (int i = 0; i < rows; ++i)
        t.exec(u"INSERT INTO tblApplication (appName, appComment) VALUES (?1, ?2)"_qs,
               {u"bulk %1"_qs.arg(i), bulk});
    t.exec(u"DELETE FROM tblApplication WHERE appName LIKE 'bulk %' AND appID % 2 = 0"_qs);
    t.exec(u"COMMIT"_qs);
}

} // namespace

class tst_TwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void idleProgram_refusesCompactionUntilItEnds();
    void writingProgram_refusesCompactionAndLosesNothing();
    void compactionElsewhere_refusedWhileThisProgramHasTheLibrary();
    void startingProgram_waitsForCompaction();
    void killedCompaction_leavesOldOrNewLibrary();
};

void tst_TwoPrograms::idleProgram_refusesCompactionUntilItEnds()
{
    TempLibrary t;
    QVERIFY(t.ok());
    addBulk(t, 20);
    Child other(t.folder(), u"hold"_qs);
    QCOMPARE(other.line(), u"ready"_qs);
    // The digest and inode are taken while this program's connection is closed, and the connection
    // is reopened before the compaction attempt.
    closeDatabase(t.lib());
    const QByteArray before = fileDigest(t.path());
    const ino_t file = inode(t.path());
    openDatabase(t.lib());

    compactAndReopenDatabase(t.lib());

    QCOMPARE(t.messages.shownTexts(), QStringList{LockedText});
    QCOMPARE(t.messages.last().title, u"Larkspan Information"_qs);
    QVERIFY(t.lib().connection());
    closeDatabase(t.lib());
    // A refused compaction leaves the file byte for byte the same, at the same inode, with no
    // compaction file left over.
    QCOMPARE(fileDigest(t.path()), before);
    QCOMPARE(inode(t.path()), file);
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    openDatabase(t.lib());
    // Both programs go on working on the one file.
    QCOMPARE(other.ask(u"add from the other"_qs), u"ok"_qs);
    t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('from this one')"_qs);
    // The child's count must equal this program's count, so both programs see one file with both
    // new rows.
    QCOMPARE(other.ask(u"count"_qs), QString::number(t.count(u"tblCommonWord"_qs)));

    // A program that dies lets the library go: nothing stale is left.
    other.killNow();
    // Clears the earlier refusal so that the next compare sees only this compaction's message.
    t.messages.shown.clear();
    compactAndReopenDatabase(t.lib());
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    QCOMPARE(t.scalar(u"SELECT count(*) FROM tblCommonWord WHERE commonWord LIKE 'from %'"_qs).toInt(), 2);
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
}

void tst_TwoPrograms::writingProgram_refusesCompactionAndLosesNothing()
{
    TempLibrary t;
    QVERIFY(t.ok());
    addBulk(t, 20);
    t.lib().lockWaitMilliseconds = 100;
    Child writer(t.folder(), u"write"_qs);
    QCOMPARE(writer.line(), u"ready"_qs);
    // The first "committed" line shows the writer is already committing before any compaction is
    // tried.
    QVERIFY(writer.line().startsWith(u"committed"_qs));
    const ino_t file = inode(t.path());

    for (int attempt = 0; attempt < 5; ++attempt)
        compactAndReopenDatabase(t.lib());

    // Every one of the five attempts is refused.
    QCOMPARE(t.messages.shownTexts(), QStringList(5, LockedText));
    QCOMPARE(inode(t.path()), file);
    QVERIFY(!QFile::exists(t.lib().compactionPath()));
    // The writer wrote on all along, and kept every unit it committed.
    QVERIFY(writer.line().startsWith(u"committed"_qs));
    writer.killNow();
    int committed = 0;
    for (QString line = writer.line(0); !line.isEmpty(); line = writer.line(0)) {
        QVERIFY2(line.startsWith(u"committed "_qs), qPrintable(line));
        // mid(10) skips "committed " and leaves the number, e.g. "committed 7" gives 7; the last
        // buffered line wins.
        committed = line.mid(10).toInt();
    }
    // More than one commit means the writer kept writing while the refused compactions ran.
    QVERIFY(committed > 1);
    closeDatabase(t.lib());
    QCOMPARE(integrity(t.path()), u"ok"_qs);
    openDatabase(t.lib());
    for (int n = 1; n <= committed; ++n)
        QVERIFY2(t.scalar(u"SELECT count(*) FROM tblCommonWord WHERE commonWord = ?1"_qs, {u"w%1"_qs.arg(n)})
                         .toInt() == 1,
                 qPrintable(u"w%1 is lost"_qs.arg(n)));
}

void tst_TwoPrograms::compactionElsewhere_refusedWhileThisProgramHasTheLibrary()
{
    TempLibrary t;
    QVERIFY(t.ok());
    addBulk(t, 20);
    t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('kept')"_qs);
    const qint64 before = QFileInfo(t.path()).size();
    {
        Child other(t.folder(), u"compact"_qs);
        // The child is refused while this program holds the library, then goes on and prints
        // "open".
        QCOMPARE(other.line(), LockedText);
        QCOMPARE(other.line(), u"open"_qs);
        QVERIFY(other.finish());
    }
    QCOMPARE(QFileInfo(t.path()).size(), before);
    // This program's connection is untouched and still writes.
    t.exec(u"INSERT INTO tblCommonWord (commonWord) VALUES ('after')"_qs);

    closeDatabase(t.lib());
    {
        Child other(t.folder(), u"compact"_qs);
        // With this program's connection closed, the child's compaction succeeds and the file
        // shrinks.
        QCOMPARE(other.line(), SuccessText);
        QCOMPARE(other.line(), u"open"_qs);
        QVERIFY(other.finish());
    }
    QVERIFY(QFileInfo(t.path()).size() < before);
    openDatabase(t.lib());
    // The two rows are 'kept' and 'after', so the compaction kept the write made after the refused
    // attempt.
    QCOMPARE(t.count(u"tblCommonWord"_qs), 2);
    QCOMPARE(t.scalar(u"PRAGMA integrity_check"_qs).toString(), u"ok"_qs);
}

void tst_TwoPrograms::startingProgram_waitsForCompaction()
{
    TempLibrary t(TempLibrary::Open::No);
    QVERIFY(t.ok());
    // What a compaction holds while it works.
    auto compaction = LibraryLock::exclusive(t.path(), 0);
    QVERIFY(compaction);
    QVERIFY(compaction->held());
    Child starting(t.folder(), u"hold"_qs);
    // Within 300 ms the starting child prints nothing, since it is still waiting for the lock.
    QCOMPARE(starting.line(300), QString());
    compaction->release();
    QCOMPARE(starting.line(), u"ready"_qs);
    // And the running program keeps the next compaction out.
    auto next = LibraryLock::exclusive(t.path(), 50);
    QVERIFY(next);
    QVERIFY(!next->held());
    QVERIFY(starting.finish());
}

void tst_TwoPrograms::killedCompaction_leavesOldOrNewLibrary()
{
    TempLibrary t;
    QVERIFY(t.ok());
    addBulk(t, 200);
    // The row count and total comment length, joined as "count:total", serve as a fingerprint of
    // content that no compaction may change.
    const QString contentSql = u"SELECT count(*) || ':' || total(length(appComment)) FROM tblApplication"_qs;
    const QString content = t.scalar(contentSql).toString();
    // How long one compaction takes here, to spread the kills over it.
    QElapsedTimer clock;
    clock.start();
    compactAndReopenDatabase(t.lib());
    // The time one compaction takes here sets the range of the kill delays below.
    const int duration = static_cast<int>(clock.elapsed());
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
    closeDatabase(t.lib());

    // A fixed seed gives the same kill times on every run.
    QRandomGenerator rng(20261214);
    for (int round = 0; round < 8; ++round) {
        Child compacting(t.folder(), u"compactloop"_qs);
        QCOMPARE(compacting.line(), u"ready"_qs);
        // bounded(2 * duration + 1) gives 0 to 2 * duration ms; a 150 ms compaction gives kills
        // between 0 and 300 ms.
        QThread::msleep(rng.bounded(2 * duration + 1));
        compacting.killNow();
        const QString last = compacting.line(0);
        // A buffered line starting with "failed" means the child reported a failure, and its
        // stderr is added to the test message.
        QVERIFY2(!last.startsWith(u"failed"_qs), qPrintable(last + compacting.errors()));

        // Opening rolls back what the killed unit left.
        QCOMPARE(integrity(t.path()), u"ok"_qs);
        auto db = Connection::open(t.path());
        QVERIFY(db);
        // A fresh connection must see the original content, whichever side of the kill the file
        // ended on.
        QCOMPARE((*db)->query(contentSql)->value(0, 0).toString(), content);
    }
    // The killed programs left no lock behind.
    t.messages.shown.clear();
    openDatabase(t.lib());
    // A successful compaction after eight kills shows that none of the killed programs left a lock
    // behind.
    compactAndReopenDatabase(t.lib());
    QCOMPARE(t.messages.shownTexts(), QStringList{SuccessText});
}

QTEST_GUILESS_MAIN(tst_TwoPrograms)
#include "tst_twoprograms.moc"
