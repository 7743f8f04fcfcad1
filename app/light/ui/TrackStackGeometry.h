#pragma once
// The arithmetic of the track stack, in twips: rows, zoom limits, scroll
// steps and the scroll position that brings a segment into view. Kept apart
// from the widget so every figure can be checked without a window.

#include <cstdint>
#include <optional>

namespace app::TrackStackGeometry {

inline constexpr float kDefaultTimeScale = 2400.0f;
inline constexpr float kMinTimeScale = kDefaultTimeScale / 128; // 18.75
inline constexpr float kMaxTimeScale = kDefaultTimeScale * 128; // 307200
// One scroll step stands for a millisecond of program time, and the scroll
// bar never has more steps than this.
inline constexpr int32_t kMaxScrollSteps = 30000;
inline constexpr int32_t kMaxChange = 32767;
// The widest a track may be, in pixels.
inline constexpr int32_t kMaxTrackPixels = 16383;
inline constexpr int32_t kScrollBarHeight = 255;

float ClampZoom(float value);

// The share of the container's height that each visible track takes.
int32_t RowHeight(int32_t containerHeight, int32_t visibleCount);
// A row less the one-pixel gap below it, when the row is that high.
int32_t TrackHeight(int32_t rowHeight);

struct ScrollSteps {
    float unit = 0;    // twips per scroll step
    int32_t small = 0; // a tenth of the visible width, in steps
    int32_t large = 0; // half of it
};
ScrollSteps Steps(float timeScale, int32_t widest, int32_t visibleWidth);

// The scroll bar's maximum for tracks overflow twips wider than the view.
int32_t ScrollMaximum(int32_t overflow, float unit);

// The scroll value that shows [left, left + width) in a view visibleWidth
// wide, moving as little as it can from value; the left end wins.
int32_t FocusScrollValue(int32_t value, float unit, int32_t visibleWidth, int32_t left, int32_t width,
                         int32_t minimum, int32_t maximum);

// The lower time scale that keeps the widest track within kMaxTrackPixels,
// or nothing when it fits already.
std::optional<float> CappedTimeScale(float timeScale, int32_t widest);

// The time scale at which content fits a view visibleWidth wide.
float FitTimeScale(int32_t visibleWidth, float timeScale, int32_t contentWidth);

} // namespace app::TrackStackGeometry
