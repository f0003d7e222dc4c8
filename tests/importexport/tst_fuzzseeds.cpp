// Every fuzz target runs over its seed corpus (fuzz/corpus/<target>): the
// inputs the fuzzers start from, and any crash they found, stay fixed.
#include "targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

class tst_FuzzSeeds : public QObject
{
    Q_OBJECT

private slots:
    void seedsRunClean_data();
    void seedsRunClean();
};

// Builds one row per seed file, named "<target>/<seed>", carrying the target's index into
// fuzzTargets() and the seed's path; seeds are listed by name, so row order stays the same from
// run to run.
void tst_FuzzSeeds::seedsRunClean_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    const auto &targets = larkspan::fuzz::fuzzTargets();
    for (int i = 0; i < int(targets.size()); ++i) {
        const QDir corpus(QStringLiteral(LARKSPAN_FUZZ_CORPUS "/") + QString::fromLatin1(targets[i].name));
        const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
        // A target whose corpus folder holds no file, or does not exist, fails here instead of
        // silently giving no rows.
        QVERIFY2(!seeds.isEmpty(), targets[i].name);
        for (const QString &seed : seeds)
            QTest::newRow(qPrintable(QString::fromLatin1(targets[i].name) + u'/' + seed)) << i << corpus.filePath(seed);
    }
}

void tst_FuzzSeeds::seedsRunClean()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    QFile file(path);
    // A seed that cannot be opened fails its row before the target runs.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The target's run function gets the seed's whole bytes, and the row passes only when it
    // returns 0.
    QCOMPARE(larkspan::fuzz::fuzzTargets()[target].run(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                                      static_cast<std::size_t>(bytes.size())),
             0);
}

QTEST_GUILESS_MAIN(tst_FuzzSeeds)
#include "tst_fuzzseeds.moc"
