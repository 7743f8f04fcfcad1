/*
 * Derives ticks from the difference between the clock's reading and start_; nothing happens
 * between calls, so the owner has to poll TakeTick.
 */
#include "app/core/base/system/ClockTimer.h"

#include "platform/Clock.h"

#include <algorithm>

namespace app {

ClockTimer::ClockTimer(platform::IClock& clock, int32_t intervalMs)
    : clock_(clock), interval_(std::max<int32_t>(intervalMs, 1)) {}

void ClockTimer::SetEnabled(bool enabled) {
    if (enabled && !enabled_)
        start_ = clock_.Milliseconds();
    enabled_ = enabled;
}

int32_t ClockTimer::Elapsed() const {
    // The counter wraps at 32 bits; only the difference counts.
    return static_cast<int32_t>(clock_.Milliseconds() - start_);
}

std::optional<int32_t> ClockTimer::Remaining() const {
    if (!enabled_)
        return std::nullopt;
    return std::max<int32_t>(interval_ - Elapsed(), 0);
}

bool ClockTimer::TakeTick() {
    if (!enabled_ || Elapsed() < interval_)
        return false;
    // Restarting from now drops missed ticks: with interval 100, a poll at 350 yields one tick and
    // the next is due at 450.
    start_ = clock_.Milliseconds();
    return true;
}

} // namespace app
