#pragma once

#include <pthread.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace larkspan::datastore {

// A thread started by startThread, joined as a std::thread is. Not joinable
// when the system refused it.
class StartedThread
{
public:
    StartedThread() = default;
    StartedThread(StartedThread &&other) noexcept
        : m_id(other.m_id), m_joinable(std::exchange(other.m_joinable, false))
    {
    }
    StartedThread &operator=(StartedThread &&other) noexcept
    {
        if (this != &other) {
            join();
            m_id = other.m_id;
            m_joinable = std::exchange(other.m_joinable, false);
        }
        return *this;
    }
    StartedThread(const StartedThread &) = delete;
    StartedThread &operator=(const StartedThread &) = delete;
    // Its owner joins it first; one left running is waited for here.
    ~StartedThread() { join(); }

    bool joinable() const noexcept { return m_joinable; }
    void join() noexcept
    {
        if (std::exchange(m_joinable, false))
            pthread_join(m_id, nullptr);
    }

private:
    template <class Work>
    friend StartedThread startThread(const Work &work) noexcept;

    pthread_t m_id{};
    bool m_joinable = false;
};

// The stack of the threads startThread starts from now on: 0, the default,
// for poolStackBytes, as the pools' threads take (the system's size without
// a limit on the address space). A test sets another to see a thread refused.
void setStartedThreadStack(size_t bytes);

namespace detail {
// Starts `run(given)` on a thread with that stack; false when refused.
bool startWithStack(pthread_t &id, void *(*run)(void *), void *given);
} // namespace detail

// Starts a thread that runs a copy of `work`. When the system refuses the
// thread (a limit on the user's processes, no room for its stack) or there
// is no memory to hand `work` over, nothing is thrown: the answer is a
// thread that is not joinable, `work` has not run, and the caller runs it
// itself (or fails its one action). std::thread's own constructor throws
// instead, and a throw that nobody catches ends the program.
//
// Under a limit on the address space its stack is poolStackBytes, as the
// pools' threads': the system's 8 MB would be taken from the room an
// import measures before it reads a file (the work of these threads, a
// parse, a store, a query, runs in a small part of it).
template <class Work>
StartedThread startThread(const Work &work) noexcept
{
    std::unique_ptr<Work> copy;
    try {
        copy = std::make_unique<Work>(work);
    } catch (...) {
        return {};
    }
    const auto run = [](void *given) -> void * {
        const std::unique_ptr<Work> held(static_cast<Work *>(given));
        (*held)();
        return nullptr;
    };
    StartedThread thread;
    if (detail::startWithStack(thread.m_id, run, copy.get())) {
        copy.release();   // the thread owns it now
        thread.m_joinable = true;
    }
    return thread;
}

} // namespace larkspan::datastore
