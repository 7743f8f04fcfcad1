#pragma once
// The one lock and condition behind every framework event, queue and request,
// as the kernel's dispatcher lock is: waiting on several events at once, and on a
// request's completion, needs one place where every change is announced.

#include "driver/util/TickClock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace driver::kfw {

class Dispatcher {
public:
    explicit Dispatcher(util::TickClock& clock) : clock_(clock) {}
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    util::TickClock& Clock() { return clock_; }
    std::mutex& Mutex() { return mutex_; }
    // Call after a change made under Mutex().
    void Announce() { changed_.notify_all(); }
    // Waits (the lock held) for an announcement or until the deadline on the clock.
    void Wait(std::unique_lock<std::mutex>& lock, std::optional<uint64_t> deadlineMs) {
        if (deadlineMs)
            clock_.WaitUntil(changed_, lock, *deadlineMs);
        else
            changed_.wait(lock);
    }

    // Waits in real time, for callers outside the driver that guard against a hang.
    bool WaitReal(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point until) {
        return changed_.wait_until(lock, until) == std::cv_status::no_timeout;
    }

private:
    util::TickClock& clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace driver::kfw
