/*
 * Tests findSeparatorRun, which is expected to return a run of ten copies of one mark from the
 * Marks table, or an empty string when the text holds none. The data-driven rows check each mark
 * alone and after a comment line. The table-order test places a later mark's run before an earlier
 * one's. The noRun rows cover texts that must yield nothing: too short, mixed, broken by a blank,
 * or made of marks outside the table.
 */
#include "text/separatorruns.h"

#include <QTest>

using larkspan::text::findSeparatorRun;

class TestSeparatorRuns : public QObject
{
    Q_OBJECT

private slots:
    void findsEachRun_data();
    void findsEachRun();
    void tableOrderBeatsPositionInText();
    void noRun_data();
    void noRun();
};

// The order of these marks is significant: when two runs are present, the mark with the lower
// index is expected to win.
static const QString Marks = QStringLiteral("!@#$%^&*_+-=");

void TestSeparatorRuns::findsEachRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("run");
    for (const QChar c : Marks) {
        const QString run(10, c);
        QTest::addRow("%c alone", c.toLatin1()) << run << run;
        // Here the mark follows a quote and CR LF and runs for fifteen characters, ten plus five
        // more, yet the expected result is exactly ten: only the run's required length is
        // returned, not the whole stretch.
        QTest::addRow("%c in a comment line", c.toLatin1())
            << QStringLiteral("'comment\r\n'") + run + QString(5, c) + QStringLiteral(" end") << run;
    }
}

void TestSeparatorRuns::findsEachRun()
{
    QFETCH(QString, text);
    QFETCH(QString, run);
    QCOMPARE(larkspan::text::findSeparatorRun(text), run);
}

void TestSeparatorRuns::tableOrderBeatsPositionInText()
{
    // Every later run placed before every earlier one: the earlier one wins.
    for (qsizetype early = 0; early < Marks.size(); ++early) {
        for (qsizetype late = early + 1; late < Marks.size(); ++late) {
            // For example, early 0 and late 1 give ten '@', CR LF, then ten '!', and the expected
            // result is the ten '!'.
            const QString text = QString(10, Marks[late]) + QStringLiteral("\r\n") + QString(10, Marks[early]);
            QCOMPARE(larkspan::text::findSeparatorRun(text), QString(10, Marks[early]));
        }
    }
}

void TestSeparatorRuns::noRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // One mark short of the ten needed.
    QTest::newRow("nine equals signs") << QStringLiteral("'=========");
    QTest::newRow("ten mixed marks") << QStringLiteral("=-=-=-=-=-=-=-=-");
    QTest::newRow("run broken by a blank") << QStringLiteral("===== =====");
    QTest::newRow("ten tildes, not in the table") << QStringLiteral("~~~~~~~~~~");
    // Marks are matched by exact character, so a look-alike character from another block gives no
    // run.
    QTest::newRow("ten full-width equals signs") << QString(10, QChar(0xFF1D));
}

void TestSeparatorRuns::noRun()
{
    QFETCH(QString, text);
    QCOMPARE(larkspan::text::findSeparatorRun(text), QString());
}

QTEST_GUILESS_MAIN(TestSeparatorRuns)
#include "tst_separatorruns.moc"
