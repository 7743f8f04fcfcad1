// The packet link and the native adapter port over a real pseudo-terminal,
// with the simulated product behind a fake sysfs tree.

#include "kvlib/link/LinkState.h"
#include "kvlib/linux/SerialPort.h"
#include "testkit/linktrace/LibraryTracing.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

using namespace kvlib;
using testkit::SimFault;
using testkit::SimPacket;
using Bytes = std::vector<uint8_t>;

namespace {

// Times the reset pulse without waiting, and notes which reset-line level the
// product had been sent when each pause began.
class PulseSleeper : public platform::ISleeper {
public:
    explicit PulseSleeper(testkit::SimulatedProduct& product) : product_(product) {}
    void Sleep(uint32_t ms) override {
        // The nth pause waits for n reports beyond baseReports, because the product may see a
        // report later than the library sent it. With baseReports at 1, the first pause waits for
        // the second report and the next for the third. The level noted is then the one sent just
        // before that pause.
        size_t expected = ++sleeps_ + baseReports;
        product_.WaitUntil([&](const auto& p) { return p.ResetReports().size() >= expected; });
        auto reports = product_.ResetReports();
        // Byte 7 of a report carries the reset-line level. Zero stands in when no report has come,
        // since back() on an empty vector is undefined.
        pauses.push_back({ms, reports.empty() ? uint8_t(0) : reports.back()[7]});
    }
    std::vector<std::pair<uint32_t, uint8_t>> pauses;
    // Reports the product had already received before the pulses to be timed; SetUp sets it after
    // opening the port.
    size_t baseReports = 0;

private:
    testkit::SimulatedProduct& product_;
    size_t sleeps_ = 0;
};

// Gives each test an open native port with a link over it, and a trace cleared after opening so
// that tests see just their own traffic. A failed ASSERT in SetUp skips the test body, but
// TearDown still runs, so it has to cope with a port that did not open.
class LinkOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        adapter_.Export();
        testkit::StartTracing();
        port_ = OpenPort({PortKind::Native, adapter_.Nodes().hidPath, adapter_.Nodes().portName, 0});
        ASSERT_EQ(port_.Kind(), PortKind::Native);
        port_.ReportTo(testkit::LibraryTrace());
        link_ = LinkState(port_, &sleeper_);
        // Opening raised the reset line once.
        ASSERT_TRUE(Product().WaitUntil([](const auto& p) { return p.ResetReports().size() == 1; }));
        // Opening has used up the first report, so the first pause of a reset must wait for the
        // second.
        sleeper_.baseReports = 1;
        testkit::Trace().Clear();
    }
    void TearDown() override {
        // Tests that cut the line on purpose set hangsUp_, since link errors are what they expect.
        if (!hangsUp_) {
            EXPECT_EQ(testkit::Trace().errors, Bytes{}) << "a working line reported link errors";
        }
        testkit::StopTracing();
        // The link was built on port_, so it is replaced by an empty one before the port is
        // closed.
        link_ = LinkState();
        ClosePort(port_);
    }

    testkit::SimulatedProduct& Product() { return adapter_.Product(); }

    // Receive steps until a packet comes or two seconds pass.
    bool Receive(Packet& packet) {
        // A false from ReceiveFrame may just mean that nothing has arrived yet, so the step is
        // repeated until the deadline. The steady clock keeps a change of system time from moving
        // that deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline)
            if (link_.ReceiveFrame(packet))
                return true;
        return false;
    }
    void Flush() {
        // ASSERT_FALSE returns from Flush alone: the test is marked as failed, but its body
        // carries on after the call.
        bool failed = false;
        while (link_.FlushStep(failed))
            ASSERT_FALSE(failed);
    }
    // Writes the queue out and waits until the product has seen `count` packets.
    void FlushUntilProductHas(size_t count) {
        Flush();
        // The count covers packets since the product was created, not since this call. The result
        // of the wait is ignored, so callers compare Received() themselves.
        Product().WaitUntil([count](const auto& p) { return p.Received().size() >= count; });
    }

    testkit::SimulatedAdapter adapter_;
    bool hangsUp_ = false;
    PortHandle port_;
    // Holds a reference into adapter_ and is pointed to by link_, so it has to stay declared
    // between the two: members are built in this order and destroyed in reverse.
    PulseSleeper sleeper_{adapter_.Product()};
    LinkState link_;
};

TEST_F(LinkOverPty, ExitRequestLeavesAsFiveBytesAndIsAcknowledged) {
    link_.QueuePacket(127, nullptr, 0);
    // Starts as true so that the check below proves a successful step clears it. The first step
    // returns true because it had bytes to write, the second false because the queue is empty.
    bool failed = true;
    EXPECT_TRUE(link_.FlushStep(failed));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(link_.FlushStep(failed));
    EXPECT_EQ(testkit::Trace().sent, (std::vector<Bytes>{{0x7E, 0x7D, 0x5F, 0x77, 0x7E}}));

    Packet reply;
    ASSERT_TRUE(Receive(reply));
    EXPECT_EQ(reply.channel, 126);
    EXPECT_EQ(reply.payload.Size(), 0u);
    EXPECT_EQ(Product().Received(), (std::vector<SimPacket>{{127, {}}}));
}

TEST_F(LinkOverPty, LongQueueLeavesInPiecesOfAtMost64Bytes) {
    const Bytes payload(142, 0x10); // frame of 146 bytes: no byte needs stuffing
    link_.QueuePacket(0x42, payload.data(), 142);
    link_.QueuePacket(0x01, nullptr, 0); // 7E 01 09 7E
    // The first frame is 142 payload bytes plus two flags, channel and checksum, 146 in all, and
    // the second adds 4. Pieces are cut by size and not by frame: after 64 and 64, the last 22
    // bytes hold the final 18 of the first frame and the whole second one.
    ASSERT_EQ(link_.QueuedBytes(), 150u);
    Flush();
    std::vector<size_t> pieces;
    for (const auto& s : testkit::Trace().sent)
        pieces.push_back(s.size());
    EXPECT_EQ(pieces, (std::vector<size_t>{64, 64, 22}));
    FlushUntilProductHas(2);
    EXPECT_EQ(Product().Received(), (std::vector<SimPacket>{{0x42, payload}, {0x01, {}}}));
}

TEST_F(LinkOverPty, ReceiveStepsDecodeWhatArrivedOnePacketAtATime) {
    struct Case {
        const char* name;
        Bytes wire;
        std::vector<SimPacket> packets;
        bool hello;
    };
    const auto frameA = testkit::SimulatedProduct::EncodeFrame({0x50, {1, 2, 3}});
    const auto frameB = testkit::SimulatedProduct::EncodeFrame({0x51, {}});
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // In the third case the checksum 0x59 is 8 ^ 0x51, so the 0xAA between them counts neither as
    // data nor as a hello. In the last case the frame decodes to an empty body, which has no
    // channel byte and so gives no packet.
    const Case cases[] = {
        {"two frames in one read", join({frameA, frameB}), {{0x50, {1, 2, 3}}, {0x51, {}}}, false},
        {"hello echo between frames", join({frameA, {0xAA}, frameB}), {{0x50, {1, 2, 3}}, {0x51, {}}}, true},
        {"0xAA inside a frame is no hello", {0x7E, 0x51, 0xAA, 0x59, 0x7E}, {{0x51, {}}}, false},
        {"frame of only its checksum", join({{0x7E, 0x01, 0x7E}, frameB}), {{0x51, {}}}, false},
    };
    Product().SetFault(SimFault::Silent); // no echo of the hellos that clear the flag
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_.SendHello(125); // clears the hello flag
        // Cleared after the hello, so that ReceivedBytes() below counts this case's wire alone.
        testkit::Trace().Clear();
        Product().SendRaw(c.wire);
        std::vector<SimPacket> got;
        Packet packet;
        while (got.size() < c.packets.size() && Receive(packet))
            got.push_back({packet.channel,
                           Bytes(packet.payload.Data(), packet.payload.Data() + packet.payload.Size())});
        EXPECT_EQ(got, c.packets);
        // Each wire ends with the closing flag of its last expected packet, so once that packet is
        // out the whole wire must have been read. The extra ReceiveFrame then shows that no
        // further packet was waiting.
        EXPECT_EQ(testkit::Trace().ReceivedBytes(), c.wire.size());
        EXPECT_FALSE(link_.ReceiveFrame(packet));
        EXPECT_EQ(link_.HelloReceived(), c.hello);
    }
}

TEST_F(LinkOverPty, EveryByteValuePassesUnchangedBothWays) {
    Product().SetHandler(testkit::SimulatedProduct::Echo(0x42, 0x43));
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    // The payload holds the flag, the escape byte, 0xAA and 0xFF, so it passes only if both sides
    // escape and unescape alike. There is no explicit flush: the receive steps also write out the
    // queue.
    link_.QueuePacket(0x42, all.data(), 256);
    Packet reply;
    ASSERT_TRUE(Receive(reply));
    EXPECT_EQ(reply.channel, 0x43);
    EXPECT_EQ(Bytes(reply.payload.Data(), reply.payload.Data() + reply.payload.Size()), all);
    ASSERT_EQ(Product().Received().size(), 1u);
    EXPECT_EQ(Product().Received()[0].payload, all);
}

TEST_F(LinkOverPty, HelloIsEchoedAndAnsweredWithIdentification) {
    ASSERT_TRUE(link_.SendHello(125));
    EXPECT_EQ(testkit::Trace().sent, (std::vector<Bytes>{Bytes(32, 0xAA)}));
    Packet packet;
    ASSERT_TRUE(Receive(packet));
    // No separate step waits for the echo; the flag must already be set when the identification
    // packet is returned.
    EXPECT_TRUE(link_.HelloReceived());
    EXPECT_EQ(packet.channel, 0);
    EXPECT_EQ(Bytes(packet.payload.Data(), packet.payload.Data() + packet.payload.Size()),
              (Bytes{1, 2, 1, 0, 4}));
    EXPECT_EQ(Product().HelloBytes(), 32u);
}

TEST_F(LinkOverPty, TimeoutsFollowTheLastUseEvenForAZeroMillisecondHello) {
    SerialLine* serial = port_.Serial();
    Packet packet;
    // Called just for its effect on the time-outs, so its result is not looked at. Receiving sets
    // the write time-out to 250 ms, and a hello sets it to the caller's value, so the calls
    // alternate to show that the latest one wins.
    link_.ReceiveFrame(packet);
    ASSERT_EQ(serial->WriteTimeoutMs(), 250u);
    link_.SendHello(0);
    EXPECT_EQ(serial->ReadTimeoutMs(), 1u); // a constant below 1 becomes 1
    EXPECT_EQ(serial->WriteTimeoutMs(), 1u);
    link_.ReceiveFrame(packet);
    EXPECT_EQ(serial->WriteTimeoutMs(), 250u);
    link_.SendHello(125);
    EXPECT_EQ(serial->WriteTimeoutMs(), 125u);
}

TEST_F(LinkOverPty, ResetPulsesTheLineAndForgetsPartialInput) {
    // Identify once, then leave half a frame in the decoder.
    link_.SendHello(125);
    Packet packet;
    ASSERT_TRUE(Receive(packet));
    testkit::Trace().Clear();
    // Without a reset, the next opening flag would close this half frame. Its checksum would have
    // to be 8 ^ 0x05 = 0x0D, not 0x06, so it would be dropped and the identification that follows
    // would be read as bytes outside a frame.
    Product().SendRaw({0x7E, 0x05, 0x06});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The bytes must have reached the decoder before the reset, or the test would not show that
    // partial input is forgotten.
    while (testkit::Trace().ReceivedBytes() < 3 && std::chrono::steady_clock::now() < deadline)
        EXPECT_FALSE(link_.ReceiveFrame(packet));
    ASSERT_EQ(testkit::Trace().ReceivedBytes(), 3u);

    link_.ResetDevice();
    Bytes low(63, 0), high(63, 0);
    low[0] = high[0] = 0x01;
    low[1] = high[1] = 0x03;
    low[2] = high[2] = 0x0B;
    low[7] = 0x04;
    high[7] = 0x07;
    auto reports = Product().ResetReports();
    // The first report comes from opening the port; clearing the trace does not clear the
    // product's own record. The reset adds one low and one high report, which differ from each
    // other in byte 7 alone.
    EXPECT_EQ(reports, (std::vector<Bytes>{high, low, high}));
    // The line is held low for 100 ms, then left high for 250 ms before the reset returns.
    EXPECT_EQ(sleeper_.pauses, (std::vector<std::pair<uint32_t, uint8_t>>{{100, 0x04}, {250, 0x07}}));
    EXPECT_EQ(Product().ResetCount(), 1u);
    EXPECT_FALSE(link_.HelloReceived());

    // The product identifies itself again, and the stale bytes do not swallow it.
    link_.SendHello(125);
    ASSERT_TRUE(Receive(packet));
    EXPECT_EQ(packet.channel, 0);
}

TEST_F(LinkOverPty, ACallbackThatQueuesWhileTheQueueIsWrittenIsSafe) {
    Bytes big(200, 0x33);
    int reentered = 0;
    testkit::Trace().onSendingHook = [&] {
        // The first three calls of the hook queue 20 packets each, which with the one queued below
        // makes 61. The limit lets the queue run empty at last.
        if (reentered++ < 3)
            for (int i = 0; i < 20; ++i) // grows the queue's storage several times
                link_.QueuePacket(0x44, big.data(), static_cast<uint32_t>(big.size()));
    };
    link_.QueuePacket(0x45, big.data(), static_cast<uint32_t>(big.size()));
    Flush();
    // The hook refers to locals of this test, so it must be gone before they are.
    testkit::Trace().onSendingHook = nullptr;
    FlushUntilProductHas(61);
    auto got = Product().Received();
    ASSERT_EQ(got.size(), 61u);
    EXPECT_EQ(got[0], (SimPacket{0x45, big}));
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i], (SimPacket{0x44, big}));
}

TEST_F(LinkOverPty, AProductThatNeverStopsTalkingCannotHoldAReceiveStep) {
    Bytes pattern;
    for (int i = 0; i < 64; ++i) {
        auto f = testkit::SimulatedProduct::EncodeFrame({0x60, Bytes(20, static_cast<uint8_t>(i))});
        pattern.insert(pattern.end(), f.begin(), f.end());
    }
    Product().Flood(pattern);
    Packet packet;
    for (int call = 0; call < 20; ++call) {
        // Cleared before each Receive, so the count covers that call alone. Repeating it 20 times
        // checks the bound also when earlier reads have left packets pending.
        testkit::Trace().Clear();
        EXPECT_TRUE(Receive(packet));
        EXPECT_LE(testkit::Trace().ReceivedBytes(), LinkState::kMaxPending + LinkState::kReadChunk);
    }
    Product().Flood({});
}

// A hang-up now, or on the product's next received byte (its fault mode).
class LinkHangUp : public LinkOverPty, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkHangUp, FailsTheReadAndKillsThePort) {
    // Set before the line can drop, so that TearDown accepts the errors even if an assertion ends
    // the test early.
    hangsUp_ = true;
    ASSERT_TRUE(port_.IsAlive());
    if (GetParam()) {
        Product().SetFault(SimFault::HangUp);
        link_.SendHello(125);
    } else {
        Product().HangUp();
    }
    // The hang-up reaches the port with some delay, so the product's wait is used to poll the
    // port; the product passed to the predicate is not needed.
    ASSERT_TRUE(Product().WaitUntil([this](const auto&) { return !port_.IsAlive(); }));
    Packet packet;
    EXPECT_FALSE(link_.ReceiveFrame(packet));
    ASSERT_FALSE(testkit::Trace().errors.empty());
    EXPECT_EQ(testkit::Trace().errors.back(), 0); // a read failed
    EXPECT_FALSE(IsPortAlive(port_));
}

INSTANTIATE_TEST_SUITE_P(NowOrOnTheNextByte, LinkHangUp, ::testing::Bool());

TEST_F(LinkOverPty, FaultyRepliesAreDroppedOrRepeatedAsTheLineCarriesThem) {
    // After the product has taken the request it is sent a sentinel packet
    // unasked; whatever it answered comes before the sentinel, unless delayed.
    const SimPacket sentinel{0x61, {}};
    const SimPacket reply{0x50, {0xFF, 0xFF}};
    struct Case {
        SimFault fault;
        std::vector<SimPacket> expected;
    };
    const Case cases[] = {
        {SimFault::None, {reply, sentinel}}, {SimFault::Duplicated, {reply, reply, sentinel}},
        {SimFault::Corrupted, {sentinel}},   {SimFault::Short, {{0x50, {0xFF}}, sentinel}},
        {SimFault::Silent, {sentinel}},      {SimFault::Delayed, {sentinel, reply}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        Product().SetFault(c.fault, 100);
        const Bytes read{0x10, 0x00, 0x02};
        // Received() keeps growing over the cases, so the wait is for one packet more than before
        // this request.
        size_t before = Product().Received().size();
        link_.QueuePacket(0xD0, read.data(), 3);
        FlushUntilProductHas(before + 1);
        // The sentinel gives the silent and corrupted cases something to receive, so a missing
        // reply shows at once and not by a time-out. An unexpected reply would arrive ahead of it
        // and spoil the comparison.
        Product().Send(sentinel);
        std::vector<SimPacket> got;
        Packet packet;
        while (got.size() < c.expected.size() && Receive(packet))
            got.push_back({packet.channel,
                           Bytes(packet.payload.Data(), packet.payload.Data() + packet.payload.Size())});
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
