// A writer killed at any moment leaves a sound library: a child process runs
// inserts, copies and cascading deletes on a library without end, and is
// killed (SIGKILL) at random moments. After each kill the file passes its
// integrity check and every item is either wholly there or wholly gone.
#include "datastore/connection.h"
#include "libraryinvariants.h"
#include "templibrary.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <signal.h>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

constexpr int Rounds = 15;
constexpr int MaxKillDelayMilliseconds = 60;

// One line per item that is only partly there. What the child writes:
// applications "Crash n" (a keyword of two words, one author, one date),
// classes with a keyword of two words and one date, procedures with a
// keyword of three words and one date, and in each brace class (language 4)
// one marker per procedure. Copies take keywords and dates along, not
// authors, so only applications are checked for their author.
QStringList partialItems(Connection &db)
{
    static const char *const rules[][2] = {
        {"application incomplete",
         "SELECT a.appID FROM tblApplication a WHERE a.appName LIKE 'Crash %' AND ("
         "(SELECT count(*) FROM tblKeyword_link_searchWord kl WHERE kl.keywordID = a.keywordID) <> 2 OR "
         "(SELECT count(*) FROM tbl_Author_Link l WHERE l.ownerID = a.appID AND l.ownerTableID = 1) <> 1 OR "
         "(SELECT count(*) FROM tbl_date_link l WHERE l.ownerID = a.appID AND l.ownerTableID = 1) <> 1)"},
        {"class incomplete",
         "SELECT c.classID FROM tblClass c INNER JOIN tblApplication a ON a.appID = c.appID "
         "WHERE a.appName LIKE 'Crash %' AND ("
         "(SELECT count(*) FROM tblKeyword_link_searchWord kl WHERE kl.keywordID = c.keywordID) <> 2 OR "
         "(SELECT count(*) FROM tbl_date_link l WHERE l.ownerID = c.classID AND l.ownerTableID = 2) <> 1)"},
        {"procedure incomplete",
         "SELECT cd.codeID FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID "
         "INNER JOIN tblApplication a ON a.appID = c.appID WHERE a.appName LIKE 'Crash %' AND ("
         "(SELECT count(*) FROM tblKeyword_link_searchWord kl WHERE kl.keywordID = cd.keywordID) <> 3 OR "
         "(SELECT count(*) FROM tbl_date_link l WHERE l.ownerID = cd.codeID AND l.ownerTableID = 3) <> 1)"},
    };
    QStringList broken;
    for (const auto &rule : rules) {
        auto rs = db.query(QString::fromLatin1(rule[1]));
        if (!rs) {
            broken << QStringLiteral("%1: query failed: %2").arg(QLatin1String(rule[0]), rs.error().description);
            continue;
        }
        for (const auto &row : rs->rows())
            broken << QStringLiteral("%1: %2").arg(QLatin1String(rule[0]), row.at(0).toString());
    }

    // The markers of a brace class name exactly its procedures.
    auto classes = db.query(QStringLiteral("SELECT classID, classDI FROM tblClass WHERE languageID = 4"));
    if (!classes)
        return broken << QStringLiteral("classes: query failed");
    for (int row = 0; row < classes->rowCount(); ++row) {
        QStringList markers;
        for (const QString &line : classes->text(row, u"classDI").split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QStringLiteral("/***Procedure ")))
                markers << line;
        }
        auto names = db.query(QStringLiteral("SELECT '/***Procedure ' || codeName || '***/' FROM tblCode WHERE classID = ?1"),
                              {classes->value(row, 0)});
        QStringList procedures;
        for (const auto &name : names->rows())
            procedures << name.at(0).toString();
        markers.sort();
        procedures.sort();
        if (markers != procedures)
            broken << QStringLiteral("markers of class %1: %2 for %3")
                          .arg(classes->text(row, u"classID"), markers.join(QLatin1Char(',')),
                               procedures.join(QLatin1Char(',')));
    }
    return broken;
}

} // namespace

class tst_CrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWriter_leavesSoundLibrary();
};

void tst_CrashSafety::killedWriter_leavesSoundLibrary()
{
    TempLibrary t(TempLibrary::Open::No);
    QVERIFY(t.ok());
    // The kill moments vary; the rules checked after each do not.
    QRandomGenerator rng(20240611);
    int itemsSeen = 0;

    for (int round = 0; round < Rounds; ++round) {
        QProcess child;
        child.setProgram(QStringLiteral(LARKSPAN_CRASH_CHILD));
        child.setArguments({t.folder(), QString::number(round + 1)});
        child.start();
        QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
        QVERIFY2(child.waitForReadyRead(10000), qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));

        QThread::msleep(rng.bounded(MaxKillDelayMilliseconds + 1));
        // A child that stopped by itself failed an operation: show why.
        QVERIFY2(child.state() == QProcess::Running,
                 qPrintable(u"round %1: "_qs.arg(round) + QString::fromLocal8Bit(child.readAllStandardError())));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Opening the file rolls back what the killed transaction left.
        auto db = Connection::open(t.path());
        QVERIFY2(db, qPrintable(db ? QString() : db.error().description));
        auto check = (*db)->query(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check);
        QCOMPARE(check->value(0, 0).toString(), u"ok"_qs);
        QCOMPARE(larkspan::testsupport::danglingReferences(**db), QStringList());
        QCOMPARE(larkspan::testsupport::unlinkedSharedRows(**db), QStringList());
        QCOMPARE(partialItems(**db), QStringList());
        itemsSeen += (*db)->query(QStringLiteral("SELECT count(*) FROM tblCode"))->value(0, 0).toInt();
    }
    // The rounds really wrote something to check.
    QVERIFY(itemsSeen > 0);
}

QTEST_GUILESS_MAIN(tst_CrashSafety)
#include "tst_crashsafety.moc"
