#pragma once
// The grey-scale slider of a segment element: its three stock images (top is
// full brightness) and the level a point on it stands for.

#include <QImage>

#include <cstdint>
#include <optional>

namespace app::BrightnessSlider {

enum class Kind { NonBinary, NonBinaryBig, Binary };

// 6 pixels wide: 48 rows from grey 248 down to 1; 72 rows from 248 down to 0;
// 48 rows, the upper half white and the lower half black.
const QImage& Image(Kind kind);

// The level for a point y twips below the top of a slider whose inner part is
// innerHeight twips high; nothing when the slider has no height.
std::optional<int32_t> LevelAt(double y, double innerHeight, bool binary);

} // namespace app::BrightnessSlider
