#pragma once
// An RGB colour with the arithmetic of the light editor and the simulator.
// Operations return new values and leave this one unchanged.

#include <cstdint>

namespace app {

class KVRgbValue {
public:
    KVRgbValue() = default;
    KVRgbValue(int32_t red, int32_t green, int32_t blue) : Red(red), Green(green), Blue(blue) {}

    int32_t Red = 0;
    int32_t Green = 0;
    int32_t Blue = 0;

    // From 0x00BBGGRR.
    void FromColor(uint32_t color);
    // Dimmed to percent (0 black, 100 unchanged).
    KVRgbValue Attenuate(int32_t percent) const;
    // Each channel x other's / 255, rounded halves to even.
    KVRgbValue Multiply(const KVRgbValue& other) const;
    // (1 - weight) x this + weight x other per channel, rounded halves to even.
    KVRgbValue BlendWith(const KVRgbValue& other, double weight) const;
    // 0x00BBGGRR with each channel limited to 0..255.
    uint32_t Value() const;
    // The grey level that Attenuate multiplies by.
    static int32_t AttenuationLevel(int32_t percent);

    bool operator==(const KVRgbValue&) const = default;
};

} // namespace app
