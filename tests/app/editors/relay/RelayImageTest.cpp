/*
 * Checks the translation between relay settings and the seven device bytes, and the access to
 * settings by index and name. Percentages are scaled to 0..255 and back, and each switch takes a
 * byte of its own. The functions need no device or document, so the tests call them directly.
 */
#include "app/editors/relay/KVRelayImage.h"
#include "app/editors/relay/KVRelaySettings.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

KVBuffer Image(std::initializer_list<uint8_t> bytes) {
    KVBuffer image;
    for (uint8_t b : bytes)
        image.Append(b);
    return image;
}

TEST(RelayImage, TheDefaultsAndEverySettingLandInTheirBytes) {
    EXPECT_EQ(KVRelayImage::Encode(KVRelaySettings()).ToString(), "127 0 1 0 1 0 0");

    KVRelaySettings s;
    s.tripPoint = 100;
    s.hysteresis = 10;
    s.indicatorOn = {false, true};
    s.relayOn = {false, true, true};
    // Every setting here differs from its default. In order the bytes are trip point, hysteresis,
    // two LED states and three relay states.
    EXPECT_EQ(KVRelayImage::Encode(s).ToString(), "255 25 0 1 0 1 1");
}

// 10, 50 and 90 percent are the telling rows: an exact 2.55 would give 25.5, 127.5 and 229.5,
// which round to 26, 128 and 230, each one too high.
TEST(RelayImage, PercentagesScaleByTheSinglePrecisionFactor) {
    // The single-precision 2.55 keeps the products of these off the half.
    const struct {
        int32_t percent;
        uint8_t byte;
    } cases[] = {{0, 0},
                 {10, 25},
                 {30, 76},
                 {50, 127},
                 {70, 178},
                 {90, 229},
                 {100, 255},
                 // Only a hand-made document holds these: held, not wrapped.
                 {101, 255},
                 {150, 255},
                 {-5, 0},
                 {INT32_MIN, 0},
                 {INT32_MAX, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(KVRelayImage::PercentToByte(c.percent), c.byte);
    }
}

// One percent spans about 2.55 byte steps, so rounding to a whole byte shifts the value by less
// than half a percent: 50 becomes 127, which is 49.8 percent and rounds back to 50.
TEST(RelayImage, EveryPercentageReadsBackAsItself) {
    for (int32_t percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(KVRelayImage::ByteToPercent(KVRelayImage::PercentToByte(percent)), percent) << percent;
}

TEST(RelayImage, OnlyAOneReadsAsOn) {
    const KVRelaySettings twos = KVRelayImage::Decode(Image({255, 255, 2, 2, 2, 2, 2}));
    EXPECT_EQ(twos.tripPoint, 100);
    EXPECT_EQ(twos.hysteresis, 100);
    EXPECT_EQ(twos.indicatorOn, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(twos.relayOn, (std::array<bool, 3>{false, false, false}));

    // 3 divided by 2.55 is about 1.18, which reads as 1 percent.
    const KVRelaySettings ones = KVRelayImage::Decode(Image({25, 3, 1, 0, 0, 1, 1}));
    EXPECT_EQ(ones.tripPoint, 10);
    EXPECT_EQ(ones.hysteresis, 1);
    EXPECT_EQ(ones.indicatorOn, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(ones.relayOn, (std::array<bool, 3>{false, true, true}));
}

// The rows share one settings object, so their order matters. Numbers are read from the start of
// the text and what follows is ignored, so "13.5xyz" gives 14. An unknown name or index returns
// false, changes nothing and reads back as empty text.
TEST(RelaySettings, SettingsByIndexAndName) {
    KVRelaySettings s;
    const struct {
        int32_t index;
        const char* name;
        const char* text;  // stored
        const char* reads; // then read back
        bool known;
    } cases[] = {
        {0, "Trip Point", "65", "65", true},
        {0, "Trip Point", "12.5", "12", true}, // halves to even
        {0, "Trip Point", "13.5xyz", "14", true},
        {0, "Trip Point", "abc", "0", true},
        {0, "Hysteresis", "7", "7", true},
        {1, "Indicator", "ON", "ON", true},
        {1, "Indicator", "on", "", true}, // only "ON" is on
        {2, "Relay", "ON", "ON", true},
        {2, "Relay", "", "", true},
        {2, "Indicator", "ON", "", false}, // the LED has no loss-of-signal state
        {3, "Relay", "ON", "", false},
        {-1, "Relay", "ON", "", false},
        {0, "Colour", "ON", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        const KVRelaySettings before = s;
        EXPECT_EQ(s.SetData(c.index, c.name, c.text), c.known);
        EXPECT_EQ(s.Data(c.index, c.name), c.reads);
        if (!c.known) {
            EXPECT_EQ(s, before);
        }
    }
    EXPECT_EQ(s.relayOn, (std::array<bool, 3>{true, false, false})); // index 2 was switched on, then off
}

} // namespace
