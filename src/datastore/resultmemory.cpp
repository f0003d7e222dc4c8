#include "resultmemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace larkspan::datastore {

namespace {

constexpr size_t HugePage = size_t(2) << 20;
// Below this, the heap: half a huge page is the most a block can waste.
constexpr size_t ResultBlockFrom = HugePage / 2;

size_t blockSize(size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

// A fresh block of `size` bytes (a multiple of HugePage) that starts on a
// huge page's boundary.
char *mapBlock(size_t size)
{
    void *mapped = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *start = static_cast<char *>(mapped);
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + HugePage - 1) & ~(HugePage - 1));
    if (aligned > start)
        munmap(start, static_cast<size_t>(aligned - start));
    if (char *end = aligned + size; end < start + size + HugePage)
        munmap(end, static_cast<size_t>(start + size + HugePage - end));
    // Only advice: without huge pages the block is an ordinary one.
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

std::atomic<ResultMemoryCheck> resultMemoryCheck{nullptr};

} // namespace

void setResultMemoryCheck(ResultMemoryCheck check)
{
    resultMemoryCheck.store(check);
}

void *takeResultMemory(size_t bytes)
{
    if (const ResultMemoryCheck check = resultMemoryCheck.load(std::memory_order_relaxed); check && !check(bytes))
        throw std::bad_alloc();
    if (bytes < ResultBlockFrom)
        return ::operator new(bytes);
    return mapBlock(blockSize(bytes));
}

void giveResultMemory(void *memory, size_t bytes)
{
    if (bytes < ResultBlockFrom)
        ::operator delete(memory);
    else
        munmap(memory, blockSize(bytes));
}

} // namespace larkspan::datastore
