/*
 * Unpacks a packed colour into three signed channels, does the arithmetic on each channel by
 * itself and packs the result again. Multiply and BlendWith send every channel through Channel,
 * which rounds and holds it to 32 bits but not to 0..255. That last limit is applied in Value, so
 * intermediate results may lie outside the byte range.
 */
#include "app/core/base/values/KVRgbValue.h"

#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/Rounding.h"

#include <limits>

namespace app {

namespace {

// A channel computed in double precision, rounded and kept inside 32 bits so
// that out-of-range inputs cannot overflow the conversion.
int32_t Channel(double value) {
    const double rounded = Rounding::Round(value);
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here and never reaches the cast.
    if (!(rounded >= std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

} // namespace

void KVRgbValue::FromColor(uint32_t color) {
    // Red is the lowest byte; bits 24 to 31 are ignored.
    Red = static_cast<int32_t>(color & 0xFF);
    Green = static_cast<int32_t>((color >> 8) & 0xFF);
    Blue = static_cast<int32_t>((color >> 16) & 0xFF);
}

// The small addend makes up for 2.55f lying just below 2.55: 100 percent gives about 254.999995,
// which would be cut to 254, but with 0.0001 added it becomes 255. 50 percent gives 127.
int32_t KVRgbValue::AttenuationLevel(int32_t percent) {
    // 2.55 and 0.0001 as single-precision constants, as the levels were tuned with them.
    const double level = std::trunc(percent * static_cast<double>(2.55f) + static_cast<double>(0.0001f));
    return static_cast<int32_t>(KVMath::Clamp(level, 0.0, 255.0));
}

KVRgbValue KVRgbValue::Attenuate(int32_t percent) const {
    const int32_t level = AttenuationLevel(percent);
    return Multiply(KVRgbValue(level, level, level));
}

// 255 is the neutral factor: 200 x 255 / 255 stays 200, and 200 x 127 / 255 = 99.6 becomes 100.
// The product is formed in double, so large channels cannot overflow an int.
KVRgbValue KVRgbValue::Multiply(const KVRgbValue& other) const {
    auto mul = [](int32_t a, int32_t b) { return Channel(static_cast<double>(a) * b / 255.0); };
    return KVRgbValue(mul(Red, other.Red), mul(Green, other.Green), mul(Blue, other.Blue));
}

KVRgbValue KVRgbValue::BlendWith(const KVRgbValue& other, double weight) const {
    auto blend = [weight](int32_t a, int32_t b) { return Channel((1.0 - weight) * a + weight * b); };
    return KVRgbValue(blend(Red, other.Red), blend(Green, other.Green), blend(Blue, other.Blue));
}

uint32_t KVRgbValue::Value() const {
    auto limit = [](int32_t c) { return static_cast<uint32_t>(KVMath::Clamp(c, 0, 255)); };
    // Each limited channel fits in one byte, so the sum cannot carry into the next channel.
    return limit(Red) + 256u * limit(Green) + 65536u * limit(Blue);
}

} // namespace app
