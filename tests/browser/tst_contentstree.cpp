// The keyed contents tree: refusals, the lazy loaders, expansion that reads
// a branch once, node building, deleting and renaming.
#include "browser/keyedtree.h"
#include "browser/nodekeys.h"
#include "browser/treeloading.h"
#include "browser/treenodes.h"
#include "libraryfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace larkspan::browser;
using larkspan::datastore::MessageService;
using larkspan::testsupport::TempLibrary;

namespace {

// Each node as "key=text", depth first.
QStringList dump(const KeyedTree &tree)
{
    QStringList out;
    // The walk is held in a std::function so the lambda can call itself; each node is recorded
    // before its children, so the list follows the order the tree shows, e.g. a2, a2f2, a2f2c1.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        // The key comes from the item itself, not from its label, so a node renamed on screen
        // still dumps under its old key.
        out << KeyedTree::keyOf(item) + u'=' + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i));
    return out;
}

// The reserved application is loaded before the ordinary ones, which is why a1 always heads the
// start-up dump of the small library.
void loadTopLevel(TempLibrary &t, KeyedTree &tree)
{
    loadUndefinedAppNode(t.lib(), tree);
    loadApplicationNodes(t.lib(), tree);
}

// The small library with the contents tree's start-up load done.
struct LoadedTree
{
    // The library must be filled before the loaders run, because they read it; the tree then holds
    // only the top level with its placeholders.
    LoadedTree()
    {
        larkspan::testsupport::fillSmallLibrary(t);
        loadTopLevel(t, tree);
    }
    // Passes the node's current first child: before the first expansion that is its placeholder,
    // e.g. a2k for a2, and afterwards a real child such as a2f3.
    void expand(const QString &key) { expandTreeNode(t.lib(), tree, expander, key, tree.firstChildKey(key)); }

    // Owns the temporary library and the fake message service whose shown and answers lists the
    // tests inspect.
    TempLibrary t;
    KeyedTree tree;
    // One expander serves every expansion of this fixture, so nested requests meet the same
    // running state.
    BranchExpander expander;
};

} // namespace

// Each private slot is one test case; a slot ending in _data feeds rows to the slot of the same
// name, which QTest runs once per row.
class tst_ContentsTree : public QObject
{
    Q_OBJECT

private slots:
    void keyedTreeRefusesDuplicatesAndOrphans();
    void placeholdersBelongToTheirNode();
    void labelChangeReachesTheView();
    void emptyLibraryHasNoNodes();
    void startUpReadsTheTopLevelOnly();
    void branchesLoadOnFirstExpansion();
    void expandingTwiceReadsOnce();
    void expansionThatArrivesDuringAnotherWaits();
    void loaderReportsARefusedNode();
    void startUpReadAheadAddsWhatTheLoaderAdds_data();
    void startUpReadAheadAddsWhatTheLoaderAdds();
    void addClassNodeRules();
    void addClassNodeLazyAddsOnlyWhatIsMissing();
    void importedClassRefresh();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void renameClashes_data();
    void renameClashes();
    void renameThatStoresNothingKeepsTheOldLabel();
    void renamedProcedureTakesItsMarker();
};

void tst_ContentsTree::keyedTreeRefusesDuplicatesAndOrphans()
{
    KeyedTree tree;
    // An empty parent key puts the node at the root.
    QCOMPARE(tree.addNode({}, u"a2"_qs, u"Alpha"_qs), KeyedTree::AddResult::Added);
    // The key is refused even though the label differs: keys are unique across the whole tree.
    QCOMPARE(tree.addNode({}, u"a2"_qs, u"Again"_qs), KeyedTree::AddResult::DuplicateKey);
    // No node a9 exists, so the node cannot be attached.
    QCOMPARE(tree.addNode(u"a9"_qs, u"a9f1"_qs, u"Orphan"_qs), KeyedTree::AddResult::MissingParent);
    QCOMPARE(tree.addNode(u"a2"_qs, u"a2f2"_qs, u"Parser"_qs), KeyedTree::AddResult::Added);
    QCOMPARE(tree.addNode(u"a2f2"_qs, u"a2f2c1"_qs, u"parse"_qs), KeyedTree::AddResult::Added);
    // a2f2 is the only child of a2, so it is also the first.
    QCOMPARE(tree.firstChildKey(u"a2"_qs), u"a2f2"_qs);
    QCOMPARE(dump(tree), (QStringList{u"a2=Alpha"_qs, u"a2f2=Parser"_qs, u"a2f2c1=parse"_qs}));
    // Removing a node takes its branch, and frees the keys for new nodes.
    QVERIFY(tree.removeNode(u"a2f2"_qs));
    // Removing a2f2 took a2f2c1 with it, leaving a2 as the single node.
    QVERIFY(!tree.contains(u"a2f2c1"_qs));
    QCOMPARE(tree.nodeCount(), 1);
    QCOMPARE(tree.addNode(u"a2"_qs, u"a2f2"_qs, u"Parser"_qs), KeyedTree::AddResult::Added);
    // An unknown key removes nothing and reports false.
    QVERIFY(!tree.removeNode(u"a77"_qs));
}

void tst_ContentsTree::placeholdersBelongToTheirNode()
{
    KeyedTree tree;
    // Children::InLibrary makes addNode also add a placeholder child keyed by the node's key plus
    // "k" and labelled "Loading...".
    QCOMPARE(tree.addNode({}, u"a2"_qs, u"Alpha"_qs, KeyedTree::Children::InLibrary), KeyedTree::AddResult::Added);
    QCOMPARE(tree.addNode({}, u"a3"_qs, u"Beta"_qs), KeyedTree::AddResult::Added);
    QCOMPARE(tree.addNode(u"a3"_qs, u"a3f4"_qs, u"Lexer"_qs, KeyedTree::Children::InLibrary),
             KeyedTree::AddResult::Added);
    QCOMPARE(dump(tree), (QStringList{u"a2=Alpha"_qs, u"a2k=Loading..."_qs, u"a3=Beta"_qs, u"a3f4=Lexer"_qs,
                                      u"a3f4k=Loading..."_qs}));
    // Three nodes plus two placeholders: a2, a2k, a3, a3f4 and a3f4k.
    QCOMPARE(tree.nodeCount(), 5);
    QCOMPARE(KeyedTree::keyOf(tree.node(u"a3f4k"_qs)), u"a3f4k"_qs);
    // The placeholder is a real item, found by key and hanging under a3f4.
    QCOMPARE(tree.node(u"a3f4k"_qs)->parent(), tree.node(u"a3f4"_qs));

    // One placeholder per node, and only under the node its key names.
    QCOMPARE(tree.addNode(u"a2"_qs, u"a2k"_qs, PlaceholderText), KeyedTree::AddResult::DuplicateKey);
    // a2k is taken already, so no node may reuse it, whatever the parent.
    QCOMPARE(tree.addNode(u"a3"_qs, u"a2k"_qs, PlaceholderText), KeyedTree::AddResult::DuplicateKey);
    QCOMPARE(tree.addNode(u"a3"_qs, u"a3f4k"_qs, PlaceholderText), KeyedTree::AddResult::DuplicateKey);
    // a3k is refused at the root even though a3 exists: a placeholder key is accepted only under
    // the node it names.
    QCOMPARE(tree.addNode({}, u"a3k"_qs, PlaceholderText), KeyedTree::AddResult::MissingParent);
    QCOMPARE(tree.addNode(u"a2"_qs, u"a3k"_qs, PlaceholderText), KeyedTree::AddResult::MissingParent);
    QCOMPARE(tree.addNode(u"a9"_qs, u"a9k"_qs, PlaceholderText), KeyedTree::AddResult::MissingParent);
    QVERIFY(!tree.contains(u"a3k"_qs));
    // Under its own node a3k is accepted, taking the count from five to six.
    QCOMPARE(tree.addNode(u"a3"_qs, u"a3k"_qs, PlaceholderText), KeyedTree::AddResult::Added);
    QCOMPARE(tree.nodeCount(), 6);

    // Removed alone or with its node's branch, it leaves the count, and its node may get one again.
    QVERIFY(tree.removeNode(u"a2k"_qs));
    QVERIFY(!tree.contains(u"a2k"_qs));
    // With the placeholder gone a2 has no children at all.
    QCOMPARE(tree.childCount(u"a2"_qs), 0);
    // Removing a3 drops a3, a3f4, a3f4k and a3k: six minus a2k minus those four leaves only a2.
    QVERIFY(tree.removeNode(u"a3"_qs));
    QCOMPARE(tree.nodeCount(), 1);
    QVERIFY(!tree.contains(u"a3f4k"_qs));
    QCOMPARE(tree.addNode(u"a2"_qs, u"a2k"_qs, PlaceholderText), KeyedTree::AddResult::Added);
    QCOMPARE(tree.firstChildKey(u"a2"_qs), u"a2k"_qs);
    // A placeholder can be selected like any other node.
    QVERIFY(tree.selectNode(u"a2k"_qs));
    QCOMPARE(tree.selectedKey(), u"a2k"_qs);
    // Clearing drops the key table too, so every key can be added again.
    tree.clearNodes();
    QCOMPARE(tree.nodeCount(), 0);
}

void tst_ContentsTree::labelChangeReachesTheView()
{
    KeyedTree tree;
    QCOMPARE(tree.addNode({}, u"a2"_qs, u"Alpha"_qs), KeyedTree::AddResult::Added);
    QCOMPARE(tree.addNode(u"a2"_qs, u"a2k"_qs, PlaceholderText), KeyedTree::AddResult::Added);
    QAbstractItemModel *model = tree.model();
    const QModelIndex app = model->index(0, 0);
    // Row 0 of the model is a2, and row 0 under it is the placeholder a2k.
    QCOMPARE(model->data(model->index(0, 0, app)).toString(), PlaceholderText);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // An edit in place, and a label set by code, each show and are announced once.
    QVERIFY(model->setData(app, u"Renamed"_qs, Qt::EditRole));
    QCOMPARE(tree.node(u"a2"_qs)->text(0), u"Renamed"_qs);
    QCOMPARE(changed.size(), 1);
    // Setting the same text again is still accepted but announces nothing, so the count stays at
    // one.
    QVERIFY(model->setData(app, u"Renamed"_qs, Qt::EditRole));
    QCOMPARE(changed.size(), 1);
    // A label set through the item API is announced too, taking the count to two.
    tree.node(u"a2"_qs)->setText(0, u"Again"_qs);
    QCOMPARE(model->data(app).toString(), u"Again"_qs);
    QCOMPARE(changed.size(), 2);
    // The key stays with the node.
    QCOMPARE(KeyedTree::keyOf(tree.node(u"a2"_qs)), u"a2"_qs);
    // Neither label change touched the keys, so lookups by key still find the node and its child.
    QCOMPARE(tree.firstChildKey(u"a2"_qs), u"a2k"_qs);
}

void tst_ContentsTree::emptyLibraryHasNoNodes()
{
    TempLibrary t;
    QVERIFY(t.ok());
    KeyedTree tree;
    loadTopLevel(t, tree);
    // With nothing stored neither loader adds a node, not even a1, and no message is shown.
    QCOMPARE(tree.nodeCount(), 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_ContentsTree::startUpReadsTheTopLevelOnly()
{
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;
    // Only applications and placeholders appear; a3 has none, and no class node is read yet.
    QCOMPARE(dump(tree), (QStringList{u"a1=Application Undefined"_qs, u"a1k=Loading..."_qs, u"a2=Alpha"_qs,
                                      u"a2k=Loading..."_qs, u"a3=Beta"_qs, u"a4=Gamma"_qs, u"a4k=Loading..."_qs}));
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_ContentsTree::branchesLoadOnFirstExpansion()
{
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;

    // Expanding a2 before a1 does not change their order in the dump, which stays a1 first.
    l.expand(u"a2"_qs);
    l.expand(u"a1"_qs);
    // The empty class shows without a placeholder; the reserved class shows
    // because it holds a procedure.
    QCOMPARE(dump(tree).mid(0, 6), (QStringList{u"a1=Application Undefined"_qs, u"a1f1=Class/Module Undefined"_qs,
                                                u"a1f1k=Loading..."_qs, u"a2=Alpha"_qs, u"a2f3=Empty"_qs,
                                                u"a2f2=Parser"_qs}));
    QCOMPARE(tree.firstChildKey(u"a2f2"_qs), u"a2f2k"_qs);
    QCOMPARE(tree.childCount(u"a2f3"_qs), 0);

    l.expand(u"a2f2"_qs);
    // The placeholder a2f2k was replaced, not kept: two procedures and nothing else.
    QCOMPARE(tree.childCount(u"a2f2"_qs), 2);
    QCOMPARE(tree.node(u"a2f2c1"_qs)->text(0), u"parse"_qs);
    QCOMPARE(tree.node(u"a2f2c2"_qs)->text(0), u"tokenize"_qs);

    // Without procedures the reserved class is left out.
    t.exec(u"DELETE FROM tblCode WHERE classID = 1"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID) VALUES (9, 'Stray', 1)"_qs);
    KeyedTree fresh;
    loadTopLevel(t, fresh);
    expandTreeNode(t.lib(), fresh, l.expander, u"a1"_qs, fresh.firstChildKey(u"a1"_qs));
    // Class 1 without procedures is left out, while the ordinary class 9 shows even though it has
    // none.
    QVERIFY(!fresh.contains(u"a1f1"_qs));
    QVERIFY(fresh.contains(u"a1f9"_qs));
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_ContentsTree::expandingTwiceReadsOnce()
{
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;
    l.expand(u"a2"_qs);
    // The tree after the first expansion of a2, kept to compare against the second.
    const QStringList once = dump(tree);
    // A class stored after the first expansion is not read by the second:
    // the branch is loaded once.
    t.exec(u"INSERT INTO tblClass (classID, className, appID) VALUES (10, 'Later', 2)"_qs);
    // Collapsing and expanding again reaches expandTreeNode with a2f3 as the first child rather
    // than a placeholder.
    tree.collapseItem(tree.node(u"a2"_qs));
    l.expand(u"a2"_qs);
    // The dump is unchanged, so a2f10 was never read.
    QCOMPARE(dump(tree), once);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_ContentsTree::expansionThatArrivesDuringAnotherWaits()
{
    LoadedTree l;
    KeyedTree &tree = l.tree;
    QStringList order;
    // The outer call runs its function at once; the nested call is held until the outer one
    // returns.
    l.expander.expand(tree, [&] {
        order << u"first"_qs;
        // Arrives while the first load runs (as from the message loop): it
        // must not run inside it, and must not be lost.
        l.expander.expand(tree, [&] { order << u"second"_qs; });
        QVERIFY(l.expander.running());
        order << u"first done"_qs;
    });
    // second is recorded after first done, so the nested request neither ran inside the first nor
    // was dropped.
    QCOMPARE(order, (QStringList{u"first"_qs, u"first done"_qs, u"second"_qs}));
    QVERIFY(!l.expander.running());
}

void tst_ContentsTree::loaderReportsARefusedNode()
{
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;
    // Without the placeholder the loader meets only the hand-made a2f3 and the classes it reads
    // from the library.
    tree.removeNode(u"a2k"_qs);
    tree.addNode(u"a2"_qs, u"a2f3"_qs, u"Empty"_qs);   // "Empty" sorts first: the loader meets it at once
    // The loader's first class collides with a2f3; the refused add is reported through the message
    // service.
    loadClassNodes(t.lib(), tree, 2);
    QCOMPARE(t.messages.shown.size(), 1);
    QVERIFY(t.messages.last().text.contains(u"BVQ Error Code: 11147"));
    QVERIFY(t.messages.last().text.contains(u"Error Number: 35602"));
    // Parser sorts after Empty, so stopping at the collision leaves it out.
    QVERIFY(!tree.contains(u"a2f2"_qs));   // the loader ended at the refusal
}

void tst_ContentsTree::startUpReadAheadAddsWhatTheLoaderAdds_data()
{
    // An empty query keeps the saved query the library already holds.
    QTest::addColumn<QString>("libraryQuery");
    QTest::newRow("this build's query") << QString();
    // A key met twice ends both loaders there, the nodes before it staying:
    // here after several runs of rows have crossed from the reader's thread.
    QTest::newRow("the library's own, a key twice")
        << u"SELECT appID, appName, 1 AS classCount FROM tblApplication WHERE appID <> 1 "
           "UNION ALL SELECT appID, appName, 0 FROM tblApplication WHERE appID = 600 ORDER BY appID"_qs;
}

void tst_ContentsTree::startUpReadAheadAddsWhatTheLoaderAdds()
{
    QFETCH(QString, libraryQuery);
    TempLibrary t;
    larkspan::testsupport::fillSmallLibrary(t);
    // More applications than one run of rows holds.
    t.exec(u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
           "INSERT INTO tblApplication (appID, appName) SELECT i, 'App ' || i FROM n"_qs);
    // Only the second row replaces the saved query, with ?1 bound to the row's text.
    if (!libraryQuery.isEmpty())
        t.exec(u"UPDATE tblSavedQuery SET queryText = ?1 WHERE queryName = 'qryAppWithClassCount'"_qs,
               {libraryQuery});

    KeyedTree loaded;
    loadApplicationNodes(t.lib(), loaded);
    // The messages of the plain loader are kept and cleared, so those of the read-ahead path can
    // be compared alone.
    const auto reported = t.messages.shown;
    t.messages.shown.clear();
    KeyedTree ahead;
    // The read-ahead object reads the application rows and finish places them in the given tree;
    // its nodes and messages must match the plain loader's exactly.
    ApplicationNodesAhead(t.lib()).finish(ahead);

    // For the second row a100 through a600 alone give 501 nodes, so the count holds for both rows.
    QVERIFY(ahead.topLevelItemCount() > 500);
    QCOMPARE(dump(ahead), dump(loaded));
    QCOMPARE(t.messages.shown.size(), reported.size());
    for (qsizetype i = 0; i < reported.size(); ++i)
        QCOMPARE(t.messages.shown.at(i).text, reported.at(i).text);
    // The duplicate 600 is reported, a600 from its first row stays, and a601 is never reached.
    if (!libraryQuery.isEmpty()) {
        QVERIFY(reported.value(0).text.contains(u"Error Number: 35602"));
        QVERIFY(ahead.contains(u"a600"_qs));
        QVERIFY(!ahead.contains(u"a601"_qs));
    }
}

void tst_ContentsTree::addClassNodeRules()
{
    TempLibrary t;
    larkspan::testsupport::fillSmallLibrary(t);
    KeyedTree tree;
    // An application without a node gets one at the root, named from the library.
    addClassNode(t.lib(), tree, 2, 2);
    QCOMPARE(dump(tree), (QStringList{u"a2=Alpha"_qs, u"a2f2=Parser"_qs, u"a2f2c1=parse"_qs,
                                      u"a2f2c2=tokenize"_qs}));
    // A class whose node exists: nothing changes, its procedures are not added twice.
    t.exec(u"INSERT INTO tblCode (codeID, codeName, classID) VALUES (20, 'late', 2)"_qs);
    // The class node exists, so the stored procedure late is not added and a2f2 keeps two
    // children.
    addClassNode(t.lib(), tree, 2, 2);
    QCOMPARE(tree.childCount(u"a2f2"_qs), 2);
    addAppNode(t.lib(), tree, 3, u"Beta"_qs);
    QCOMPARE(tree.node(u"a3"_qs)->text(0), u"Beta"_qs);
    QVERIFY(t.messages.shown.isEmpty());
    // A second node for application 3 is refused and reported with its error code.
    addAppNode(t.lib(), tree, 3, u"Beta"_qs);
    QVERIFY(t.messages.last().text.contains(u"BVQ Error Code: 10731"));
}

void tst_ContentsTree::addClassNodeLazyAddsOnlyWhatIsMissing()
{
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;
    l.expand(u"a2"_qs);
    l.expand(u"a2f2"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, classID) VALUES (20, 'late', 2)"_qs);
    // a2f2 is already expanded, so only a2f2c20 is added beside parse and tokenize, making three.
    addClassNodeLazy(t.lib(), tree, 2, 2, true);   // loaded: only the new procedure
    QCOMPARE(tree.childCount(u"a2f2"_qs), 3);
    QCOMPARE(tree.node(u"a2f2c20"_qs)->text(0), u"late"_qs);

    t.exec(u"INSERT INTO tblClass (classID, className, appID) VALUES (11, 'Fresh', 2), (12, 'Bare', 2)"_qs);
    // For a class new to the tree the last argument decides whether it gets a placeholder: a2f11
    // gets a2f11k, a2f12 gets none.
    addClassNodeLazy(t.lib(), tree, 2, 11, true);    // new, with procedures: a placeholder
    addClassNodeLazy(t.lib(), tree, 2, 12, false);   // new, without: none
    QCOMPARE(tree.firstChildKey(u"a2f11"_qs), u"a2f11k"_qs);
    QCOMPARE(tree.childCount(u"a2f12"_qs), 0);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_ContentsTree::importedClassRefresh()
{
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;

    // An application node without children is made again at the end, expandable.
    t.exec(u"INSERT INTO tblClass (classID, className, appID) VALUES (13, 'Imported', 3)"_qs);
    bool ready = true;
    // a3 had no children, so it is made again and moved to the end of the top level, now with the
    // placeholder a3k.
    showImportedClass(t.lib(), tree, 3, u"Beta"_qs, 13, true, ready);
    QCOMPARE(KeyedTree::keyOf(tree.topLevelItem(tree.topLevelItemCount() - 1)), u"a3"_qs);
    QCOMPARE(tree.firstChildKey(u"a3"_qs), u"a3k"_qs);

    // An unloaded branch is left alone: the class shows on expansion.
    const QStringList before = dump(tree);
    // a2 still holds its placeholder, so nothing is added; the class appears when a2 is expanded.
    showImportedClass(t.lib(), tree, 2, u"Alpha"_qs, 3, false, ready);
    QCOMPARE(dump(tree), before);

    // The first class of a run into a new application makes its node.
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (5, 'Delta')"_qs);
    bool newReady = false;
    // The flag passed in as false comes back true once the node for application 5 exists, here
    // with the placeholder a5k.
    showImportedClass(t.lib(), tree, 5, u"Delta"_qs, 14, true, newReady);
    QVERIFY(newReady);
    QCOMPARE(tree.firstChildKey(u"a5"_qs), u"a5k"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

void tst_ContentsTree::deleteAsksFirst_data()
{
    // Each row gives the key to select, the answer queued for the question, the question expected,
    // and the delete call expected, or an empty string when nothing may be deleted.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("called");
    QTest::newRow("procedure, yes") << u"a2f2c1"_qs << 6
                                    << u"Are you sure you want to delete the procedure 'parse'?"_qs << u"code 1"_qs;
    QTest::newRow("class, yes") << u"a2f2"_qs << 6 << u"Are you sure you want to delete the class 'Parser'?"_qs
                                << u"class 2"_qs;
    QTest::newRow("application, yes") << u"a2"_qs << 6
                                      << u"Are you sure you want to delete the application 'Alpha'?"_qs
                                      << u"application 2"_qs;
    QTest::newRow("class, no") << u"a2f2"_qs << 7 << u"Are you sure you want to delete the class 'Parser'?"_qs
                               << QString();
    QTest::newRow("class, cancel") << u"a2f2"_qs << 2
                                   << u"Are you sure you want to delete the class 'Parser'?"_qs << QString();
}

void tst_ContentsTree::deleteAsksFirst()
{
    QFETCH(QString, key);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, called);
    LoadedTree l;
    TempLibrary &t = l.t;
    KeyedTree &tree = l.tree;
    l.expand(u"a2"_qs);
    l.expand(u"a2f2"_qs);
    QVERIFY(tree.selectNode(key));

    QStringList calls;
    ItemDeletes deletes;
    deletes.deleteCode = [&](int id) { calls << u"code %1"_qs.arg(id); return true; };
    deletes.deleteClass = [&](int id) { calls << u"class %1"_qs.arg(id); return true; };
    deletes.deleteApplication = [&](int id) { calls << u"application %1"_qs.arg(id); return true; };
    int refreshes = 0;
    BrowserState state;
    // The queued answer is what the fake message service returns when the question is asked.
    t.messages.answers.push_back(answer);
    // The label is read before deleting, since the node is gone afterwards and the success message
    // quotes it.
    const QString name = tree.selectedText();

    // The callback counts refreshes; a refused deletion must not trigger one.
    deleteSelectedItem(t.lib(), state, tree, deletes, [&] { ++refreshes; });

    QCOMPARE(t.messages.shown.first().text, question);
    QCOMPARE(t.messages.shown.first().title, u"Larkspan Question"_qs);
    QVERIFY(t.messages.unexpected.isEmpty());
    if (called.isEmpty()) {
        QVERIFY(calls.isEmpty());
        QVERIFY(tree.contains(key));
        QCOMPARE(refreshes, 0);
        // Only the question was shown: declining says nothing further.
        QCOMPARE(t.messages.shown.size(), 1);
        return;
    }
    QCOMPARE(calls, QStringList{called});
    QVERIFY(!tree.contains(key));
    // For the class key a2f2 this checks that its procedure a2f2c1 went with it; for the procedure
    // key itself the 'c' skips the check.
    QVERIFY(!tree.contains(key + u"c1"_qs) || key.contains(u'c'));
    QCOMPARE(refreshes, 1);
    QCOMPARE(t.messages.shown.size(), 2);
    // The second message names the item by the label captured before the delete.
    QCOMPARE(t.messages.last().text, u'\'' + name + u"' has been successfully deleted."_qs);
    QCOMPARE(t.messages.last().title, u"Larkspan Information"_qs);
}

void tst_ContentsTree::renameClashes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("newName");
    // An empty refusal means the rename must be stored; storedSql reads the stored name back.
    QTest::addColumn<QString>("refusal");   // empty: the rename is stored
    QTest::addColumn<QString>("storedSql");
    const QString codeClash = u"Cannot rename: A procedure with the name you specified already exists in this class. "
                              "Specify a different procedure name."_qs;
    const QString classClash = u"Cannot rename: A class with the name you specified already exists in this "
                               "application. Specify a different class name."_qs;
    const QString appClash = u"Cannot rename: A application with the name you specified already exists. Specify a "
                             "different application name."_qs;
    const QString code1 = u"SELECT codeName FROM tblCode WHERE codeID = 1"_qs;
    const QString class2 = u"SELECT className FROM tblClass WHERE classID = 2"_qs;
    const QString app2 = u"SELECT appName FROM tblApplication WHERE appID = 2"_qs;
    // TOKENIZE clashes with tokenize in the same class: names are compared without regard to case.
    QTest::newRow("procedure clash") << u"a2f2c1"_qs << u"TOKENIZE"_qs << codeClash << code1;
    QTest::newRow("procedure renamed") << u"a2f2c1"_qs << u"scan"_qs << QString() << code1;
    // Changing only the case of the item's own name is not a clash.
    QTest::newRow("procedure case only") << u"a2f2c1"_qs << u"Parse"_qs << QString() << code1;
    // A name used in another class is allowed; procedure clashes are checked within one class.
    QTest::newRow("procedure of another class") << u"a2f2c1"_qs << u"helper"_qs << QString() << code1;
    QTest::newRow("class clash") << u"a2f2"_qs << u"empty"_qs << classClash << class2;
    QTest::newRow("class case only") << u"a2f2"_qs << u"PARSER"_qs << QString() << class2;
    QTest::newRow("application clash") << u"a2"_qs << u"gamma"_qs << appClash << app2;
    // The reserved application counts in the clash check like any other.
    QTest::newRow("application clash with the reserved one") << u"a2"_qs << u"application undefined"_qs
                                                             << appClash << app2;
    QTest::newRow("application case only") << u"a2"_qs << u"ALPHA"_qs << QString() << app2;
}

void tst_ContentsTree::renameClashes()
{
    QFETCH(QString, key);
    QFETCH(QString, newName);
    QFETCH(QString, refusal);
    QFETCH(QString, storedSql);
    TempLibrary t;
    larkspan::testsupport::fillSmallLibrary(t);
    BrowserState state;
    // The stored name before the rename, compared afterwards when the rename is refused.
    const QString before = t.scalar(storedSql).toString();

    const RenameOutcome outcome = renameItem(t.lib(), state, key, newName);

    if (refusal.isEmpty()) {
        QCOMPARE(outcome, RenameOutcome::Renamed);
        QVERIFY(t.messages.shown.isEmpty());
        QCOMPARE(t.scalar(storedSql).toString(), newName);
    } else {
        QCOMPARE(outcome, RenameOutcome::Refused);
        QCOMPARE(t.messages.shown.size(), 1);
        QCOMPARE(t.messages.last().text, refusal);
        QCOMPARE(t.messages.last().title, u"Larkspan Information"_qs);
        // Only the masked part of the style is compared, and it must equal
        // MessageService::Critical.
        QCOMPARE(t.messages.last().style & 0x70, int(MessageService::Critical));
        // A refused rename leaves the stored name as it was.
        QCOMPARE(t.scalar(storedSql).toString(), before);
    }
}

void tst_ContentsTree::renameThatStoresNothingKeepsTheOldLabel()
{
    TempLibrary t;
    larkspan::testsupport::fillSmallLibrary(t);
    BrowserState state;
    // The unchanged name: nothing to store, nothing to say.
    QCOMPARE(renameItem(t.lib(), state, u"a2f2c1"_qs, u"parse"_qs), RenameOutcome::Renamed);
    QVERIFY(t.messages.shown.isEmpty());
    // A procedure that is gone stores nothing, and that is said: its node goes.
    QCOMPARE(renameItem(t.lib(), state, u"a2f2c999"_qs, u"ghost"_qs), RenameOutcome::Gone);
    QCOMPARE(t.messages.shownTexts(), QStringList{u"This code snippet has been deleted."_qs});
    // A placeholder names no item.
    QCOMPARE(renameItem(t.lib(), state, u"a2k"_qs, u"x"_qs), RenameOutcome::Refused);
}

void tst_ContentsTree::renamedProcedureTakesItsMarker()
{
    TempLibrary t;
    larkspan::testsupport::fillSmallLibrary(t);
    // Class 4 is C++ (language 4): its text holds a marker line per procedure.
    t.exec(u"UPDATE tblClass SET classDI = ?1 WHERE classID = 4"_qs,
           {u"#include <x>\r\n/***Procedure helper***/\r\n"_qs});
    BrowserState state;

    // The key a4f4c4 names procedure 4 of class 4 in application 4, stored as helper.
    QCOMPARE(renameItem(t.lib(), state, u"a4f4c4"_qs, u"assist"_qs), RenameOutcome::Renamed);

    QCOMPARE(t.scalar(u"SELECT codeName FROM tblCode WHERE codeID = 4"_qs).toString(), u"assist"_qs);
    // Only the procedure's marker line changes; the other lines and the \r\n endings stay as they
    // were.
    QCOMPARE(t.scalar(u"SELECT classDI FROM tblClass WHERE classID = 4"_qs).toString(),
             u"#include <x>\r\n/***Procedure assist***/\r\n"_qs);
    QVERIFY(t.messages.shown.isEmpty());
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(tst_ContentsTree)
#include "tst_contentstree.moc"
