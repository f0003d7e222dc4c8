#pragma once

#include <optional>

namespace larkspan::datastore {

// Whether the process runs under a limit on its address space (ulimit -v,
// prlimit --as); one of 2^63 bytes or more counts as none. Under one, what
// the program reserves without using crowds out what it needs: the library
// file mapped by each reader (the whole file, up to 2 GB, once per
// connection) and the heap's arenas (64 MB of address space for each
// thread that allocates, however little it takes).
bool addressSpaceLimited();

// Under such a limit, the heap's threads share two arenas instead of taking
// one each. Done once, before the program's threads allocate anything: the
// heap fixes its number of arenas once it has made more than a few (the
// program's start-up calls it first, and so does the first connection).
void fitHeapToAddressSpace();

// The stack of each thread of the program's pools (a split search's parts,
// Qt's painting) under such a limit: the system's 8 MB each would take a
// third of a few hundred megabytes for a search's fifteen threads. The
// engine prepares and runs its deepest statement (1,000 levels of
// expression) in under 64 KB; the parts' merges hold no large arrays.
inline constexpr unsigned LimitedStackBytes = 1u << 20;
// LimitedStackBytes under a limit, 0 (the system's size) without one.
unsigned poolStackBytes();

// The room left under such a limit: the limit less the address space the
// process takes now (its VmSize). Nothing without a limit, or where the
// system does not tell the size. It allocates nothing, so it may be asked
// where little is left.
std::optional<long long> addressSpaceRoom();
// True without a limit, and when the room left holds `bytes`.
bool roomFor(long long bytes);
// What the heap holds free: memory that allocations take before the
// address space grows, which the room above does not see. Its free blocks
// (what a large piece of work gave back when it ended), and the part of the
// address space that its arenas beside the first reserved for their own
// growth and have not used yet (up to 64 MB each). It allocates nothing, but
// locks each of the heap's arenas while it counts their free blocks, and
// reads the list of the process's mappings: asked where the room alone is
// short.
long long heapFreeBytes();

// What the program needs of that room. Qt does not survive every failed
// allocation (a thread it waits for that never starts, a widget painted
// into an image it could not make), so below these the program refuses
// what it would not get through instead of trying. Measured on a release
// build under `prlimit --as`, as a plain user, with a margin (the README
// gives the limits they come to).
//
// From the first line of main to the main window built: Qt on a display
// with its threads for the window system's events and for D-Bus, the
// windows, and a box.
inline constexpr long long WindowsRoomBytes = 32ll << 20;
// From the main window's start-up on: the library opened, the contents
// tree and the index read, Qt's painting threads kept and the windows
// painted.
inline constexpr long long StartUpRoomBytes = 40ll << 20;
// For an import to read, parse and store a source file of `fileBytes`:
// its texts, the parsed plan, the rows and the words it writes took up to
// 24 times the file's bytes at their height (modules of 5,000 to 40,000
// procedures), and the windows paint beside it.
constexpr long long importRoomBytes(long long fileBytes)
{
    return (16ll << 20) + 24 * fileBytes;
}

} // namespace larkspan::datastore
