#pragma once
// Turns what a KVLight controller holds back into channels, tracks and
// settings: the stored requests of a type 1.1 controller, or the 255-byte
// EEPROM image of a type 1.2 one. Tests compare the result with what the
// editor meant, so they check the device's contents rather than the traffic.

#include "testkit/sim/handlers/LightControllerHandler.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct DecodedSegment {
    uint8_t time = 0;  // hundredths of a second
    uint8_t level = 0; // brightness as a level of the channel's maximum current
    uint8_t level2 = 0;
    std::string function; // "", "P" or "PT" (type 1.2 only keeps functions)
    bool operator==(const DecodedSegment&) const = default;
};

struct DecodedLightProgram {
    std::array<uint8_t, 6> trip{};
    std::array<uint8_t, 6> hysteresis{};
    std::array<uint8_t, 6> noSignal{};
    std::array<uint8_t, 6> turnOff{};
    // Track t (1..12) at index t - 1: channel c's top track is 2c - 1.
    std::array<std::vector<DecodedSegment>, 12> tracks;
    int blocks = 0;
    // Type 1.2 only.
    std::optional<int> xmitMin;
    std::optional<int> xmitMax;
    bool operator==(const DecodedLightProgram&) const = default;
};

class LightMemoryDecoder {
public:
    // Empty when the tables are missing or point outside what is stored.
    static std::optional<DecodedLightProgram> Decode(const LightControllerMemory& memory);
    static std::optional<DecodedLightProgram> DecodeImage(const std::vector<uint8_t>& eeprom);
};

} // namespace testkit
