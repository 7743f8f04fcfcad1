// The simulated product's protocol core on its own: bytes in, bytes due out,
// in the core's own time, with product handlers of the test's making.

#include "testkit/sim/core/ProductCore.h"
#include "testkit/sim/handlers/EepromHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testkit::FrameCodec;
using testkit::ProductCore;
using testkit::SimFault;
using testkit::SimPacket;
using Bytes = std::vector<uint8_t>;

// Takes one channel, answers each packet on another with the same payload,
// and keeps what it took.
class ChannelHandler : public testkit::ProductHandler {
public:
    ChannelHandler(uint8_t channel, uint8_t reply) : channel_(channel), reply_(reply) {}
    // Returning false leaves the packet for the handlers added later; returning true ends the
    // search.
    bool OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) override {
        if (request.channel != channel_)
            return false;
        taken.push_back(request);
        replies.push_back({reply_, request.payload});
        return true;
    }
    // Only counts the call: taken survives a reset, so a test can still see what came before it.
    void OnReset() override { ++resets; }
    void AppendState(std::string& report) const override {
        report += "taken " + std::to_string(taken.size()) + '\n';
    }

    std::vector<SimPacket> taken;
    int resets = 0;

private:
    uint8_t channel_;
    uint8_t reply_;
};

// The start of every test's time. Time moves only when a test passes a later point, so no test has
// to sleep.
const ProductCore::Clock::time_point t0{};

// The hellos are bare bytes in front of the encoded packets: Frames({}, 3) is three kHello bytes
// and no frame.
Bytes Frames(const std::vector<SimPacket>& packets, uint32_t hellos = 0) {
    Bytes bytes(hellos, FrameCodec::kHello);
    for (const auto& p : packets) {
        auto f = FrameCodec::Encode(p);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    return bytes;
}

// What the PC reads from the bytes the core has due.
FrameCodec::Decoded PcReads(ProductCore& core, ProductCore::Clock::time_point now = t0) {
    // Taking the bytes removes them from the core, so each call sees only what came due since the
    // last one. The decoder is new each time and joins nothing across calls.
    auto due = core.TakeDue(now).bytes;
    return FrameCodec().Feed(due.data(), due.size());
}

// Everything arrives at t0, so a delay set in the core counts from there.
void Feed(ProductCore& core, const Bytes& bytes) {
    core.OnLineBytes(bytes.data(), bytes.size(), t0);
}

// In these tests level 0x04 puts the core into reset and 0x07 lets it out again.
Bytes ResetReport(uint8_t level) {
    Bytes report(63, 0);
    report[0] = 0x01;
    report[1] = 0x03;
    report[2] = 0x0B;
    report[7] = level;
    return report;
}

TEST(ProductCore, RoutesEachChannelToTheFirstHandlerThatTakesIt) {
    ProductCore core;
    auto a = std::make_shared<ChannelHandler>(0x40, 0x41);
    auto b = std::make_shared<ChannelHandler>(0x42, 0x43);
    auto late = std::make_shared<ChannelHandler>(0x40, 0x4F); // asked only after `a`
    core.AddHandler(a);
    core.AddHandler(b);
    core.AddHandler(late);

    // A frame split across two reads, then two in one read; nobody takes 0x99.
    const Bytes wire = Frames({{0x42, {0x7E, 0xAA}}, {0x40, {1}}, {0x99, {2}}, {0x40, {}}});
    Feed(core, Bytes(wire.begin(), wire.begin() + 3));
    Feed(core, Bytes(wire.begin() + 3, wire.end()));

    // Answers keep the order of the requests, not of the handlers: 0x42 came first, so 0x43 leads.
    // The untaken 0x99 leaves no answer.
    EXPECT_EQ(PcReads(core).packets, (std::vector<SimPacket>{{0x43, {0x7E, 0xAA}}, {0x41, {1}}, {0x41, {}}}));
    EXPECT_EQ(a->taken, (std::vector<SimPacket>{{0x40, {1}}, {0x40, {}}}));
    EXPECT_EQ(b->taken, (std::vector<SimPacket>{{0x42, {0x7E, 0xAA}}}));
    EXPECT_TRUE(late->taken.empty());
    // Received also counts the packet that no handler took: three taken and one not.
    EXPECT_EQ(core.Received().size(), 4u);
}

TEST(ProductCore, EchoesHellosIdentifiesOnceAndAgainAfterTheExitHandshake) {
    ProductCore core({2, 1, 3, 4});
    // The four bytes given to the constructor, then a 10, on channel 0.
    const SimPacket identification{0, {2, 1, 3, 4, 10}};

    Feed(core, Frames({}, 3));
    auto got = PcReads(core);
    EXPECT_EQ(got.hellos, 3u);
    EXPECT_EQ(got.packets, std::vector<SimPacket>{identification});
    EXPECT_TRUE(core.Identified());

    // Already identified, so these two are echoed and nothing more.
    Feed(core, Frames({}, 2));
    got = PcReads(core);
    EXPECT_EQ(got.hellos, 2u);
    EXPECT_TRUE(got.packets.empty());

    // The exit handshake: 127 is answered with 126 and ends the session, so the next hello brings
    // the identification again.
    Feed(core, Frames({{127, {}}}));
    EXPECT_EQ(PcReads(core).packets, (std::vector<SimPacket>{{126, {}}}));
    EXPECT_FALSE(core.Identified());
    Feed(core, Frames({}, 1));
    EXPECT_EQ(PcReads(core).packets, std::vector<SimPacket>{identification});
    // 3 + 2 + 1: the handshake does not set the count back.
    EXPECT_EQ(core.HelloBytes(), 6u);

    // With false as the second argument the core echoes but does not identify itself, even after
    // 32 hellos.
    ProductCore mute({2, 1, 3, 4}, false);
    Feed(mute, Frames({}, 32));
    got = PcReads(mute);
    EXPECT_EQ(got.hellos, 32u);
    EXPECT_TRUE(got.packets.empty());
}

TEST(ProductCore, HeldInResetItHearsNothingAndItsReleaseStartsEveryPartAfresh) {
    ProductCore core;
    auto handler = std::make_shared<ChannelHandler>(0x42, 0x43);
    core.AddHandler(handler);
    Feed(core, Frames({}, 1));
    ASSERT_TRUE(core.Identified());
    // Clears out the echo and the identification, so that the emptiness check below speaks only of
    // the time in reset.
    core.TakeDue(t0);
    Feed(core, {0x7E, 0x40, 0x01}); // half a frame when the reset comes

    // From here bytes are dropped, not kept for later. The handler's OnReset waits for the
    // release, hence 0 resets below.
    core.OnAdapterReport(ResetReport(0x04), t0);
    Feed(core, Frames({{0x42, {9}}}, 4));
    EXPECT_TRUE(core.TakeDue(t0).bytes.empty());
    EXPECT_TRUE(handler->taken.empty());
    EXPECT_EQ(handler->resets, 0);

    core.OnAdapterReport(ResetReport(0x07), t0);
    EXPECT_EQ(core.ResetCount(), 1u);
    EXPECT_EQ(handler->resets, 1);
    EXPECT_FALSE(core.Identified());
    // The half frame from before is gone, so this one decodes.
    Feed(core, Frames({{0x42, {9}}}));
    // One answer only: the same packet sent during the reset is lost, not handled late.
    EXPECT_EQ(PcReads(core).packets, (std::vector<SimPacket>{{0x43, {9}}}));
    // Both reports are kept, though holding and releasing together make one reset.
    EXPECT_EQ(core.ResetReports().size(), 2u);
}

TEST(ProductCore, LeftInASessionItOnlyEchoesUntilItIsReset) {
    ProductCore core({2, 1, 3, 4});
    // The core acts as if it had identified itself earlier, so hellos bring echoes alone.
    core.LeaveInSession();
    Feed(core, Frames({}, 5));
    auto got = PcReads(core);
    EXPECT_EQ(got.hellos, 5u);
    EXPECT_TRUE(got.packets.empty());

    core.OnAdapterReport(ResetReport(0x04), t0);
    core.OnAdapterReport(ResetReport(0x07), t0);
    Feed(core, Frames({}, 1));
    EXPECT_EQ(PcReads(core).packets, (std::vector<SimPacket>{{0, {2, 1, 3, 4, 10}}}));
}

TEST(ProductCore, DelayedAnswersFallDueInTheCoresTimeWhileUnaskedBytesLeaveAtOnce) {
    ProductCore core;
    core.AddHandler(std::make_shared<ChannelHandler>(0x40, 0x41));
    core.SetFault(SimFault::Delayed, 250);
    Feed(core, Frames({{0x40, {5}}}));
    // Queued after the answer but out before it: the 250 ms hold back handlers' answers, not bytes
    // queued directly.
    core.Queue(FrameCodec::Encode({0x61, {}}), t0);

    auto due = core.TakeDue(t0);
    EXPECT_EQ(due.bytes, FrameCodec::Encode({0x61, {}}));
    // While something is waiting, next tells the caller when to come back.
    ASSERT_TRUE(due.next);
    EXPECT_EQ(*due.next, t0 + std::chrono::milliseconds(250));
    // The due time itself counts as due: nothing at 249 ms, the answer at 250 ms.
    EXPECT_TRUE(core.TakeDue(t0 + std::chrono::milliseconds(249)).bytes.empty());
    EXPECT_EQ(PcReads(core, t0 + std::chrono::milliseconds(250)).packets,
              (std::vector<SimPacket>{{0x41, {5}}}));
    EXPECT_FALSE(core.TakeDue(t0 + std::chrono::hours(1)).next);

    // Setting the fault hangs nothing up yet; the next packet does.
    core.SetFault(SimFault::HangUp);
    EXPECT_FALSE(core.HangUpWanted());
    Feed(core, Frames({{0x40, {6}}}));
    EXPECT_TRUE(core.HangUpWanted());
    // An hour on there is still no answer, so it was withheld and not merely delayed.
    EXPECT_TRUE(core.TakeDue(t0 + std::chrono::hours(1)).bytes.empty());
}

TEST(ProductCore, StateReportNamesTheIdentityAndEveryHandlersLines) {
    ProductCore core({1, 2, 3, 4});
    // 40 bytes need two report lines: 32 at 0000 and the other 8 at 0020, which is 32 in hex.
    Bytes eeprom(40, 0xFF);
    eeprom[0] = 0x0A;
    core.AddHandler(std::make_shared<testkit::EepromHandler>(eeprom));
    core.AddHandler(std::make_shared<ChannelHandler>(0x42, 0x43));

    // The write begins with its address, low byte first: 0x21, 0x00 is 0x0021. So 0x12 and 0xAB
    // land on bytes 33 and 34, the second and third of the 0020 line. The hello accounts for
    // "identified yes".
    Feed(core, Frames({{0xD1, {0x21, 0x00, 0x12, 0xAB}}, {0x42, {}}}, 1));
    EXPECT_EQ(core.StateReport(),
              "kvsim state 1\n"
              "device 1.2\n"
              "firmware 3.4\n"
              "identified yes\n"
              "eeprom 0000 0AFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
              "eeprom 0020 FF12ABFFFFFFFFFF\n"
              "taken 1\n"
              "end\n");
}

} // namespace
