#pragma once

namespace larkspan::browser {

// Qt paints a large area (the scroll bar of a long list, a gradient) in
// parts on the threads of its global thread pool, and the window waits for
// every part. A thread that the pool cannot start never runs its part: the
// window then waits for good, and so does the program's end, which waits
// for the pool. That happens under any limit on the user's processes or on
// the address space that leaves the pool fewer threads than it asks for.
//
// Once per process, before the program starts threads of its own: when a
// limit may bind (a limit on the address space, or room for fewer than a
// few hundred more tasks under the limit on the user's processes or of the
// process's control groups), this gives the pool the threads that can
// start now (up to the number it asks for, leaving one for the program's
// readers where it can), starts them and keeps them for the program's
// life: the pool never starts one again, and whatever the program's own
// threads take later cannot take the pool's. Far from every limit the pool
// is left as Qt made it. False when not even one thread can start: the
// program cannot paint its windows then.
bool keepPaintThreads();

} // namespace larkspan::browser
