// The copy dialogs: how the trees split, the name-clash loop, the language
// match, and copies and removals through the dialogs themselves.
#include "editorfixture.h"

#include "datastore/markers.h"
#include "editing/copydialogs.h"

#include <QPushButton>

using namespace larkspan;
using namespace larkspan::testsupport;
using editing::CopyDialog;

namespace {

// Answer values queued in t.messages.answers; the fake boxes consume them one per question in
// order, as the two calls at the end of languageMatch show (first No gives false, then Yes gives
// true).
constexpr int Yes = 6;
constexpr int No = 7;

// The small library plus pages and scripts:
//   application 2 "Alpha": class 5 "Page" (ASP, no procedures)
//   application 4 "Gamma": class 6 "Scripts" (JavaScript) holding procedure 6 "hello"
//   application 1: class 8 "Unknown" (undefined language) holding procedure 7 "mystery"
void fillWithPages(TempLibrary &t)
{
    fillSmallLibrary(t);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classDI) VALUES (5, 'Page', 2, 6, NULL), "
           "(6, 'Scripts', 4, 7, NULL), (8, 'Unknown', 1, 15, NULL)"_qs);
    // Procedures 6 and 7 go into classes 6 and 8 only, so class 5 starts with no code and any row
    // later found under class 5 must be a copy.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, classID) VALUES (6, 'hello', 'function hello() {}', 6), "
           "(7, 'mystery', 'x', 8)"_qs);
}

// Walks every item depth-first with QTreeWidgetItemIterator and collects each key in tree order;
// the const_cast is needed only because the iterator takes a non-const widget. An empty tree
// yields an empty list.
QStringList keysOf(const browser::KeyedTree &tree)
{
    QStringList keys;
    for (QTreeWidgetItemIterator it(const_cast<browser::KeyedTree *>(&tree)); *it; ++it)
        keys << browser::KeyedTree::keyOf(*it);
    return keys;
}

class TestCopyDialogs : public QObject
{
    Q_OBJECT

private slots:
    void treesSplitAtWholeNumbers_data()
    {
        // Keys deliberately share string prefixes (a2, a20, a200; a2f3, a2f30), so a plain prefix
        // match would wrongly pull the longer numbers into the receiving side.
        QTest::addColumn<QString>("receivingKey");
        QTest::addColumn<QStringList>("receiving");
        QTest::newRow("application 2, not 20 or 200")
            << "a2" << QStringList{u"a2"_qs, u"a2f3"_qs, u"a2f3c1"_qs, u"a2f30"_qs, u"a2k"_qs};
        QTest::newRow("class 3, not 30") << "a2f3" << QStringList{u"a2f3"_qs, u"a2f3c1"_qs};
        QTest::newRow("application 20") << "a20" << QStringList{u"a20"_qs, u"a20f7"_qs};
    }

    void treesSplitAtWholeNumbers()
    {
        QFETCH(QString, receivingKey);
        QFETCH(QStringList, receiving);
        browser::KeyedTree contents;
        // A parent left empty adds a top-level node; parents come before their children so that
        // every addNode can report Added.
        for (const auto &[parent, key] : std::initializer_list<std::pair<QString, QString>>{
                 {{}, u"a2"_qs}, {u"a2"_qs, u"a2f3"_qs}, {u"a2f3"_qs, u"a2f3c1"_qs}, {u"a2"_qs, u"a2f30"_qs},
                 {u"a2"_qs, u"a2k"_qs}, {{}, u"a20"_qs}, {u"a20"_qs, u"a20f7"_qs}, {{}, u"a200"_qs}})
            QCOMPARE(contents.addNode(parent, key, key), browser::KeyedTree::AddResult::Added);
        browser::KeyedTree source;
        browser::KeyedTree receivingSide;
        // Example: with receivingKey a2f3 the receiving side gets a2f3 and its child a2f3c1, while
        // a2f30, its sibling under a2, stays out.
        editing::fillCopyTrees(contents, source, receivingSide, receivingKey);
        QStringList got = keysOf(receivingSide);
        // Both lists are sorted because only the set of keys is checked, not the traversal order.
        got.sort();
        receiving.sort();
        QCOMPARE(got, receiving);
        // Each node lands on exactly one side. For a20 that is 2 receiving plus 6 source, equal to
        // the 8 nodes added, so nothing is dropped or duplicated.
        QCOMPARE(keysOf(source).size() + got.size(), contents.nodeCount());
    }

    // No, Cancel, an empty or blank name and a name of 256 characters write
    // nothing; 255 characters are taken. The question keeps the first name.
    void clashLoop_data()
    {
        QTest::addColumn<QList<int>>("answers");
        // Each names entry answers one text prompt for a new name; std::nullopt stands for a
        // cancelled prompt.
        QTest::addColumn<QList<std::optional<QString>>>("names");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<int>("questions");
        const QString long255(255, u'n');
        QTest::newRow("no") << QList<int>{No} << QList<std::optional<QString>>{} << false << 1;
        QTest::newRow("cancel") << QList<int>{Yes} << QList<std::optional<QString>>{std::nullopt} << false << 1;
        QTest::newRow("empty") << QList<int>{Yes} << QList<std::optional<QString>>{QString()} << false << 1;
        QTest::newRow("blank") << QList<int>{Yes} << QList<std::optional<QString>>{u"   "_qs} << false << 1;
        // At 256 characters the name is one over the limit. The next row, at exactly 255, is
        // accepted.
        QTest::newRow("256") << QList<int>{Yes} << QList<std::optional<QString>>{long255 + u'n'} << false << 1;
        QTest::newRow("255") << QList<int>{Yes} << QList<std::optional<QString>>{long255} << true << 1;
        // PARSER differs from the existing Parser only in case yet still clashes, so a second
        // question is asked before Parser2 is taken.
        QTest::newRow("clash again") << QList<int>{Yes, Yes} << QList<std::optional<QString>>{u"PARSER"_qs, u"Parser2"_qs}
                                     << true << 2;
    }

    void clashLoop()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<std::optional<QString>>, names);
        QFETCH(bool, copied);
        QFETCH(int, questions);
        TempLibrary t;
        fillSmallLibrary(t);
        // Answers and prompt texts must be queued before the copy runs, because the copy asks for
        // them synchronously.
        t.messages.answers = {answers.begin(), answers.end()};
        t.messages.texts = {names.begin(), names.end()};
        const int classes = t.count(u"tblClass"_qs);
        const int newID = editing::copyClassAs(t.lib(), 2, 2, u"Alpha"_qs);
        // A positive ID means a class was written; every refusal path returns a non-positive value
        // and writes nothing.
        QCOMPARE(newID > 0, copied);
        QCOMPARE(t.count(u"tblClass"_qs), classes + (copied ? 1 : 0));
        // The library starts with 4 procedures. A successful copy adds the copied class's 2,
        // giving 6.
        QCOMPARE(t.count(u"tblCode"_qs), copied ? 6 : 4);
        int asked = 0;
        for (const auto &box : t.messages.shown) {
            // Only boxes of style 32 + 4 are counted as the clash question, so the length-error
            // box in the 256 row is not counted.
            if (box.style == (32 + 4)) {
                ++asked;
                QVERIFY(box.text.startsWith(u"A class named 'Parser' already exists in the current application 'Alpha'."_qs));
            }
        }
        QCOMPARE(asked, questions);
        // Only the 256 row checks that the length error was the last box shown.
        if (QTest::currentDataTag() == QByteArray("256"))
            QCOMPARE(t.messages.last().text, u"The class name cannot be longer than 255 characters."_qs);
        QVERIFY(t.messages.unexpected.isEmpty());
    }

    void languageMatch()
    {
        TempLibrary t;
        fillWithPages(t);
        QVERIFY(editing::checkLanguageMatch(t.lib(), 1, 2));    // same language
        QVERIFY(editing::checkLanguageMatch(t.lib(), 6, 5));    // a script into an ASP page
        QVERIFY(!editing::checkLanguageMatch(t.lib(), 1, 4));   // Visual Basic into C++
        // The undefined-language case asks the user, and each call uses one queued answer: No
        // returns false, Yes returns true.
        t.messages.answers = {No, Yes};
        QVERIFY(!editing::checkLanguageMatch(t.lib(), 7, 4));
        QVERIFY(editing::checkLanguageMatch(t.lib(), 7, 4));
        QCOMPARE(t.messages.last().text, u"The language of the source class is undefined. \r\n\r\nAre you sure the "
                                          "language of the source class is the same as the receiving class?"_qs);
        QCOMPARE(t.messages.last().title, u"Larkspan Question"_qs);
    }

    // Add Existing on an application node: a class copied from the left
    // lands in both trees; Remove of the receiving application leaves
    // nothing to copy into.
    void copyAndRemoveThroughTheClassDialog()
    {
        EditorWindow e(fillWithPages);
        // Selecting a4f4 first loads Gamma's classes; selecting a3 then makes application Beta the
        // node that Add Existing copies into.
        e.selectNode(u"a4f4"_qs);   // loads Gamma's classes into the contents tree
        e.selectNode(u"a3"_qs);
        e.action(u"mnuFileExist"_qs)->trigger();
        auto *d = e.window<CopyDialog>(editing::AddClassDialogName);
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->receivingName(), u"Beta"_qs);
        // The receiving tree holds only Beta's application node, with none of its classes.
        QCOMPARE(keysOf(*d->receivingTree), QStringList{u"a3"_qs});
        QVERIFY(d->sourceTree->contains(u"a4f4"_qs));

        d->sourceTree->selectNode(u"a4f4"_qs);
        d->cmdCopy->click();
        // The newest class is taken as the copy, which relies on class IDs only growing.
        const int newID = e.t.scalar(u"SELECT MAX(classID) FROM tblClass"_qs).toInt();
        QCOMPARE(e.t.scalar(u"SELECT appID FROM tblClass WHERE classID = ?1"_qs, {newID}).toInt(), 3);
        QCOMPARE(e.t.scalar(u"SELECT COUNT(*) FROM tblCode WHERE classID = ?1"_qs, {newID}).toInt(), 1);
        // Tree keys join 'a' with the application ID, 'f' with the class ID and 'c' with the code
        // ID. For example, a newID of 9 gives a3f9.
        const QString newKey = u"a3f"_qs + QString::number(newID);
        QVERIFY(d->receivingTree->contains(newKey));
        // The copy must appear in the main window's tree as well as in the dialog's.
        QVERIFY(e.tree().contains(newKey));

        // A procedure needs a receiving class.
        d->sourceTree->selectNode(u"a4f4c4"_qs);
        d->receivingTree->selectNode(u"a3"_qs);
        d->cmdCopy->click();
        QVERIFY(e.t.messages.last().text.startsWith(u"You are copying a procedure, but did not select a receiving class."_qs));
        QCOMPARE(e.t.messages.last().title, u"Add Class"_qs);

        d->receivingTree->selectNode(u"a3"_qs);
        // Yes confirms the removal question that Remove asks.
        e.t.messages.answers = {Yes};
        d->cmdRemove->click();
        QVERIFY(!e.tree().contains(u"a3"_qs));
        // Once the receiving application is removed, there is nothing to copy into, so Copy is
        // disabled.
        QVERIFY(!d->cmdCopy->isEnabled());
        e.verifySound();
    }

    // The class editor's Code button opens the procedure copy for its own
    // class; a script copied into a page keeps its script language.
    void scriptIntoAPageThroughTheCodeDialog()
    {
        EditorWindow e(fillWithPages);
        // Selecting a4f6 loads the Scripts class; selecting a2f5 then makes the Page class the
        // receiver.
        e.selectNode(u"a4f6"_qs);
        e.selectNode(u"a2f5"_qs);
        e.action(u"mnuFileExist"_qs)->trigger();
        auto *d = e.window<CopyDialog>(editing::AddCodeDialogName);
        QVERIFY(d);
        QCOMPARE(d->receivingName(), u"Page"_qs);
        QVERIFY(d->receivingTree->contains(u"a2"_qs) && d->receivingTree->contains(u"a2f5"_qs));
        // Only the receiving class and its application are offered. Alpha's other class, a2f2, is
        // left out.
        QVERIFY(!d->receivingTree->contains(u"a2f2"_qs));

        d->sourceTree->selectNode(u"a4f6"_qs);
        d->cmdCopy->click();
        // Selecting a class in the source is refused, because this dialog copies procedures only.
        QCOMPARE(e.t.messages.last().text, u"Please select a procedure."_qs);
        QCOMPARE(e.t.messages.last().title, u"Add Code"_qs);

        d->sourceTree->selectNode(u"a4f6c6"_qs);
        d->cmdCopy->click();
        // Class 5 had no code, so the only row under it is the copy, and its ID is above the
        // seeded 6 and 7.
        const int newID = e.t.scalar(u"SELECT codeID FROM tblCode WHERE classID = 5"_qs).toInt();
        QVERIFY(newID > 7);
        // The link row keeps the script's language 7 from class 6, not the page's language 6.
        QCOMPARE(e.t.scalar(u"SELECT languageID FROM tblCode_Link_Language WHERE codeID = ?1"_qs, {newID}).toInt(), 7);
        // The copy also adds a marker for procedure hello to the page's classDI.
        QVERIFY(datastore::getClassDI(e.t.lib(), 5).contains(u"<!--**Procedure hello**-->"_qs));
        QVERIFY(e.tree().contains(u"a2f5c"_qs + QString::number(newID)));
        e.verifySound();
    }
};

} // namespace

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestCopyDialogs)
#include "tst_copydialogs.moc"
