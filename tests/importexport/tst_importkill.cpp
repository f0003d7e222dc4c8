// An import killed at any moment leaves a sound library: a child process
// imports a folder again and again and is killed (SIGKILL) at random
// moments. After each kill the file passes its integrity check, and each
// file's class is there with all its procedures, notes and markers, or not
// there at all.
#include "datastore/connection.h"
#include "importfixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <signal.h>

using namespace larkspan;
using datastore::Connection;
using testsupport::TempLibrary;

namespace {

constexpr int Rounds = 12;
constexpr int MaxKillDelayMilliseconds = 80;
constexpr int Files = 6;
constexpr int ProceduresPerFile = 5;

// Builds one module text: a class comment with an author line, then ProceduresPerFile procedures,
// each with its own comment, author and date lines, so every table the partial-class check counts
// gets a row per procedure.
QByteArray module(int file)
{
    QByteArray text = "Attribute VB_Name = \"Kill" + QByteArray::number(file) + "\"\n' Class comment\n' Author: Ann Lee\n"
                      "Option Explicit\n";
    for (int p = 0; p < ProceduresPerFile; ++p) {
        const QByteArray name = "P" + QByteArray::number(p);
        text += "' Does " + name + " things\n' Author: John Smith\n' Date: 1/2/2003\nPublic Sub " + name + "(x)\n"
                "  x = " + QByteArray::number(p) + "\nEnd Sub\n";
    }
    return text;
}

// One line per class of the killed runs that is only partly there.
QStringList partialClasses(Connection &db)
{
    // A class is listed as partial when any count differs from a whole file: procedures, their
    // author links (ownerTableID 3), date links and keywords must each equal ProceduresPerFile,
    // the class author link (ownerTableID 2) must be exactly one, and so must the procedure
    // markers in classDI. The marker text "'***Procedure " is 14 characters, so five markers
    // shorten classDI by 70, and 70 / 14 = 5. Only applications whose name starts with "Kill " are
    // checked.
    const QString sql = QStringLiteral(
        "SELECT c.classID, c.className FROM tblClass c JOIN tblApplication a ON a.appID = c.appID "
        "WHERE a.appName LIKE 'Kill %' AND ("
        "(SELECT count(*) FROM tblCode d WHERE d.classID = c.classID) <> %1 OR "
        "(SELECT count(*) FROM tblCode d JOIN tbl_Author_Link l ON l.ownerID = d.codeID AND l.ownerTableID = 3 "
        " WHERE d.classID = c.classID) <> %1 OR "
        "(SELECT count(*) FROM tblCode d JOIN tbl_date_link l ON l.ownerID = d.codeID AND l.ownerTableID = 3 "
        " WHERE d.classID = c.classID) <> %1 OR "
        "(SELECT count(*) FROM tblCode d JOIN tblKeyword k ON k.keywordID = d.keywordID WHERE d.classID = c.classID) <> %1 OR "
        "(SELECT count(*) FROM tbl_Author_Link l WHERE l.ownerID = c.classID AND l.ownerTableID = 2) <> 1 OR "
        "(length(c.classDI) - length(replace(c.classDI, '''***Procedure ', ''))) / 14 <> %1)")
                            .arg(ProceduresPerFile);
    QStringList broken;
    auto rs = db.query(sql);
    // A failed query comes back as a one-line list, so the comparison with an empty list fails and
    // shows the error.
    if (!rs)
        return {QStringLiteral("query failed: ") + rs.error().description};
    for (const auto &row : rs->rows())
        broken << row.at(1).toString();
    return broken;
}

} // namespace

class tst_ImportKill : public QObject
{
    Q_OBJECT

private slots:
    void killedImport_leavesWholeFiles();
};

void tst_ImportKill::killedImport_leavesWholeFiles()
{
    TempLibrary t(TempLibrary::Open::No);
    QVERIFY(t.ok());
    importtest::SourceFolder folder;
    for (int f = 1; f <= Files; ++f)
        folder.write(QStringLiteral("Kill%1.bas").arg(f), module(f));
    // A fixed seed makes the kill delays the same on every run of the test.
    QRandomGenerator rng(20261214);
    int classesSeen = 0;

    for (int round = 0; round < Rounds; ++round) {
        QProcess child;
        child.setProgram(QStringLiteral(LARKSPAN_IMPORT_CHILD));
        // The last argument differs each round: 1000 in round 0 and 12000 in round 11.
        child.setArguments({t.folder(), folder.path(), QString::number((round + 1) * 1000)});
        child.start();
        QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
        // The delay starts only after the child prints "ready", so each kill lands after it has
        // begun its work.
        QVERIFY2(child.waitForReadyRead(20000), qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));

        // bounded() excludes its upper bound, so the delay is 0 to 80 ms inclusive.
        QThread::msleep(rng.bounded(MaxKillDelayMilliseconds + 1));
        // A child that had already exited before the kill would leave this round nothing to prove.
        QVERIFY2(child.state() == QProcess::Running,
                 qPrintable(QStringLiteral("round %1: ").arg(round) + QString::fromLocal8Bit(child.readAllStandardError())));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));

        auto db = Connection::open(t.path());
        QVERIFY2(db, qPrintable(db ? QString() : db.error().description));
        auto check = (*db)->query(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check);
        QCOMPARE(check->value(0, 0).toString(), QStringLiteral("ok"));
        QCOMPARE(partialClasses(**db), QStringList());
        // This is overwritten each round, so only the last round's count reaches the final check.
        classesSeen = (*db)->query(QStringLiteral("SELECT count(*) FROM tblClass"))->value(0, 0).toInt();
    }
    // Requiring more classes than Files shows the runs did store classes, rather than every kill
    // landing before any write.
    QVERIFY(classesSeen > Files);
}

QTEST_GUILESS_MAIN(tst_ImportKill)
#include "tst_importkill.moc"
