#pragma once
// Sizes and positions of windows and controls are kept in twips: 15 twips per
// device-independent pixel.

#include "app/core/base/values/Rounding.h"

#include <cstdint>

namespace app::Twips {

inline constexpr int32_t kPerPixel = 15;

inline int32_t FromPixels(int32_t pixels) {
    return pixels * kPerPixel;
}
// To the nearest pixel, halves to even.
inline int32_t ToPixels(int32_t twips) {
    return static_cast<int32_t>(Rounding::Round(static_cast<double>(twips) / kPerPixel));
}

} // namespace app::Twips
