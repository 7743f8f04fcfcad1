// The light program's rule for the settings boxes' texts.

#include "app/light/LightProgram.h"

#include <gtest/gtest.h>

namespace {

// What a settings box records and what SetData stores from the same text.
TEST(ReadSettingTest, LeadingNumberHeldToTheRangeAndRoundedHalvesToEven) {
    const struct {
        const char* text;
        int32_t low, high, value;
    } cases[] = {
        {"300", 10, 250, 250}, {"abc", 10, 250, 10}, {"", 0, 100, 0},           {"42.5", 0, 100, 42},
        {"43.5", 0, 100, 44},  {"  7mA", 0, 100, 7}, {"-5", 0, 100, 0},         {"1e9", 800, 2200, 2200},
        {"12,5", 0, 100, 12},  {"99.4", 0, 100, 99}, {"1500", 800, 2200, 1500}, {"2 00", 10, 250, 200},
        {"1 2.5", 0, 100, 12}, {"- 5", 0, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::LightProgram::ReadSetting(QString::fromLatin1(c.text), {c.low, c.high}), c.value);
    }
}

} // namespace
