/*
 * Checks a growable byte buffer together with the writer that appends to it and the reader that
 * walks it with a position and an error flag. Integers of variable length take one byte up to 254;
 * from 255 on, a 0xFF marker is followed by four bytes, lowest first. Blobs carry such an integer
 * as their length, so a damaged length is the main danger the reader tests cover. The flag stays
 * set once raised, and callers can read on and check it at the end.
 */
#include "kvlib/bytes/ByteBuffer.h"
#include "kvlib/bytes/ByteReader.h"
#include "kvlib/bytes/ByteWriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvlib;

namespace {

ByteBuffer Bytes(std::vector<uint8_t> v) {
    ByteBuffer b;
    b.AppendBytes(v.data(), static_cast<uint32_t>(v.size()));
    return b;
}

std::vector<uint8_t> Vec(const ByteBuffer& b) {
    return {b.Data(), b.Data() + b.Size()};
}

} // namespace

TEST(ByteBuffer, GrowsFromSixteenByDoubling) {
    ByteBuffer b;
    EXPECT_EQ(b.Capacity(), 0u);
    EXPECT_EQ(b.Data(), nullptr);
    std::vector<uint32_t> capacities;
    // 33 appends cross both growth steps: the 17th byte takes the capacity from 16 to 32, the 33rd
    // from 32 to 64.
    for (int i = 0; i < 33; ++i) {
        b.AppendByte(static_cast<uint8_t>(i));
        capacities.push_back(b.Capacity());
    }
    EXPECT_EQ(capacities[0], 16u);
    EXPECT_EQ(capacities[15], 16u);
    EXPECT_EQ(capacities[16], 32u); // 17 bytes
    EXPECT_EQ(capacities[32], 64u);
    for (uint32_t i = 0; i < 33; ++i)
        EXPECT_EQ(b[i], i);
}

TEST(ByteBuffer, EditingKeepsContentAndCapacity) {
    ByteBuffer b = Bytes({1, 2, 3, 4, 5});
    b.RemoveFront(2);
    EXPECT_EQ(Vec(b), (std::vector<uint8_t>{3, 4, 5}));
    b.AppendFill(0xAA, 3);
    b.AppendU16BE(0x1234);
    EXPECT_EQ(Vec(b), (std::vector<uint8_t>{3, 4, 5, 0xAA, 0xAA, 0xAA, 0x12, 0x34}));
    // The copy owns its bytes: clearing b below must not shorten it, and it then serves as the
    // source to refill b.
    ByteBuffer copy(b);
    b.Clear();
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_EQ(b.Capacity(), 16u);
    EXPECT_EQ(copy.Size(), 8u);
    b.Assign(copy);
    EXPECT_EQ(Vec(b), Vec(copy));
    EXPECT_TRUE(b.AppendBytes(nullptr, 0));
    b.RemoveFront(100); // more than the size empties it
    EXPECT_EQ(b.Size(), 0u);
}

TEST(ByteBuffer, AppendingOntoItselfIsSafe) {
    ByteBuffer b = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The 16 bytes fill the capacity exactly, so the source pointer refers to storage that is
    // about to be replaced. The old bytes must stay readable until they have been copied.
    b.AppendBytes(b.Data(), b.Size()); // forces a reallocation
    EXPECT_EQ(b.Size(), 32u);
    EXPECT_EQ(b[16], 1);
    EXPECT_EQ(b[31], 16);
}

TEST(ByteBuffer, GrowthPast32BitsFailsWithoutChange) {
    ByteBuffer b = Bytes({9});
    // 1 + 0xFFFFFFFF wraps to 0 in 32 bits, which would look like a size that fits. The overflow
    // has to be noticed before anything is written.
    EXPECT_FALSE(b.AppendFill(0, 0xFFFFFFFFu));
    // The count is far larger than the source, so the refusal must also come before any byte is
    // read.
    EXPECT_FALSE(b.AppendBytes(b.Data(), 0xFFFFFFFFu));
    EXPECT_EQ(Vec(b), (std::vector<uint8_t>{9}));
    EXPECT_EQ(b.Capacity(), 16u);
}

TEST(ByteBuffer, ReadU16BEPastTheEndReadsZeros) {
    ByteBuffer b = Bytes({0x12});
    EXPECT_EQ(b.ReadU16BE(0), 0x1200);
    EXPECT_EQ(b.ReadU16BE(1), 0);
    // Adding 1 to this offset wraps to 0, where 0x12 is stored; a wrapped index would give 0x0012
    // instead of 0.
    EXPECT_EQ(b.ReadU16BE(0xFFFFFFFFu), 0);
}

struct VarCase {
    std::vector<uint8_t> bytes;
    uint32_t value;
    bool error;
};

TEST(ByteReader, VarUIntCases) {
    // A value cut short keeps the bytes that were there and takes the rest as zero: FF 01 02 gives
    // 0x0201 with the error set.
    const VarCase cases[] = {
        {{0xFF, 0x01, 0x02, 0x03, 0x04}, 0x04030201, false},
        {{0xFE}, 254, false},
        {{0x00}, 0, false},
        {{0xFF}, 0, true},
        {{0xFF, 0x01, 0x02}, 0x0201, true},
        {{}, 0, true},
    };
    for (const auto& c : cases) {
        ByteBuffer b = Bytes(c.bytes);
        ByteReader r(b);
        EXPECT_EQ(r.ReadVarUInt(), c.value);
        EXPECT_EQ(r.HasError(), c.error);
    }
}

TEST(ByteWriter, VarUIntRoundTrips) {
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    // 255 is the first value that needs five bytes, since a lone 0xFF is the marker.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00, 0x00, 0x00}},
        {0x04030201, {0xFF, 0x01, 0x02, 0x03, 0x04}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        ByteBuffer b;
        ByteWriter(b).WriteVarUInt(c.value);
        EXPECT_EQ(Vec(b), c.bytes) << c.value;
        ByteReader r(b);
        EXPECT_EQ(r.ReadVarUInt(), c.value);
        EXPECT_FALSE(r.HasError());
        EXPECT_FALSE(r.HasMore());
    }
}

TEST(ByteReader, U8AndU16AtTheEnd) {
    ByteBuffer b = Bytes({0x12});
    ByteReader r(b);
    EXPECT_EQ(r.ReadU16BE(), 0x1200);
    EXPECT_FALSE(r.HasError()); // 16-bit reads never flag
    // The position moves by two although the buffer holds one byte, so it may lie past the end.
    // The failed ReadU8 below leaves it there.
    EXPECT_EQ(r.Position(), 2u);
    EXPECT_EQ(r.ReadU8(), 0);
    EXPECT_TRUE(r.HasError());
    EXPECT_EQ(r.Position(), 2u);
}

TEST(ByteReader, BlobCases) {
    {
        ByteBuffer payload = Bytes({1, 2, 3});
        ByteBuffer b;
        ByteWriter w(b);
        w.WriteBlob(payload);
        // A byte behind the blob shows that the reader stops exactly at the blob's end.
        w.WriteU8(0x55);
        ByteReader r(b);
        EXPECT_EQ(Vec(r.ReadBlob()), Vec(payload));
        EXPECT_EQ(r.ReadU8(), 0x55);
        EXPECT_FALSE(r.HasError());
    }
    {
        // 0x10000000 is corrupt: empty result, error, nothing consumed past the length.
        ByteBuffer b = Bytes({0xFF, 0x00, 0x00, 0x00, 0x10, 7, 7});
        ByteReader r(b);
        EXPECT_EQ(r.ReadBlob().Size(), 0u);
        EXPECT_TRUE(r.HasError());
        EXPECT_EQ(r.Position(), 5u);
    }
    {
        // A length past the end flags the error and reserves nothing for missing bytes.
        ByteBuffer b = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2});
        // FF FF FF 0F is 0x0FFFFFFF, one below the length refused in the block above, so this case
        // gets past that limit and fails on the missing bytes instead.
        ByteReader r(b);
        EXPECT_EQ(r.ReadBlob().Size(), 0u);
        EXPECT_TRUE(r.HasError());
        EXPECT_FALSE(r.HasMore());
    }
    {
        // Once the flag is set, later blobs read as empty without consuming.
        ByteBuffer b = Bytes({0xFF, 2, 1, 2});
        ByteReader r(b);
        r.ReadVarUInt(); // runs out: 0xFF 02 01 02 then past the end
        EXPECT_TRUE(r.HasError());
        EXPECT_EQ(r.ReadBlob().Size(), 0u);
    }
}
