/*
 * Draws the slider pictures once, on the first call of Image, and turns a height on the slider
 * into a brightness level. LevelAt works from the slider's height alone, so the greys in the
 * pictures play no part in the level.
 */
#include "app/light/ui/BrightnessSlider.h"

#include "app/core/base/values/NumberReader.h"
#include "app/light/LightSegment.h"

#include <algorithm>
#include <climits>

namespace app::BrightnessSlider {

namespace {

const int32_t kWidth = 6;

QImage Ramp(int32_t rows, int32_t topGrey, int32_t bottomGrey) {
    QImage image(kWidth, rows, QImage::Format_RGB32);
    for (int32_t row = 0; row < rows; ++row) {
        // Integer steps from top to bottom: Ramp(48, 248, 1) gives 248 in row 0, 243 in row 1 and
        // exactly 1 in row 47. At least two rows are needed, as the divisor is rows - 1.
        const int32_t grey = topGrey + (bottomGrey - topGrey) * row / (rows - 1);
        for (int32_t x = 0; x < kWidth; ++x)
            image.setPixel(x, row, qRgb(grey, grey, grey));
    }
    return image;
}

QImage Halves(int32_t rows) {
    QImage image(kWidth, rows, QImage::Format_RGB32);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t x = 0; x < kWidth; ++x)
            image.setPixel(x, row, row < rows / 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

} // namespace

const QImage& Image(Kind kind) {
    static const QImage nonBinary = Ramp(48, 248, 1);
    static const QImage nonBinaryBig = Ramp(72, 248, 0);
    static const QImage binary = Halves(48);
    switch (kind) {
    case Kind::NonBinaryBig:
        return nonBinaryBig;
    case Kind::Binary:
        return binary;
    case Kind::NonBinary:
        break;
    }
    return nonBinary;
}

std::optional<int32_t> LevelAt(double y, double innerHeight, bool binary) {
    const int64_t height = NumberReader::RoundToInt32(innerHeight);
    if (height == 0)
        return std::nullopt;
    // The integer division truncates toward zero, as the slider always has.
    const int64_t step = static_cast<int64_t>(NumberReader::RoundToInt32(y * 116)) / height;
    // At a height of 720, y = 0 gives 108, 360 gives 50 and 720 gives -8, so 100 and 0 are passed
    // before the edges. The 64-bit type keeps an extreme step from overflowing.
    const int64_t level = 108 - step;
    return LightSegment::ClampBrightness(
        static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX)), binary);
}

} // namespace app::BrightnessSlider
