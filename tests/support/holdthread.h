#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace larkspan::testsupport {

// Holds the calling thread (an import's store, in its step hook) until
// `released` answers true, or `limitMs` have passed.
inline void holdUntil(const std::function<bool()> &released, int limitMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!released() && waited.elapsed() < limitMs)
        QThread::msleep(1);
}

} // namespace larkspan::testsupport
