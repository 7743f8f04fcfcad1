#pragma once
// The driver's time source. Every wait with a time-out goes through it, so the
// serial time-out rules run in virtual time under test.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace driver::util {

class TickClock {
public:
    virtual ~TickClock() = default;
    // Milliseconds since start-up; 64 bits, so it never wraps.
    virtual uint64_t NowMs() const = 0;
    // Waits on `cv` (its lock held by the caller) until notified or until this
    // clock reaches `deadlineMs`; may return early, callers re-check.
    virtual void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           uint64_t deadlineMs) = 0;
};

} // namespace driver::util
