/*
 * Runs each job handed to run() on one worker thread while the calling thread waits and calls its
 * `turn` between polls; when start() fails, run() runs the job inline instead. Both threads share
 * the job slot and the flags m_hasJob, m_jobDone, m_jobFailed, m_inTurn and m_quit, all under
 * m_mutex. run() posts the job and sets m_hasJob, loop() takes it and sets m_jobDone, and run()
 * returns once it sees that. The destructor sets m_quit and joins.
 */
#include "storethread.h"

#include "datastore/threadstart.h"

#include <chrono>
#include <new>

namespace larkspan::importexport {

StoreThread::~StoreThread()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool StoreThread::start()
{
    if (m_thread.joinable())
        return true;
    m_thread = datastore::startThread([this] { loop(); });
    return m_thread.joinable();
}

bool StoreThread::runCaught(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool StoreThread::run(const std::function<void()> &job, const std::function<void()> &turn, int pollMs,
                      const std::function<void()> &release, int releaseAfterMs)
{
    if (!m_thread.joinable())
        return runCaught(job);
    std::unique_lock lock(m_mutex);
    // The job is kept as pointers to the caller's functions; they stay valid because run() does
    // not return before m_jobDone is set.
    m_job = Job{&job, release ? &release : nullptr, releaseAfterMs};
    m_hasJob = true;
    m_jobDone = false;
    m_wake.notify_all();
    // Each timeout without m_jobDone calls one turn, with the mutex released so the worker can
    // finish meanwhile.
    while (!m_ended.wait_for(lock, std::chrono::milliseconds(pollMs), [this] { return m_jobDone; })) {
        if (!turn)
            continue;
        m_inTurn = true;
        lock.unlock();
        turn();
        lock.lock();
        m_inTurn = false;
        m_turnEnded.notify_all();
    }
    return !m_jobFailed;
}

void StoreThread::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_hasJob || m_quit; });
        if (m_quit)
            return;
        const Job job = m_job;
        m_hasJob = false;
        lock.unlock();
        bool ran = runCaught(*job.work);
        lock.lock();
        // The calling thread is in a turn that does not come back: the job
        // lets go of what it holds before it ends.
        if (job.release && m_inTurn
            && !m_turnEnded.wait_for(lock, std::chrono::milliseconds(job.releaseAfterMs), [this] { return !m_inTurn; })) {
            lock.unlock();
            ran = runCaught(*job.release) && ran;
            lock.lock();
        }
        // Set before m_jobDone, so run() reads this job's result and not the previous one.
        m_jobFailed = !ran;
        m_jobDone = true;
        m_ended.notify_all();
    }
}

} // namespace larkspan::importexport
