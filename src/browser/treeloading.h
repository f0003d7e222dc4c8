#pragma once

#include "indexwords.h"
#include "keyedtree.h"

#include "datastore/browsequeries.h"
#include "datastore/library.h"

#include <deque>
#include <functional>
#include <memory>

namespace larkspan::browser {

class ProgressPort;

// The root node of the items filed under no application.
inline const QString UndefinedAppName = QStringLiteral("Application Undefined");

// The lazy contents tree. Start-up reads the application level only; every
// application and class whose children are still in the library gets one
// placeholder child, and its branch is read on its first expansion.
// Each loader reads its rows first and then adds nodes; a refused node is
// reported with the loader's code and ends the loader, the nodes before it
// staying. A failed query has been reported by the data store already.

void loadUndefinedAppNode(const datastore::Library &lib, KeyedTree &tree);
void loadApplicationNodes(const datastore::Library &lib, KeyedTree &tree);
void loadClassNodes(const datastore::Library &lib, KeyedTree &tree, int appID);
void loadProcedureNodes(const datastore::Library &lib, int classID, const QString &parentKey, KeyedTree &tree);

// The start-up's loadApplicationNodes: the rows are read on a thread of
// their own from its construction on, while start-up goes on, and finish()
// adds their nodes as the rows come. A failed read is reported once the
// nodes of the rows read before it are in the tree.
class ApplicationNodesAhead final
{
public:
    explicit ApplicationNodesAhead(const datastore::Library &lib);
    ~ApplicationNodesAhead();
    ApplicationNodesAhead(const ApplicationNodesAhead &) = delete;
    ApplicationNodesAhead &operator=(const ApplicationNodesAhead &) = delete;

    void finish(KeyedTree &tree);

private:
    class Rows;
    const datastore::Library &m_lib;
    std::unique_ptr<Rows> m_rows;
};

// Reads every search word into the list, in place of what it held, under the
// "Loading Index" progress window, which closes on every road. After a failed
// read (reported) the list is empty.
void loadIndexList(const datastore::Library &lib, IndexWordModel &list, ProgressPort &progress);

// The start-up's loadIndexList: the words are read on a thread of their own
// from its construction on, while start-up goes on. finish() gives the list
// its words as loadIndexList does, or, for a long list of this build's
// query, as soon as its count and first words are read: the list then takes
// in the rest when the read ends.
class IndexListAhead final
{
public:
    explicit IndexListAhead(const datastore::Library &lib);
    ~IndexListAhead();
    IndexListAhead(const IndexListAhead &) = delete;
    IndexListAhead &operator=(const IndexListAhead &) = delete;

    void finish(IndexWordModel &list, ProgressPort &progress);

private:
    class Arriving;
    std::unique_ptr<Arriving> m_words;
};

// Replaces the node's placeholder by its real children; a node that is
// loaded already (or a procedure) reads nothing.
void loadBranch(const datastore::Library &lib, KeyedTree &tree, const QString &nodeKey, int appID, int classID,
                int codeID);

// Runs branch loads one at a time. A load yields to the message loop once
// (so the hourglass shows) and draws its branch once, complete; an
// expansion that arrives during that yield waits and runs after it.
class BranchExpander final
{
public:
    void expand(KeyedTree &tree, std::function<void()> load);
    bool running() const { return m_running; }

private:
    bool m_running = false;
    std::deque<std::function<void()>> m_waiting;
};

// The expansion of the copy dialogs' trees: splits the key without touching
// the current selection; childKey is the key of the node's first child.
void expandTreeNode(const datastore::Library &lib, KeyedTree &tree, BranchExpander &expander,
                    const QString &nodeKey, const QString &childKey);

} // namespace larkspan::browser
