#pragma once

#include "datastore/threadstart.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace larkspan::importexport {

// The thread an import stores its files on, with a connection of its own,
// so that the window's thread never holds the library's write lock: while
// a file is stored, the event loop turns as it always does, and whatever
// the user starts meanwhile (a shortcut, a posted call, a timer, a dialog)
// runs on a thread that holds nothing of the library.
//
// The window's thread hands it one job at a time and waits for it, letting
// the event loop in meanwhile. A job may leave the library's write lock
// held for the next one (an open batch of files), which follows at once:
// the window's thread lets the event loop in only while a job runs. Where
// a job ends while that thread is kept in a turn (a dialog opened in it),
// the job lets the lock go before it ends (its release), so that nothing
// stays held while the user answers.
class StoreThread final
{
public:
    StoreThread() = default;
    ~StoreThread();
    StoreThread(const StoreThread &) = delete;
    StoreThread &operator=(const StoreThread &) = delete;

    // Starts the thread. False when it cannot start (the process may start
    // no more threads, or memory ran out): run() then runs each job on the
    // calling thread.
    bool start();
    bool started() const { return m_thread.joinable(); }

    // Runs `job` on the thread and returns once it has run. Meanwhile `turn`
    // (when given) is called on the calling thread about every `pollMs`
    // milliseconds. When the job ends while a turn has not returned for
    // `releaseAfterMs`, `release` (when given) runs on the thread before
    // run() returns. Without a thread the job runs here, and nothing turns.
    // False when the job, or its release, ran out of memory; nothing else
    // may leave them.
    bool run(const std::function<void()> &job, const std::function<void()> &turn, int pollMs,
             const std::function<void()> &release = {}, int releaseAfterMs = 0);
    // Runs a job on the calling thread, as run() does without a thread.
    static bool runHere(const std::function<void()> &job) { return runCaught(job); }

private:
    struct Job
    {
        const std::function<void()> *work = nullptr;
        const std::function<void()> *release = nullptr;
        int releaseAfterMs = 0;
    };

    void loop();
    static bool runCaught(const std::function<void()> &work);

    std::mutex m_mutex;
    std::condition_variable m_wake;        // a job, or the end
    std::condition_variable m_ended;       // the job has run
    std::condition_variable m_turnEnded;   // the calling thread is back from a turn
    Job m_job;
    bool m_hasJob = false;
    bool m_jobDone = false;
    bool m_jobFailed = false;
    bool m_inTurn = false;
    bool m_quit = false;
    datastore::StartedThread m_thread;
};

} // namespace larkspan::importexport
