#pragma once

#include "library.h"

namespace larkspan::datastore {

// The hourglass pointer through lib.busyPointer while the guard lives.
class BusyPointer final
{
public:
    explicit BusyPointer(const Library &lib) : m_lib(lib)
    {
        if (m_lib.busyPointer)
            m_lib.busyPointer(true);
    }
    ~BusyPointer()
    {
        if (m_lib.busyPointer)
            m_lib.busyPointer(false);
    }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    const Library &m_lib;
};

// Moves the progress bar of a long write through lib.progress. The bar runs
// from the value an operation sets at its start, by a step per statement,
// and starts again from the step once it has passed 95, because the number
// of statements is not known beforehand (a clean-up adds its own steps).
void setProgress(Library &lib, int percent);
void stepProgress(Library &lib, int step = 5);

} // namespace larkspan::datastore
