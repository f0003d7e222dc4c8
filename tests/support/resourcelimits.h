#pragma once

// The system's limits made to bind inside a test: an address space with
// little room left, threads that cannot start.

#include <QtGlobal>

#include <atomic>
#include <optional>

#include <pthread.h>
#include <sys/resource.h>

namespace larkspan::testsupport {

// While this lasts, the process's address space may grow by `bytes` at
// most, as under `prlimit --as`: a larger request is refused as the system
// refuses it then. held() is false when the limit could not be set.
class AddressSpaceLeft final
{
public:
    explicit AddressSpaceLeft(qint64 bytes);
    ~AddressSpaceLeft();
    AddressSpaceLeft(const AddressSpaceLeft &) = delete;
    AddressSpaceLeft &operator=(const AddressSpaceLeft &) = delete;

    bool held() const { return m_held; }

private:
    rlimit m_was{};
    bool m_held = false;
};

// While this lasts, no new thread can start, as for a program whose address
// space has no room for a thread's stack: every thread started without a
// stack size of its own, each thread of the pass threads' pool and each
// thread of datastore::startThread asks for a stack of a gigabyte, and the
// process may grow by a quarter of one.
// The pool's idle threads are ended first, so that a part needs a new one.
// Qt's reports of the refusals are counted instead of written.
class ThreadsCannotStart final
{
public:
    ThreadsCannotStart();
    ~ThreadsCannotStart();
    ThreadsCannotStart(const ThreadsCannotStart &) = delete;
    ThreadsCannotStart &operator=(const ThreadsCannotStart &) = delete;

    bool held() const { return m_stacksSet && m_space && m_space->held(); }
    static inline std::atomic<int> refusals{0};

private:
    static void count(QtMsgType type, const QMessageLogContext &context, const QString &text);
    static inline QtMessageHandler m_handler = nullptr;

    pthread_attr_t m_defaults{};
    bool m_stacksSet = false;
    std::optional<AddressSpaceLeft> m_space;   // set once the stacks are
};

} // namespace larkspan::testsupport
