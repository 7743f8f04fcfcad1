#pragma once
// The time between two updates of an animation, correct across the wrap of
// the 32-bit millisecond counter.

#include <cstdint>

namespace platform {
class IClock;
}

namespace app {

class ILinkApi;

class KVFrameTimer {
public:
    // Reset on creation: the first Update measures from here.
    KVFrameTimer(platform::IClock& clock, ILinkApi& link);

    int32_t TimeStep() const { return timeStep_; }
    float TimeStepInSeconds() const { return static_cast<float>(timeStep_) / 1000.0f; }
    void Update();
    void Reset();

private:
    platform::IClock& clock_;
    ILinkApi& link_;
    uint32_t lastTick_ = 0;
    int32_t timeStep_ = 0;
};

} // namespace app
