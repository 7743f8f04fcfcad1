/*
 * Checks the serial numbers made for a KVLink and the identity written to its EEPROM. Scripted
 * draws make the expected text exact, while the system source is tested for spread and for not
 * repeating. The flash tests feed such draws through KVFlash into a recording API, then call the
 * real library with no adapter open.
 */
#include "app/core/base/system/SystemRandom.h"
#include "app/core/base/values/KVSerialNumber.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVFlash.h"
#include "testkit/link/ProgrammingApi.h"
#include "testkit/random/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace app;

namespace {

TEST(SerialNumber, IsKVAndSevenUpperCaseHexDigitsFromEveryDigit) {
    SystemRandom random;
    std::set<QChar> seen;
    std::set<QString> serials;
    for (int i = 0; i < 500; ++i) {
        const QString serial = KVSerialNumber::GenerateSerialNumber(random);
        ASSERT_EQ(serial.size(), 9) << serial.toStdString();
        ASSERT_TRUE(serial.startsWith("KV")) << serial.toStdString();
        for (QChar c : serial.mid(2)) {
            ASSERT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c)) << serial.toStdString();
            seen.insert(c);
        }
        serials.insert(serial);
    }
    // 500 serials give 3500 digits, so a missing digit value points to a biased source and not to
    // chance.
    EXPECT_EQ(seen.size(), 16u);
    // 16^7 numbers: calls in quick succession must not repeat one another.
    EXPECT_GE(serials.size(), 499u);
}

TEST(SerialNumber, DigitsFollowTheDrawsInOrder) {
    testkit::ScriptedRandom random({0, 15, 10, 1, 9, 12, 5});
    // Each draw becomes one hex digit: 15 gives F, 10 gives A and 12 gives C.
    EXPECT_EQ(KVSerialNumber::GenerateSerialNumber(random), "KV0FA19C5");
    EXPECT_EQ(random.bounds, std::vector<uint32_t>(7, 16));
}

TEST(SerialNumber, TwoSystemSourcesMadeTogetherDrawDifferently) {
    SystemRandom first, second;
    // Two serials from each source are joined, so that equal results by chance are practically
    // impossible.
    EXPECT_NE(KVSerialNumber::GenerateSerialNumber(first) + KVSerialNumber::GenerateSerialNumber(first),
              KVSerialNumber::GenerateSerialNumber(second) + KVSerialNumber::GenerateSerialNumber(second));
}

TEST(Flash, WritesTheKVLinkIdentityAndReportsTheLibrarysAnswer) {
    struct Case {
        int32_t answer;
        bool programmed;
    };
    // Both -1 and 1 count as success; 0 means failure.
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{0, false}}) {
        testkit::ProgrammingApi api;
        // Made anew for each case, since one serial uses up all seven draws.
        testkit::ScriptedRandom random({1, 2, 3, 4, 5, 6, 14});
        api.result = c.answer;
        EXPECT_EQ(KVFlash::ReprogramLinkEEPROM(api, random), c.programmed) << c.answer;
        // Holds for the failing answer too: the write is not repeated.
        ASSERT_EQ(api.programmed.size(), 1u);
        const auto& identity = api.programmed[0];
        EXPECT_EQ(identity[0], "KVLink");
        EXPECT_EQ(identity[1], "Corvane Engineering");
        EXPECT_EQ(identity[2], "KV");
        EXPECT_EQ(identity[3], "KV123456E");
    }
}

TEST(Flash, FailsThroughTheRealLibraryWithNoAdapterOpen) {
    KVLibBinding library(nullptr, std::getenv("KVLINK_OUT_DIR"));
    SystemRandom random;
    EXPECT_FALSE(KVFlash::ReprogramLinkEEPROM(library, random));
}

} // namespace
