#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace larkspan::datastore {

// Memory for large results (the rows of a search of a million procedures):
// blocks of whole 2 MiB pages, which the system may back with huge pages
// (one page fault for each instead of 512). Smaller requests go to the heap.
void *takeResultMemory(size_t bytes);
void giveResultMemory(void *memory, size_t bytes);

// Tests make the result memory run out where they choose: while a check is
// set, each request is put to it first, and one it refuses fails as a
// request the system refuses does (std::bad_alloc). Set and cleared while
// no result is being read.
using ResultMemoryCheck = bool (*)(size_t bytes);
void setResultMemoryCheck(ResultMemoryCheck check);

template <class T>
class ResultAllocator
{
public:
    using value_type = T;
    ResultAllocator() = default;
    template <class U>
    ResultAllocator(const ResultAllocator<U> &)
    {
    }
    T *allocate(size_t n) { return static_cast<T *>(takeResultMemory(n * sizeof(T))); }
    void deallocate(T *memory, size_t n) { giveResultMemory(memory, n * sizeof(T)); }
    // A value made without one is left as the memory holds it (a number is
    // not set to 0): a result sized at once is filled after, on several
    // threads, and the memory is written once.
    template <class U>
    void construct(U *at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(at)) U;
    }
    template <class U, class... Args>
    void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ResultAllocator &, const ResultAllocator &) { return true; }
};

} // namespace larkspan::datastore
