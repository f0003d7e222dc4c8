#pragma once

namespace larkspan::datastore {

// Whether the process runs under a limit on its address space (ulimit -v,
// prlimit --as). Under one, what the program reserves without using
// crowds out what it needs: the library file mapped by each reader (the
// whole file, up to 2 GB, once per connection) and the heap's arenas (64 MB
// of address space for each thread that allocates, however little it
// takes).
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

} // namespace larkspan::datastore
