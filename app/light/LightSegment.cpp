/*
 * Brings each segment value within its limits and works out the brightness for a stick position.
 * The setters normalise first and compare afterwards, so their result tells whether the stored
 * value moved, not whether the input differed. EvaluateBrightness turns percentages into
 * fractions, gets a blend factor from FunctionFactor and mixes the two brightnesses with it.
 */
#include "app/light/LightSegment.h"

#include "app/core/base/system/IRandom.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/Rounding.h"

#include <QLocale>

#include <cmath>

namespace app {

namespace {

// A "PT" window narrower than this counts as off, which also keeps the division by its width away
// from zero.
const float kMinWindow = 0.001f;
// Random factors take 24 bits, exactly what a float holds below 1.
const uint32_t kRandomSteps = 1u << 24;

} // namespace

int32_t LightSegment::ClampBrightness(int32_t value, bool binary) {
    if (binary)
        return value < 50 ? 0 : 100;
    return KVMath::Clamp(value, 0, 100);
}

double LightSegment::QuantizeTime(double seconds) {
    // NaN compares false with both limits, so it needs its own test to be caught.
    if (std::isnan(seconds) || seconds < kMinTime)
        return kMinTime;
    if (seconds > kMaxTime)
        return kMaxTime;
    // 0.29 * 100 comes out just below 29 in a double; the nudge lets it round down to 29 rather
    // than 28.
    return Rounding::Int(seconds * 100 + 0.00001) / 100;
}

QString LightSegment::FormatTime(double seconds) {
    return QLocale().toString(QuantizeTime(seconds), 'f', 2);
}

float LightSegment::FunctionFactor(const QString& functionCode, float x, float tp, bool topTrack,
                                   IRandom& random) {
    if (functionCode.isEmpty())
        return 1.0f;
    if (functionCode == QLatin1String("P"))
        return 1.0f - x;
    // The trip point splits the stick's travel between the two tracks. With tp 0.4 and the stick
    // at 0.7, the top track gives (0.7 - 0.4) / 0.6 = 0.5 and the bottom track is off.
    if (functionCode == QLatin1String("PT")) {
        const float p = 1.0f - x;
        const float lo = topTrack ? tp : 0.0f;
        const float hi = topTrack ? 1.0f : tp;
        if (std::fabs(hi - lo) < kMinWindow || p < lo || p > hi)
            return kOff;
        return (p - lo) / (hi - lo);
    }
    return static_cast<float>(random.Below(kRandomSteps)) / static_cast<float>(kRandomSteps);
}

bool LightSegment::SetBrightness(int32_t value) {
    const int32_t b = ClampBrightness(value, binary_);
    if (b == brightness_)
        return false;
    brightness_ = b;
    return true;
}

bool LightSegment::SetBrightness2(int32_t value) {
    const int32_t b = ClampBrightness(value, binary_);
    if (b == brightness2_)
        return false;
    brightness2_ = b;
    return true;
}

bool LightSegment::SetFunctionCode(const QString& code) {
    if (code == functionCode_)
        return false;
    functionCode_ = code;
    return true;
}

bool LightSegment::SetTime(double seconds) {
    const double t = QuantizeTime(seconds);
    if (t == time_)
        return false;
    time_ = t;
    return true;
}

// The old levels are not kept: 70 becomes 100 in binary mode and stays 100 when the mode is
// switched back.
void LightSegment::SetBinary(bool binary) {
    binary_ = binary;
    brightness_ = ClampBrightness(brightness_, binary_);
    brightness2_ = ClampBrightness(brightness2_, binary_);
}

int32_t LightSegment::EvaluateBrightness(int32_t position, int32_t tripPoint, bool topTrack,
                                         IRandom& random) const {
    const float x = 1.0f - static_cast<float>(position) / 100.0f;
    const float tp = static_cast<float>(tripPoint) / 100.0f;
    const float factor = FunctionFactor(functionCode_, x, tp, topTrack, random);
    // Off means dark, unlike factor 0, which gives brightness2. kOff is 2, outside the 0..1 of
    // real factors, so the exact comparison cannot mistake one for it.
    if (factor == kOff)
        return 0;
    // With brightness2 at 20, brightness at 80 and factor 0.5 the result is 50.
    return static_cast<int32_t>(
        Rounding::Round(KVMath::Lerp(brightness2_, brightness_, static_cast<double>(factor))));
}

} // namespace app
