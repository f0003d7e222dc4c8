#include "treeloading.h"

#include "guards.h"
#include "indexwords.h"
#include "nodekeys.h"
#include "progresswindow.h"

#include "datastore/browsequeries.h"
#include "datastore/msgutil.h"

#include <QCoreApplication>

namespace larkspan::browser {

namespace {

constexpr int LoadApplicationNodesCode = 11079;
constexpr int LoadUndefinedAppNodeCode = 11080;
constexpr int LoadClassNodesCode = 11147;
constexpr int LoadProcedureNodesCode = 11148;

// Adds one node, with its placeholder when its children are still in the
// library; a refusal is reported with the loader's code. False ends the loader.
bool add(const datastore::Library &lib, int code, KeyedTree &tree, const QString &parentKey, const QString &key,
         const QString &text, bool childrenInLibrary = false)
{
    switch (tree.addNode(parentKey, key, text,
                         childrenInLibrary ? KeyedTree::Children::InLibrary : KeyedTree::Children::None)) {
    case KeyedTree::AddResult::Added:
        return true;
    case KeyedTree::AddResult::DuplicateKey:
        lib.report(code, datastore::Error{KeyedTree::DuplicateKeyError,
                                          QStringLiteral("Key is not unique in collection (%1)").arg(key)});
        return false;
    case KeyedTree::AddResult::MissingParent:
        break;
    }
    lib.report(code, datastore::Error{KeyedTree::MissingParentError,
                                      QStringLiteral("Element not found (%1)").arg(parentKey)});
    return false;
}

} // namespace

void loadUndefinedAppNode(const datastore::Library &lib, KeyedTree &tree)
{
    const auto rows = datastore::openUnAppsWithCount(lib);
    if (!rows)
        return;
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->integer(r, u"countChild") > 0) {
            add(lib, LoadUndefinedAppNodeCode, tree, QString(), appNodeKey(1), UndefinedAppName, true);
            return;
        }
    }
}

void loadApplicationNodes(const datastore::Library &lib, KeyedTree &tree)
{
    const auto apps = datastore::readAppsWithClasses(lib);
    if (!apps)
        return;
    tree.reserve(static_cast<qsizetype>(apps->size()));
    for (const datastore::AppWithClasses &app : *apps) {
        if (!add(lib, LoadApplicationNodesCode, tree, QString(), appNodeKey(app.appID), app.appName, app.hasClasses))
            return;
    }
}

void loadClassNodes(const datastore::Library &lib, KeyedTree &tree, int appID)
{
    const auto rows = datastore::openClassesWithCodeCount(lib, appID);
    if (!rows)
        return;
    const QString appKey = appNodeKey(appID);
    for (int r = 0; r < rows->rowCount(); ++r) {
        const int classID = static_cast<int>(rows->integer(r, u"classID"));
        const bool hasCode = rows->integer(r, u"codeCount") > 0;
        // The reserved class shows only while it holds procedures.
        if (!hasCode && classID <= 1)
            continue;
        if (!add(lib, LoadClassNodesCode, tree, appKey, classNodeKey(appID, classID), rows->text(r, u"className"),
                 hasCode))
            return;
    }
}

void loadProcedureNodes(const datastore::Library &lib, int classID, const QString &parentKey, KeyedTree &tree)
{
    const auto rows = datastore::openClassCodeIDsNames(lib, classID);
    if (!rows)
        return;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QString key = parentKey + u'c' + QString::number(rows->integer(r, u"codeID"));
        if (!add(lib, LoadProcedureNodesCode, tree, parentKey, key, rows->text(r, u"codeName")))
            return;
    }
}

namespace {

void showIndexList(PackedWords words, std::optional<qsizetype> count, IndexWordModel &list, ProgressPort &progress)
{
    if (count && *count > 0) {
        const float step = 99.0f / static_cast<float>(*count);
        ProgressScope scope(progress, QStringLiteral("Loading Index"));
        scope.step(step, *count);
    }
    // One reset for the whole list: the view asks for the rows it shows only.
    list.setWords(std::move(words));
}

} // namespace

void loadIndexList(const datastore::Library &lib, IndexWordModel &list, ProgressPort &progress)
{
    PackedWords words;
    const auto count = datastore::openAllSearchWords(lib, [&words](QStringView word) { words.append(word); });
    showIndexList(std::move(words), count, list, progress);
}

IndexListAhead::IndexListAhead(const datastore::Library &lib)
    : m_reader(lib, [this](QStringView word) { m_words.append(word); })
{
}

void IndexListAhead::finish(IndexWordModel &list, ProgressPort &progress)
{
    const auto count = m_reader.finish();
    showIndexList(std::move(m_words), count, list, progress);
}

void loadBranch(const datastore::Library &lib, KeyedTree &tree, const QString &nodeKey, int appID, int classID,
                int codeID)
{
    if (codeID != 0)
        return;
    const QString first = tree.firstChildKey(nodeKey);
    if (first.isEmpty() || !isPlaceholderKey(first))
        return;
    tree.removeNode(first);
    if (classID == 0)
        loadClassNodes(lib, tree, appID);
    else
        loadProcedureNodes(lib, classID, nodeKey, tree);
}

void BranchExpander::expand(KeyedTree &tree, std::function<void()> load)
{
    if (m_running) {
        m_waiting.push_back(std::move(load));
        return;
    }
    m_running = true;
    {
        BusyCursor busy;
        QCoreApplication::processEvents();
        UpdatesLock lock(&tree);
        load();
        while (!m_waiting.empty()) {
            auto next = std::move(m_waiting.front());
            m_waiting.pop_front();
            next();
        }
    }
    m_running = false;
}

void expandTreeNode(const datastore::Library &lib, KeyedTree &tree, BranchExpander &expander,
                    const QString &nodeKey, const QString &childKey)
{
    expander.expand(tree, [&lib, &tree, nodeKey, childKey] {
        if (!isPlaceholderKey(childKey))
            return;
        int appID = 0;
        int classID = 0;
        int codeID = 0;
        splitNodeKey(nodeKey, appID, classID, codeID, lib.messages());
        loadBranch(lib, tree, nodeKey, appID, classID, codeID);
    });
}

} // namespace larkspan::browser
