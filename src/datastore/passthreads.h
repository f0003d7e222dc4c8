#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <latch>
#include <mutex>
#include <vector>

class QThread;

// The threads that the parts of a split read and the passes over a large
// result work on, and the one helper that runs such parts at once.
namespace larkspan::datastore {

// The most parts a split read is cut into, this connection's included:
// more would crowd a machine that other programs share.
inline constexpr int MaxSplitReaders = 8;

// A pass over the rows of a result (a merge, a read of its keys) takes
// several threads from this many rows on: below it, starting them costs
// about what they save.
inline constexpr size_t ThreadedRowsFrom = size_t(1) << 16;

// How many threads a pass over `rows` rows of a result takes.
size_t passThreads(size_t rows);

// Threads kept from one task to the next. Unlike QThreadPool, which takes a
// task for a thread the system then refuses to start ("QThread::start:
// Thread creation error") and never runs it, this one says so: the task
// is refused, and its caller runs it.
class PassThreadPool final
{
public:
    explicit PassThreadPool(int maxThreads) : m_maxThreads(maxThreads) {}
    PassThreadPool(const PassThreadPool &) = delete;
    PassThreadPool &operator=(const PassThreadPool &) = delete;

    // Hands `task` to a thread that waits for work, or to a new one while
    // the pool has fewer than its most. False, the task not run, when none
    // is free and none can be started: the pool is full, or the system
    // refuses a thread (a process limit, no room for its stack).
    bool tryStart(std::function<void()> task);
    // The stack size of the threads started from now on; 0, the system's
    // (poolStackBytes under a limit on the address space).
    void setStackSize(uint bytes);
    // Waits until every task handed over has ended, then ends the threads:
    // the next task starts a new one. A task offered meanwhile is refused.
    void waitForDone();

private:
    void work(std::function<void()> task);

    std::mutex m_mutex;
    std::condition_variable m_wake;       // a task, or the end, for a waiting thread
    std::condition_variable m_waitingNow; // one more thread waits
    std::deque<std::function<void()>> m_tasks;
    std::vector<QThread *> m_threads;
    int m_maxThreads;
    int m_waiting = 0;
    uint m_stackSize = 0;
    bool m_ending = false;
};

// The threads that split reads and passes over large results work on,
// kept from one to the next: starting and ending seven threads for each
// took over a millisecond, about what a pass over 50,000 rows takes.
PassThreadPool &passThreadPool();

// Runs work(0) to work(count - 1) at once: the first on the calling thread,
// each other on a thread of the pool, or after the first when the pool has
// none free (a pass started from within another) or cannot start one. A part that throws (no
// memory for its rows) stops no other: every part ends before this returns,
// since the pool's parts work on this frame, and then the first exception
// goes on from the calling thread. None is thrown on a thread of the pool.
template <class Work>
void onThreads(size_t count, const Work &work)
{
    if (count == 0)
        return;
    std::latch done(static_cast<std::ptrdiff_t>(count - 1));
    // Taken before any part starts: nothing below may fail once one runs.
    std::vector<std::exception_ptr> failed(count);
    std::vector<size_t> left;
    left.reserve(count);
    const auto part = [&work, &failed](size_t i) noexcept {
        try {
            work(i);
        } catch (...) {
            failed[i] = std::current_exception();
        }
    };
    for (size_t i = 1; i < count; ++i) {
        bool started = false;
        try {
            started = passThreadPool().tryStart([&part, &done, i] {
                part(i);
                done.count_down();
            });
        } catch (...) {
            // No memory to hand the part over: it runs here.
        }
        if (!started)
            left.push_back(i);
    }
    part(0);
    for (const size_t i : left) {
        part(i);
        done.count_down();
    }
    done.wait();
    for (const std::exception_ptr &e : failed) {
        if (e)
            std::rethrow_exception(e);
    }
}

} // namespace larkspan::datastore
