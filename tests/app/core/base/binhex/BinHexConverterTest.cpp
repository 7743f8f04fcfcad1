/*
 * Checks four converters between byte arrays and editable text: ANSI, binary, hex and unsigned
 * integers. One test runs a table of matching bytes and text through both directions and the
 * validity check. The other shows that reading text and judging it are separate: ToBytes gets
 * bytes from text that IsValid refuses.
 */
#include "app/core/base/binhex/BinHexTextBoxASCIIConverter.h"
#include "app/core/base/binhex/BinHexTextBoxBinaryConverter.h"
#include "app/core/base/binhex/BinHexTextBoxHexConverter.h"
#include "app/core/base/binhex/BinHexTextBoxUInt8Converter.h"
#include "app/core/base/values/KVLib.h"

#include <gtest/gtest.h>

#include <memory>

using namespace app;

namespace {

struct ConverterCase {
    // Held through the interface so that one table can mix the four converter types.
    std::shared_ptr<IBinHexTextBoxConverter> converter;
    ByteArray bytes;
    QString text;
};

TEST(BinHexConverters, ConvertersRoundTrip) {
    auto ansi = std::make_shared<BinHexTextBoxASCIIConverter>();
    auto bin = std::make_shared<BinHexTextBoxBinaryConverter>();
    auto hex = std::make_shared<BinHexTextBoxHexConverter>();
    auto u8 = std::make_shared<BinHexTextBoxUInt8Converter>();
    // Binary text drops the leading zeros of the first byte only: 5 gives "101", while 0x80, 0x01
    // gives sixteen digits because the second byte is written in full.
    const ConverterCase cases[] = {
        {ansi, ByteArray(), ""},
        {ansi, ByteArray::FromBytes({'A', 0xE9, ' ', 0xFF}), QString::fromUtf8("A\u00e9 \u00ff")},
        {bin, ByteArray(), ""},
        {bin, ByteArray::FromBytes({5}), "101"},
        {bin, ByteArray::FromBytes({0x80, 0x01}), "1000000000000001"},
        {hex, ByteArray(), ""},
        {hex, ByteArray::FromBytes({0x0A, 0xFF, 0x00}), "0AFF00"},
        {u8, ByteArray(), ""},
        {u8, ByteArray::FromBytes({0, 7, 255}), "0 7 255"},
    };
    for (const ConverterCase& c : cases) {
        const std::string label = c.converter->Name().toStdString() + " '" + c.text.toStdString() + "'";
        EXPECT_EQ(c.converter->FromBytes(c.bytes), c.text) << label;
        // Text that a converter produces must also pass its own check.
        EXPECT_TRUE(c.converter->IsValid(c.text)) << label;
        EXPECT_TRUE(KVLib::ByteArraysEqual(c.converter->ToBytes(c.text), c.bytes)) << label;
    }
    EXPECT_EQ(ansi->Name(), "ANSI");
    EXPECT_EQ(bin->Name(), "Binary");
    EXPECT_EQ(hex->Name(), "Hex");
    EXPECT_EQ(u8->Name(), "Integer (U8)");
}

TEST(BinHexConverters, ConvertersReadLenientlyAndJudgeStrictly) {
    BinHexTextBoxBinaryConverter bin;
    BinHexTextBoxHexConverter hex;
    BinHexTextBoxUInt8Converter u8;
    BinHexTextBoxASCIIConverter ansi;
    // A single zero byte shows as the empty text in binary.
    EXPECT_EQ(bin.FromBytes(ByteArray::FromBytes({0})), "");
    // Short binary text is filled on the left; a tail after full groups is not read.
    EXPECT_TRUE(KVLib::ByteArraysEqual(bin.ToBytes("11"), ByteArray::FromBytes({3})));
    // The first eight digits, 00000010, give 2, and the remaining "11" is dropped.
    EXPECT_TRUE(KVLib::ByteArraysEqual(bin.ToBytes("0000001011"), ByteArray::FromBytes({2})));
    // Lowercase digits are read, and the third digit has no partner, so only 0xAB results.
    EXPECT_TRUE(KVLib::ByteArraysEqual(hex.ToBytes("abc"), ByteArray::FromBytes({0xAB})));
    // Runs of spaces count as one separator, and spaces at either end add no bytes.
    EXPECT_TRUE(KVLib::ByteArraysEqual(u8.ToBytes("  1   22 "), ByteArray::FromBytes({1, 22})));
    EXPECT_TRUE(KVLib::ByteArraysEqual(u8.ToBytes("   "), ByteArray()));

    struct Rejection {
        const IBinHexTextBoxConverter& converter;
        QString text;
    };
    // Nine binary digits and three hex digits do not form whole bytes. 256 exceeds a byte, "0012"
    // is refused for its four digits although its value would fit, and U+20AC has no place in the
    // ANSI converter's text.
    const Rejection rejected[] = {
        {bin, "2"},  {bin, "101010101"}, {hex, "ABC"}, {hex, "0G"}, {hex, " 0"},
        {u8, "256"}, {u8, "0012"},       {u8, "1,2"},  {u8, "-1"},  {ansi, QString(QChar(0x20AC))},
    };
    for (const Rejection& r : rejected)
        EXPECT_FALSE(r.converter.IsValid(r.text))
            << r.converter.Name().toStdString() << " " << r.text.toStdString();
    EXPECT_TRUE(u8.IsValid("   "));
    // Leading zeros are accepted up to three digits, unlike the "0012" above.
    EXPECT_TRUE(u8.IsValid("007 255"));
    // Seven digits pass because a lone short group is allowed, while the nine digits above are
    // refused.
    EXPECT_TRUE(bin.IsValid("1111111"));
}

} // namespace
