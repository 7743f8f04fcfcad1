#pragma once
// The bytes the light controller stores for a setting or a segment. Each
// formula works in single precision with the controller's own constants, one
// rounding per step, so every build and platform gives the same bytes.

#include <cstdint>

namespace app::LightProgramBytes {

// percent 0..100 as 0..255: trunc(p x 2.55 + 0.0001).
uint8_t PercentageByte(int32_t percent);
// A segment's level for the channel's maximum current:
// trunc(maxCurrent x brightness x 0.01 + 0.0001), brightness in percent.
uint8_t SegmentLevel(int32_t maxCurrent, float brightness);
// A duration in hundredths of a second: trunc(t x 100 + 0.0001).
uint8_t TimeByte(double seconds);
// The hysteresis as the controller takes it: no larger than the trip point's
// byte, and the two together no larger than 255.
uint8_t HysteresisByte(int32_t hysteresis, int32_t tripPoint);

} // namespace app::LightProgramBytes
