#pragma once

#include <thread>

namespace larkspan::datastore {

// Starts a thread that runs a copy of `work`. When the system refuses the
// thread (a limit on the user's processes, no room for its stack) or there
// is no memory to hand `work` over, nothing is thrown: the answer is a
// thread that is not joinable, `work` has not run, and the caller runs it
// itself (or fails its one action). std::thread's own constructor throws
// instead, and a throw that nobody catches ends the program.
template <class Work>
std::thread startThread(const Work &work) noexcept
{
    try {
        return std::thread(work);
    } catch (...) {
        return std::thread();
    }
}

} // namespace larkspan::datastore
