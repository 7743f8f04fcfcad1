#pragma once

#include "driver/util/TickClock.h"

#include <chrono>

namespace driver::util {

// steady_clock milliseconds since the clock was made.
class SteadyTickClock final : public TickClock {
public:
    SteadyTickClock();
    uint64_t NowMs() const override;
    void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   uint64_t deadlineMs) override;

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace driver::util
