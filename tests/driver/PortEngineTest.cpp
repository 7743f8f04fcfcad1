// The port engine: the serial time-out rules in virtual time, the fast read
// path, closing, wait-on-event and data streaming through the rings.

#include "testkit/serialdriver/DriverFixture.h"

#include <optional>

namespace driver_test {
namespace {

using namespace driver::kfw;
using testkit::DriverFixture;
using testkit::FirstWord;
using testkit::Pattern;
using testkit::WaitUntil;
using testkit::Words;

// Drives an open serial port through its file handle while a simulated USB device plays the far
// side and a virtual clock supplies the time. Received bytes go from the device through the
// receive ring to a read, and written bytes go through the transmit ring to the device. The timed
// tests share one order: start a request, wait until the port thread sleeps towards the expected
// deadline, then advance the clock by that amount. Advancing earlier would move the time before
// the deadline had been worked out. The last test needs no device and sums the lengths of queued
// requests directly.
constexpr uint32_t MAXDWORD = 0xFFFFFFFF;

class PortEngineTest : public DriverFixture {
protected:
    void SetUp() override {
        PlugIn();
        Open();
    }
    // Lets the receive size take effect, so the pump takes data from the device.
    void PrimeReceive() {
        // With these time-outs a read returns at once with whatever is there, even nothing, so it
        // completes without any data and without moving the clock. They stay in force after the
        // call, so a test that needs a read to wait must set its own.
        SetTimeouts(MAXDWORD, 0, 0);
        auto read = handle->Read(1);
        ASSERT_TRUE(read->WaitForCompletion());
    }
};

// The time-outs are in milliseconds, and sleepsTo is counted from the virtual time at which the
// test starts, not from zero.
struct ReadTimeoutCase {
    const char* what;
    uint32_t interval, multiplier, constant;
    size_t length;
    size_t arrived;                   // bytes the device has sent before the deadline
    std::optional<uint64_t> sleepsTo; // where the port thread waits; none: completes at once
    NTSTATUS status;
};

class ReadTimeoutTest : public PortEngineTest, public ::testing::WithParamInterface<ReadTimeoutCase> {};

TEST_P(ReadTimeoutTest, CompletesByTheSerialTimeoutRules) {
    const ReadTimeoutCase& c = GetParam();
    SetTimeouts(c.interval, c.multiplier, c.constant);
    const uint64_t start = clock.NowMs();
    usb.SendToHost(Pattern(c.arrived, 9));
    auto read = handle->Read(c.length);
    if (c.sleepsTo) {
        // The clock stands still until Advance, so the bytes arrive at virtual time start however
        // long the threads really take. That is why an interval of 50 after the fifth byte can be
        // expected at exactly start + 50.
        ASSERT_TRUE(WaitUntil([&] { return TakenByReads() == c.arrived; }));
        // Matching the exact wake time checks the computed deadline itself: 10 x 20 + 100 gives a
        // sleep until start + 300. It also makes sure the thread is already asleep when the clock
        // moves.
        ASSERT_TRUE(clock.WaitForSleeper(start + *c.sleepsTo));
        EXPECT_FALSE(read->IsCompleted());
        clock.Advance(*c.sleepsTo);
        if (c.status == STATUS_CANCELLED) {
            // Still within its deadline: only a cancel ends it, seen at the next wake.
            ASSERT_TRUE(clock.WaitForSleeper(start + 2 * *c.sleepsTo));
            EXPECT_FALSE(read->IsCompleted());
            read->Cancel();
            clock.Advance(*c.sleepsTo);
        }
    }
    ASSERT_TRUE(read->WaitForCompletion());
    EXPECT_EQ(read->Status(), c.status);
    // A read that times out or is cancelled still reports the bytes it had taken, so the count is
    // the same whatever the status.
    EXPECT_EQ(read->Information(), c.arrived);
    // The buffer has the length asked for, 20 bytes in a case where 5 arrive, so it is cut to the
    // reported count before the comparison.
    read->output.resize(read->Information());
    EXPECT_EQ(read->output, Pattern(c.arrived, 9));
}

// When both an interval and a total apply, the earlier deadline wins: an interval of 40 ends the
// read long before the total of 10 x 20 + 1000 = 1200.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadTimeoutTest,
    ::testing::Values(
        // As KVLib sets them: a read returns within a tick with what has arrived.
        ReadTimeoutCase{"constant 1", 0, 0, 1, 1024, 10, 1, STATUS_TIMEOUT},
        ReadTimeoutCase{"interval MAXDWORD, no totals, nothing there", MAXDWORD, 0, 0, 16, 0, std::nullopt,
                        STATUS_TIMEOUT},
        ReadTimeoutCase{"total = multiplier x length + constant", 0, 10, 100, 20, 5, 300, STATUS_TIMEOUT},
        ReadTimeoutCase{"interval counts from the last byte", 50, 0, 0, 20, 5, 50, STATUS_TIMEOUT},
        ReadTimeoutCase{"interval before total", 40, 10, 1000, 20, 5, 40, STATUS_TIMEOUT},
        ReadTimeoutCase{"multiplier MAXDWORD: the constant alone", 0, MAXDWORD, 30, 20, 5, 30,
                        STATUS_TIMEOUT},
        // 0x80000000 x 2 + 5 wraps to 5 in 32 bits; in 64 bits it is capped at
        // MAXDWORD, so the port thread sleeps its longest wait, again and again.
        ReadTimeoutCase{"no 32-bit overflow", 0, 0x80000000, 5, 2, 1, 2000, STATUS_CANCELLED},
        ReadTimeoutCase{"all bytes before any deadline", 0, 0, 1, 8, 8, std::nullopt, STATUS_SUCCESS}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(PortEngineTest, AReadWithoutTimeoutsWaitsForEveryByte) {
    SetTimeouts(0, 0, 0);
    auto read = handle->Read(6);
    usb.SendToHost(Pattern(4, 1));
    // The read must already hold its first four bytes when the clock jumps. Otherwise the 100000
    // ms could pass before it had started, and the check below would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return TakenByReads() == 4; }));
    clock.Advance(100000);
    EXPECT_FALSE(read->IsCompleted());
    usb.SendToHost(Pattern(2, 5));
    ASSERT_TRUE(read->WaitForCompletion());
    EXPECT_EQ(read->Status(), STATUS_SUCCESS);
    EXPECT_EQ(read->Information(), 6u);
}

TEST_F(PortEngineTest, AWriteCompletesOnceInTheRingAndTheNextWaitsForTheDevice) {
    usb.SetAcceptsBulkOut(false);
    // The last two values are the write multiplier and constant. The first write does not come to
    // need them, as it completes while the clock stands still.
    SetTimeouts(0, 0, 0, 1, 100);
    auto first = handle->Write(Pattern(64, 2));
    ASSERT_TRUE(first->WaitForCompletion());
    EXPECT_EQ(first->Status(), STATUS_SUCCESS);
    EXPECT_EQ(first->Information(), 64u);

    // The device takes nothing, so the ring stays at the transmit size of 64.
    const uint64_t start = clock.NowMs();
    auto second = handle->Write(Pattern(64, 3));
    ASSERT_TRUE(clock.WaitForSleeper(start + 164)); // 1 x 64 + 100
    EXPECT_FALSE(second->IsCompleted());
    clock.Advance(164);
    ASSERT_TRUE(second->WaitForCompletion());
    EXPECT_EQ(second->Status(), STATUS_TIMEOUT);
    // No byte of the timed-out write entered the full ring. The comparison at the end confirms it,
    // because the device receives the first and third patterns with nothing between them.
    EXPECT_EQ(second->Information(), 0u);

    auto third = handle->Write(Pattern(64, 4));
    usb.SetAcceptsBulkOut(true);
    ASSERT_TRUE(third->WaitForCompletion());
    EXPECT_EQ(third->Status(), STATUS_SUCCESS);
    // A completed write says no more than that its bytes are in the ring, so their arrival at the
    // device has to be awaited separately.
    ASSERT_TRUE(WaitUntil([&] { return usb.BytesReceivedFromHost() == 128; }));
    std::vector<uint8_t> expected = Pattern(64, 2);
    const auto more = Pattern(64, 4);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(usb.ReceivedFromHost(), expected);
}

TEST_F(PortEngineTest, AReadTheRingCanSatisfyCompletesInTheCallersThread) {
    PrimeReceive();
    usb.SendToHost(Pattern(10, 7));
    ASSERT_TRUE(WaitUntil([&] { return Port().receiveRing.Used() == 10; }));

    auto fast = handle->Read(4);
    EXPECT_TRUE(fast->IsCompleted()); // no thread was involved
    EXPECT_EQ(fast->Status(), STATUS_SUCCESS);
    const auto sent = Pattern(10, 7);
    EXPECT_EQ(fast->output, std::vector<uint8_t>(sent.begin(), sent.begin() + 4));

    // More than the ring holds goes to the port thread, in order.
    SetTimeouts(0, 0, 0);
    // Six bytes are left and eight are asked for. Without the change of time-outs this read would
    // return at once with the six instead of waiting for the other two.
    auto slow = handle->Read(8);
    usb.SendToHost(Pattern(2, 50));
    ASSERT_TRUE(slow->WaitForCompletion());
    std::vector<uint8_t> expected(sent.begin() + 4, sent.end());
    const auto tail = Pattern(2, 50);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(slow->output, expected);
}

TEST_F(PortEngineTest, ClosingDuringAReadCompletesItWithDeletePending) {
    SetTimeouts(0, 0, 0);
    auto read = handle->Read(100);
    usb.SendToHost(Pattern(5, 1));
    // Once five bytes are taken the port thread owns this read, so the next one stays in the queue
    // behind it. The two are then ended in different ways, which the different statuses show.
    ASSERT_TRUE(WaitUntil([&] { return TakenByReads() == 5; }));
    auto queued = handle->Read(10);
    handle->Close();
    // Neither request is waited for, since both have to be complete by the time Close returns.
    ASSERT_TRUE(read->IsCompleted());
    EXPECT_EQ(read->Status(), STATUS_DELETE_PENDING);
    ASSERT_TRUE(queued->IsCompleted());
    EXPECT_EQ(queued->Status(), STATUS_CANCELLED); // still queued: the framework cancels it
}

TEST_F(PortEngineTest, DataLeftFromTheLastHandleIsDiscardedAtTheOpen) {
    SetTimeouts(0, 0, 0);
    auto read = handle->Read(4);
    usb.SendToHost(Pattern(10, 1));
    ASSERT_TRUE(read->WaitForCompletion());
    // The read took 4 of the 10 bytes. Waiting for the other 6 to reach the ring makes sure there
    // is something to discard.
    ASSERT_TRUE(WaitUntil([&] { return Port().receiveRing.Used() == 6; }));
    handle->Close();

    Open();
    EXPECT_EQ(Port().receiveRing.Used(), 0u);
    SetTimeouts(0, 0, 0);
    auto fresh = handle->Read(3);
    usb.SendToHost(Pattern(3, 77));
    ASSERT_TRUE(fresh->WaitForCompletion());
    // Had any old bytes survived the open, they would come out ahead of the new pattern.
    EXPECT_EQ(fresh->output, Pattern(3, 77));
}

TEST_F(PortEngineTest, WaitOnMaskReportsTransmitEmptyAndReceivedCharacters) {
    const uint32_t mask = driver::SERIAL_EV_RXCHAR | driver::SERIAL_EV_TXEMPTY;
    ASSERT_EQ(Control(driver::IOCTL_SERIAL_SET_WAIT_MASK, Words({mask}), 0)->Status(), STATUS_SUCCESS);
    EXPECT_EQ(FirstWord(*Control(driver::IOCTL_SERIAL_GET_WAIT_MASK, {}, 4)), mask);

    // The transmit ring was empty since the open.
    auto empty = handle->Control(driver::IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    ASSERT_TRUE(empty->WaitForCompletion());
    EXPECT_EQ(empty->Status(), STATUS_SUCCESS);
    EXPECT_EQ(FirstWord(*empty), driver::SERIAL_EV_TXEMPTY);

    auto received = handle->Control(driver::IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    usb.SendToHost(Pattern(3, 1));
    ASSERT_TRUE(received->WaitForCompletion());
    // The exact match also shows that a reported event is used up: transmit-empty, delivered to
    // the wait before, does not appear again here.
    EXPECT_EQ(FirstWord(*received), driver::SERIAL_EV_RXCHAR);

    // Sent and drained: transmit-empty again.
    auto drained = handle->Control(driver::IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    ASSERT_TRUE(handle->Write(Pattern(20, 1))->WaitForCompletion());
    ASSERT_TRUE(drained->WaitForCompletion());
    EXPECT_EQ(FirstWord(*drained), driver::SERIAL_EV_TXEMPTY);

    // A new mask ends the waits with 0; closing cancels a wait still queued.
    auto replaced = handle->Control(driver::IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    ASSERT_EQ(Control(driver::IOCTL_SERIAL_SET_WAIT_MASK, Words({driver::SERIAL_EV_RXCHAR}), 0)->Status(),
              STATUS_SUCCESS);
    ASSERT_TRUE(replaced->WaitForCompletion());
    EXPECT_EQ(replaced->Status(), STATUS_SUCCESS);
    EXPECT_EQ(FirstWord(*replaced), 0u);
    auto closed = handle->Control(driver::IOCTL_SERIAL_WAIT_ON_MASK, {}, 4);
    // The wait has to be in the queue before the close, or the close would not meet a queued
    // request.
    ASSERT_TRUE(WaitUntil([&] { return Port().waitQueue->GetState().queued == 1; }));
    handle->Close();
    EXPECT_EQ(closed->Status(), STATUS_CANCELLED);
}

TEST_F(PortEngineTest, RequestsItDoesNotServe) {
    struct Case {
        const char* what;
        RequestType type;
        uint32_t code;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"set XON is not a request of this port", RequestType::DeviceControl, 0x1B0018,
         STATUS_INVALID_PARAMETER},
        {"set time-outs with a short buffer", RequestType::DeviceControl, driver::IOCTL_SERIAL_SET_TIMEOUTS,
         STATUS_BUFFER_TOO_SMALL},
        {"flush completes at once", RequestType::FlushBuffers, 0, STATUS_SUCCESS},
        {"query information goes to the framework", RequestType::QueryInformation, 0,
         STATUS_INVALID_DEVICE_REQUEST},
    };
    for (const Case& c : cases) {
        // The device controls share a three-byte input, which is too short for the five 32-bit
        // words that setting the time-outs needs.
        RequestPtr request = c.type == RequestType::DeviceControl ? handle->Control(c.code, {1, 2, 3}, 0)
                                                                  : handle->Send(c.type);
        ASSERT_TRUE(request->WaitForCompletion()) << c.what;
        EXPECT_EQ(request->Status(), c.status) << c.what;
        EXPECT_EQ(request->Information(), 0u) << c.what;
    }
}

TEST_F(PortEngineTest, StreamsManyRingsFullEachWayWithNothingLostOrRepeated) {
    constexpr size_t kTotal = 3 * 4096 + 1000;
    // The chunk size does not divide 4096, so some chunks run across the end of a ring. The total
    // of 13288 makes 18 chunks of 700 and a last one of 688.
    constexpr size_t kChunk = 700;
    SetTimeouts(0, 0, 0);
    const auto down = Pattern(kTotal, 11);
    const auto up = Pattern(kTotal, 99);

    // Writing on a second thread keeps both directions busy at once. The two patterns start from
    // different seeds, so bytes that strayed into the other direction would show up.
    std::thread writer([&] {
        for (size_t at = 0; at < kTotal; at += kChunk) {
            const size_t count = std::min(kChunk, kTotal - at);
            auto write = handle->Write(std::vector<uint8_t>(up.begin() + at, up.begin() + at + count));
            ASSERT_TRUE(write->WaitForCompletion());
            ASSERT_EQ(write->Information(), count);
        }
    });
    usb.SendToHost(down);
    std::vector<uint8_t> received;
    while (received.size() < kTotal) {
        // With no time-outs a read waits until it is full, so the last one must ask for just the
        // 688 bytes that remain. Asking for 700 would wait forever.
        auto read = handle->Read(std::min(kChunk, kTotal - received.size()));
        ASSERT_TRUE(read->WaitForCompletion());
        ASSERT_EQ(read->Status(), STATUS_SUCCESS);
        received.insert(received.end(), read->output.begin(), read->output.end());
    }
    writer.join();
    ASSERT_TRUE(WaitUntil([&] { return usb.BytesReceivedFromHost() >= kTotal; }));
    EXPECT_EQ(received, down);
    EXPECT_EQ(usb.ReceivedFromHost(), up);
    // These counts go on rising past the ring size, so a value above 12288 means the data went
    // round each ring at least three times.
    EXPECT_GT(Port().receiveRing.WriteCount(), 3 * 4096u);
    EXPECT_GT(Port().transmitRing.ReadCount(), 3 * 4096u);
}

} // namespace
} // namespace driver_test

namespace driver_test {
namespace {

TEST(PendingLengthsTest, SumsWhatTheWaitingReadsAndWritesAsk) {
    testkit::VirtualTickClock clock;
    Dispatcher dispatcher(clock);
    Queue queue(dispatcher, QueueConfig{});
    auto read = std::make_shared<Request>(dispatcher, RequestType::Read);
    // A read asks for the size of its output buffer and a write for the size of its input, which
    // makes 5 + 7 = 12.
    read->output.assign(5, 0);
    auto write = std::make_shared<Request>(dispatcher, RequestType::Write);
    write->input.assign(7, 0);
    queue.Enqueue(read);
    queue.Enqueue(write);

    uint64_t total = 0;
    EXPECT_EQ(driver::SumPendingLengths(queue, &total), STATUS_SUCCESS);
    EXPECT_EQ(total, 12u);
    read->Cancel();
    // The total is set afresh and not added to: the same variable goes from 12 to 7, not to 19.
    // The cancelled read no longer counts.
    EXPECT_EQ(driver::SumPendingLengths(queue, &total), STATUS_SUCCESS);
    EXPECT_EQ(total, 7u);
    write->Cancel();
}

} // namespace
} // namespace driver_test
