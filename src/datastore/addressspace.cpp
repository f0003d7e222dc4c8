#include "addressspace.h"

#include <cstdlib>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace larkspan::datastore {

namespace {

constexpr int LimitedArenas = 2;

} // namespace

bool addressSpaceLimited()
{
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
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
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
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
    return static_cast<long long>(limit.rlim_cur) - pages * sysconf(_SC_PAGESIZE);
}

bool roomFor(long long bytes)
{
    const std::optional<long long> room = addressSpaceRoom();
    return !room || *room >= bytes;
}

} // namespace larkspan::datastore
