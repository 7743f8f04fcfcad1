#pragma once
// A rectangle in twips, as the light views keep their geometry. Converting
// the edges (not the sizes) to pixels keeps neighbours that touch in twips
// touching on the screen.

#include "app/core/base/uiseam/Twips.h"

#include <QRect>

#include <cstdint>

namespace app {

struct TwipsRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;

    int32_t right() const { return left + width; }
    int32_t bottom() const { return top + height; }
    QRect ToPixels() const {
        const int32_t x = Twips::ToPixels(left);
        const int32_t y = Twips::ToPixels(top);
        return QRect(x, y, Twips::ToPixels(right()) - x, Twips::ToPixels(bottom()) - y);
    }
    bool operator==(const TwipsRect&) const = default;
};

} // namespace app
