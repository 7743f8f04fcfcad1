/*
 * Turns brightness figures into the colours a segment is painted with. FunctionBackground works
 * row by row: it asks LightSegment::FunctionFactor for the row's factor and hands one minus that
 * to ColourAt as t. ColourAt interpolates between the two brightnesses, clamps the result and dims
 * the light colour to it. ReadBrightness puts typed text through the same clamp, so both keep to
 * one limit.
 */
#include "app/light/ui/SegmentColours.h"

#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/KVRgbValue.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/base/values/Rounding.h"
#include "app/light/LightSegment.h"
#include "app/ui/SystemColors.h"

namespace app::SegmentColours {

namespace {

// Lies a little under zero so that a t which float rounding has pushed to, say, -0.0005 still
// counts as brightness1 and not as off.
const float kOffBelow = -0.001f;
const float kTripPointForPicture = 0.5f;

} // namespace

int32_t ReadBrightness(const QString& text, bool binary) {
    return LightSegment::ClampBrightness(NumberReader::ReadInt32(text, NumberReader::Blanks::Ignored),
                                         binary);
}

uint32_t ColourAt(float t, uint32_t lightColor, int32_t brightness1, int32_t brightness2, bool binary) {
    KVRgbValue colour;
    colour.FromColor(lightColor);
    if (t < kOffBelow)
        return colour.Attenuate(0).Value();
    const double lerped = KVMath::Lerp(brightness1, brightness2, static_cast<double>(t));
    const int32_t level =
        LightSegment::ClampBrightness(NumberReader::RoundToInt32(Rounding::Round(lerped)), binary);
    return colour.Attenuate(level).Value();
}

QImage FunctionBackground(const QString& functionCode, uint32_t lightColor, int32_t brightness1,
                          int32_t brightness2, bool binary, const std::function<bool()>& topTrack,
                          IRandom& random) {
    QImage image(kBackgroundWidth, kBackgroundHeight, QImage::Format_RGB32);
    // Asked once for the whole image, not per row; an empty topTrack is skipped, because calling
    // it would throw.
    const bool top = functionCode == QLatin1String("PT") && topTrack && topTrack();
    for (int32_t row = 0; row < kBackgroundHeight; ++row) {
        // Dividing by the height less one brings the last row to exactly 1: row 99 gives 99 / 99.
        const float f = static_cast<float>(row) / static_cast<float>(kBackgroundHeight - 1);
        const float factor = LightSegment::FunctionFactor(functionCode, f, kTripPointForPicture, top, random);
        const QColor colour =
            ColorFromRgbValue(ColourAt(1.0f - factor, lightColor, brightness1, brightness2, binary));
        const QRgb pixel = colour.rgb();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int32_t x = 0; x < kBackgroundWidth; ++x)
            line[x] = pixel;
    }
    return image;
}

} // namespace app::SegmentColours
