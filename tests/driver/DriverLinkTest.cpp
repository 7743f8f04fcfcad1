// libKVLib's link layer over the serial port driver's core: the COM-port
// requests of the port backend, the driver's threads in real time, the
// simulated CDC-ACM device and the simulated product behind it. The same
// exchange over the pseudo-terminal must put the same bytes on the line.

#include "driver/CorvaneSerial.h"
#include "driver/SerialControl.h"
#include "driver/util/SteadyTickClock.h"
#include "kvlib/link/LinkState.h"
#include "kvlib/linux/HidDevice.h"
#include "testkit/driver/CdcProductLine.h"
#include "testkit/driver/DriverComPort.h"
#include "testkit/driver/SimulatedCdcDevice.h"
#include "testkit/driver/SimulatedHost.h"
#include "testkit/linktrace/LibraryTracing.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace kvlib;
using testkit::ControlRecord;
using Bytes = std::vector<uint8_t>;

constexpr size_t kEepromSize = 4096;

testkit::SimOptions ProductOptions() {
    testkit::SimOptions options;
    options.eeprom.resize(kEepromSize);
    for (size_t i = 0; i < kEepromSize; ++i)
        options.eeprom[i] = static_cast<uint8_t>(i * 13 + i / 256);
    return options;
}

// What crossed the line each way, and what the exchange found.
struct Transcript {
    Bytes pcSent;
    Bytes pcReceived;
    Bytes identification;
    Bytes eepromRead;
    Bytes eepromAfterWrite;
};

bool Receive(LinkState& link, Packet& packet) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
        if (link.ReceiveFrame(packet))
            return true;
    return false;
}

// Sends one request and waits for its reply on `replyChannel`.
Bytes Ask(LinkState& link, uint8_t channel, const Bytes& payload, uint8_t replyChannel) {
    link.QueuePacket(channel, payload.data(), static_cast<uint32_t>(payload.size()));
    bool failed = false;
    while (link.FlushStep(failed))
        EXPECT_FALSE(failed);
    Packet reply;
    EXPECT_TRUE(Receive(link, reply));
    EXPECT_EQ(reply.channel, replyChannel);
    return Bytes(reply.payload.Data(), reply.payload.Data() + reply.payload.Size());
}

Bytes ReadEeprom(LinkState& link) {
    constexpr uint8_t kChunk = 64;
    Bytes all;
    for (size_t at = 0; at < kEepromSize; at += kChunk) {
        const Bytes part = Ask(link, 0xD0, {uint8_t(at), uint8_t(at >> 8), kChunk}, 0x50);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Transcript RunExchange(LinkState& link, testkit::SimulatedProduct& product) {
    testkit::StartTracing();
    link.ReportTo(testkit::LibraryTrace());
    Transcript t;
    EXPECT_TRUE(link.SendHello(125));
    Packet identification;
    EXPECT_TRUE(Receive(link, identification));
    EXPECT_TRUE(link.HelloReceived());
    t.identification.assign(identification.payload.Data(),
                            identification.payload.Data() + identification.payload.Size());
    t.eepromRead = ReadEeprom(link);
    constexpr size_t kChunk = 32;
    for (size_t at = 0; at < kEepromSize; at += kChunk) {
        Bytes write = {uint8_t(at), uint8_t(at >> 8)};
        for (size_t i = 0; i < kChunk; ++i)
            write.push_back(static_cast<uint8_t>(0xFF - (at + i) * 7));
        Ask(link, 0xD1, write, 0x51);
    }
    t.eepromAfterWrite = ReadEeprom(link);

    // Every request waited for its reply, so the product has seen all of them.
    t.pcSent = product.RawReceived();
    for (const Bytes& piece : testkit::Trace().received)
        t.pcReceived.insert(t.pcReceived.end(), piece.begin(), piece.end());
    EXPECT_EQ(testkit::Trace().errors, Bytes{});
    testkit::StopTracing();
    return t;
}

Transcript OverThePty() {
    testkit::SimulatedAdapter adapter(ProductOptions());
    adapter.Export();
    PortHandle port = OpenPort({PortKind::Native, adapter.Nodes().hidPath, adapter.Nodes().portName, 0});
    EXPECT_EQ(port.Kind(), PortKind::Native);
    LinkState link(port);
    Transcript t = RunExchange(link, adapter.Product());
    link = LinkState();
    ClosePort(port);
    return t;
}

// The driver on a simulated machine in real time, with the product behind its
// CDC device, and libKVLib's native port with the driver's COM port as its line.
class DriverLink : public ::testing::Test {
protected:
    void SetUp() override {
        driver::kfw::NTSTATUS status;
        device = host.PlugIn(usb, u"COM7", &status);
        ASSERT_NE(device, nullptr);
        product = std::make_unique<testkit::SimulatedProduct>(ProductOptions(),
                                                              std::make_unique<testkit::CdcProductLine>(usb));
        ASSERT_TRUE(product->Start());
        // The adapter's HID node, for its reset line: a plain file here.
        testkit::NativeAdapterSpec spec;
        spec.hidAsFifo = false;
        spec.withTty = false;
        hidNodes = sysfs.AddNativeAdapter(spec);
        sysfs.Export();
    }
    void TearDown() override {
        if (line)
            line->Close();
        host.Remove(*device); // no more bulk data reaches the product's line
        product.reset();
    }
    // Opens the port as KVLib's native adapter does, with the driver's COM port as its line.
    PortHandle OpenNative() {
        auto hid = std::make_shared<HidDevice>();
        EXPECT_TRUE(hid->Open(hidNodes.hidPath));
        line = std::make_shared<testkit::DriverComPort>();
        EXPECT_TRUE(line->Open(host, *device));
        return PortHandle::Native(std::move(hid), line);
    }

    driver::util::SteadyTickClock clock;
    driver::kfw::System system{clock};
    testkit::SimulatedCdcDevice usb;
    std::unique_ptr<driver::kfw::Driver> driver = driver::DriverEntry(system);
    testkit::SimulatedHost host{*driver};
    driver::kfw::Device* device = nullptr;
    std::unique_ptr<testkit::SimulatedProduct> product;
    testkit::FakeSysfs sysfs;
    testkit::NativeAdapterNodes hidNodes;
    std::shared_ptr<testkit::DriverComPort> line;
};

TEST_F(DriverLink, TheConfigurationSetsTheAdapterTo19200Baud8N2) {
    PortHandle port = OpenNative();
    port.Configure();
    EXPECT_TRUE(port.SetTimeouts(1, 250));
    using namespace driver;
    // SetBaudRate, then the line: each reads the state and writes it back.
    const std::vector<uint32_t> commState = {IOCTL_SERIAL_GET_BAUD_RATE, IOCTL_SERIAL_GET_LINE_CONTROL,
                                             IOCTL_SERIAL_GET_CHARS,     IOCTL_SERIAL_GET_HANDFLOW,
                                             IOCTL_SERIAL_SET_BAUD_RATE, IOCTL_SERIAL_SET_LINE_CONTROL,
                                             IOCTL_SERIAL_SET_CHARS,     IOCTL_SERIAL_SET_HANDFLOW};
    std::vector<uint32_t> expected = commState;
    expected.insert(expected.end(), commState.begin(), commState.end());
    expected.push_back(IOCTL_SERIAL_SET_TIMEOUTS);
    EXPECT_EQ(line->IssuedControls(), expected);

    const Bytes at9600 = {0x80, 0x25, 0, 0, 0, 0, 8};
    const Bytes at19200 = {0x00, 0x4B, 0, 0, 0, 0, 8};
    const Bytes at19200With2StopBits = {0x00, 0x4B, 0, 0, 2, 0, 8};
    const auto get = &testkit::SimulatedCdcDevice::GetLineCodingRecord;
    const auto set = &testkit::SimulatedCdcDevice::SetLineCodingRecord;
    // Every set asks the adapter first, since the last set left the cache invalid.
    EXPECT_EQ(usb.ControlLog(),
              (std::vector<ControlRecord>{get(at9600), set(at19200),                  // baud rate
                                          get(at19200), set(at19200),                 // its line control
                                          get(at19200), set(at19200),                 // line: baud rate
                                          get(at19200), set(at19200With2StopBits)})); // line control
    const auto coding = usb.LineCoding();
    EXPECT_EQ(Bytes(coding.begin(), coding.end()), at19200With2StopBits);
    EXPECT_TRUE(port.IsAlive());
}

TEST_F(DriverLink, ExchangesTheSameBytesAsOverThePty) {
    const Transcript pty = OverThePty();
    sysfs.Export();

    PortHandle port = OpenNative();
    LinkState link(port);
    const Transcript overDriver = RunExchange(link, *product);

    EXPECT_EQ(overDriver.identification, (Bytes{1, 2, 1, 0, 4}));
    EXPECT_EQ(overDriver.eepromRead, ProductOptions().eeprom);
    EXPECT_EQ(overDriver.eepromAfterWrite, product->Eeprom());
    EXPECT_NE(overDriver.eepromAfterWrite, overDriver.eepromRead);
    EXPECT_GT(overDriver.pcSent.size(), kEepromSize);
    EXPECT_EQ(overDriver.pcSent, pty.pcSent);
    EXPECT_EQ(overDriver.pcReceived, pty.pcReceived);
    EXPECT_EQ(overDriver.eepromAfterWrite, pty.eepromAfterWrite);
    link = LinkState();
}

} // namespace
