#pragma once
// The relay switch's settings as its EEPROM holds them: 7 bytes at address 0
// (1-based): trip point, hysteresis, LED above and below the trip point, relay
// above, below and at loss of signal. Percentages are scaled to 0..255 by the
// single-precision factor 2.55 the firmware was made for; on/off bytes are 1
// for on, anything else reads as off.

#include "app/core/base/bytes/KVBuffer.h"
#include "app/editors/relay/KVRelaySettings.h"

#include <cstdint>

namespace app::KVRelayImage {

inline constexpr int32_t kAddress = 0;
inline constexpr int32_t kLength = 7;

// Percentages outside 0..100 (only from a hand-made document) are held to
// that range rather than wrapped into a byte.
KVBuffer Encode(const KVRelaySettings& settings);
// image must be kLength bytes long.
KVRelaySettings Decode(const KVBuffer& image);

uint8_t PercentToByte(int32_t percent);
int32_t ByteToPercent(uint8_t value);

} // namespace app::KVRelayImage
