// A long run that owns the library's writing: while it lets the event loop
// in, reads go on and see its rows, while every write, unit and end of a
// transaction is refused with one information box, and its own open unit
// goes on untouched; the library is neither closed nor opened again under
// it, nor under any open unit.
#include "datastore/connection.h"
#include "datastore/library.h"
#include "datastore/msgutil.h"
#include "datastore/noisewords.h"
#include "templibrary.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <optional>

using namespace larkspan::datastore;
using larkspan::testsupport::TempLibrary;

namespace {

const QString RunWord = QStringLiteral("runword");
const QString OtherWord = QStringLiteral("otherword");

// A write tried during the pause; true when it went through.
using Attempt = std::function<bool(TempLibrary &)>;

bool added(const Result<int> &r)
{
    if (!r && !isLongRunRefusal(r.error()))
        qWarning("unexpected failure: %s", qPrintable(r.error().description));
    return r.ok();
}

const QString InsertOther = QStringLiteral("INSERT INTO tblCommonWord (commonWord, commonWordKey) VALUES ('otherword', 'otherword')");

} // namespace

Q_DECLARE_METATYPE(Attempt)

class tst_LongRun : public QObject
{
    Q_OBJECT

private slots:
    void pausedRun_refusesEveryWrite_data();
    void pausedRun_refusesEveryWrite();
    void heldConnection_isNeitherClosedNorCompacted_data();
    void heldConnection_isNeitherClosedNorCompacted();
};

void tst_LongRun::pausedRun_refusesEveryWrite_data()
{
    QTest::addColumn<Attempt>("attempt");
    QTest::addColumn<bool>("reported");   // through the data store's report: one information box

    QTest::newRow("statement") << Attempt([](TempLibrary &t) { return added(t.db().execute(InsertOther)); }) << false;
    QTest::newRow("statement not kept") << Attempt([](TempLibrary &t) { return added(t.db().executeUncached(InsertOther)); })
                                        << false;
    QTest::newRow("script") << Attempt([](TempLibrary &t) { return t.db().executeScript(InsertOther).ok(); }) << false;
    QTest::newRow("unit") << Attempt([](TempLibrary &t) {
        Transaction tx(t.db());
        return tx.begun() && t.db().execute(InsertOther).ok() && tx.commit();
    }) << false;
    QTest::newRow("commit of the run's unit") << Attempt([](TempLibrary &t) {
        return t.db().execute(QStringLiteral("COMMIT")).ok();
    }) << false;
    QTest::newRow("savepoint") << Attempt([](TempLibrary &t) {
        return t.db().execute(QStringLiteral("SAVEPOINT joined")).ok();
    }) << false;
    QTest::newRow("writer of the data store") << Attempt([](TempLibrary &t) {
        return insertCommonWord(t.lib(), OtherWord);
    }) << true;
}

void tst_LongRun::pausedRun_refusesEveryWrite()
{
    QFETCH(Attempt, attempt);
    QFETCH(bool, reported);
    TempLibrary t;
    {
        LongRun run(t.lib().connection());
        Transaction batch(t.db());
        QVERIFY(batch.begun());
        t.exec(QStringLiteral("INSERT INTO tblCommonWord (commonWord, commonWordKey) VALUES (?1, ?1)"), {RunWord});
        {
            LongRun::Pause pause(run);
            QVERIFY(writesRefused(t.lib()));
            QVERIFY(!attempt(t));
            // Reads go on, and see what the run holds.
            QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCommonWord WHERE commonWord = ?1"), {RunWord}).toInt(),
                     1);
            QVERIFY(t.db().inTransaction());
        }
        QVERIFY(!writesRefused(t.lib()));
        // The run's own writes go on after the pause, and its unit commits.
        t.exec(QStringLiteral("UPDATE tblCommonWord SET commonWord = commonWord WHERE commonWord = ?1"), {RunWord});
        QVERIFY(batch.commit());
    }
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCommonWord WHERE commonWord = ?1"), {RunWord}).toInt(), 1);
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCommonWord WHERE commonWord = ?1"), {OtherWord}).toInt(),
             0);
    QCOMPARE(t.messages.shownTexts(), reported ? QStringList{WriteRefusedText} : QStringList());
    QCOMPARE(t.messages.shownTitles(), reported ? QStringList{InfoTitle} : QStringList());
    // Once the run is over, the same write is stored.
    QVERIFY(insertCommonWord(t.lib(), OtherWord));
}

void tst_LongRun::heldConnection_isNeitherClosedNorCompacted_data()
{
    QTest::addColumn<bool>("longRun");
    QTest::newRow("an open unit") << false;
    QTest::newRow("a paused long run") << true;
}

void tst_LongRun::heldConnection_isNeitherClosedNorCompacted()
{
    QFETCH(bool, longRun);
    TempLibrary t;
    Connection *db = t.lib().connection();
    {
        std::optional<LongRun> run;
        std::optional<LongRun::Pause> pause;
        Transaction batch(*db);
        QVERIFY(batch.begun());
        t.exec(QStringLiteral("INSERT INTO tblCommonWord (commonWord, commonWordKey) VALUES (?1, ?1)"), {RunWord});
        if (longRun) {
            run.emplace(db);
            pause.emplace(*run);
        }
        compactAndReopenDatabase(t.lib());
        QCOMPARE(t.messages.shownTexts(), QStringList{CompactionRefusedText});
        closeDatabase(t.lib());
        openDatabase(t.lib());
        QCOMPARE(t.lib().connection(), db);
        QVERIFY(db->inTransaction());
        QVERIFY(!QFile::exists(t.lib().compactionPath()));
        pause.reset();
        QVERIFY(batch.commit());
    }
    QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM tblCommonWord WHERE commonWord = ?1"), {RunWord}).toInt(), 1);
    t.messages.clear();
    compactAndReopenDatabase(t.lib());
    QCOMPARE(t.messages.shownTexts(),
             QStringList{u"The database has been successfully compacted (and repaired if there were any errors)."_qs});
}

QTEST_GUILESS_MAIN(tst_LongRun)
#include "tst_longrun.moc"
