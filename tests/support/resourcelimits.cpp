/*
 * Puts temporary limits on the process during a test and lifts them in destructors.
 * AddressSpaceLeft reads the process size from /proc/self/statm and lowers the soft RLIMIT_AS to
 * that size plus a margin, restoring the saved limit later. ThreadsCannotStart makes each thread
 * stack request 1 GiB and then leaves only 256 MiB of room, so thread creation fails; a swapped-in
 * Qt message handler counts Qt's thread creation errors.
 */
#include "resourcelimits.h"

#include "datastore/passthreads.h"
#include "datastore/threadstart.h"

#include <QFile>
#include <QString>

#include <unistd.h>

namespace larkspan::testsupport {

namespace {

// 1 << 30 bytes, 1 GiB, asked for by each new thread stack.
constexpr size_t HugeStack = size_t(1) << 30;
// 1 << 28 bytes, 256 MiB, a quarter of one stack, so no new stack fits.
constexpr qint64 RoomBesideThreads = qint64(1) << 28;

// The process's address space now, in bytes; 0 when the system does not say.
rlim_t addressSpaceNow()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The first field of statm is the total size in pages; 50000 pages of 4096 bytes give
    // 204800000 bytes. A missing or unreadable field parses as 0, which callers take as unknown.
    const qlonglong pages = statm.readAll().split(' ').value(0).toLongLong();
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Threads started from now on without a stack size of their own ask for
// `bytes` (0: the system's size again).
bool setDefaultStack(size_t bytes, pthread_attr_t *was)
{
    // The old defaults are saved first so the destructor can put them back; if that fails nothing
    // is changed.
    if (was && pthread_getattr_default_np(was) != 0)
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool set = true;
    // With 0 the fresh attributes keep the system's stack size, which restores the default.
    if (bytes != 0)
        set = pthread_attr_setstacksize(&attributes, bytes) == 0;
    set = set && pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return set;
}

} // namespace

AddressSpaceLeft::AddressSpaceLeft(qint64 bytes)
{
    const rlim_t now = addressSpaceNow();
    // The limit is touched only when the current size is known, since a limit built from 0 would
    // leave almost no room.
    m_held = now > 0 && getrlimit(RLIMIT_AS, &m_was) == 0;
    if (m_held) {
        // Only the soft limit drops and the hard limit stays, so the destructor can raise the soft
        // limit back without privilege.
        const rlimit lowered{now + static_cast<rlim_t>(bytes), m_was.rlim_max};
        m_held = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
}

AddressSpaceLeft::~AddressSpaceLeft()
{
    if (m_held)
        setrlimit(RLIMIT_AS, &m_was);
}

ThreadsCannotStart::ThreadsCannotStart()
{
    datastore::passThreadPool().waitForDone();
    datastore::passThreadPool().setStackSize(HugeStack);
    datastore::setStartedThreadStack(HugeStack);
    m_stacksSet = setDefaultStack(HugeStack, &m_defaults);
    // The room is measured from the process size at this point, after the stack sizes are set.
    m_space.emplace(RoomBesideThreads);
    // refusals is static, so it is reset here to count only this hold's refusals.
    refusals = 0;
    m_handler = qInstallMessageHandler(count);
}

ThreadsCannotStart::~ThreadsCannotStart()
{
    qInstallMessageHandler(m_handler);
    if (m_stacksSet) {
        pthread_setattr_default_np(&m_defaults);
        pthread_attr_destroy(&m_defaults);
    }
    // Size 0 returns the pool and startThread to their default stacks; m_space is destroyed after
    // this body, so the address limit is lifted last.
    datastore::passThreadPool().setStackSize(0);
    datastore::setStartedThreadStack(0);
}

void ThreadsCannotStart::count(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Other messages go to the handler that was installed before; when there was none, they are
    // dropped.
    if (text.contains(QStringLiteral("Thread creation error")))
        ++refusals;
    else if (m_handler)
        m_handler(type, context, text);
}

} // namespace larkspan::testsupport
