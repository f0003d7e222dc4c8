// Contents-tree node keys: building, parsing into the current selection,
// and the selection level.
#include "browser/nodekeys.h"
#include "scriptedmessages.h"

#include <QTest>

using namespace larkspan::browser;
using larkspan::testsupport::ScriptedMessages;

class tst_NodeKeys : public QObject
{
    Q_OBJECT

private slots:
    void build();
    void parse_data();
    void parse();
    void splitLeavesAbsentPartsAlone();
    void badNumberIsReportedAndStopsEarly_data();
    void badNumberIsReportedAndStopsEarly();
    void selectionLevel_data();
    void selectionLevel();
};

void tst_NodeKeys::build()
{
    // Keys put a letter before each identifier: a for application, f for class, c for procedure,
    // each part after its parent's.
    QCOMPARE(appNodeKey(7), u"a7"_qs);
    QCOMPARE(classNodeKey(7, 31), u"a7f31"_qs);
    QCOMPARE(codeNodeKey(7, 31, 5), u"a7f31c5"_qs);
    // A placeholder key is the parent key with k appended; isPlaceholderKey tells it apart from a
    // full key.
    QCOMPARE(placeholderKey(u"a7f31"_qs), u"a7f31k"_qs);
    QVERIFY(isPlaceholderKey(u"a7k"));
    QVERIFY(!isPlaceholderKey(u"a7f31c5"));
}

void tst_NodeKeys::parse_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("code");
    QTest::newRow("procedure") << u"a7f31c5"_qs << 7 << 31 << 5;
    QTest::newRow("class") << u"a7f31"_qs << 7 << 31 << 0;
    QTest::newRow("application") << u"a7"_qs << 7 << 0 << 0;
    // The whole run of digits is read, so a1 is not taken as the start of a12.
    QTest::newRow("a1 is not a12") << u"a1"_qs << 1 << 0 << 0;
    QTest::newRow("a12") << u"a12"_qs << 12 << 0 << 0;
    QTest::newRow("class 12 of app 1") << u"a1f12"_qs << 1 << 12 << 0;
    QTest::newRow("class 1 of app 12") << u"a12f1"_qs << 12 << 1 << 0;
    // Letters match regardless of case.
    QTest::newRow("capitals") << u"A12F3"_qs << 12 << 3 << 0;
    QTest::newRow("empty") << QString() << 0 << 0 << 0;
    // The largest int is accepted; one more is reported as an error in a later test.
    QTest::newRow("largest identifier") << u"a2147483647"_qs << 2147483647 << 0 << 0;
}

void tst_NodeKeys::parse()
{
    QFETCH(QString, key);
    QFETCH(int, app);
    QFETCH(int, cls);
    QFETCH(int, code);
    ScriptedMessages messages;
    BrowserState state;
    // All three start at 99, so the checks show that parts missing from the key are set to 0
    // rather than left alone.
    state.currentAppID = state.currentClassID = state.currentCodeID = 99;
    parseNodeKey(state, key, messages);
    QCOMPARE(state.currentAppID, app);
    QCOMPARE(state.currentClassID, cls);
    QCOMPARE(state.currentCodeID, code);
    // The single-part getters must give the same numbers as the full parse.
    QCOMPARE(getAppIDFromKey(key, messages), app);
    QCOMPARE(getClassIDFromKey(key, messages), cls);
    QCOMPARE(getCodeIDFromKey(key, messages), code);
    QVERIFY(messages.shown.isEmpty());
}

void tst_NodeKeys::splitLeavesAbsentPartsAlone()
{
    ScriptedMessages messages;
    int app = 5, cls = 6, code = 7;
    // Unlike parseNodeKey, splitNodeKey writes only the parts the key has: a12 sets app to 12, and
    // cls and code keep 6 and 7.
    splitNodeKey(u"a12"_qs, app, cls, code, messages);
    QCOMPARE(app, 12);
    QCOMPARE(cls, 6);
    QCOMPARE(code, 7);
    QVERIFY(messages.shown.isEmpty());
}

void tst_NodeKeys::badNumberIsReportedAndStopsEarly_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("code");   // the selection's codeID afterwards
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("app");
    // The procedure part is read first: a bad class part leaves the
    // procedure at 0 and the class and application as they were.
    QTest::newRow("class placeholder") << u"a7f31k"_qs << 0 << 40 << 50;
    // a7k has no procedure or class part, so both become 0; the bad application part leaves the
    // application at 50.
    QTest::newRow("application placeholder") << u"a7k"_qs << 0 << 0 << 50;
    // af3: class 3 is read, then the empty application number is reported and the application
    // stays 50.
    QTest::newRow("empty number") << u"af3"_qs << 0 << 3 << 50;
    // One past the largest int: the application part overflows, so it stays 50 while procedure and
    // class become 0.
    QTest::newRow("too large") << u"a2147483648"_qs << 0 << 0 << 50;
}

void tst_NodeKeys::badNumberIsReportedAndStopsEarly()
{
    QFETCH(QString, key);
    QFETCH(int, code);
    QFETCH(int, cls);
    QFETCH(int, app);
    ScriptedMessages messages;
    BrowserState state;
    state.currentCodeID = 30;
    state.currentClassID = 40;
    state.currentAppID = 50;
    parseNodeKey(state, key, messages);
    QCOMPARE(state.currentCodeID, code);
    QCOMPARE(state.currentClassID, cls);
    QCOMPARE(state.currentAppID, app);
    // Exactly one message for the bad key, carrying this error code.
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.last().text.contains(u"BVQ Error Code: 10686"));
}

void tst_NodeKeys::selectionLevel_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("level");
    QTest::newRow("none") << 0 << 0 << 0 << 0;
    // A procedure id counts only under a class, so the 99 here is ignored and the level is 1.
    QTest::newRow("application") << 12 << 0 << 99 << 1;
    QTest::newRow("class") << 12 << 5 << 0 << 2;
    QTest::newRow("procedure") << 12 << 5 << 9 << 3;
    // Without an application the level is 0, whatever the other two hold.
    QTest::newRow("no application") << 0 << 5 << 9 << 0;
}

void tst_NodeKeys::selectionLevel()
{
    QFETCH(int, app);
    QFETCH(int, cls);
    QFETCH(int, code);
    QFETCH(int, level);
    BrowserState state;
    state.currentAppID = app;
    state.currentClassID = cls;
    state.currentCodeID = code;
    QCOMPARE(getSelectionLevel(state), level);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_NodeKeys)
#include "tst_nodekeys.moc"
