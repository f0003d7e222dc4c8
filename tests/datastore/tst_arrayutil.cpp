/*
 * Pins down the array helpers' idea of an empty array, and how adding, appending and taking
 * extremes behave around it. A string array counts as empty both when it has no elements and when
 * it holds the single empty text that newStrArray gives. A number array's empty form is the single
 * element -1 from newLongArray. Each data-driven slot feeds the rows of its _data twin through one
 * helper and compares the whole array, so both element order and element count are checked.
 */
#include "datastore/arrayutil.h"

#include <QTest>

using namespace larkspan::datastore;

// Each private slot is one test; a slot with a _data twin runs once per row that the twin adds.
class TestArrayUtil : public QObject
{
    Q_OBJECT

private slots:
    void newArraysAreEmpty();
    void addToStrArray_data();
    void addToStrArray();
    void appendStrArray_data();
    void appendStrArray();
    void appendStrArrayToItself();
    void addToLongArray_data();
    void addToLongArray();
    void minMaxOfLongArray_data();
    void minMaxOfLongArray();
};

void TestArrayUtil::newArraysAreEmpty()
{
    // A new string array is one empty element, not zero elements, yet both forms must count as
    // empty.
    QCOMPARE(newStrArray(), StrArray{QString()});
    QVERIFY(isStrArrayEmpty(newStrArray()));
    QVERIFY(isStrArrayEmpty(StrArray()));
    QVERIFY(!isStrArrayEmpty(StrArray{QStringLiteral("a")}));
    QCOMPARE(newLongArray(), LongArray{-1});
}

void TestArrayUtil::addToStrArray_data()
{
    QTest::addColumn<StrArray>("array");
    QTest::addColumn<StrArray>("texts");
    QTest::addColumn<StrArray>("expected");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    QTest::newRow("first text fills element 0") << newStrArray() << StrArray{a} << StrArray{a};
    QTest::newRow("second text grows") << newStrArray() << StrArray{a, b} << StrArray{a, b};
    QTest::newRow("empty text onto a filled array grows it")
        << StrArray{a} << StrArray{QString()} << StrArray{a, QString()};
    // Adding the empty text to an empty array leaves its one empty element, so the array stays
    // empty instead of growing to two elements.
    QTest::newRow("empty text onto an empty array changes nothing")
        << newStrArray() << StrArray{QString()} << newStrArray();
    // When element 0 is empty but the array is longer, the text goes over the last element: {'',
    // b} plus c gives {'', c}.
    QTest::newRow("emptied element 0: last element is overwritten")
        << StrArray{QString(), b} << StrArray{c} << StrArray{QString(), c};
    // A default-constructed array with no elements is grown from nothing.
    QTest::newRow("never set up") << StrArray() << StrArray{a, b} << StrArray{a, b};
}

void TestArrayUtil::addToStrArray()
{
    QFETCH(StrArray, array);
    QFETCH(StrArray, texts);
    QFETCH(StrArray, expected);
    for (const QString &text : texts)
        larkspan::datastore::addToStrArray(array, text);
    QCOMPARE(array, expected);
}

void TestArrayUtil::appendStrArray_data()
{
    QTest::addColumn<StrArray>("target");
    QTest::addColumn<StrArray>("source");
    QTest::addColumn<StrArray>("expected");
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    QTest::newRow("into an empty target") << newStrArray() << StrArray{a, b} << StrArray{a, b};
    QTest::newRow("after the target's elements") << StrArray{a} << StrArray{b, c} << StrArray{a, b, c};
    // An empty source still adds its one empty element when the target holds data: {a} plus
    // newStrArray gives {a, ''}. Only empty appended to empty stays empty.
    QTest::newRow("empty source adds one empty element")
        << StrArray{a} << newStrArray() << StrArray{a, QString()};
    QTest::newRow("empty into empty") << newStrArray() << newStrArray() << newStrArray();
    QTest::newRow("never set up source counts as empty") << StrArray{a} << StrArray() << StrArray{a, QString()};
}

void TestArrayUtil::appendStrArray()
{
    QFETCH(StrArray, target);
    QFETCH(StrArray, source);
    QFETCH(StrArray, expected);
    larkspan::datastore::appendStrArray(target, source);
    QCOMPARE(target, expected);
}

// The result must come from the source as it was before the target grew, so {a, b} doubles into
// {a, b, a, b}.
void TestArrayUtil::appendStrArrayToItself()
{
    StrArray array{QStringLiteral("a"), QStringLiteral("b")};
    larkspan::datastore::appendStrArray(array, array);
    QCOMPARE(array, StrArray({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
}

void TestArrayUtil::addToLongArray_data()
{
    QTest::addColumn<LongArray>("array");
    QTest::addColumn<LongArray>("values");
    QTest::addColumn<LongArray>("expected");
    QTest::newRow("first value fills element 0") << newLongArray() << LongArray{7} << LongArray{7};
    // 0 is stored like any other value. In the next row, -3 added to the placeholder leaves {-1},
    // so the following 5 still fills element 0.
    QTest::newRow("zero makes it non-empty") << newLongArray() << LongArray{0, 5} << LongArray{0, 5};
    QTest::newRow("negative value keeps it empty") << newLongArray() << LongArray{-3, 5} << LongArray{5};
    QTest::newRow("grows after the last") << LongArray{1, 2} << LongArray{3} << LongArray{1, 2, 3};
    QTest::newRow("never set up") << LongArray() << LongArray{4, 8} << LongArray{4, 8};
}

void TestArrayUtil::addToLongArray()
{
    QFETCH(LongArray, array);
    QFETCH(LongArray, values);
    QFETCH(LongArray, expected);
    for (const qint32 value : values)
        larkspan::datastore::addToLongArray(array, value);
    QCOMPARE(array, expected);
}

void TestArrayUtil::minMaxOfLongArray_data()
{
    QTest::addColumn<LongArray>("array");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("one element") << LongArray{42} << 42 << 42;
    QTest::newRow("ties") << LongArray{3, 9, 9} << 3 << 9;
    QTest::newRow("extremes in the middle") << LongArray{5, -2, 11, 4} << -2 << 11;
    // Uses both ends of the qint32 range, so the extremes must come back unchanged.
    QTest::newRow("32-bit limits") << LongArray{0, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}
                                   << std::numeric_limits<qint32>::min() << std::numeric_limits<qint32>::max();
    // Both empty forms answer the placeholder -1, for the minimum and for the maximum alike.
    QTest::newRow("empty array gives its placeholder") << newLongArray() << -1 << -1;
    QTest::newRow("never set up") << LongArray() << -1 << -1;
}

void TestArrayUtil::minMaxOfLongArray()
{
    QFETCH(LongArray, array);
    QFETCH(int, min);
    QFETCH(int, max);
    QCOMPARE(minOfLongArray(array), min);
    QCOMPARE(maxOfLongArray(array), max);
}

QTEST_GUILESS_MAIN(TestArrayUtil)
#include "tst_arrayutil.moc"
