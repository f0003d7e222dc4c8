#include "treeloading.h"

#include "guards.h"
#include "indexwords.h"
#include "nodekeys.h"
#include "progresswindow.h"

#include "datastore/browsequeries.h"
#include "datastore/msgutil.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace larkspan::browser {

namespace {

constexpr int LoadApplicationNodesCode = 11079;
constexpr int LoadUndefinedAppNodeCode = 11080;
constexpr int LoadClassNodesCode = 11147;
constexpr int LoadProcedureNodesCode = 11148;

// Reports a refused node with the loader's code.
void reportRefusal(const datastore::Library &lib, int code, KeyedTree::AddResult result, const QString &parentKey,
                   const QString &key)
{
    if (result == KeyedTree::AddResult::DuplicateKey)
        lib.report(code, datastore::Error{KeyedTree::DuplicateKeyError,
                                          QStringLiteral("Key is not unique in collection (%1)").arg(key)});
    else
        lib.report(code, datastore::Error{KeyedTree::MissingParentError,
                                          QStringLiteral("Element not found (%1)").arg(parentKey)});
}

// Adds one node, with its placeholder when its children are still in the
// library; a refusal is reported with the loader's code. False ends the loader.
bool add(const datastore::Library &lib, int code, KeyedTree &tree, const QString &parentKey, const QString &key,
         const QString &text, bool childrenInLibrary = false)
{
    const auto result = tree.addNode(parentKey, key, text,
                                     childrenInLibrary ? KeyedTree::Children::InLibrary : KeyedTree::Children::None);
    if (result == KeyedTree::AddResult::Added)
        return true;
    reportRefusal(lib, code, result, parentKey, key);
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

// The rows in runs, handed from the reader's thread to the tree's.
class ApplicationNodesAhead::Rows final
{
public:
    explicit Rows(const datastore::Library &lib)
        : m_reader(
              lib, [this](datastore::AppWithClasses app) { onApp(std::move(app)); }, [this] { onEnd(); },
              [this](qsizetype count) { m_expected = count; })
    {
    }

    // About how many rows there are, once the first run is there.
    qsizetype expected() const { return m_expected; }

    // The next run of rows; none once the read is over.
    std::vector<datastore::AppWithClasses> next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_runs.empty() || m_ended; });
        if (m_runs.empty())
            return {};
        std::vector<datastore::AppWithClasses> run = std::move(m_runs.front());
        m_runs.pop_front();
        return run;
    }
    bool finish() { return m_reader.finish(); }

private:
    // Enough rows that the threads meet seldom, few enough that the tree's
    // starts on them soon.
    static constexpr std::size_t RunRows = 256;

    void onApp(datastore::AppWithClasses app)
    {
        m_filling.push_back(std::move(app));
        if (m_filling.size() < RunRows)
            return;
        const std::lock_guard lock(m_mutex);
        m_runs.push_back(std::exchange(m_filling, {}));
        m_changed.notify_one();
    }

    void onEnd()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_filling.empty())
            m_runs.push_back(std::exchange(m_filling, {}));
        m_ended = true;
        m_changed.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<datastore::AppWithClasses> m_filling;   // the reader's thread's alone
    std::deque<std::vector<datastore::AppWithClasses>> m_runs;
    bool m_ended = false;
    qsizetype m_expected = 0;   // written before the first run
    datastore::AppsWithClassesAhead m_reader;   // last: its thread ends before the rest go
};

ApplicationNodesAhead::ApplicationNodesAhead(const datastore::Library &lib)
    : m_lib(lib)
    , m_rows(std::make_unique<Rows>(lib))
{
}

ApplicationNodesAhead::~ApplicationNodesAhead() = default;

void ApplicationNodesAhead::finish(KeyedTree &tree)
{
    auto run = m_rows->next();
    // One table for all the keys, as loadApplicationNodes makes it.
    tree.reserve(m_rows->expected());
    for (; !run.empty(); run = m_rows->next()) {
        for (const datastore::AppWithClasses &app : run) {
            if (!add(m_lib, LoadApplicationNodesCode, tree, QString(), appNodeKey(app.appID), app.appName,
                     app.hasClasses)) {
                m_rows.reset();   // waits for the read's end
                return;
            }
        }
    }
    m_rows->finish();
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

// The "Loading Index" window, which closes on every road.
void showIndexProgress(std::optional<qsizetype> count, ProgressPort &progress)
{
    if (count && *count > 0) {
        const float step = 99.0f / static_cast<float>(*count);
        ProgressScope scope(progress, QStringLiteral("Loading Index"));
        scope.step(step, *count);
    }
}

void showIndexList(PackedWords words, std::optional<qsizetype> count, IndexWordModel &list, ProgressPort &progress)
{
    showIndexProgress(count, progress);
    // One reset for the whole list: the view asks for the rows it shows only.
    list.setWords(std::move(words));
}

// How many words the list is given while the rest are still read: more than
// any screen shows.
constexpr qsizetype FirstWords = 1000;

} // namespace

// The words as the reader's thread reads them: the first ones apart, for the
// list to show before the read ends, and all of them.
class IndexListAhead::Arriving final : public WordsToCome
{
public:
    explicit Arriving(const datastore::Library &lib)
        : m_reader(
              lib, [this](QStringView word) { onWord(word); }, [this](qsizetype count) { onCount(count); },
              [this] { onEnd(); })
    {
    }

    std::optional<PackedWords> finish() override
    {
        if (!m_reader.finish())
            return std::nullopt;
        return std::move(m_all);
    }

    // Waits for the first words of a long list, or for the end. Answers the
    // count of the words when the rest are still to come, and from then on
    // the list is told when they are there.
    std::optional<qsizetype> waitForFirst(IndexWordModel &list)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_firstRead || m_ended; });
        if (m_ended)
            return std::nullopt;
        m_list = &list;
        return m_count;
    }
    PackedWords takeFirst() { return std::move(m_first); }

private:
    void onCount(qsizetype count) { m_count = count; }

    void onWord(QStringView word)
    {
        m_all.append(word);
        if (m_count <= FirstWords || m_firstRead)
            return;
        m_first.append(word);
        if (m_first.size() == FirstWords) {
            const std::lock_guard lock(m_mutex);
            m_firstRead = true;
            m_changed.notify_one();
        }
    }

    void onEnd()
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_one();
        if (m_list)
            QMetaObject::invokeMethod(m_list, &IndexWordModel::takeRest, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Written by the reader's thread; m_count and m_first are read by the
    // list's once m_firstRead is set, m_all once the read is over.
    qsizetype m_count = 0;
    PackedWords m_first;
    PackedWords m_all;
    bool m_firstRead = false;
    bool m_ended = false;
    IndexWordModel *m_list = nullptr;
    datastore::SearchWordsAhead m_reader;   // last: its thread ends before the rest go
};

void loadIndexList(const datastore::Library &lib, IndexWordModel &list, ProgressPort &progress)
{
    PackedWords words;
    const auto count = datastore::openAllSearchWords(lib, [&words](QStringView word) { words.append(word); });
    showIndexList(std::move(words), count, list, progress);
}

IndexListAhead::IndexListAhead(const datastore::Library &lib) : m_words(std::make_unique<Arriving>(lib))
{
}

IndexListAhead::~IndexListAhead() = default;

void IndexListAhead::finish(IndexWordModel &list, ProgressPort &progress)
{
    if (const auto count = m_words->waitForFirst(list)) {
        showIndexProgress(count, progress);
        PackedWords first = m_words->takeFirst();
        list.setWords(std::move(first), *count, std::move(m_words));
        return;
    }
    std::optional<PackedWords> words = m_words->finish();
    m_words.reset();
    if (!words) {
        showIndexList(PackedWords(), std::nullopt, list, progress);
        return;
    }
    const qsizetype count = words->size();
    showIndexList(std::move(*words), count, list, progress);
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
