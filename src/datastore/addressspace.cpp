#include "addressspace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace larkspan::datastore {

namespace {

constexpr int LimitedArenas = 2;
// The heap's arenas beside the first each live in blocks of 64 MB of
// address space on a 64 MB boundary, reserved whole as the arena is made
// and made readable and writable from their start as it grows: what the
// arena has not used yet is a mapping without a file that nothing may read
// or write, ending where the block ends.
constexpr unsigned long long ArenaBlockBytes = 64ull << 20;

// The bytes of one line of /proc/self/maps that are such an unused part of
// an arena's block; 0 for any other mapping.
long long arenaReserveOf(const char *line)
{
    char *next = nullptr;
    const unsigned long long start = std::strtoull(line, &next, 16);
    if (*next != '-')
        return 0;
    const unsigned long long end = std::strtoull(next + 1, &next, 16);
    if (std::strncmp(next, " ---p ", 6) != 0)
        return 0;
    next += 6;
    std::strtoull(next, &next, 16);   // the offset
    while (*next == ' ')
        ++next;
    while (*next != '\0' && *next != ' ')
        ++next;   // the device
    const unsigned long long inode = std::strtoull(next, &next, 10);
    while (*next == ' ')
        ++next;
    if (inode != 0 || *next != '\0')
        return 0;   // a file's, or a named one
    if (end <= start || end - start >= ArenaBlockBytes || end % ArenaBlockBytes != 0)
        return 0;
    return static_cast<long long>(end - start);
}

// What the arenas reserved that way and have not used yet. It allocates
// nothing: the list is read into a buffer of its own.
long long arenaReserveBytes()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    long long reserve = 0;
    char buffer[8192];
    size_t held = 0;   // the bytes of a line begun in the buffer
    for (;;) {
        const ssize_t n = ::read(fd, buffer + held, sizeof buffer - 1 - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        held += static_cast<size_t>(n);
        char *line = buffer;
        char *const end = buffer + held;
        for (char *eol; (eol = static_cast<char *>(std::memchr(line, '\n', static_cast<size_t>(end - line))));
             line = eol + 1) {
            *eol = '\0';
            reserve += arenaReserveOf(line);
        }
        held = static_cast<size_t>(end - line);
        // A line longer than the buffer names a file: no arena's.
        if (held == sizeof buffer - 1)
            held = 0;
        std::memmove(buffer, line, held);
    }
    ::close(fd);
    return reserve;
}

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
    return static_cast<long long>(mallinfo2().fordblks) + arenaReserveBytes();
}

} // namespace larkspan::datastore
