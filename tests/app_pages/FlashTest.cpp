/*
 * Checks the form and spread of generated serial numbers, then the identity that is programmed
 * into the adapter. A recording API supplies chosen answers and keeps the strings it was given,
 * while the last test goes through the real library with no adapter open.
 */
#include "app/core/base/KVSerialNumber.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVFlash.h"
#include "testkit/link/ProgrammingApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace kvapp;

namespace {

TEST(SerialNumber, IsKVAndSevenUpperCaseHexDigitsFromEveryDigit) {
    std::set<QChar> seen;
    std::set<QString> serials;
    for (int i = 0; i < 500; ++i) {
        const QString serial = KVSerialNumber::GenerateSerialNumber();
        ASSERT_EQ(serial.size(), 9) << serial.toStdString();
        ASSERT_TRUE(serial.startsWith("KV")) << serial.toStdString();
        for (QChar c : serial.mid(2)) {
            ASSERT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c)) << serial.toStdString();
            seen.insert(c);
        }
        serials.insert(serial);
    }
    // 500 serials hold 3500 random digits, so a digit missing from the set means the generator
    // cannot produce it.
    EXPECT_EQ(seen.size(), 16u);
    // 16^7 numbers: calls in quick succession must not repeat one another.
    EXPECT_GE(serials.size(), 499u);
}

TEST(Flash, WritesTheKVLinkIdentityAndReportsTheLibrarysAnswer) {
    struct Case {
        int32_t answer;
        bool programmed;
    };
    // Every nonzero answer counts as success, -1 as well as 1; only 0 is a failure.
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{0, false}}) {
        testkit::ProgrammingApi api;
        api.result = c.answer;
        EXPECT_EQ(KVFlash::ReprogramLinkEEPROM(api), c.programmed) << c.answer;
        // Exactly one programming call per run. The assertion also guards the index below, and
        // each case has a fresh API, so nothing carries over.
        ASSERT_EQ(api.programmed.size(), 1u);
        const auto& identity = api.programmed[0];
        EXPECT_EQ(identity[0], "KVLink");
        EXPECT_EQ(identity[1], "Corvane Engineering");
        EXPECT_EQ(identity[2], "KV");
        EXPECT_EQ(identity[3].size(), 9u);
        EXPECT_EQ(identity[3].substr(0, 2), "KV");
    }
}

TEST(Flash, FailsThroughTheRealLibraryWithNoAdapterOpen) {
    KVLibBinding library(nullptr, std::getenv("KVLINK_OUT_DIR"));
    EXPECT_FALSE(KVFlash::ReprogramLinkEEPROM(library));
}

} // namespace
