/*
 * Checks helper functions that read a number from loose text, test characters against a set,
 * compare byte arrays, blend colours and convert hex. The number reader takes its locale from the
 * process default, so its table switches that default row by row and the fixture puts the C locale
 * back. The fixture also attaches a recording UI to the debug layer, and the hex test counts its
 * message boxes to tell the asserting calls from the quiet ones.
 */
#include "app/core/base/binhex/BinHexTextBoxUInt8Converter.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "testkit/ui/RecordingUi.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace app;

namespace {

class KVLibFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { KVDebug::Attach(&ui, nullptr); }
    void TearDown() override {
        KVDebug::Attach(nullptr, nullptr);
        // The SafeCDbl table ends on a German row, so without this reset later tests in the same
        // process would run with a decimal comma.
        QLocale::setDefault(QLocale::c());
    }
    testkit::RecordingUi ui;
};

// The whole text is tried in the default locale first, and if that fails the leading number is
// read with a point as separator. German "1,5" converts as a whole to 1.5, but "2,5 V" does not,
// and the fallback stops at the comma with 2.
TEST_F(KVLibFunctionsTest, SafeCDblFallsBackToTheLeadingNumber) {
    struct Case {
        QLocale locale;
        const char* text;
        double value;
    };
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {c, "12.5", 12.5},
        {c, " -3.25 ", -3.25},
        {c, "42abc", 42},
        {c, "abc", 0},
        {c, "", 0},
        {c, "1,5", 1},
        {c, "+7.5kg", 7.5},
        {c, "-.5x", -0.5},
        {c, "nan", 0},
        {c, "- 4", 0},
        {german, "1,5", 1.5},
        {german, "1.5", 1.5},
        {german, "2,5 V", 2},
        {german, "x1", 0},
        // The locale's conversion takes an exponent; the fallback reads digits and a point only.
        {c, "1e3", 1000},
        {c, "1e3x", 1},
        {c, "2.5E-1s", 2.5},
        {german, "1e3x", 1},
    };
    for (const Case& k : cases) {
        // SafeCDbl takes no locale argument, so the default has to be set before the call.
        QLocale::setDefault(k.locale);
        EXPECT_DOUBLE_EQ(KVLib::SafeCDbl(k.text), k.value) << k.locale.name().toStdString() << " " << k.text;
    }
}

TEST_F(KVLibFunctionsTest, ContainsOnlyChars) {
    // Empty text passes with any set, even an empty one, because no character breaks the rule.
    EXPECT_TRUE(KVLib::ContainsOnlyChars("", ""));
    EXPECT_TRUE(KVLib::ContainsOnlyChars("", "01"));
    EXPECT_TRUE(KVLib::ContainsOnlyChars("0110", "01"));
    EXPECT_FALSE(KVLib::ContainsOnlyChars("0120", "01"));
    EXPECT_FALSE(KVLib::ContainsOnlyChars("a", "A")); // case-sensitive
}

TEST_F(KVLibFunctionsTest, ByteArraysEqualComparesBoundsThenBytes) {
    struct Case {
        ByteArray a, b;
        bool equal;
    };
    // The lower bound is part of the value: the same four bytes starting at 0 and at 1 are
    // unequal.
    const Case cases[] = {
        {ByteArray::NoElements(), ByteArray::NoElements(), true},
        {ByteArray(0, {1, 2, 3, 4}), ByteArray(1, {1, 2, 3, 4}), false},
        {ByteArray(), ByteArray::FromBytes({0}), false}, // the empty value is not a zero byte at 1
        {ByteArray(), ByteArray(), true},
        {ByteArray::FromBytes({1, 2}), ByteArray::FromBytes({1, 2}), true},
        {ByteArray::FromBytes({1, 2}), ByteArray::FromBytes({1, 3}), false},
        {ByteArray::FromBytes({1, 2}), ByteArray::FromBytes({1, 2, 3}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(KVLib::ByteArraysEqual(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
}

TEST_F(KVLibFunctionsTest, BlendColorsMovesThirtyPercentTowardTheOther) {
    EXPECT_EQ(KVLib::BlendColors(0x00FFFFFF, 0x000000FF), 0x00B2B2FFu); // white toward red: 178.5 goes to 178
    // 30 percent of 255 is 76.5, which gives 76, or 0x4C, in all three channels.
    EXPECT_EQ(KVLib::BlendColors(0x00000000, 0x00FFFFFF), 0x004C4C4Cu);
}

TEST_F(KVLibFunctionsTest, HexFunctionsAssertButTheTryFormRejects) {
    EXPECT_EQ(KVLib::BytesToHex(ByteArray::FromBytes({1, 0xAB})), "01AB");
    EXPECT_TRUE(KVLib::ByteArraysEqual(KVLib::HexToBytes("01ab"), ByteArray::FromBytes({1, 0xAB})));
    EXPECT_THROW(KVLib::HexToBytes("A"), AbandonError);
    EXPECT_THROW(KVLib::HexToBytes("ZZ"), AbandonError);
    EXPECT_THROW(BinHexTextBoxUInt8Converter().ToBytes("300"), AbandonError);
    // Counted after the throwing calls above, so boxes they may have shown do not matter.
    const size_t boxes = ui.boxes.size();
    EXPECT_FALSE(KVLib::TryHexToBytes("A").has_value());
    // This text has an even length and fails on its prefix; "123" below has valid digits and fails
    // on its odd length.
    EXPECT_FALSE(KVLib::TryHexToBytes("0x12").has_value());
    EXPECT_FALSE(KVLib::TryHexToBytes("123").has_value());
    ASSERT_TRUE(KVLib::TryHexToBytes("FF00").has_value());
    // Empty text is valid input: it gives the empty array, not a missing result.
    EXPECT_TRUE(KVLib::ByteArraysEqual(*KVLib::TryHexToBytes(""), ByteArray()));
    EXPECT_EQ(ui.boxes.size(), boxes); // the try form shows no box
}

} // namespace
