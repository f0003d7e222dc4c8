#include "addressspace.h"

#include <cstdlib>
#include <limits>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace larkspan::datastore {

namespace {

constexpr int LimitedArenas = 2;

// The limit on the address space, in bytes; nothing without one. A limit
// of 2^63 bytes or more is none either: no count of bytes reaches it, and
// it would not fit the signed sizes the room is worked out in.
std::optional<long long> addressSpaceLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    return static_cast<long long>(limit.rlim_cur);
}

} // namespace

bool addressSpaceLimited()
{
    return addressSpaceLimit().has_value();
}

void fitHeapToAddressSpace()
{
    [[maybe_unused]] static const bool fitted = addressSpaceLimited() && mallopt(M_ARENA_MAX, LimitedArenas) == 1;
}

unsigned poolStackBytes()
{
    return addressSpaceLimited() ? LimitedStackBytes : 0;
}

std::optional<long long> addressSpaceRoom()
{
    const std::optional<long long> limit = addressSpaceLimit();
    if (!limit)
        return std::nullopt;
    // "/proc/self/statm" begins with the size in pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    text[n] = '\0';
    char *end = nullptr;
    const long long pages = std::strtoll(text, &end, 10);
    if (end == text)
        return std::nullopt;
    return *limit - pages * sysconf(_SC_PAGESIZE);
}

bool roomFor(long long bytes)
{
    const std::optional<long long> room = addressSpaceRoom();
    return !room || *room >= bytes;
}

long long heapFreeBytes()
{
    return static_cast<long long>(mallinfo2().fordblks);
}

} // namespace larkspan::datastore
