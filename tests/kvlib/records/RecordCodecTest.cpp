/*
 * Pins the byte layout that EncodeLine writes and DecodeLine reads, the way ParseBody splits a
 * body into blobs, and the way RecordLine grows while keeping its encoded size right. Line and
 * Args convert between plain vectors of UTF-16 strings and a RecordLine, so a table row can set
 * arguments beside bytes. For damaged input the rows fix the exact result, not just the absence of
 * a crash.
 */
#include "kvlib/bytes/ByteWriter.h"
#include "kvlib/records/RecordFileCodec.h"
#include "kvlib/records/RecordLine.h"

#include "testkit/bytes/TestBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kvlib;
using testkit::bytes::Bytes;
using testkit::bytes::Vec;

namespace {

RecordLine Line(const std::vector<std::u16string>& args) {
    RecordLine line;
    for (const auto& a : args)
        EXPECT_TRUE(line.Append(a));
    return line;
}

std::vector<std::u16string> Args(const RecordLine& line) {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < line.ArgCount(); ++i)
        out.emplace_back(line.Arg(i));
    return out;
}

} // namespace

TEST(RecordCodec, EncodesAndDecodesTheDocumentedLines) {
    struct Case {
        const char* what;
        std::vector<std::u16string> args;
        std::vector<uint8_t> bytes;
    };
    const std::u16string long255(255, u'z');
    // 0xFF in the count byte announces a four-byte count, low byte first, so 255 is the smallest
    // count that needs the long form: FF, then FF 00 00 00, then mode 0.
    std::vector<uint8_t> longBytes = {0xFF, 0xFF, 0, 0, 0, 0};
    longBytes.insert(longBytes.end(), 255, 'z');
    // An argument is a count, a mode byte and its units. One unit above 0xFF makes the whole
    // argument wide, two bytes a unit with the high byte first, so the 'a' beside U+20AC becomes
    // 00 61. An empty argument still takes two bytes.
    const Case cases[] = {
        {"letter and empty", {u"A", u""}, {0x01, 0x00, 0x41, 0x00, 0x00}},
        {"U+0100", {u"\u0100"}, {0x01, 0x01, 0x01, 0x00}},
        {"U+00FF", {u"\u00ff"}, {0x01, 0x00, 0xFF}},
        {"mixed widths", {u"a\u20acb"}, {0x03, 0x01, 0x00, 0x61, 0x20, 0xAC, 0x00, 0x62}},
        {"embedded zero", {std::u16string(u"a\0b", 3)}, {0x03, 0x00, 0x61, 0x00, 0x62}},
        {"no arguments", {}, {}},
        {"long count", {long255}, longBytes},
    };
    for (const auto& c : cases) {
        RecordLine line = Line(c.args);
        EXPECT_EQ(Vec(EncodeLine(line)), c.bytes) << c.what;
        EXPECT_EQ(line.EncodedSize(), c.bytes.size()) << c.what;
        EXPECT_EQ(Args(DecodeLine(Bytes(c.bytes))), c.args) << c.what;
    }
    // In the body the two-argument line is one blob.
    ByteBuffer body;
    ByteWriter(body).WriteBlob(EncodeLine(Line({u"A", u""})));
    EXPECT_EQ(Vec(body), (std::vector<uint8_t>{0x05, 0x01, 0x00, 0x41, 0x00, 0x00}));
}

TEST(RecordCodec, DecodingDamagedLinesStaysWithinTheLine) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::u16string> args;
    };
    // The two long counts lie on either side of the limit: 0x0FFFFFFF is still read and cut to the
    // line's 8 bytes, while 0x10000000 ends the line with an empty argument.
    const Case cases[] = {
        // Only bit 0 of the mode byte counts.
        {"mode bits", {0x01, 0xFE, 0x41, 0x01, 0x03, 0x01, 0x00}, {u"A", u"\u0100"}},
        // Missing bytes read as zeros, but a count far beyond the line gets no
        // more units than the line has bytes.
        {"huge count",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x41, 0x42},
         {std::u16string(u"AB\0\0\0\0\0\0", 8)}},
        {"wide half unit", {0x02, 0x01, 0x12, 0x34, 0x56}, {u"\u1234\u5600"}},
        {"count without mode", {0x02}, {std::u16string(1, u'\0')}},
        // A count at the length limit is corrupt: the line ends there.
        {"length limit", {0xFF, 0x00, 0x00, 0x00, 0x10, 0x00, 0x41}, {u""}},
        {"stops after fault", {0x01, 0x00, 0x41, 0x05, 0x00, 0x42}, {u"A", std::u16string(u"B\0\0\0\0", 5)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Args(DecodeLine(Bytes(c.bytes))), c.args) << c.what;
}

TEST(RecordCodec, ParseBodyCountsLinesAndFlagsOverruns) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int code;
        uint32_t lines;
    };
    // The line at fault is counted too. In the overrun row the first blob takes four bytes, then a
    // length of 9 has one byte left, which gives code 3 and two lines.
    const Case cases[] = {
        {"empty body", {}, 0, 0},
        {"two lines", {0x03, 0x01, 0x00, 0x41, 0x00}, 0, 2},
        {"blob overruns the body", {0x03, 0x01, 0x00, 0x41, 0x09, 0x01}, 3, 2},
        {"length at the limit", {0x00, 0xFF, 0x00, 0x00, 0x00, 0x10}, 3, 2},
        {"length field cut", {0x00, 0xFF, 0x01}, 3, 2},
    };
    for (const auto& c : cases) {
        ParsedBody parsed = ParseBody(Bytes(c.body));
        EXPECT_EQ(parsed.code, c.code) << c.what;
        EXPECT_EQ(parsed.lines, c.lines) << c.what;
    }
}

TEST(RecordLine, SetGrowsReplacesAndRefusesWhatCannotBeSaved) {
    RecordLine line;
    EXPECT_TRUE(line.Set(3, u"x"));
    EXPECT_EQ(Args(line), (std::vector<std::u16string>{u"", u"", u"", u"x"}));
    // Index 1 grows and later shrinks to nothing, so the text behind it has to move both ways
    // without disturbing index 3.
    EXPECT_TRUE(line.Set(1, u"\u0100long"));
    EXPECT_TRUE(line.Set(3, u"y"));
    EXPECT_TRUE(line.Set(0, u"z"));
    EXPECT_TRUE(line.Set(1, u""));
    EXPECT_EQ(Args(line), (std::vector<std::u16string>{u"z", u"", u"", u"y"}));
    EXPECT_EQ(line.EncodedSize(), EncodeLine(line).Size());

    // An index whose empty arguments alone would overflow a file is refused
    // before anything is reserved.
    EXPECT_FALSE(line.Set(0x7FFFFFFF, u"x"));
    // This index needs kMaxEncodedSize / 2 + 1 arguments, which at two bytes for an empty one is
    // just past the maximum.
    EXPECT_FALSE(line.Set(static_cast<uint32_t>(RecordLine::kMaxEncodedSize / 2), u""));
    EXPECT_EQ(line.ArgCount(), 4u);
    line.Clear();
    EXPECT_EQ(line.ArgCount(), 0u);
    EXPECT_EQ(line.EncodedSize(), 0u);
}
