#pragma once
// Virtual time for the driver: the clock moves only when a test advances it,
// and every wait with a time-out on it wakes when its deadline is reached. A
// test can wait (in real time) until some thread sleeps towards a deadline, so
// it advances the clock only once the driver has computed that deadline.

#include "driver/util/TickClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

namespace testkit {

class VirtualTickClock final : public driver::util::TickClock {
public:
    explicit VirtualTickClock(uint64_t start = 1000) : now_(start) {}

    uint64_t NowMs() const override { return now_.load(); }
    void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   uint64_t deadlineMs) override;

    void Advance(uint64_t milliseconds);
    // True once a thread waits for exactly `deadlineMs`; false after `guard` of
    // real time (a hung test, not a time-out rule).
    bool WaitForSleeper(uint64_t deadlineMs, std::chrono::milliseconds guard = std::chrono::seconds(30));

private:
    struct Sleeper {
        std::condition_variable* cv;
        std::mutex* mutex;
        uint64_t deadline;
    };

    std::atomic<uint64_t> now_;
    std::mutex mutex_;
    std::condition_variable sleepersChanged_;
    std::list<Sleeper> sleepers_;
};

} // namespace testkit
