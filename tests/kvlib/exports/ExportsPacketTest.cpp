// The packet exports of libKVLib.so, with no device open and over a real
// pseudo-terminal with the simulated product.

#include "kvlib/include/KVLib.h"
#include "testkit/linktrace/LinkTrace.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

namespace {

TEST(PacketExports, WithNoDeviceOpenNothingIsReadOrWritten) {
    SetDebugCallbacks(testkit::OnReceived, testkit::OnSent, testkit::OnSending, testkit::OnLinkError);
    testkit::Trace().Clear();

    int32_t failed = 7;
    EXPECT_EQ(SendQueue(&failed), 0); // empty queue
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(SendPacket(0x17F, nullptr, 0), -1); // low 8 bits: channel 127
    EXPECT_EQ(SendQueue(&failed), -1);
    EXPECT_EQ(failed, -1);
    ASSERT_EQ(testkit::Trace().sending.size(), 1u);
    EXPECT_EQ(testkit::Trace().sending[0], (std::vector<uint8_t>{0x7E, 0x7D, 0x5F, 0x77, 0x7E}));
    EXPECT_EQ(testkit::Trace().errors, (std::vector<uint8_t>{1}));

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

namespace {

using Bytes = std::vector<uint8_t>;

// The exports of the real library over a pseudo-terminal, with the simulated
// product behind a fake sysfs tree, opened as the main program opens it.
class PacketExportsOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        adapter_.Export();
        EnumerateDevices();
        ASSERT_EQ(GetDeviceCount(), 1);
        ASSERT_EQ(OpenDevice(0), -1);
        ASSERT_TRUE(adapter_.Product().WaitUntil([](const auto& p) { return p.ResetReports().size() == 1; }));
        SetDebugCallbacks(testkit::OnReceived, testkit::OnSent, testkit::OnSending, testkit::OnLinkError);
        testkit::Trace().Clear();
    }
    void TearDown() override {
        SetDebugCallbacks(nullptr, nullptr, nullptr, nullptr);
        CloseDevice();
    }

    // Receive steps until a packet comes or two seconds pass; the payload
    // is fetched as the main program fetches it.
    bool Receive(int32_t& channel, Bytes& payload) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int32_t length = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReceivePacket(&channel, &length) == -1) {
                payload.assign(static_cast<size_t>(length), 0xEE);
                EXPECT_EQ(ReceivePacketData(payload.data()), length);
                return true;
            }
        }
        return false;
    }

    testkit::SimulatedAdapter adapter_;
};

TEST_F(PacketExportsOverPty, QueueHelloAndEveryByteValue) {
    // The exit request leaves as five bytes on one SendQueue.
    EXPECT_EQ(SendPacket(127, nullptr, 0), -1);
    int32_t failed = -1;
    EXPECT_EQ(SendQueue(&failed), -1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(SendQueue(&failed), 0);
    EXPECT_EQ(testkit::Trace().sent, (std::vector<Bytes>{{0x7E, 0x7D, 0x5F, 0x77, 0x7E}}));
    int32_t channel = -1;
    Bytes payload;
    ASSERT_TRUE(Receive(channel, payload));
    EXPECT_EQ(channel, 126);
    EXPECT_TRUE(payload.empty());

    // Hello, echo and identification.
    EXPECT_EQ(SendHello(125), -1);
    ASSERT_TRUE(Receive(channel, payload));
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(payload, (Bytes{1, 2, 1, 0, 4}));
    EXPECT_EQ(ReceivedHello(), 1);

    // A 150-byte queue leaves as 64, 64 and 22.
    testkit::Trace().Clear();
    const Bytes filler(142, 0x10);
    SendPacket(0x42, filler.data(), 142);
    SendPacket(0x01, nullptr, 0);
    while (SendQueue(&failed) == -1)
        ASSERT_EQ(failed, 0);
    std::vector<size_t> pieces;
    for (const auto& s : testkit::Trace().sent)
        pieces.push_back(s.size());
    EXPECT_EQ(pieces, (std::vector<size_t>{64, 64, 22}));

    // Every byte value, out and back.
    adapter_.Product().SetHandler(testkit::SimulatedProduct::Echo(0x44, 0x45));
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    SendPacket(0x44, all.data(), 256);
    ASSERT_TRUE(Receive(channel, payload));
    EXPECT_EQ(channel, 0x45);
    EXPECT_EQ(payload, all);
    EXPECT_EQ(testkit::Trace().errors, Bytes{});
}

// The callbacks stay with the library, not with one device: they report for
// no device after a close, and for the next device opened.
TEST_F(PacketExportsOverPty, TheTraceFollowsTheLibraryThroughCloseAndReopen) {
    CloseDevice();
    int32_t failed = 0;
    EXPECT_EQ(SendPacket(0x17F, nullptr, 0), -1);
    EXPECT_EQ(SendQueue(&failed), -1);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(testkit::Trace().errors, (Bytes{1}));

    ASSERT_EQ(OpenDevice(0), -1);
    testkit::Trace().Clear();
    EXPECT_EQ(SendHello(125), -1);
    EXPECT_EQ(testkit::Trace().sent, (std::vector<Bytes>{Bytes(32, 0xAA)}));
}

TEST_F(PacketExportsOverPty, ResetReachesTheProductAndAHangUpKillsTheDevice) {
    ResetDevice();
    Bytes low(63, 0), high(63, 0);
    low[0] = high[0] = 0x01;
    low[1] = high[1] = 0x03;
    low[2] = high[2] = 0x0B;
    low[7] = 0x04;
    high[7] = 0x07;
    ASSERT_TRUE(adapter_.Product().WaitUntil([](const auto& p) { return p.ResetCount() == 1; }));
    EXPECT_EQ(adapter_.Product().ResetReports(), (std::vector<Bytes>{high, low, high}));

    EXPECT_EQ(GetDeviceState2(), -1);
    adapter_.Product().HangUp();
    ASSERT_TRUE(adapter_.Product().WaitUntil([](const auto&) { return GetDeviceState2() == 0; }));
    int32_t channel = 0, length = 0;
    EXPECT_EQ(ReceivePacket(&channel, &length), 0);
    ASSERT_FALSE(testkit::Trace().errors.empty());
    EXPECT_EQ(testkit::Trace().errors.back(), 0); // a read failed
}

} // namespace
