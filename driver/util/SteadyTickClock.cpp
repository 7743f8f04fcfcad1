/*
 * Measures time from the clock's construction, so both methods count from the same start and a
 * deadline can be computed as NowMs plus a time-out.
 */
#include "driver/util/SteadyTickClock.h"

namespace driver::util {

SteadyTickClock::SteadyTickClock() : start_(std::chrono::steady_clock::now()) {}

uint64_t SteadyTickClock::NowMs() const {
    // The cast drops fractions: 1.9 ms reads as 1.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count());
}

void SteadyTickClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                uint64_t deadlineMs) {
    cv.wait_until(lock, start_ + std::chrono::milliseconds(deadlineMs));
}

} // namespace driver::util
