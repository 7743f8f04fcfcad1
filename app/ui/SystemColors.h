#pragma once
// Colours as the settings and documents keep them (0x00BBGGRR), and the
// system colours (0x80000000 + index) that stand for palette roles.

#include <QColor>

#include <cstdint>

namespace app {

inline constexpr uint32_t kSystemColorFlag = 0x80000000u;
inline constexpr uint32_t kColorWindow = kSystemColorFlag | 5;
inline constexpr uint32_t kColorWindowText = kSystemColorFlag | 8;
inline constexpr uint32_t kColorHighlight = kSystemColorFlag | 13;
inline constexpr uint32_t kColorHighlightText = kSystemColorFlag | 14;
inline constexpr uint32_t kColorButtonFace = kSystemColorFlag | 15;
inline constexpr uint32_t kColorGrayText = kSystemColorFlag | 17;
inline constexpr uint32_t kColorButtonText = kSystemColorFlag | 18;

QColor ColorFromRgbValue(uint32_t rgb);
uint32_t RgbValueFromColor(const QColor& colour);
// A system colour becomes the application palette's colour of its role; any
// other value is returned as it is (without the top byte).
uint32_t TranslateColor(uint32_t oleColor);
// KVLib::BlendColors after translating a system colour.
uint32_t BlendSystemColor(uint32_t oleColor, uint32_t other);

} // namespace app
