#pragma once
// The colours of a segment element: its body follows the brightness texts as
// typed (before they are committed), and a segment with a function code is
// drawn from a small image whose top row stands for the stick at 100 % and
// whose bottom row for 0 %, with the trip point in the middle.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace app {

class IRandom;

namespace SegmentColours {

inline constexpr int32_t kBackgroundWidth = 8;
inline constexpr int32_t kBackgroundHeight = 100;

// The number a brightness text begins with, blanks ignored (0 without one), rounded and
// limited as the segment limits it.
int32_t ReadBrightness(const QString& text, bool binary);

// The light colour (0x00BBGGRR) dimmed to the level t of the way from
// brightness1 to brightness2; black for t below zero (the function is off).
uint32_t ColourAt(float t, uint32_t lightColor, int32_t brightness1, int32_t brightness2, bool binary);

// The function background; topTrack is asked only for the "PT" code, random
// drawn from only for codes the program does not know.
QImage FunctionBackground(const QString& functionCode, uint32_t lightColor, int32_t brightness1,
                          int32_t brightness2, bool binary, const std::function<bool()>& topTrack,
                          IRandom& random);

} // namespace SegmentColours

} // namespace app
