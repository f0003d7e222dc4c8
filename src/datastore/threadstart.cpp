/*
 * Keeps the stack size for started threads in one atomic, set by setStartedThreadStack and read at
 * each start. Threads are created through pthread attributes, so a refusal comes back as false
 * instead of a throw.
 */
#include "threadstart.h"

#include "addressspace.h"

#include <atomic>

namespace larkspan::datastore {

namespace {

std::atomic<size_t> startedStack{0};

} // namespace

void setStartedThreadStack(size_t bytes)
{
    startedStack = bytes;
}

namespace detail {

bool startWithStack(pthread_t &id, void *(*run)(void *), void *given)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    const size_t set = startedStack;
    const size_t stackBytes = set != 0 ? set : poolStackBytes();
    // A size of 0 skips pthread_attr_setstacksize and keeps the system's default stack.
    bool started = stackBytes == 0 || pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    started = started && pthread_create(&id, &attributes, run, given) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

} // namespace detail

} // namespace larkspan::datastore
