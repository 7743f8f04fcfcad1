/*
 * Checks small value types and helpers: version comparison, three ways to reach a whole number,
 * generic arithmetic, and RGB colours. A broken precondition shows up as AbandonError, while a
 * zero divisor raises std::domain_error. The fixture attaches a recording UI to the static debug
 * layer around its tests; the rounding table runs without it. Blending colours sends halves to the
 * even neighbour as that table does, but attenuation drops the fraction.
 */
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/KVRgbValue.h"
#include "app/core/base/values/Rounding.h"
#include "app/core/base/values/Version.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace app;

namespace {

class SharedTypesTest : public ::testing::Test {
protected:
    void SetUp() override { KVDebug::Attach(&ui, nullptr); }
    void TearDown() override { KVDebug::Attach(nullptr, nullptr); }
    testkit::RecordingUi ui;
};

TEST_F(SharedTypesTest, VersionEqualsComparesBothPartsAndAssertsAnUnsetOther) {
    Version a, b;
    a.Initialize(1, 2);
    b.Initialize(1, 2);
    EXPECT_TRUE(a.Equals(&b));
    // Changes the second part alone, then the first part alone, so a comparison that skips either
    // one fails.
    b.Initialize(1, 3);
    EXPECT_FALSE(a.Equals(&b));
    b.Initialize(2, 2);
    EXPECT_FALSE(a.Equals(&b));
    // A null other version is a broken precondition, not merely "not equal".
    EXPECT_THROW(a.Equals(nullptr), AbandonError);
}

// Int goes down and Fix goes toward zero, so they part ways on negative fractions: -2.5 gives -3
// and -2, while Round gives the even -2.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double x, round, floor, fix;
    };
    const Case cases[] = {
        {0.5, 0, 0, 0},     {1.5, 2, 1, 1},    {2.5, 2, 2, 2},     {-0.5, 0, -1, 0},   {-1.5, -2, -2, -1},
        {-2.5, -2, -3, -2}, {2.4999, 2, 2, 2}, {76.5, 76, 76, 76}, {-7.2, -7, -8, -7}, {3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rounding::Round(c.x), c.round) << c.x;
        EXPECT_EQ(Rounding::Int(c.x), c.floor) << c.x;
        EXPECT_EQ(Rounding::Fix(c.x), c.fix) << c.x;
    }
}

TEST_F(SharedTypesTest, MathHelpersKeepTheirArgumentsKinds) {
    auto m = KVMath::Min(3, 3.0);
    // Mixed int and double arguments give a double even when the int could be returned; this is
    // checked at compile time.
    static_assert(std::is_same_v<decltype(m), double>);
    EXPECT_EQ(KVMath::Max(2, 2), 2);
    EXPECT_EQ(KVMath::Clamp(150, 0, 100), 100);
    EXPECT_EQ(KVMath::Clamp(-5, 0, 100), 0);
    auto c = KVMath::Clamp(42, 0, 100);
    static_assert(std::is_same_v<decltype(c), int>);
    EXPECT_EQ(c, 42);
    EXPECT_EQ(KVMath::Clamp(5, 10, 1), 1); // low above high gives high
    EXPECT_EQ(KVMath::Floor(-1.5), -2.0);
    EXPECT_EQ(KVMath::Ceiling(-1.5), -1.0);
    EXPECT_EQ(KVMath::Ceiling(2), 2);
    EXPECT_TRUE(KVMath::InRange(255, 0, 255));
    EXPECT_FALSE(KVMath::InRange(256, 0, 255));
    // Ranges include both ends, so sharing the single value 10 counts as overlap.
    EXPECT_TRUE(KVMath::RangesOverlap(0, 10, 10, 20));
    EXPECT_FALSE(KVMath::RangesOverlap(0, 9, 10, 20));
    int32_t a = 1, b = 2;
    KVMath::Swap(a, b);
    EXPECT_EQ(a * 10 + b, 21);
}

TEST_F(SharedTypesTest, LerpAndPositiveModAreSafe) {
    // The factor is not limited to 0..1: 10 + (20 - 10) * 2 is 30.
    EXPECT_EQ(KVMath::Lerp(10, 20, 2), 30);
    EXPECT_DOUBLE_EQ(KVMath::Lerp(0, 10, 0.25), 2.5);
    // Integer operands cannot overflow.
    EXPECT_EQ(KVMath::Lerp(INT32_MIN, INT32_MAX, 2), int64_t{INT32_MAX} * 2 - INT32_MIN);
    EXPECT_NEAR(KVMath::PositiveMod(7, 3), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(KVMath::PositiveMod(7.5, 2.5), 0.0);
    // Neither 0.3 nor 0.1 is exact in binary, so the remainder may land near 0 or just under 0.1;
    // the test fixes the upper bound alone.
    EXPECT_LE(KVMath::PositiveMod(0.3, 0.1), 0.1);
    EXPECT_THROW(KVMath::PositiveMod(-1, 3), AbandonError);
    EXPECT_THROW(KVMath::PositiveMod(1, 0), std::domain_error);
}

// The percentage is held to 0..100, then scaled to 255 with the fraction dropped: 1 gives 2.55 and
// so 2, 50 gives 127.5 and so 127. Thus 101 acts like 100 and -10 like 0.
TEST_F(SharedTypesTest, AttenuationLevels) {
    const std::pair<int, int> levels[] = {{0, 0},    {1, 2},    {2, 5},    {10, 25},   {20, 51},   {50, 127},
                                          {60, 153}, {80, 204}, {99, 252}, {100, 255}, {101, 255}, {-10, 0}};
    const KVRgbValue white(255, 255, 255);
    for (auto [percent, level] : levels) {
        EXPECT_EQ(KVRgbValue::AttenuationLevel(percent), level) << percent;
        EXPECT_EQ(white.Attenuate(percent), KVRgbValue(level, level, level)) << percent;
    }
    const KVRgbValue colour(12, 200, 77);
    EXPECT_EQ(colour.Attenuate(100), colour);
    EXPECT_EQ(colour.Attenuate(-10), KVRgbValue());
}

TEST_F(SharedTypesTest, ColourArithmeticRoundsAndLimits) {
    const KVRgbValue black, white(255, 255, 255);
    EXPECT_EQ(black.BlendWith(white, 0.3), KVRgbValue(76, 76, 76)); // 76.5 goes to the even 76
    EXPECT_EQ(black.BlendWith(white, 0), black);
    EXPECT_EQ(black.BlendWith(white, 1), white);
    // Multiply treats 255 as one: 255 * 128 / 255 is 128, and a zero channel stays zero.
    EXPECT_EQ(KVRgbValue(255, 128, 0).Multiply(KVRgbValue(128, 255, 255)), KVRgbValue(128, 128, 0));
    KVRgbValue c;
    // Red sits in the lowest byte of the packed colour, so 0x11 is red and 0x33 is blue.
    c.FromColor(0x00332211);
    EXPECT_EQ(c, KVRgbValue(0x11, 0x22, 0x33));
    EXPECT_EQ(c.Value(), 0x00332211u);
    // Channels are limited when packed: 300 becomes 255 and -4 becomes 0.
    EXPECT_EQ(KVRgbValue(300, -4, 255).Value(), 0x00FF00FFu);
    // Channels far outside 0..255 neither overflow nor wrap.
    const KVRgbValue huge(INT32_MAX, INT32_MAX, INT32_MIN);
    // The third channel is the product of two negatives, hence positive, and is held at INT32_MAX
    // like the others.
    EXPECT_EQ(huge.Multiply(huge), KVRgbValue(INT32_MAX, INT32_MAX, INT32_MAX));
    EXPECT_EQ(huge.BlendWith(huge, 2.0).Value(), 0x0000FFFFu);
}

} // namespace
