// The shared progress window: bar arithmetic, placement, title line, and
// the index loading that drives it.
#include "browser/indexwords.h"
#include "browser/progresswindow.h"
#include "browser/treeloading.h"
#include "browser/windowregistry.h"
#include "templibrary.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using namespace larkspan::browser;
using larkspan::testsupport::TempLibrary;

namespace {

// The progress window as the program has it, with a record of every step.
class RecordingProgress final : public ProgressPort
{
public:
    // Passes every call on to a real host, so the window is really created and stepped, while
    // recording titles, bar values and unloads.
    explicit RecordingProgress(WindowRegistry &registry) : host(registry) {}
    void showProgressWindow(const QString &title) override
    {
        titles << title;
        host.showProgressWindow(title);
    }
    void stepProgressBar(float step) override
    {
        host.stepProgressBar(step);
        // The value is read after the step, so each entry is the bar's value once any restart or
        // clamp has applied.
        values << host.loaded()->value();
    }
    void setProgressValue(float value) override { host.setProgressValue(value); }
    void hideProgressWindow() override { host.hideProgressWindow(); }
    void unloadProgressWindow() override
    {
        ++unloads;
        host.unloadProgressWindow();
    }

    ProgressHost host;
    QStringList titles;
    QList<float> values;
    int unloads = 0;
};

void addSearchWords(TempLibrary &t, int count)
{
    // Generates count rows with a recursive CTE. printf pads to four digits, so words sort in id
    // order: word0001, word0002 and so on.
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
           "INSERT INTO tblSearchWord (searchWordID, searchWord) SELECT i, printf('word%04d', i) FROM n WHERE i <= ?1"_qs,
           {count});
}

} // namespace

class tst_Progress : public QObject
{
    Q_OBJECT

private slots:
    void stepping_data();
    void stepping();
    void centering();
    void titleLineAndBar();
    void steppingCreatesTheWindowHidden();
    void unloadStartsTheNextOperationAtZero();
    void stepsInARowEndWhereSingleStepsDo();
    void indexListSpreadsTheBarOverTheWords_data();
    void indexListSpreadsTheBarOverTheWords();
    void emptyIndexShowsNoProgressWindow();
    void startUpIndexListKnowsAllItsWords_data();
    void startUpIndexListKnowsAllItsWords();
};

void tst_Progress::stepping_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("expected");
    // 95 + 5 reaches 100 exactly. A value already at 100 restarts at the step, and so does 95.04,
    // just above 95.
    QTest::newRow("95 + 5") << 95.0f << 5.0f << 100.0f;
    QTest::newRow("100 restarts") << 100.0f << 5.0f << 5.0f;
    QTest::newRow("95.04 restarts") << 95.04f << 0.99f << 0.99f;
    QTest::newRow("0 + 1") << 0.0f << 1.0f << 1.0f;
    // A sum past 100 is clamped, and so is a step larger than 100 after a restart.
    QTest::newRow("over 100 clamps") << 94.0f << 30.0f << 100.0f;
    QTest::newRow("step over 100 clamps") << 100.0f << 150.0f << 100.0f;
}

void tst_Progress::stepping()
{
    QFETCH(float, value);
    QFETCH(float, step);
    QFETCH(float, expected);
    QCOMPARE(steppedProgress(value, step), expected);
}

void tst_Progress::centering()
{
    // Top: round(768 * 0.85) \ 2 - 110 \ 2 = 653 \ 2 - 55 = 326 - 55.
    QCOMPARE(centeredPosition(QSize(1024, 768), QSize(360, 110)), QPoint(512 - 180, 271));
    // Halves round to the even neighbour: 10 * 0.85 = 8.5 -> 8.
    QCOMPARE(centeredPosition(QSize(9, 10), QSize(3, 3)).y(), 8 / 2 - 3 / 2);
    // Horizontally the window is centred on the full width with integer halves: 9 / 2 - 3 / 2 = 4
    // - 1 = 3.
    QCOMPARE(centeredPosition(QSize(9, 10), QSize(3, 3)).x(), 9 / 2 - 3 / 2);
}

void tst_Progress::titleLineAndBar()
{
    WindowRegistry registry;
    // Each test registers a factory for the progress window under the host's window name before
    // the host is used.
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    ProgressHost host(registry);
    host.showProgressWindow(u"Deleting"_qs);
    ProgressWindow *w = host.loaded();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // The window title is fixed; the operation's name goes into the title label instead.
    QCOMPARE(w->windowTitle(), u"Action in Progress.  Please wait..."_qs);
    QCOMPARE(w->findChild<QLabel *>(u"lblTitle"_qs)->text(), u"Deleting , please wait..."_qs);
    QCOMPARE(w->findChild<QLabel *>(u"lblTotal"_qs)->text(), u"Progress:"_qs);
    auto *bar = w->findChild<QProgressBar *>(u"prgTotal"_qs);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    // 19 steps of 5 reach 95, the 20th reaches 100, and the 21st restarts at 5.
    for (int i = 0; i < 19; ++i)
        host.stepProgressBar(5);
    QCOMPARE(w->value(), 95.0f);
    host.stepProgressBar(5);
    QCOMPARE(w->value(), 100.0f);
    QCOMPARE(bar->value(), 100);
    host.stepProgressBar(5);
    QCOMPARE(w->value(), 5.0f);
    host.unloadProgressWindow();
}

void tst_Progress::steppingCreatesTheWindowHidden()
{
    WindowRegistry registry;
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    ProgressHost host(registry);
    // Stepping before any show creates the window but leaves it hidden. The value keeps 0.01,
    // finer than the bar's integer positions.
    host.stepProgressBar(0.01f);
    QVERIFY(host.loaded());
    QVERIFY(!host.loaded()->isVisible());
    QCOMPARE(host.loaded()->value(), 0.01f);
    host.unloadProgressWindow();
}

void tst_Progress::unloadStartsTheNextOperationAtZero()
{
    WindowRegistry registry;
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    ProgressHost host(registry);
    host.showProgressWindow(u"Deleting"_qs);
    host.setProgressValue(100);
    host.hideProgressWindow();   // hidden only: the next step restarts the bar
    host.stepProgressBar(5);
    QCOMPARE(host.loaded()->value(), 5.0f);
    // After unloading the host holds no window, and the next show builds one starting at 0.
    host.unloadProgressWindow();
    QVERIFY(!host.loaded());
    host.showProgressWindow(u"Loading Index"_qs);
    QCOMPARE(host.loaded()->value(), 0.0f);
    host.unloadProgressWindow();
}

void tst_Progress::stepsInARowEndWhereSingleStepsDo()
{
    WindowRegistry registry;
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    ProgressHost host(registry);
    // Short of the restart, at it, just past it, and many times over.
    for (const int count : {20, 96, 97, 1000}) {
        // 99 is spread over count steps, the same split the index loading uses for count words.
        const float step = 99.0f / float(count);
        host.showProgressWindow(u"Loading Index"_qs);
        for (int i = 0; i < count; ++i)
            host.stepProgressBar(step);
        const float single = host.loaded()->value();
        host.unloadProgressWindow();
        host.showProgressWindow(u"Loading Index"_qs);
        // The batched call must end where count single calls did, restarts included.
        host.stepProgressBarTimes(step, count);
        // QCOMPARE compares floats fuzzily, so tiny rounding differences between the two paths are
        // tolerated.
        QCOMPARE(host.loaded()->value(), single);
        host.unloadProgressWindow();
    }
}

void tst_Progress::indexListSpreadsTheBarOverTheWords_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("restartAt");   // 1-based word whose step restarts the bar; 0: never
    // With 100 words the step is 0.99. After 96 words the bar is at 95.04, and word 97's step
    // restarts it at 0.99.
    QTest::newRow("100 words") << 100 << 97;
    // 20 words or 1 word never restart and end at 99.
    QTest::newRow("20 words") << 20 << 0;
    QTest::newRow("1 word") << 1 << 0;
}

void tst_Progress::indexListSpreadsTheBarOverTheWords()
{
    QFETCH(int, words);
    QFETCH(int, restartAt);
    TempLibrary t;
    QVERIFY(t.ok());
    addSearchWords(t, words);
    WindowRegistry registry;
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    RecordingProgress progress(registry);
    IndexWordModel list;
    // The load must replace this word, not keep it in front of the loaded ones.
    PackedWords before;
    before.append(u"replaced");
    list.setWords(std::move(before));

    loadIndexList(t.lib(), list, progress);

    QCOMPARE(list.count(), words);
    QCOMPARE(list.word(0).toString(), u"word0001"_qs);
    QCOMPARE(progress.titles, QStringList{u"Loading Index"_qs});
    // One recorded step per word.
    QCOMPARE(progress.values.size(), words);
    QCOMPARE(progress.unloads, 1);
    // The window is unloaded when loading ends, so the host holds none.
    QVERIFY(!progress.host.loaded());
    const float step = 99.0f / float(words);
    if (restartAt == 0) {
        QVERIFY(qAbs(progress.values.last() - 99.0f) < 0.01f);
    } else {
        // The values are zero-based, so entry restartAt - 2 belongs to the word before the
        // restart, still above 95.
        QVERIFY(progress.values.at(restartAt - 2) > 95.0f);
        QCOMPARE(progress.values.at(restartAt - 1), step);
    }
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_Progress::emptyIndexShowsNoProgressWindow()
{
    TempLibrary t;
    QVERIFY(t.ok());
    WindowRegistry registry;
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    RecordingProgress progress(registry);
    IndexWordModel list;
    // No words: no window is shown and none is unloaded.
    loadIndexList(t.lib(), list, progress);
    QCOMPARE(list.count(), 0);
    QVERIFY(progress.titles.isEmpty());
    QCOMPARE(progress.unloads, 0);
}

void tst_Progress::startUpIndexListKnowsAllItsWords_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("ownQuery");
    QTest::newRow("a few") << 40 << false;
    // Long enough that the list is given its first words while the rest are read.
    QTest::newRow("many") << 3000 << false;
    // A library's own query cannot be counted apart: the list waits for all.
    QTest::newRow("many, the library's own query") << 3000 << true;
}

void tst_Progress::startUpIndexListKnowsAllItsWords()
{
    QFETCH(int, words);
    QFETCH(bool, ownQuery);
    TempLibrary t;
    QVERIFY(t.ok());
    addSearchWords(t, words);
    // The saved query is replaced by a library's own text, which the loader cannot count on its
    // own.
    if (ownQuery)
        t.exec(u"UPDATE tblSavedQuery SET queryText = 'SELECT searchWord FROM tblSearchWord ORDER BY searchWord' "
               "WHERE queryName = 'qryAllSearchWords'"_qs);
    WindowRegistry registry;
    registry.registerWindow(ProgressHost::WindowName, [] { return new ProgressWindow; });
    RecordingProgress progress(registry);
    IndexWordModel list;

    // Reads the words ahead, then finishes into the list while driving the progress window.
    IndexListAhead(t.lib()).finish(list, progress);

    // The whole count at once, and the rows on the screen.
    QCOMPARE(list.rowCount(), words);
    QCOMPARE(list.data(list.index(0), Qt::DisplayRole).toString(), u"word0001"_qs);
    QCOMPARE(progress.titles, QStringList{u"Loading Index"_qs});
    QCOMPARE(progress.unloads, 1);
    // The last row may still be filling in from the event loop, so it is polled until it shows the
    // last word.
    QTRY_COMPARE(list.data(list.index(words - 1), Qt::DisplayRole).toString(),
                 u"word%1"_qs.arg(words, 4, 10, QLatin1Char('0')));

    IndexWordModel loaded;
    loadIndexList(t.lib(), loaded, progress);
    // The list filled ahead must equal a plain load, word by word.
    QCOMPARE(list.count(), loaded.count());
    for (int row = 0; row < words; ++row)
        QCOMPARE(list.word(row), loaded.word(row));
    QVERIFY(t.messages.shown.isEmpty());
}

QTEST_MAIN(tst_Progress)
#include "tst_progress.moc"
