/*
 * Converts relay settings to and from the device's byte image. Encode appends the bytes in the
 * order in which Decode picks them up by 1-based position, so the two must change together: a byte
 * moved on one side alone would land in the wrong setting.
 */
#include "app/editors/relay/KVRelayImage.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/NumberReader.h"

namespace app::KVRelayImage {

namespace {

// The factor as a single-precision value (2.5499999523...): products are taken
// from it in double precision, so 50 % gives 127.4999..., written as 127.
constexpr double kScale = static_cast<double>(2.55f);

uint8_t OnByte(bool on) {
    return on ? 1 : 0;
}

} // namespace

// The clamp keeps the result within a byte: 100 gives 254.999995, which rounds to 255.
uint8_t PercentToByte(int32_t percent) {
    const float held = static_cast<float>(KVMath::Clamp(percent, 0, 100));
    return static_cast<uint8_t>(NumberReader::RoundToInt32(static_cast<double>(held) * kScale));
}

// 127 / 2.55 is 49.8, which gives 50 again, so percentages from 0 to 100 survive a round trip.
// Bytes need not: 128 also reads as 50 and is written back as 127.
int32_t ByteToPercent(uint8_t value) {
    return NumberReader::RoundToInt32(value / kScale);
}

KVBuffer Encode(const KVRelaySettings& settings) {
    KVBuffer image;
    image.Append(PercentToByte(settings.tripPoint));
    image.Append(PercentToByte(settings.hysteresis));
    image.Append(OnByte(settings.indicatorOn[KVRelaySettings::kAbove]));
    image.Append(OnByte(settings.indicatorOn[KVRelaySettings::kBelow]));
    image.Append(OnByte(settings.relayOn[KVRelaySettings::kAbove]));
    image.Append(OnByte(settings.relayOn[KVRelaySettings::kBelow]));
    image.Append(OnByte(settings.relayOn[KVRelaySettings::kLossOfSignal]));
    return image;
}

KVRelaySettings Decode(const KVBuffer& image) {
    KVDebug::Assert(image.Length() == kLength);
    KVRelaySettings settings;
    settings.tripPoint = ByteToPercent(image.Data(1));
    settings.hysteresis = ByteToPercent(image.Data(2));
    settings.indicatorOn[KVRelaySettings::kAbove] = image.Data(3) == 1;
    settings.indicatorOn[KVRelaySettings::kBelow] = image.Data(4) == 1;
    settings.relayOn[KVRelaySettings::kAbove] = image.Data(5) == 1;
    settings.relayOn[KVRelaySettings::kBelow] = image.Data(6) == 1;
    settings.relayOn[KVRelaySettings::kLossOfSignal] = image.Data(7) == 1;
    return settings;
}

} // namespace app::KVRelayImage
