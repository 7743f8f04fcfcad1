// The arithmetic behind the track widgets that a window cannot show to the
// twip: slider levels and zoom limits.

#include "app/light/ui/TrackStackGeometry.h"
#include "app/light/ui/BrightnessSlider.h"

#include <gtest/gtest.h>

using namespace app;

// Levels fall from 100 at the top to 0 at the bottom, and points beyond the edge are held to the
// range, as -50 shows. Straight proportion would make 700 about 3, but it must give 0. On a binary
// slider the exact middle still counts as on.
TEST(BrightnessSliderTest, PointsOnTheSliderGiveLevelsFromTopDown) {
    struct Case {
        double y;
        bool binary;
        int32_t level;
    };
    // An inner height of 720 twips: the 48-row slider.
    for (const Case& c : {Case{0, false, 100}, Case{360, false, 50}, Case{360, true, 100},
                          Case{700, false, 0}, Case{720, false, 0}, Case{-50, false, 100}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(BrightnessSlider::LevelAt(c.y, 720, c.binary), c.level);
    }
}

TEST(BrightnessSliderTest, ASliderWithoutHeightGivesNoLevel) {
    // No height means an empty result, not level 0, and 0.4 counts as no height too.
    EXPECT_EQ(BrightnessSlider::LevelAt(10, 0, false), std::nullopt);
    EXPECT_EQ(BrightnessSlider::LevelAt(10, 0.4, false), std::nullopt);
}

TEST(BrightnessSliderTest, StockImagesRampFromLightAtTheTop) {
    const QImage& ramp = BrightnessSlider::Image(BrightnessSlider::Kind::NonBinary);
    ASSERT_EQ(ramp.size(), QSize(6, 48));
    // The ramp's ends need not be pure: it starts at 248, not 255, and the small image stops at 1.
    EXPECT_EQ(qRed(ramp.pixel(0, 0)), 248);
    EXPECT_EQ(qRed(ramp.pixel(5, 47)), 1);
    const QImage& big = BrightnessSlider::Image(BrightnessSlider::Kind::NonBinaryBig);
    ASSERT_EQ(big.size(), QSize(6, 72));
    EXPECT_EQ(qGreen(big.pixel(3, 71)), 0);
    const QImage& binary = BrightnessSlider::Image(BrightnessSlider::Kind::Binary);
    // The binary image switches at half its 48 rows.
    EXPECT_EQ(binary.pixel(0, 23), qRgb(255, 255, 255));
    EXPECT_EQ(binary.pixel(0, 24), qRgb(0, 0, 0));
}

TEST(TrackStackGeometryTest, ZoomIsHeldBetweenSevenHalvingsAndSevenDoublings) {
    // The limits are 2400 x 128 = 307200 and 2400 / 128 = 18.75; values between them pass
    // unchanged.
    EXPECT_EQ(TrackStackGeometry::ClampZoom(400000), 307200.0f);
    EXPECT_EQ(TrackStackGeometry::ClampZoom(10), 18.75f);
    EXPECT_EQ(TrackStackGeometry::ClampZoom(2400), 2400.0f);
}
