#pragma once
// Waiting on the Qt event loop in widget tests: the window's timers, the
// simulated product's replies and the widgets' own events all arrive there.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace testkit {

// Serves events until done holds; false when the limit passed first (a
// failure, not a time-out the test waits for).
inline bool ProcessEventsUntil(const std::function<bool()>& done, int limitMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Serves events for the given time, calling each after every round.
inline void ProcessEventsFor(int ms, const std::function<void()>& each = {}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (each)
            each();
    }
}

} // namespace testkit
