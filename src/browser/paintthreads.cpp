#include "paintthreads.h"

#include "datastore/addressspace.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <limits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace larkspan::browser {

namespace {

// How long the pool's threads may take to start, and an ended thread to
// leave the system's count.
constexpr std::chrono::seconds StartWait(5);
constexpr std::chrono::seconds EndWait(1);

// Room for this many more threads is room for every thread the program
// runs at once (the pool's, a split search's, the readers) many times over.
constexpr long long RoomEnough = 256;

// Threads that wait together: each part counts itself in and waits until
// all are let go.
class Gathering final
{
public:
    void arrive()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_goneOn; });
    }
    bool allArrived(int count, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, wait, [this, count] { return m_arrived >= count; });
    }
    void letGo()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_goneOn = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_goneOn = false;
};

// One thread of the count: it tells its task's number and waits with the
// others.
struct Probe
{
    Gathering *held = nullptr;
    std::atomic<pid_t> task{0};
};

void *probeArrives(void *probe)
{
    auto *p = static_cast<Probe *>(probe);
    p->task = gettid();
    p->held->arrive();
    return nullptr;
}

// A joined thread still counts against the user's limit for a moment after
// its end, until the system lets its task go: the pool's threads must not
// find its place taken.
void waitUntilGone(pid_t task)
{
    const QString entry = QStringLiteral("/proc/self/task/%1").arg(task);
    const auto until = std::chrono::steady_clock::now() + EndWait;
    while (QFileInfo::exists(entry) && std::chrono::steady_clock::now() < until)
        QThread::usleep(100);
}

// How many more threads with stacks of `stackBytes` (0: the system's size)
// can run at once now, up to `most`: each is started and held until the
// next has been tried, then all end and leave the system's count.
int startableThreads(int most, unsigned stackBytes)
{
    Gathering held;
    std::vector<Probe> probes;
    std::vector<pthread_t> threads;
    try {
        probes = std::vector<Probe>(static_cast<size_t>(most));
        threads.reserve(static_cast<size_t>(most));
    } catch (...) {
        return 0;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return 0;
    if (stackBytes != 0)
        pthread_attr_setstacksize(&attributes, stackBytes);
    for (Probe &probe : probes) {
        probe.held = &held;
        pthread_t thread;
        if (pthread_create(&thread, &attributes, probeArrives, &probe) != 0)
            break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    // Every started probe has told its task once all have arrived.
    held.allArrived(static_cast<int>(threads.size()), StartWait);
    held.letGo();
    for (size_t i = 0; i < threads.size(); ++i) {
        pthread_join(threads[i], nullptr);
        if (const pid_t task = probes[i].task)
            waitUntilGone(task);
    }
    return static_cast<int>(threads.size());
}

// The first number of a file's text; -1 when there is none.
long long numberIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const long long n = file.readLine().trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// How many more threads the limits on processes leave room for now, as
// far as a few small files tell; a number past any need when none is set.
// It errs low: every task of the machine is counted as the user's.
long long threadRoom()
{
    long long room = std::numeric_limits<long long>::max();
    // The limit on the user's processes binds no program of root's.
    rlimit processes{};
    if (getuid() != 0 && getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY) {
        QFile load(QStringLiteral("/proc/loadavg"));
        // "0.12 0.34 0.56 2/1234 5678": 1234 tasks on the machine.
        const QList<QByteArray> fields = load.open(QIODevice::ReadOnly) ? load.readAll().split(' ') : QList<QByteArray>();
        const long long tasks = fields.size() > 3 ? fields.at(3).split('/').value(1).toLongLong() : 0;
        room = std::min(room, static_cast<long long>(processes.rlim_cur) - tasks);
    }
    // The process's control groups and the groups above them may each have
    // a limit on their tasks: "0::/a/b" (one tree of groups) or "4:pids:/a/b"
    // (a tree for each kind of limit).
    QFile groups(QStringLiteral("/proc/self/cgroup"));
    if (groups.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : groups.readAll().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(':');
            if (fields.size() != 3 || !fields.at(2).startsWith('/'))
                continue;
            QString top = QStringLiteral("/sys/fs/cgroup");
            if (fields.at(1).split(',').contains("pids"))
                top += QStringLiteral("/pids");
            else if (!fields.at(1).isEmpty())
                continue;
            for (QString group = top + QString::fromUtf8(fields.at(2)); group.startsWith(top);
                 group.truncate(group.lastIndexOf(u'/'))) {
                const long long most = numberIn(group + QStringLiteral("/pids.max"));
                const long long now = numberIn(group + QStringLiteral("/pids.current"));
                if (most >= 0 && now >= 0)
                    room = std::min(room, most - now);
            }
        }
    }
    return room;
}

} // namespace

bool keepPaintThreads()
{
    // The event loop's thread alone calls it.
    static std::optional<bool> kept;
    if (kept)
        return *kept;
    // Far from every limit, the pool starts its threads when it needs them,
    // as Qt made it: counting and starting them here would cost start-up a
    // few milliseconds, and tens on a machine with other work.
    if (!datastore::addressSpaceLimited() && threadRoom() >= RoomEnough) {
        kept = true;
        return true;
    }
    QThreadPool *pool = QThreadPool::globalInstance();
    const int asked = std::max(1, pool->maxThreadCount());
    const unsigned stackBytes = datastore::poolStackBytes();
    const int startable = startableThreads(asked + 1, stackBytes);
    if (startable == 0) {
        kept = false;
        return false;
    }
    const int given = std::min(asked, std::max(1, startable - 1));
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(given);
    if (stackBytes != 0)
        pool->setStackSize(stackBytes);
    // Each part waits until every one has started, so that each starts a
    // thread of its own.
    const auto started = std::make_shared<Gathering>();
    for (int i = 0; i < given; ++i)
        pool->start([started] { started->arrive(); });
    // Only a thread that another program of the user took in the moment
    // between the count and the start is missing here; the pool works on
    // with those that started, as long as one did.
    const bool one = started->allArrived(1, StartWait);
    started->allArrived(given, StartWait);
    started->letGo();
    kept = one;
    return one;
}

} // namespace larkspan::browser
