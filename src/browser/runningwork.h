#pragma once

#include <functional>

namespace larkspan::browser {

// A window that runs long work inside the message loop (an import, a walk
// of folders). The window, and the work it holds, must outlive every yield
// of that work, so the program never closes it while the work runs: it asks
// the work to stop and ends once the work has stopped.
class RunningWork
{
public:
    virtual ~RunningWork() = default;

    virtual bool isRunning() const = 0;
    // True while the work under way reads or writes the library (an
    // import); a walk of folders does not, so the library can be compacted
    // meanwhile.
    virtual bool usesLibrary() const { return isRunning(); }
    // The program is to end while the work runs: asks the user whether to
    // stop it, as the work's own stop does (an import asks once it holds
    // nothing of the library). `answered(true)` follows once the work has
    // ended and let go of everything, `answered(false)` when the user
    // chose to go on; either may come before this returns.
    virtual void askToStopForClose(std::function<void(bool stopped)> answered) = 0;
};

} // namespace larkspan::browser
