// The settings row: 32-bit geometry written and read back, wrap, the pane
// sides each in its own column, row 1 made when it is missing, and only row 1
// ever written.
#include "datastore/windowsettings.h"
#include "templibrary.h"

#include <QTest>

using namespace larkspan::datastore;
using larkspan::testsupport::LibraryHeldElsewhere;
using larkspan::testsupport::TempLibrary;

namespace {

QVariantList row(TempLibrary &t, int key)
{
    auto rs = t.db().query(u"SELECT tWidth, tHeight, tLeft, tTop, leftChildIndex, rightChildIndex, wrap, "
                           "leftChildWidth, rightChildWidth, fContentPos, fIndexPos, fSearchPos, fBookmarkPos "
                           "FROM tblWindowSize WHERE w_hID = ?1"_qs,
                           {key});
    return rs && !rs->isEmpty() ? rs->rows().front() : QVariantList();
}

// A second row as a file edited by hand might hold; nothing may write it.
void addRowTwo(TempLibrary &t)
{
    t.exec(u"INSERT INTO tblWindowSize (w_hID, tWidth, tHeight, tLeft, tTop, leftChildIndex, rightChildIndex, wrap, "
           "leftChildWidth, rightChildWidth, fContentPos, fIndexPos, fSearchPos, fBookmarkPos) "
           "VALUES (2, 1, 2, 3, 4, 0, 0, 0, 5, 6, 'right', 'right', 'left', 'left')"_qs);
}

} // namespace

class tst_WindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void geometryRoundTrip_data();
    void geometryRoundTrip();
    void sidesLandInTheirColumns_data();
    void sidesLandInTheirColumns();
    void writersTouchRowOneOnly();
    void missingRowIsMadeAsRowOne();
    void failuresReportTheirCodes_data();
    void failuresReportTheirCodes();
    void heldElsewhereKeepsTheRowWithoutAWord_data();
    void heldElsewhereKeepsTheRowWithoutAWord();

private:
    std::unique_ptr<TempLibrary> m_t;
};

void tst_WindowSettings::init()
{
    m_t = std::make_unique<TempLibrary>();
    QVERIFY(m_t->ok());
}

void tst_WindowSettings::cleanup()
{
    if (QTest::currentTestFunction() != QByteArray("failuresReportTheirCodes"))
        QVERIFY2(m_t->messages.shown.isEmpty(), qPrintable(m_t->messages.shownTexts().join(u'\n')));
    m_t.reset();
}

void tst_WindowSettings::geometryRoundTrip_data()
{
    QTest::addColumn<QList<int>>("values");   // width, height, left, top, leftIndex, rightIndex, leftWidth, rightWidth
    QTest::addColumn<bool>("wrap");

    QTest::newRow("plain, wrap false") << QList<int>{12000, 9000, 600, 450, 1, 4, 3600, 3000} << false;
    QTest::newRow("wrap true") << QList<int>{12000, 9000, 600, 450, 3, 2, 3600, 3000} << true;
    // A maximised window on a 2560 x 1440 screen: beyond 16 bits in twips.
    QTest::newRow("maximised, wide") << QList<int>{38640, 21840, -120, -120, 1, 2, 40000, 70000} << true;
    // A window on a second screen left of the primary one.
    QTest::newRow("left of primary") << QList<int>{19200, 14400, -28800, 300, 0, 1, 0, 32768} << false;
    QTest::newRow("no pane shown") << QList<int>{9000, 7000, 0, 0, 0, 0, 0, 0} << false;
}

void tst_WindowSettings::geometryRoundTrip()
{
    QFETCH(QList<int>, values);
    QFETCH(bool, wrap);
    Library &lib = m_t->lib();
    QVERIFY(windowSizeRowExists(lib));
    const QVariantList sidesBefore = row(*m_t, 1).mid(9);
    QVERIFY(updateWindowSize(lib, values[0], values[1], values[2], values[3], values[4], values[5], wrap, values[6],
                             values[7]));

    const auto s = readWindowSettings(lib);
    QVERIFY(s.has_value());
    const QList<int> read{s->width, s->height, s->left, s->top, s->leftChildIndex, s->rightChildIndex,
                          s->leftChildWidth, s->rightChildWidth};
    QCOMPARE(read, values);
    QCOMPARE(s->wrap, wrap);
    // Through the saved query by column name, as the start-up reads it.
    const auto rs = openWindowSizeRS(lib);
    QVERIFY(rs.has_value());
    QCOMPARE(rs->value(0, u"tLeft").toInt(), values[2]);
    QCOMPARE(rs->value(0, u"rightChildWidth").toInt(), values[7]);
    QCOMPARE(rs->value(0, u"wrap").toBool(), wrap);
    // The geometry write leaves the sides as the configuration dialog saved them.
    QCOMPARE(row(*m_t, 1).mid(9), sidesBefore);
}

void tst_WindowSettings::sidesLandInTheirColumns_data()
{
    QTest::addColumn<QStringList>("passed");     // contentPos, searchPos, indexPos, bookmarkPos
    QTest::addColumn<QStringList>("columns");    // fContentPos, fIndexPos, fSearchPos, fBookmarkPos
    QTest::newRow("search differs from index") << QStringList{u"left"_qs, u"right"_qs, u"left"_qs, u"left"_qs}
                                               << QStringList{u"left"_qs, u"left"_qs, u"right"_qs, u"left"_qs};
    QTest::newRow("index differs from search") << QStringList{u"right"_qs, u"right"_qs, u"left"_qs, u"right"_qs}
                                               << QStringList{u"right"_qs, u"left"_qs, u"right"_qs, u"right"_qs};
    QTest::newRow("contents alone") << QStringList{u"right"_qs, u"left"_qs, u"left"_qs, u"left"_qs}
                                    << QStringList{u"right"_qs, u"left"_qs, u"left"_qs, u"left"_qs};
    QTest::newRow("favorites alone") << QStringList{u"left"_qs, u"left"_qs, u"left"_qs, u"right"_qs}
                                     << QStringList{u"left"_qs, u"left"_qs, u"left"_qs, u"right"_qs};
}

void tst_WindowSettings::sidesLandInTheirColumns()
{
    QFETCH(QStringList, passed);
    QFETCH(QStringList, columns);
    Library &lib = m_t->lib();
    const QVariantList geometryBefore = row(*m_t, 1).mid(0, 9);
    QVERIFY(savePanePositions(lib, passed[0], passed[1], passed[2], passed[3]));

    const auto rs = openPanePositions(lib);
    QVERIFY(rs.has_value());
    QCOMPARE(rs->rowCount(), 1);
    const QStringList read{rs->text(0, u"fContentPos"), rs->text(0, u"fIndexPos"), rs->text(0, u"fSearchPos"),
                           rs->text(0, u"fBookmarkPos")};
    QCOMPARE(read, columns);
    const auto s = readWindowSettings(lib);
    QCOMPARE((QStringList{s->contentPos, s->indexPos, s->searchPos, s->bookmarkPos}), columns);
    QCOMPARE(row(*m_t, 1).mid(0, 9), geometryBefore);
}

void tst_WindowSettings::writersTouchRowOneOnly()
{
    addRowTwo(*m_t);
    const QVariantList two = row(*m_t, 2);
    Library &lib = m_t->lib();
    QVERIFY(savePanePositions(lib, u"right"_qs, u"right"_qs, u"right"_qs, u"right"_qs));
    QVERIFY(updateWindowSize(lib, 100, 200, 300, 400, 1, 2, true, 500, 600));
    QCOMPARE(row(*m_t, 2), two);
    QCOMPARE(row(*m_t, 1).at(9).toString(), u"right"_qs);
    QCOMPARE(row(*m_t, 1).at(0).toInt(), 100);
}

void tst_WindowSettings::missingRowIsMadeAsRowOne()
{
    Library &lib = m_t->lib();
    // The row was deleted by hand, a later row left behind: the table's own
    // numbering has moved past 1.
    addRowTwo(*m_t);
    m_t->exec(u"DELETE FROM tblWindowSize WHERE w_hID = 1"_qs);
    QVERIFY(!windowSizeRowExists(lib));
    QVERIFY(!readWindowSettings(lib).has_value());
    const auto sides = openPanePositions(lib);
    QVERIFY(sides.has_value());
    QCOMPARE(sides->rowCount(), 0);
    // With no row 1 the side update changes nothing, not even row 2.
    const QVariantList two = row(*m_t, 2);
    QVERIFY(savePanePositions(lib, u"left"_qs, u"left"_qs, u"left"_qs, u"left"_qs));
    QCOMPARE(row(*m_t, 2), two);

    WindowSettings s;
    s.width = 40000;
    s.height = 30000;
    s.left = -150;
    s.top = -150;
    s.leftChildIndex = 1;
    s.wrap = true;
    s.leftChildWidth = 33000;
    QVERIFY(saveWindowSize(lib, s));
    QVERIFY(windowSizeRowExists(lib));
    const auto read = readWindowSettings(lib);
    QVERIFY(read.has_value());
    QCOMPARE(read->width, 40000);
    QCOMPARE(read->left, -150);
    QCOMPARE(read->leftChildWidth, 33000);
    QCOMPARE(read->rightChildIndex, 0);
    QVERIFY(read->wrap);
    // A row the program made has no sides until the dialog saves them.
    QVERIFY(read->contentPos.isEmpty() && read->indexPos.isEmpty() && read->searchPos.isEmpty()
            && read->bookmarkPos.isEmpty());
    QVERIFY(row(*m_t, 1).at(9).isNull());

    // The next shut-down updates the same row.
    s.width = 9000;
    QVERIFY(saveWindowSize(lib, s));
    QCOMPARE(m_t->count(u"tblWindowSize"_qs), 2);
    QCOMPARE(readWindowSettings(lib)->width, 9000);
}

void tst_WindowSettings::failuresReportTheirCodes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");
    QTest::newRow("openPanePositions") << 0 << 10898;
    QTest::newRow("windowSizeRowExists") << 1 << 10900;
    QTest::newRow("insertWindowSize") << 2 << 10901;
    QTest::newRow("updateWindowSize") << 3 << 10902;
    QTest::newRow("savePanePositions") << 4 << 10961;
}

void tst_WindowSettings::failuresReportTheirCodes()
{
    QFETCH(int, operation);
    QFETCH(int, code);
    Library &lib = m_t->lib();
    closeDatabase(lib);
    bool answered = true;
    switch (operation) {
    case 0: answered = openPanePositions(lib).has_value(); break;
    case 1: answered = windowSizeRowExists(lib); break;
    case 2: answered = insertWindowSize(lib, 1, 1, 1, 1, 0, 0, false, 0, 0); break;
    case 3: answered = updateWindowSize(lib, 1, 1, 1, 1, 0, 0, false, 0, 0); break;
    case 4: answered = savePanePositions(lib, u"left"_qs, u"left"_qs, u"left"_qs, u"left"_qs); break;
    }
    QVERIFY(!answered);
    QCOMPARE(m_t->messages.shown.size(), 1);
    QVERIFY2(m_t->messages.last().text.contains(u"BVQ Error Code: "_qs + QString::number(code)),
             qPrintable(m_t->messages.last().text));
}

// The shut-down's save while another program writes the library, or holds
// it whole so that not even the row can be looked up: the row stays as it
// was and no box is shown, the windows being gone by then.
void tst_WindowSettings::heldElsewhereKeepsTheRowWithoutAWord_data()
{
    QTest::addColumn<LibraryHeldElsewhere::Hold>("hold");
    QTest::newRow("writing") << LibraryHeldElsewhere::Hold::Writing;
    QTest::newRow("whole") << LibraryHeldElsewhere::Hold::Whole;
}

void tst_WindowSettings::heldElsewhereKeepsTheRowWithoutAWord()
{
    QFETCH(LibraryHeldElsewhere::Hold, hold);
    const QVariantList before = row(*m_t, 1);
    WindowSettings s;
    s.width = 12345;
    {
        LibraryHeldElsewhere other(m_t->path(), m_t->db(), hold);
        QVERIFY(other.holds());
        QVERIFY(!saveWindowSize(m_t->lib(), s));
    }
    QVERIFY2(m_t->messages.shown.isEmpty(), qPrintable(m_t->messages.shownTexts().join(u'|')));
    QCOMPARE(row(*m_t, 1), before);
}

QTEST_GUILESS_MAIN(tst_WindowSettings)
#include "tst_windowsettings.moc"
