#pragma once
// A repeating timer that reads the injected clock instead of owning an event
// source: its owner asks how long until the next tick, waits that long (a
// single-shot QTimer in the program, a ManualClock in tests) and then takes
// the due ticks. So the same logic runs in real and in virtual time.

#include <cstdint>
#include <optional>

namespace platform {
class IClock;
}

namespace app {

class ClockTimer {
public:
    ClockTimer(platform::IClock& clock, int32_t intervalMs);

    int32_t Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }
    // Starting a stopped timer measures the interval from now; enabling a
    // running timer keeps its schedule, so repeated enabling cannot starve it.
    void SetEnabled(bool enabled);
    // Milliseconds until the next tick, 0 when one is due; nothing while stopped.
    std::optional<int32_t> Remaining() const;
    // True when a tick is due; the next one is then an interval from now.
    bool TakeTick();

private:
    int32_t Elapsed() const;

    platform::IClock& clock_;
    int32_t interval_;
    bool enabled_ = false;
    uint32_t start_ = 0; // clock reading of the last tick or of the start
};

} // namespace app
