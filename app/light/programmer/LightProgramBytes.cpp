#include "app/light/programmer/LightProgramBytes.h"

#include <cmath>

namespace app::LightProgramBytes {

namespace {

// The controller's constants, as single-precision values.
constexpr float kPercentScale = 2.55f;
constexpr float kHundredth = 0.01f;
constexpr float kNudge = 0.0001f;
constexpr float kHundred = 100.0f;

// Each step is stored in a float so that it is rounded there (with
// -ffp-contract=off, never fused into the next step).
uint8_t TruncatedByte(float value) {
    const float truncated = std::trunc(value);
    if (!(truncated > 0.0f)) {
        return 0;
    }
    return truncated >= 255.0f ? 255 : static_cast<uint8_t>(truncated);
}

} // namespace

uint8_t PercentageByte(int32_t percent) {
    const float scaled = static_cast<float>(percent) * kPercentScale;
    const float nudged = scaled + kNudge;
    return TruncatedByte(nudged);
}

uint8_t SegmentLevel(int32_t maxCurrent, float brightness) {
    const float product = static_cast<float>(maxCurrent) * brightness;
    const float scaled = product * kHundredth;
    const float nudged = scaled + kNudge;
    return TruncatedByte(nudged);
}

uint8_t TimeByte(double seconds) {
    const float scaled = static_cast<float>(seconds) * kHundred;
    const float nudged = scaled + kNudge;
    return TruncatedByte(nudged);
}

uint8_t HysteresisByte(int32_t hysteresis, int32_t tripPoint) {
    int32_t h = PercentageByte(hysteresis);
    const int32_t t = PercentageByte(tripPoint);
    if (h > t) {
        h = t;
    }
    if (h + t > 255) {
        h = 255 - t;
    }
    return static_cast<uint8_t>(h);
}

} // namespace app::LightProgramBytes
