/*
 * Checks the link's framing in both directions against literal wire bytes. Bodies are encoded into
 * checksummed, escaped frames between 0x7E flags, and wires are fed to the decoder one byte at a
 * time. Small helpers convert between plain vectors and the library's buffers, so a table case is
 * just byte lists. The decoding helper takes a body as soon as the decoder reports it complete,
 * then resets the decoder before the next byte.
 */
#include "kvlib/link/LinkFrame.h"
#include "kvlib/link/FrameDecoder.h"
#include "kvlib/link/Packet.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvlib;

namespace {

using Bytes = std::vector<uint8_t>;

ByteBuffer Buffer(const Bytes& v) {
    ByteBuffer b;
    b.AppendBytes(v.data(), static_cast<uint32_t>(v.size()));
    return b;
}

Bytes Vec(const ByteBuffer& b) {
    return {b.Data(), b.Data() + b.Size()};
}

Bytes Encode(const Bytes& body) {
    ByteBuffer frame;
    EXPECT_TRUE(EncodeFrame(Buffer(body), frame));
    return Vec(frame);
}

// Feeds bytes and returns every complete body, taking each as the link does.
std::vector<Bytes> Decode(const Bytes& wire) {
    FrameDecoder d;
    std::vector<Bytes> bodies;
    for (uint8_t b : wire) {
        d.Feed(b);
        if (d.IsComplete()) {
            bodies.push_back(Vec(d.Body()));
            d.Reset();
        }
    }
    return bodies;
}

} // namespace

TEST(LinkFrame, EncodesTheWireExamples) {
    struct Case {
        Bytes body;
        Bytes frame;
    };
    // For the body 0x7F the checksum starts at 1, is rotated left by 3 to 8, and 8 ^ 0x7F gives
    // 0x77. An escaped byte goes out as 0x7D followed by the byte ^ 0x20, so 0x7F becomes 7D 5F.
    const Case cases[] = {
        {{0x7F}, {0x7E, 0x7D, 0x5F, 0x77, 0x7E}},
        {{0x01}, {0x7E, 0x01, 0x09, 0x7E}},
        {{0x00}, {0x7E, 0x00, 0x08, 0x7E}},
        {{0xD0, 0x10, 0x00, 0x08}, {0x7E, 0xD0, 0x10, 0x00, 0x08, 0xBD, 0x7E}},
        {{118}, {0x7E, 118, 0x7D, 0x5E, 0x7E}}, // checksum 0x7E is stuffed
        {{0x7D, 0xAA, 0xFF}, {0x7E, 0x7D, 0x5D, 0x7D, 0x8A, 0x7D, 0xDF, 0xF7, 0x7E}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.body), c.frame);
        EXPECT_EQ(Decode(c.frame), std::vector<Bytes>{c.body});
    }
}

TEST(LinkFrame, ChecksumStartsAtOne) {
    EXPECT_EQ(FrameChecksum(nullptr, 0), 1);
    const uint8_t body[] = {0x7D, 0xAA, 0xFF};
    // Recomputes the checksum independently of the library. The shifts work on int, so the cast
    // back to eight bits is what makes them a rotation.
    uint8_t expected = 1;
    for (uint8_t b : body)
        expected = static_cast<uint8_t>(((expected << 3) | (expected >> 5)) ^ b);
    EXPECT_EQ(FrameChecksum(body, 3), expected);
}

TEST(FrameDecoder, HandlesNoiseAndBadFrames) {
    struct Case {
        const char* what;
        Bytes wire;
        std::vector<Bytes> bodies;
    };
    // The checksum of an empty body is the start value 1, so 7E 01 7E is a valid frame and must
    // yield one empty body, not none.
    const Case cases[] = {
        {"double flag absorbs as a start", {0x7E, 0x7E, 0x01, 0x09, 0x7E}, {{0x01}}},
        {"raw AA and FF inside are dropped", {0x7E, 0xAA, 0x01, 0xFF, 0x09, 0xAA, 0x7E}, {{0x01}}},
        {"escape before closing flag drops",
         {0x7E, 0x01, 0x09, 0x7D, 0x7E, 0x7E, 0x00, 0x08, 0x7E},
         {{0x00}}},
        {"wrong checksum drops, then resyncs", {0x7E, 0x01, 0x0A, 0x7E, 0x7E, 0x00, 0x08, 0x7E}, {{0x00}}},
        {"bytes outside a frame are ignored", {0x01, 0xAA, 0x09, 0x7E, 0x01, 0x09, 0x7E}, {{0x01}}},
        {"checksum-only frame is an empty body", {0x7E, 0x01, 0x7E}, {{}}},
        {"back-to-back frames", {0x7E, 0x01, 0x09, 0x7E, 0x7E, 0x00, 0x08, 0x7E}, {{0x01}, {0x00}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.wire), c.bodies) << c.what;
}

TEST(FrameDecoder, WrongChecksumLeavesDecoderOutsideAFrame) {
    FrameDecoder d;
    // The body 01 needs checksum 09, so 0A is wrong. The closing flag ends the bad frame without
    // opening another.
    for (uint8_t b : Bytes{0x7E, 0x01, 0x0A, 0x7E})
        d.Feed(b);
    EXPECT_FALSE(d.IsComplete());
    EXPECT_FALSE(d.InFrame());
}

TEST(FrameDecoder, EndlessFrameIsBounded) {
    FrameDecoder d;
    d.Feed(0x7E);
    // 0x01 is no flag, so the frame stays open while ten bytes more than the limit arrive.
    for (uint32_t i = 0; i < FrameDecoder::kMaxBody + 10; ++i)
        d.Feed(0x01);
    EXPECT_LE(d.Body().Size(), FrameDecoder::kMaxBody);
}

TEST(Packet, SerializeAndParse) {
    Packet p;
    p.channel = 0xD0;
    p.payload = Buffer({0x10, 0x00, 0x08});
    EXPECT_EQ(Vec(p.Serialize()), (Bytes{0xD0, 0x10, 0x00, 0x08}));
    Packet q;
    EXPECT_TRUE(q.Parse(p.Serialize()));
    EXPECT_EQ(q.channel, 0xD0);
    EXPECT_EQ(Vec(q.payload), (Bytes{0x10, 0x00, 0x08}));
    // An empty buffer lacks even the channel byte, so parsing must fail.
    EXPECT_FALSE(q.Parse(ByteBuffer()));
}
