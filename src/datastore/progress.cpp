/*
 * Keeps the library's progress value within 0 to 100 and passes each new value to lib.progress
 * when set.
 */
#include "progress.h"

#include <algorithm>

namespace larkspan::datastore {

void setProgress(Library &lib, int percent)
{
    lib.progressValue = std::clamp(percent, 0, 100);
    if (lib.progress)
        lib.progress(lib.progressValue);
}

void stepProgress(Library &lib, int step)
{
    // From 96 with step 5, the bar restarts at 5 instead of reaching 101.
    setProgress(lib, lib.progressValue <= 95 ? lib.progressValue + step : step);
}

} // namespace larkspan::datastore
