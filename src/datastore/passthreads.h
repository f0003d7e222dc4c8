#pragma once

#include <QThreadPool>

#include <cstddef>
#include <exception>
#include <latch>
#include <vector>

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

// The threads that split reads and passes over large results work on,
// kept from one to the next: starting and ending seven threads for each
// took over a millisecond, about what a pass over 50,000 rows takes.
QThreadPool &passThreadPool();

// Runs work(0) to work(count - 1) at once: the first on the calling thread,
// each other on a thread of the pool, or after the first when the pool has
// none free (a pass started from within another). A part that throws (no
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
