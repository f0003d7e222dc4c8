#include "passthreads.h"

#include "addressspace.h"
#include "connection.h"

#include <QThread>

#include <memory>

namespace larkspan::datastore {

size_t passThreads(size_t rows)
{
    return rows < ThreadedRowsFrom ? 1 : static_cast<size_t>(Connection::splitWays());
}

bool PassThreadPool::tryStart(std::function<void()> task)
{
    const std::lock_guard lock(m_mutex);
    // While waitForDone ends the threads, none takes a task.
    if (m_ending)
        return false;
    if (m_waiting > 0) {
        // Queued first: when that finds no memory, no thread was promised it.
        m_tasks.push_back(std::move(task));
        --m_waiting;
        m_wake.notify_one();
        return true;
    }
    if (static_cast<int>(m_threads.size()) >= m_maxThreads)
        return false;
    auto thread = std::unique_ptr<QThread>(QThread::create([this, first = std::move(task)]() mutable {
        work(std::move(first));
    }));
    thread->setStackSize(m_stackSize != 0 ? m_stackSize : poolStackBytes());
    // The room to record the thread is taken before it starts: once it runs
    // the task, nothing here may fail, or the caller would run it again.
    m_threads.reserve(m_threads.size() + 1);
    thread->start();
    // A thread the system refused has ended before it began.
    if (!thread->isRunning())
        return false;
    m_threads.push_back(thread.release());
    return true;
}

void PassThreadPool::work(std::function<void()> task)
{
    for (;;) {
        task();
        task = nullptr;
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_waitingNow.notify_all();
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_ending; });
        if (m_ending)
            return;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
}

void PassThreadPool::setStackSize(uint bytes)
{
    const std::lock_guard lock(m_mutex);
    m_stackSize = bytes;
}

void PassThreadPool::waitForDone()
{
    std::vector<QThread *> threads;
    {
        std::unique_lock lock(m_mutex);
        m_waitingNow.wait(lock, [this] {
            return m_tasks.empty() && m_waiting == static_cast<int>(m_threads.size());
        });
        // Every thread waits, and none is handed a task from here on, until
        // they have all ended.
        m_ending = true;
        m_waiting = 0;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    const std::lock_guard lock(m_mutex);
    m_ending = false;
}

PassThreadPool &passThreadPool()
{
    // Never destroyed: its threads wait for work until the program ends.
    static PassThreadPool *const pool = new PassThreadPool(MaxSplitReaders);
    return *pool;
}

} // namespace larkspan::datastore
