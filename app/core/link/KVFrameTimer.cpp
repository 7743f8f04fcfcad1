/*
 * Measures the milliseconds between successive Update calls through the link library's TimeDiff;
 * Reset, also run on construction, starts a new measurement with a step of 0.
 */
#include "app/core/link/KVFrameTimer.h"

#include "app/core/base/values/KVLib.h"
#include "app/core/binding/ILinkApi.h"

namespace app {

KVFrameTimer::KVFrameTimer(platform::IClock& clock, ILinkApi& link) : clock_(clock), link_(link) {
    Reset();
}

void KVFrameTimer::Update() {
    const uint32_t now = KVLib::GetMilliseconds(clock_);
    timeStep_ = link_.TimeDiff(static_cast<int32_t>(now), static_cast<int32_t>(lastTick_));
    lastTick_ = now;
}

void KVFrameTimer::Reset() {
    lastTick_ = KVLib::GetMilliseconds(clock_);
    timeStep_ = 0;
}

} // namespace app
