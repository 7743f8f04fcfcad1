// The packet exports of libKVLib.so with no device open.

#include "LinkTrace.h"
#include "kvlib/include/KVLib.h"

#include <gtest/gtest.h>

namespace {

TEST(PacketExports, WithNoDeviceOpenNothingIsReadOrWritten) {
    SetDebugCallbacks(linktest::OnReceived, linktest::OnSent, linktest::OnSending, linktest::OnLinkError);
    linktest::Trace().Clear();

    // The starting 7 shows that SendQueue stores a result even when the queue is empty.
    int32_t failed = 7;
    EXPECT_EQ(SendQueue(&failed), 0); // empty queue
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(SendPacket(0x17F, nullptr, 0), -1); // low 8 bits: channel 127
    EXPECT_EQ(SendQueue(&failed), -1);
    EXPECT_EQ(failed, -1);
    ASSERT_EQ(linktest::Trace().sending.size(), 1u);
    // Channel 0x7F travels escaped as 7D 5F, its bit 0x20 flipped, between the 7E frame marks. The
    // frame reaches the sending callback although the write then fails.
    EXPECT_EQ(linktest::Trace().sending[0], (std::vector<uint8_t>{0x7E, 0x7D, 0x5F, 0x77, 0x7E}));
    EXPECT_EQ(linktest::Trace().errors, (std::vector<uint8_t>{1}));

    // Both stay at -5, since without a packet the outputs are left untouched.
    int32_t channel = -5, length = -5;
    EXPECT_EQ(ReceivePacket(&channel, &length), 0);
    EXPECT_EQ(channel, -5);
    EXPECT_EQ(length, -5);
    EXPECT_EQ(ReceivePacketData(nullptr), 0);
    EXPECT_EQ(SendHello(125), 0);
    EXPECT_EQ(ReceivedHello(), 0);
    SetDebugCallbacks(nullptr, nullptr, nullptr, nullptr);
}

} // namespace
