/*
 * Works out row heights, zoom and scrolling for the track stack in functions that share no state.
 * Steps settles how many twips one scroll step covers; ScrollMaximum and FocusScrollValue divide
 * by such a unit to turn twips into scroll values, so they must be given the same one.
 * CappedTimeScale and FitTimeScale change a time scale in proportion to a width.
 */
#include "app/light/ui/TrackStackGeometry.h"

#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/Rounding.h"

namespace app::TrackStackGeometry {

float ClampZoom(float value) {
    if (value > kMaxTimeScale)
        return kMaxTimeScale;
    if (value < kMinTimeScale)
        return kMinTimeScale;
    return value;
}

int32_t RowHeight(int32_t containerHeight, int32_t visibleCount) {
    if (visibleCount <= 0)
        return 0;
    return static_cast<int32_t>(Rounding::Round(static_cast<double>(containerHeight) / visibleCount));
}

int32_t TrackHeight(int32_t rowHeight) {
    // A row lower than one pixel keeps its height, so the result never turns negative through the
    // gap.
    return rowHeight >= Twips::kPerPixel ? rowHeight - Twips::kPerPixel : rowHeight;
}

namespace {

int32_t ChangeSteps(int32_t visibleWidth, float stepTwips) {
    const double steps = KVMath::Ceiling(static_cast<double>(visibleWidth) / stepTwips);
    return static_cast<int32_t>(KVMath::Clamp(steps, 0.0, static_cast<double>(kMaxChange)));
}

} // namespace

ScrollSteps Steps(float timeScale, int32_t widest, int32_t visibleWidth) {
    ScrollSteps steps;
    steps.unit = timeScale * 0.001f;
    // The cap must come before small and large, which are counted in the final unit. At a unit of
    // 2.4, 90000 twips would need 37500 steps, so the unit grows to 90000 / 30000 = 3.
    if (static_cast<float>(widest) / steps.unit > kMaxScrollSteps)
        steps.unit = static_cast<float>(widest) / kMaxScrollSteps;
    steps.small = ChangeSteps(visibleWidth, steps.unit * 10);
    steps.large = ChangeSteps(visibleWidth, steps.unit * 2);
    return steps;
}

int32_t ScrollMaximum(int32_t overflow, float unit) {
    if (overflow <= 0)
        return 0;
    // Rounded up so that the last step reaches the full overflow: 100 twips at 2.4 give 42 steps,
    // not 41.
    return static_cast<int32_t>(KVMath::Ceiling(static_cast<double>(overflow) / unit));
}

int32_t FocusScrollValue(int32_t value, float unit, int32_t visibleWidth, int32_t left, int32_t width,
                         int32_t minimum, int32_t maximum) {
    const int32_t right = left + width;
    float pos = static_cast<float>(value) * unit;
    // The right end is brought in first and the left end second, so the left wins when the segment
    // is wider than the view. With a view of 1000 at 0, a segment from 1500 to 1800 moves pos to
    // 800; one from 1500 to 2700 gives 1700, then 1500.
    if (pos + static_cast<float>(visibleWidth) < static_cast<float>(right))
        pos = static_cast<float>(right - visibleWidth);
    if (pos > static_cast<float>(left))
        pos = static_cast<float>(left);
    pos = KVMath::Clamp(pos / unit, static_cast<float>(minimum), static_cast<float>(maximum));
    return static_cast<int32_t>(KVMath::Ceiling(pos));
}

std::optional<float> CappedTimeScale(float timeScale, int32_t widest) {
    const float limit = static_cast<float>(Twips::kPerPixel) * kMaxTrackPixels;
    if (!(limit < static_cast<float>(widest)))
        return std::nullopt;
    return limit / static_cast<float>(widest) * timeScale;
}

float FitTimeScale(int32_t visibleWidth, float timeScale, int32_t contentWidth) {
    // Content of 3000 twips at scale 2400 fits a view of 1000 at 800. A zero contentWidth with a
    // positive view divides to infinity, which ClampZoom turns into kMaxTimeScale.
    return static_cast<float>(Rounding::Int(
        ClampZoom(static_cast<float>(visibleWidth) * timeScale / static_cast<float>(contentWidth))));
}

} // namespace app::TrackStackGeometry
