// The USB pump: back-pressure on the receive ring, retries after failed
// transfers with nothing lost or sent twice, and an unplugged device.

#include "testkit/serialdriver/DriverFixture.h"

namespace driver_test {
namespace {

using namespace driver::kfw;
using testkit::DriverFixture;
using testkit::Pattern;
using testkit::WaitUntil;

using namespace driver;
using testkit::SimulatedCdcDevice;
using testkit::UsbFault;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kPumpWakeMs = 5000;
constexpr uint64_t kRetryPauseMs = 100;

class UsbPumpTest : public DriverFixture {
protected:
    void SetUp() override {
        PlugIn();
        Open();
        SetTimeouts(0, 0, 0);
    }
    // Lets the pump go on past its pause after a failure.
    void PassThePause() {
        ASSERT_TRUE(clock.WaitForSleeper(clock.NowMs() + kRetryPauseMs));
        clock.Advance(kRetryPauseMs);
    }
};

TEST_F(UsbPumpTest, WhileNobodyReadsTheRingHoldsTheReceiveSizePlusOnePacket) {
    // 63 bytes: below the receive size of 64, so one more packet is asked for.
    auto first = handle->Read(1);
    usb.SendToHost(Pattern(64, 1));
    ASSERT_TRUE(first->WaitForCompletion());
    ASSERT_TRUE(
        WaitUntil([&] { return Port().receiveRing.Used() == 63 && usb.BulkInTransfersPending() == 1; }));

    const Bytes more = Pattern(1000, 2);
    usb.SendToHost(more);
    ASSERT_TRUE(WaitUntil([&] { return Port().receiveRing.Used() == 63 + 64; }));
    // Nothing more is taken, not even when the pump wakes on its own.
    const uint64_t start = clock.NowMs();
    ASSERT_TRUE(clock.WaitForSleeper(start + kPumpWakeMs));
    clock.Advance(kPumpWakeMs);
    ASSERT_TRUE(clock.WaitForSleeper(start + 2 * kPumpWakeMs));
    EXPECT_EQ(Port().receiveRing.Used(), 63u + 64u);
    EXPECT_EQ(usb.BulkInTransfersPending(), 0u);
    EXPECT_EQ(usb.BytesWaitingForHost(), 1000u - 64u);

    // A reader gets everything, in order.
    auto all = handle->Read(63 + 1000);
    ASSERT_TRUE(all->WaitForCompletion());
    Bytes expected = Pattern(64, 1);
    expected.erase(expected.begin());
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(all->output, expected);
}

struct FaultCase {
    const char* what;
    uint8_t endpoint;
    UsbFault fault;
    bool pauses; // a failed transfer is tried again after 100 ms
};

class PumpFaultTest : public UsbPumpTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PumpFaultTest, NothingIsLostOrRepeated) {
    const FaultCase& c = GetParam();
    const Bytes a = Pattern(64, 10); // one full packet each
    const Bytes b = Pattern(64, 20);
    if (c.endpoint == SimulatedCdcDevice::kBulkIn) {
        auto read = handle->Read(128);
        ASSERT_TRUE(WaitUntil([&] { return usb.BulkInTransfersPending() == 1; }));
        // The read already at the device takes `a`; the next one meets the fault.
        usb.InjectFault(c.endpoint, c.fault);
        usb.SendToHost(a);
        if (c.pauses)
            PassThePause();
        ASSERT_TRUE(WaitUntil([&] { return usb.FaultsLeft() == 0 && usb.BulkInTransfersPending() == 1; }));
        usb.SendToHost(b);
        ASSERT_TRUE(read->WaitForCompletion());
        Bytes expected = a;
        expected.insert(expected.end(), b.begin(), b.end());
        EXPECT_EQ(read->output, expected);
        EXPECT_EQ(Port().receiveRing.Used(), 0u);
    } else {
        usb.InjectFault(c.endpoint, c.fault);
        auto write = handle->Write(a);
        ASSERT_TRUE(write->WaitForCompletion());
        if (c.pauses)
            PassThePause();
        ASSERT_TRUE(WaitUntil([&] { return usb.BytesReceivedFromHost() >= a.size(); }));
        ASSERT_TRUE(handle->Write(b)->WaitForCompletion());
        ASSERT_TRUE(WaitUntil([&] { return usb.BytesReceivedFromHost() >= 128; }));
        Bytes expected = a;
        expected.insert(expected.end(), b.begin(), b.end());
        EXPECT_EQ(usb.ReceivedFromHost(), expected);
        EXPECT_TRUE(WaitUntil([&] { return Port().transmitRing.Used() == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PumpFaultTest,
    ::testing::Values(
        FaultCase{"IN stalls", SimulatedCdcDevice::kBulkIn, UsbFault::Stall, true},
        FaultCase{"IN USB error", SimulatedCdcDevice::kBulkIn, UsbFault::Error, true},
        FaultCase{"IN zero-length", SimulatedCdcDevice::kBulkIn, UsbFault::ZeroLength, false},
        // The ring takes no more than the read asked for.
        FaultCase{"IN over-reported", SimulatedCdcDevice::kBulkIn, UsbFault::Overreport, false},
        FaultCase{"OUT stalls", SimulatedCdcDevice::kBulkOut, UsbFault::Stall, true},
        FaultCase{"OUT USB error", SimulatedCdcDevice::kBulkOut, UsbFault::Error, true},
        FaultCase{"OUT zero-length: sent again", SimulatedCdcDevice::kBulkOut, UsbFault::ZeroLength, false},
        // Only what the device took leaves the ring.
        FaultCase{"OUT half taken", SimulatedCdcDevice::kBulkOut, UsbFault::Partial, false},
        FaultCase{"OUT over-reported", SimulatedCdcDevice::kBulkOut, UsbFault::Overreport, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(UsbPumpTest, AnUnpluggedDeviceFailsItsTransfersUntilItIsRemoved) {
    auto read = handle->Read(10);
    ASSERT_TRUE(WaitUntil([&] { return usb.BulkInTransfersPending() == 1; }));
    usb.Unplug();
    // The failed read is tried again after each pause; nothing reaches the reader.
    PassThePause();
    EXPECT_FALSE(read->IsCompleted());

    host.SurpriseRemove(*device);
    ASSERT_TRUE(read->WaitForCompletion());
    EXPECT_EQ(read->Status(), STATUS_DELETE_PENDING);
    handle->Close();
    host.Remove(*device); // stops the pump, which must not wait for the device
}

} // namespace
} // namespace driver_test
