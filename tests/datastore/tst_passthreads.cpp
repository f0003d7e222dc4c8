// The pass threads' pool: a part handed to it runs once, on one thread,
// whatever fails on the way; a part offered while the pool ends its threads
// is run all the same.
#include "datastore/passthreads.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <latch>
#include <new>
#include <thread>

using namespace larkspan::datastore;

// This test's own heap entry points: allocations of the calling thread are
// counted while a count is armed, and the one of a chosen number refused
// (std::bad_alloc), as when the system has no memory left for it. Every
// form that frees what these take frees it the same way.
namespace {

thread_local bool counting = false;
thread_local long counted = 0;
thread_local long refuseAt = 0;   // 0: none

void *take(std::size_t bytes)
{
    if (counting && ++counted == refuseAt)
        throw std::bad_alloc();
    if (void *memory = std::malloc(bytes ? bytes : 1))
        return memory;
    throw std::bad_alloc();
}

// Counts this thread's allocations while it lasts; refuses the one
// numbered `refuse` (from 1) when it is given.
class AllocationsCounted final
{
public:
    explicit AllocationsCounted(long refuse = 0)
    {
        counted = 0;
        refuseAt = refuse;
        counting = true;
    }
    ~AllocationsCounted() { counting = false; }
    AllocationsCounted(const AllocationsCounted &) = delete;
    AllocationsCounted &operator=(const AllocationsCounted &) = delete;

    long count() const { return counted; }
};

} // namespace

void *operator new(std::size_t bytes)
{
    return take(bytes);
}

void *operator new[](std::size_t bytes)
{
    return take(bytes);
}

void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept
{
    try {
        return take(bytes);
    } catch (...) {
        return nullptr;
    }
}

void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept
{
    try {
        return take(bytes);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

class tst_PassThreads : public QObject
{
    Q_OBJECT

private slots:
    void partsOfferedWhileThePoolEnds_allRun();
    void noMemoryToRecordANewThread_partRunsOnce();
};

// A part handed to a new thread, with the last allocation that handing
// makes on the calling thread refused: the caller runs the part when the
// pool throws or refuses it, as onThreads does, and then it must not run on
// the pool's thread as well.
void tst_PassThreads::noMemoryToRecordANewThread_partRunsOnce()
{
    PassThreadPool &pool = passThreadPool();
    std::atomic<int> runs{0};
    // Hands the part over; answers how many allocations that made here.
    const auto hand = [&pool, &runs](long refuse) {
        std::function<void()> part = [&runs] { ++runs; };
        bool started = false;
        long allocations = 0;
        {
            AllocationsCounted counted(refuse);
            try {
                started = pool.tryStart(std::move(part));
            } catch (const std::bad_alloc &) {
            }
            allocations = counted.count();
        }
        if (started) {
            pool.waitForDone();   // the pool's thread has run it then
        } else {
            ++runs;   // the caller's own run
            // Time for a thread that took it all the same to show itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return allocations;
    };

    // With no idle thread the part needs a new one: how many allocations
    // that takes here, then the same with the last of them refused.
    pool.waitForDone();
    const long allocations = hand(0);
    QCOMPARE(runs.load(), 1);
    QVERIFY(allocations > 0);
    runs = 0;
    hand(allocations);
    QCOMPARE(runs.load(), 1);
}

// One thread ends the pool's threads again and again while another hands
// it parts: every part runs, once, and neither waits for good.
void tst_PassThreads::partsOfferedWhileThePoolEnds_allRun()
{
    constexpr int Rounds = 4000;
    constexpr size_t Parts = 3;
    std::atomic<bool> handing{true};
    std::atomic<long> runs{0};
    std::promise<void> handed;
    std::future<void> handedAll = handed.get_future();
    std::thread hander([&] {
        for (int round = 0; round < Rounds; ++round)
            onThreads(Parts, [&runs](size_t) { ++runs; });
        handing = false;
        handed.set_value();
    });
    std::thread ender([&] {
        while (handing)
            passThreadPool().waitForDone();
    });
    if (handedAll.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // A part that no thread runs keeps both waiting: they are left to
        // the end of the process.
        hander.detach();
        ender.detach();
        QFAIL("a part handed to the pool while it ended its threads never ran");
    }
    hander.join();
    ender.join();
    QCOMPARE(runs.load(), long(Rounds) * long(Parts));
}

QTEST_GUILESS_MAIN(tst_PassThreads)
#include "tst_passthreads.moc"
