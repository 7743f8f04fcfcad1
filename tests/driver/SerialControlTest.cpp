// The serial control requests: the table the port thread answers itself, and
// baud rate and line control, which the pump turns into CDC line-coding
// control transfers to the adapter.

#include "testkit/serialdriver/DriverFixture.h"

namespace driver_test {
namespace {

using namespace driver::kfw;
using testkit::DriverFixture;
using testkit::FirstWord;
using testkit::Pattern;
using testkit::WaitUntil;
using testkit::Words;

using namespace driver;
using testkit::ControlRecord;
using testkit::UsbFault;
using Bytes = std::vector<uint8_t>;

// Sends serial control requests to an open port and checks the status, byte count and data that
// come back. Control returns a finished request, so its result can be read at once, while
// handle->Control returns one that may still be pending and must be awaited. Baud rate and line
// control go on to the adapter as line-coding transfers, and the tests follow these in the
// simulated device's control log. How many appear there depends on a cached line coding, which a
// get fills and a set or a power cycle invalidates. The later tests block the device or leave
// reads unfinished to see what purge and communication status make of waiting data.
class SerialControlTest : public DriverFixture {
protected:
    void SetUp() override {
        PlugIn();
        Open();
    }
    NTSTATUS SetBaudRate(uint32_t rate) {
        return Control(IOCTL_SERIAL_SET_BAUD_RATE, Words({rate}), 0)->Status();
    }
    // The three bytes travel in the order stop bits, parity, data bits, so 8N1 is 0, 0, 8.
    NTSTATUS SetLineControl(uint8_t stopBits, uint8_t parity, uint8_t dataBits) {
        return Control(IOCTL_SERIAL_SET_LINE_CONTROL, {stopBits, parity, dataBits}, 0)->Status();
    }
    // Cuts the buffer to the bytes reported, as a caller may offer more room than the answer
    // needs. The reported count must not exceed the buffer size.
    Bytes Output(const RequestPtr& request) {
        return Bytes(request->output.begin(), request->output.begin() + request->Information());
    }
};

constexpr auto GetLineCodingRecord = &testkit::SimulatedCdcDevice::GetLineCodingRecord;
constexpr auto SetLineCodingRecord = &testkit::SimulatedCdcDevice::SetLineCodingRecord;

TEST_F(SerialControlTest, AnswersEveryRequestOfItsTable) {
    struct Case {
        const char* what;
        uint32_t code;
        Bytes input;
        size_t outputLength;
        NTSTATUS status;
        Bytes output; // what the request reports, by its byte count
    };
    const Bytes zeros4(4, 0);
    // The cases run in order against the same open port, and some depend on earlier ones. The
    // time-outs and the wait mask are read back as set just before, while the special characters
    // and the handshake are read as zeros before they are set. Reordering the rows can change the
    // expected output.
    const Case cases[] = {
        {"set queue size", IOCTL_SERIAL_SET_QUEUE_SIZE, Words({100, 200}), 0, STATUS_SUCCESS, {}},
        {"set queue size, short", IOCTL_SERIAL_SET_QUEUE_SIZE, Words({100}), 0, STATUS_BUFFER_TOO_SMALL, {}},
        {"break on", IOCTL_SERIAL_SET_BREAK_ON, {}, 0, STATUS_SUCCESS, {}},
        {"break off", IOCTL_SERIAL_SET_BREAK_OFF, {}, 0, STATUS_SUCCESS, {}},
        {"set DTR", IOCTL_SERIAL_SET_DTR, {}, 0, STATUS_SUCCESS, {}},
        {"clear DTR", IOCTL_SERIAL_CLR_DTR, {}, 0, STATUS_SUCCESS, {}},
        {"set RTS", IOCTL_SERIAL_SET_RTS, {}, 0, STATUS_SUCCESS, {}},
        {"clear RTS", IOCTL_SERIAL_CLR_RTS, {}, 0, STATUS_SUCCESS, {}},
        {"set time-outs", IOCTL_SERIAL_SET_TIMEOUTS, Words({1, 2, 3, 4, 5}), 0, STATUS_SUCCESS, {}},
        {"get time-outs", IOCTL_SERIAL_GET_TIMEOUTS, {}, 24, STATUS_SUCCESS, Words({1, 2, 3, 4, 5})},
        {"get time-outs, short", IOCTL_SERIAL_GET_TIMEOUTS, {}, 16, STATUS_BUFFER_TOO_SMALL, {}},
        {"set wait mask", IOCTL_SERIAL_SET_WAIT_MASK, Words({SERIAL_EV_RXCHAR}), 0, STATUS_SUCCESS, {}},
        {"get wait mask", IOCTL_SERIAL_GET_WAIT_MASK, {}, 4, STATUS_SUCCESS, Words({SERIAL_EV_RXCHAR})},
        {"purge, transmit-clear only",
         IOCTL_SERIAL_PURGE,
         Words({SERIAL_PURGE_TXCLEAR}),
         0,
         STATUS_SUCCESS,
         {}},
        {"purge, no flags", IOCTL_SERIAL_PURGE, {}, 0, STATUS_BUFFER_TOO_SMALL, {}},
        {"get special characters", IOCTL_SERIAL_GET_CHARS, {}, 6, STATUS_SUCCESS, Bytes(6, 0)},
        {"set special characters", IOCTL_SERIAL_SET_CHARS, Bytes(6, 0x11), 0, STATUS_SUCCESS, {}},
        {"set special characters, short",
         IOCTL_SERIAL_SET_CHARS,
         Bytes(5, 0x11),
         0,
         STATUS_BUFFER_TOO_SMALL,
         {}},
        {"get handshake", IOCTL_SERIAL_GET_HANDFLOW, {}, 16, STATUS_SUCCESS, Bytes(16, 0)},
        {"set handshake", IOCTL_SERIAL_SET_HANDFLOW, Words({1, 0x40, 10, 10}), 0, STATUS_SUCCESS, {}},
        {"get modem status", IOCTL_SERIAL_GET_MODEMSTATUS, {}, 4, STATUS_SUCCESS, zeros4},
        {"get configuration size", IOCTL_SERIAL_CONFIG_SIZE, {}, 4, STATUS_SUCCESS, zeros4},
        {"get configuration size, short", IOCTL_SERIAL_CONFIG_SIZE, {}, 2, STATUS_BUFFER_TOO_SMALL, {}},
        {"get communication status", IOCTL_SERIAL_GET_COMMSTATUS, {}, 20, STATUS_SUCCESS, Bytes(20, 0)},
        {"get baud rate (the adapter's 9600)",
         IOCTL_SERIAL_GET_BAUD_RATE,
         {},
         4,
         STATUS_SUCCESS,
         Words({9600})},
        {"get line control (the adapter's 8N1)",
         IOCTL_SERIAL_GET_LINE_CONTROL,
         {},
         3,
         STATUS_SUCCESS,
         {0, 0, 8}},
        {"get line control, short", IOCTL_SERIAL_GET_LINE_CONTROL, {}, 2, STATUS_BUFFER_TOO_SMALL, {}},
        {"set baud rate, short", IOCTL_SERIAL_SET_BAUD_RATE, {1, 2}, 0, STATUS_BUFFER_TOO_SMALL, {}},
        {"set XON is no request of this port", 0x1B0018, {}, 0, STATUS_INVALID_PARAMETER, {}},
        {"another device type", 0x2B0004, Words({9600}), 0, STATUS_INVALID_PARAMETER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto request = Control(c.code, c.input, c.outputLength);
        EXPECT_EQ(request->Status(), c.status);
        // A failed request reports 0 bytes, a get reports what it wrote, and a set reports the
        // input it consumed. Setting the time-outs therefore gives 20, and getting them into a
        // 24-byte buffer gives 20 as well, not 24.
        const size_t expectedBytes = !NT_SUCCESS(c.status) ? 0
                                     : c.outputLength > 0  ? c.output.size()
                                                           : c.input.size();
        EXPECT_EQ(request->Information(), expectedBytes);
        if (c.outputLength > 0 && NT_SUCCESS(c.status)) {
            EXPECT_EQ(Output(request), c.output);
        }
    }
}

TEST_F(SerialControlTest, PropertiesReportTheQueueSizesAsClamped) {
    // One value lies below the range and one above it: 0 is raised to 1 and 10000 is lowered to
    // 4096. Both the debug message and the properties must show the adjusted sizes.
    ASSERT_EQ(Control(IOCTL_SERIAL_SET_QUEUE_SIZE, Words({0, 10000}), 0)->Status(), STATUS_SUCCESS);
    EXPECT_EQ(system.DebugOutput().back(), "Serial port set the queue size (incoming 1, outgoing 4096).\n");

    auto properties = Control(IOCTL_SERIAL_GET_PROPERTIES, {}, 70);
    ASSERT_EQ(properties->Status(), STATUS_SUCCESS);
    // The buffer offered is larger than the answer, so 64 here is the size of the structure and
    // not of the buffer. The last check, with 63 bytes, is one short of it and fails.
    ASSERT_EQ(properties->Information(), 64u);
    // Numbers are stored with the low byte first, so the queue size 4096 (0x1000) appears as 0,
    // 0x10, 0, 0.
    const Bytes expected = {
        64,   0,    2,    0,                   // packet length, version
        1,    0,    0,    0,    0, 0,    0, 0, // service mask, reserved
        0,    0x10, 0,    0,    0, 0x10, 0, 0, // largest transmit and receive queue
        0,    0,    0,    0x10,                // largest rate: user-defined
        6,    0,    0,    0,                   // provider subtype
        0xCD, 0,    0,    0,                   // provider capabilities
        0x7F, 0,    0,    0,                   // settable parameters
        0xC0, 0xFF, 0x07, 0x10,                // settable rates
        0x0C, 0,    0x05, 0x1F,                // settable data bits, stop bits and parity
        0,    0x10, 0,    0,    1, 0,    0, 0, // current transmit queue, current receive queue
        0,    0,    0,    0,    0, 0,    0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Output(properties), expected);
    EXPECT_EQ(Control(IOCTL_SERIAL_GET_PROPERTIES, {}, 63)->Status(), STATUS_BUFFER_TOO_SMALL);
}

TEST_F(SerialControlTest, AsKVLibSetsTheLineEverySetReadsThenWritesTheLineCoding) {
    ASSERT_EQ(SetBaudRate(19200), STATUS_SUCCESS);
    ASSERT_EQ(SetLineControl(STOP_BITS_2, NO_PARITY, 8), STATUS_SUCCESS);
    // A line coding is seven bytes: the rate in four, low byte first, then stop bits, parity and
    // data bits. 0x80, 0x25 is 0x2580, or 9600, and 0x00, 0x4B is 0x4B00, or 19200.
    const Bytes nineSixHundred8N1 = {0x80, 0x25, 0, 0, 0, 0, 8};
    const Bytes nineteenTwoHundred8N1 = {0x00, 0x4B, 0, 0, 0, 0, 8};
    const Bytes nineteenTwoHundred8N2 = {0x00, 0x4B, 0, 0, 2, 0, 8};
    // A set changes its own part of the coding and has to send the rest back as it was, which is
    // why it reads first. The second pair shows this: the stop bits change to 2 while the rate
    // stays at 19200 from the set before.
    EXPECT_EQ(usb.ControlLog(), (std::vector<ControlRecord>{GetLineCodingRecord(nineSixHundred8N1),
                                                            SetLineCodingRecord(nineteenTwoHundred8N1),
                                                            GetLineCodingRecord(nineteenTwoHundred8N1),
                                                            SetLineCodingRecord(nineteenTwoHundred8N2)}));
    // The log shows what was sent, and this shows what the adapter kept.
    const auto coding = usb.LineCoding();
    EXPECT_EQ(Bytes(coding.begin(), coding.end()), nineteenTwoHundred8N2);
}

TEST_F(SerialControlTest, AGetAsksTheAdapterAgainOnlyAfterASet) {
    auto rate = [&] {
        auto request = Control(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4);
        // An EXPECT is used because the lambda returns a value, and a failing ASSERT can leave
        // only a function that returns void.
        EXPECT_EQ(request->Status(), STATUS_SUCCESS);
        return FirstWord(*request);
    };
    EXPECT_EQ(rate(), 9600u);
    EXPECT_EQ(rate(), 9600u);
    // Two gets made one transfer, so the second was answered from the cached coding.
    EXPECT_EQ(usb.ControlLog().size(), 1u);

    ASSERT_EQ(SetBaudRate(57600), STATUS_SUCCESS);
    // Clearing after the set removes the set's own transfers, so that the log holds just what the
    // two gets cause.
    usb.ClearControlLog();
    EXPECT_EQ(rate(), 57600u);
    EXPECT_EQ(rate(), 57600u);
    // 0x00, 0xE1 is 0xE100, or 57600. The single entry shows that the set invalidated the cache
    // and that the first get filled it again.
    EXPECT_EQ(usb.ControlLog(),
              (std::vector<ControlRecord>{GetLineCodingRecord({0x00, 0xE1, 0, 0, 0, 0, 8})}));
}

TEST_F(SerialControlTest, AFailedControlTransferFailsTheRequestAndNothingElse) {
    struct Case {
        const char* what;
        UsbFault fault;
        bool cacheValid; // with a valid cache the set goes straight to the SET
        // In the CDC standard 0x21 reads the line coding and 0x20 writes it.
        uint8_t failedRequest;
    };
    const Case cases[] = {
        {"the GET stalls", UsbFault::Stall, false, 0x21},
        {"the GET reports a USB error", UsbFault::Error, false, 0x21},
        {"the SET stalls", UsbFault::Stall, true, 0x20},
        {"the SET reports a USB error", UsbFault::Error, true, 0x20},
    };
    // The rate doubles in each round so that a stale value would be noticed. The first round sets
    // 1200, fails to set 2400 and must still read 1200; the next then sets 2400 successfully.
    uint32_t rate = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SetBaudRate(rate), STATUS_SUCCESS); // leaves the cache invalid
        if (c.cacheValid) {
            // This get fills the cache, so the failing set has no need to read first and the fault
            // meets the write.
            ASSERT_EQ(Control(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4)->Status(), STATUS_SUCCESS);
        }
        usb.ClearControlLog();
        // The fault is put in place after the preparation, because those control transfers would
        // otherwise run into it.
        usb.InjectFault(testkit::SimulatedCdcDevice::kControl, c.fault);
        auto failed = Control(IOCTL_SERIAL_SET_BAUD_RATE, Words({rate * 2}), 0);
        EXPECT_EQ(failed->Status(), STATUS_UNSUCCESSFUL);
        EXPECT_EQ(failed->Information(), 0u);
        // Nothing is retried: the failed transfer was the last.
        const auto log = usb.ControlLog();
        // When the read of the coding fails, no write may follow, since the parts to be kept are
        // unknown.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].request, c.failedRequest);

        // The next request works and finds the adapter's rate unchanged.
        auto get = Control(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4);
        EXPECT_EQ(get->Status(), STATUS_SUCCESS);
        // The rate that failed must not be reported as the current one.
        EXPECT_EQ(FirstWord(*get), rate);
        rate *= 2;
    }
}

TEST_F(SerialControlTest, AfterAPowerCycleTheAdapterIsAskedAfresh) {
    // Fills the cache before the power cycle. With an empty cache a transfer would be needed
    // anyway, and the log would prove nothing about the power cycle.
    ASSERT_EQ(Control(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4)->Status(), STATUS_SUCCESS);
    ASSERT_EQ(host.PowerDown(*device), STATUS_SUCCESS);
    usb.ClearControlLog();
    // Held in the power-managed control queue until the device is back in D0.
    auto held = handle->Control(IOCTL_SERIAL_GET_BAUD_RATE, {}, 4);
    ASSERT_EQ(host.PowerUp(*device), STATUS_SUCCESS);
    ASSERT_TRUE(held->WaitForCompletion());
    EXPECT_EQ(held->Status(), STATUS_SUCCESS);
    EXPECT_EQ(FirstWord(*held), 9600u);
    // An answer from the old cache would have left the log empty.
    EXPECT_EQ(usb.ControlLog().size(), 1u);
}

TEST_F(SerialControlTest, PurgeEndsTransfersByItsFlags) {
    SetTimeouts(0, 0, 0, 0, 0);
    // A read that has part of its bytes, and one queued behind it.
    auto read = handle->Read(10);
    usb.SendToHost(Pattern(3, 1));
    // The three bytes show that the port thread is working on the first read, so the second is
    // sure to find it busy and stay queued.
    ASSERT_TRUE(WaitUntil([&] { return TakenByReads() == 3; }));
    auto queuedRead = handle->Read(5);
    // A write the device will not take beyond the transmit size.
    usb.SetAcceptsBulkOut(false);
    ASSERT_TRUE(handle->Write(Pattern(64, 2))->WaitForCompletion());
    auto write = handle->Write(Pattern(10, 3));
    // The first write filled the ring to 64, so this one cannot finish. Being owned by the driver
    // means it has left the queue, and the purge will meet it as the current write.
    ASSERT_TRUE(WaitUntil([&] { return Port().writeQueue->GetState().driverOwned == 1; }));

    ASSERT_EQ(Control(IOCTL_SERIAL_PURGE, Words({SERIAL_PURGE_RXABORT}), 0)->Status(), STATUS_SUCCESS);
    ASSERT_TRUE(read->IsCompleted());
    EXPECT_EQ(read->Status(), STATUS_CANCELLED);
    // The aborted read keeps the count of the bytes it had already taken.
    EXPECT_EQ(read->Information(), 3u);
    EXPECT_EQ(queuedRead->Status(), STATUS_CANCELLED);
    // The receive abort must leave the other direction alone. The write is ended by the next
    // purge, which carries the transmit flags.
    EXPECT_FALSE(write->IsCompleted());

    ASSERT_EQ(Control(IOCTL_SERIAL_PURGE, Words({SERIAL_PURGE_TXABORT | SERIAL_PURGE_TXCLEAR}), 0)->Status(),
              STATUS_SUCCESS);
    ASSERT_TRUE(write->IsCompleted());
    EXPECT_EQ(write->Status(), STATUS_CANCELLED);
    EXPECT_EQ(Port().transmitRing.Used(), 64u); // transmit-clear leaves the ring alone

    // Both queues take requests again; receive-clear drops what arrived.
    usb.SendToHost(Pattern(20, 4));
    // With no read waiting, the bytes stay in the ring, where the receive-clear can find them.
    ASSERT_TRUE(WaitUntil([&] { return Port().receiveRing.Used() == 20; }));
    ASSERT_EQ(Control(IOCTL_SERIAL_PURGE, Words({SERIAL_PURGE_RXCLEAR}), 0)->Status(), STATUS_SUCCESS);
    EXPECT_EQ(Port().receiveRing.Used(), 0u);
    auto after = handle->Read(4);
    usb.SendToHost(Pattern(4, 5));
    ASSERT_TRUE(after->WaitForCompletion());
    EXPECT_EQ(after->Status(), STATUS_SUCCESS);
    // Had the 20 purged bytes survived, this read would have returned the first four of them.
    EXPECT_EQ(after->output, Pattern(4, 5));
    usb.SetAcceptsBulkOut(true);
}

TEST_F(SerialControlTest, CommunicationStatusCountsWhatWaitsEachWay) {
    SetTimeouts(0, 0, 0, 0, 0);
    // Each call sends a new request, so the counts are those of that moment.
    auto reads = [&] { return Control(IOCTL_SERIAL_GET_COMMSTATUS, {}, 20); };
    auto word = [](const RequestPtr& r, size_t index) {
        uint32_t value;
        // Picks one 32-bit word out of the byte buffer. Word 0 holds errors, 1 hold reasons, 2
        // waiting input and 3 waiting output.
        std::memcpy(&value, r->output.data() + 4 * index, 4);
        return value;
    };
    // 40 bytes wait after the first read (the receive size lets 64 in).
    auto first = handle->Read(1);
    usb.SendToHost(Pattern(41, 1));
    ASSERT_TRUE(first->WaitForCompletion());
    ASSERT_TRUE(WaitUntil([&] { return Port().receiveRing.Used() == 40; }));
    EXPECT_EQ(word(reads(), 2), 40u);

    // A read of 100 wants more than there is: nothing counts as waiting.
    auto read = handle->Read(100);
    // The count covers both reads: 1 byte for the first and the 40 from the ring for this one,
    // which still lacks 60.
    ASSERT_TRUE(WaitUntil([&] { return TakenByReads() == 41; }));
    EXPECT_EQ(word(reads(), 2), 0u);
    // Ends the unfinished read before the output side is looked at.
    ASSERT_EQ(Control(IOCTL_SERIAL_PURGE, Words({SERIAL_PURGE_RXABORT}), 0)->Status(), STATUS_SUCCESS);

    // Output: the untaken rest of the current write and the queued writes.
    usb.SetAcceptsBulkOut(false);
    ASSERT_TRUE(handle->Write(Pattern(64, 2))->WaitForCompletion());
    auto current = handle->Write(Pattern(30, 3));
    // The two waits put the writes in known places, one held by the port thread and one in the
    // queue, before the status is asked for.
    ASSERT_TRUE(WaitUntil([&] { return Port().writeQueue->GetState().driverOwned == 1; }));
    auto queued = handle->Write(Pattern(12, 4));
    ASSERT_TRUE(WaitUntil([&] { return Port().writeQueue->GetState().queued == 1; }));
    auto status = reads();
    // 30 bytes of the current write and 12 of the queued one make 42. The 64 bytes already in the
    // transmit ring are not counted.
    EXPECT_EQ(word(status, 3), 42u);
    EXPECT_EQ(word(status, 0), 0u); // no errors
    EXPECT_EQ(word(status, 1), 0u); // no hold reasons
    // Once the device accepts data the ring drains, which gives both remaining writes room to
    // complete.
    usb.SetAcceptsBulkOut(true);
    ASSERT_TRUE(current->WaitForCompletion());
    ASSERT_TRUE(queued->WaitForCompletion());
}

} // namespace
} // namespace driver_test
