// The search pane's list of topics: one row per topic key in the order of
// the result, the names in three columns, the key on the first, and a
// model that keeps the rules views rely on while its rows are replaced.
#include <QTest>

#include "search/core/topiclist.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace larkspan;
using datastore::RecordSet;

class tst_TopicList : public QObject
{
    Q_OBJECT

private slots:
    void rowsByKey_namesInColumns();
    void noMemoryForTheRows_keepsTheOldRows();
};

void tst_TopicList::rowsByKey_namesInColumns()
{
    search::TopicList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.columnCount(), 3);
    QStringList headers;
    for (int c = 0; c < list.columnCount(); ++c)
        headers << list.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{u"Procedure"_qs, u"Class"_qs, u"Application"_qs}));

    // The fields in another order than the columns, as a search may give them.
    const QStringList fields{u"appName"_qs, u"appID"_qs, u"classID"_qs, u"className"_qs, u"codeID"_qs,
                             u"codeName"_qs};
    const auto row = [](const QString &app, qint64 appID, qint64 classID, const QString &cls, qint64 codeID,
                        const QString &code) {
        return QVariantList{app, appID, classID, cls, codeID, code};
    };
    list.setRecords(RecordSet(fields, {row(u"Kit"_qs, 2, 7, u"Tools"_qs, 9, u"N/A"_qs),
                                       row(u"Kit"_qs, 2, 0, u"N/A"_qs, 0, u"N/A"_qs),
                                       row(u"Kit"_qs, 2, 7, u"Tools"_qs, 0, u"N/A"_qs),
                                       // The same procedure again: listed once, the rows after it still come.
                                       row(u"Kit"_qs, 2, 7, u"Tools"_qs, 9, u"N/A"_qs),
                                       row(u"Zoë"_qs, 3, 8, u"Ünits"_qs, 10, u"Run"_qs)}));
    QStringList keys;
    for (int r = 0; r < list.rowCount(); ++r) {
        keys << list.keyAt(r);
        QCOMPARE(list.index(r, search::TopicList::Procedure).data(search::TopicList::KeyRole).toString(), keys.last());
        QVERIFY(list.index(r, search::TopicList::Class).data(search::TopicList::KeyRole).isNull());
    }
    QCOMPARE(keys, (QStringList{u"c9"_qs, u"a2"_qs, u"f7"_qs, u"c10"_qs}));
    QStringList last;
    for (int c = 0; c < list.columnCount(); ++c)
        last << list.index(3, c).data().toString();
    QCOMPARE(last, (QStringList{u"Run"_qs, u"Ünits"_qs, u"Zoë"_qs}));
    QVERIFY(list.keyAt(4).isEmpty());
    QVERIFY(list.keyAt(-1).isEmpty());

    // Keys far apart, and below zero, as another tool may write them.
    const qint64 far = qint64(1) << 40;
    list.setRecords(RecordSet(fields, {row(u"Kit"_qs, -2, far, u"Tools"_qs, 0, u"N/A"_qs),
                                       row(u"Kit"_qs, -2, 0, u"N/A"_qs, 0, u"N/A"_qs),
                                       row(u"Kit"_qs, -2, far, u"Tools"_qs, far + 1, u"Run"_qs),
                                       row(u"Kit"_qs, -2, far, u"Tools"_qs, 0, u"N/A"_qs)}));
    keys.clear();
    for (int r = 0; r < list.rowCount(); ++r)
        keys << list.keyAt(r);
    QCOMPARE(keys, (QStringList{u"f1099511627776"_qs, u"a-2"_qs, u"c1099511627777"_qs}));

    // A new result replaces every row at once.
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.setRecords(RecordSet(fields, {row(u"Kit"_qs, 2, 0, u"N/A"_qs, 0, u"N/A"_qs)}));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.keyAt(0), u"a2"_qs);
}

void tst_TopicList::noMemoryForTheRows_keepsTheOldRows()
{
    search::TopicList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList fields{u"appName"_qs, u"appID"_qs, u"classID"_qs, u"className"_qs, u"codeID"_qs,
                             u"codeName"_qs};
    list.setRecords(RecordSet(fields, {{u"Kit"_qs, 2, 7, u"Tools"_qs, 9, u"Run"_qs}}));
    RecordSet next(fields, {{u"Zoë"_qs, 3, 8, u"Units"_qs, 10, u"Stop"_qs}, {u"Zoë"_qs, 3, 0, u"N/A"_qs, 0, u"N/A"_qs}});
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    datastore::setResultMemoryCheck([](size_t) { return false; });
    bool refused = false;
    try {
        list.setRecords(std::move(next));
    } catch (const std::bad_alloc &) {
        refused = true;
    }
    datastore::setResultMemoryCheck(nullptr);
    QVERIFY(refused);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.keyAt(0), u"c9"_qs);
    QCOMPARE(list.index(0, search::TopicList::Procedure).data().toString(), u"Run"_qs);
}

QTEST_GUILESS_MAIN(tst_TopicList)
#include "tst_topiclist.moc"
