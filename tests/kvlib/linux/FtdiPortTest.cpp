// The FTDI kind of adapter port, over the fake FTDI function table (no FTDI
// chip can be plugged in here).

#include "kvlib/link/LinkState.h"
#include "kvlib/linux/FtdiLibrary.h"
#include "kvlib/linux/FtdiPacketWriter.h"
#include "testkit/ftdi/FakeFtdi.h"
#include "testkit/linktrace/LibraryTracing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

using namespace kvlib;
using Bytes = std::vector<uint8_t>;

namespace {

class RecordingSleeper : public platform::ISleeper {
public:
    explicit RecordingSleeper(testkit::FakeFtdiChip& chip) : chip_(chip) {}
    void Sleep(uint32_t ms) override { pauses.push_back({ms, chip_.bitModes.back().first}); }
    std::vector<std::pair<uint32_t, uint8_t>> pauses; // (ms, CBUS mask in force)

private:
    testkit::FakeFtdiChip& chip_;
};

class FtdiPortTest : public ::testing::Test {
protected:
    void SetUp() override { testkit::StartTracing(); }
    void TearDown() override { testkit::StopTracing(); }

    testkit::FakeFtdi fake_;
    testkit::FakeFtdiChip& chip_ = fake_.Add(0x112);
};

TEST_F(FtdiPortTest, OpensByLocationAndSetsUpTheLine) {
    EXPECT_EQ(OpenPort({PortKind::Ftdi, "", "", 0x999}).Kind(), PortKind::None);
    PortHandle port = OpenPort({PortKind::Ftdi, "", "", 0x112});
    ASSERT_EQ(port.Kind(), PortKind::Ftdi);
    EXPECT_NE(FtdiLibrary::Functions(), nullptr);
    RecordingSleeper sleeper(chip_);
    LinkState link(port, &sleeper);
    EXPECT_EQ(chip_.baud, 19200u);
    EXPECT_EQ(chip_.bits, 8);
    EXPECT_EQ(chip_.stopBits, kFtdiStopBits2);
    EXPECT_EQ(chip_.parity, kFtdiParityNone);
    EXPECT_EQ(chip_.flow, kFtdiFlowNone);
    EXPECT_EQ(chip_.bitModes, (std::vector<std::pair<uint8_t, uint8_t>>{{0xFF, 0x20}}));

    link.ResetDevice();
    EXPECT_EQ(chip_.bitModes,
              (std::vector<std::pair<uint8_t, uint8_t>>{{0xFF, 0x20}, {0xF0, 0x20}, {0xFF, 0x20}}));
    EXPECT_EQ(sleeper.pauses, (std::vector<std::pair<uint32_t, uint8_t>>{{100, 0xF0}, {250, 0xFF}}));

    EXPECT_EQ(OpenPort({PortKind::Ftdi, "", "", 0x112}).Kind(), PortKind::None); // already open
    ClosePort(port);
    EXPECT_FALSE(chip_.open);
}

TEST_F(FtdiPortTest, CarriesTheLinkAndReportsAnUnpluggedChip) {
    PortHandle port = OpenPort({PortKind::Ftdi, "", "", 0x112});
    ASSERT_EQ(port.Kind(), PortKind::Ftdi);
    port.ReportTo(testkit::LibraryTrace());
    LinkState link(port);
    link.QueuePacket(0xD0, Bytes{0x10, 0x00, 0x08}.data(), 3);
    Bytes reply{0x7E, 0x01, 0x09, 0x7E, 0xAA};
    chip_.toRead.assign(reply.begin(), reply.end());
    Packet packet;
    EXPECT_TRUE(link.ReceiveFrame(packet));
    EXPECT_EQ(packet.channel, 1);
    EXPECT_EQ(chip_.usb.Wire(), (Bytes{0x7E, 0xD0, 0x10, 0x00, 0x08, 0xBD, 0x7E}));
    EXPECT_EQ(chip_.readTimeout, 1u);
    EXPECT_EQ(chip_.writeTimeout, 250u);
    EXPECT_FALSE(link.ReceiveFrame(packet)); // the trailing hello byte
    EXPECT_TRUE(link.HelloReceived());
    link.SendHello(0);
    EXPECT_EQ(chip_.readTimeout, 0u); // the chip takes its time-outs as they are
    EXPECT_EQ(chip_.writeTimeout, 0u);

    EXPECT_TRUE(IsPortAlive(port));
    chip_.present = false;
    EXPECT_FALSE(IsPortAlive(port));
    testkit::Trace().Clear();
    EXPECT_FALSE(link.ReceiveFrame(packet)); // the time-out change fails first
    link.QueuePacket(1, nullptr, 0);
    bool failed = false;
    EXPECT_TRUE(link.FlushStep(failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(testkit::Trace().errors, (Bytes{1}));
    ClosePort(port);
}

TEST_F(FtdiPortTest, AChipThatTakesNothingInTimeIsNotAFailedWrite) {
    PortHandle port = OpenPort({PortKind::Ftdi, "", "", 0x112});
    ASSERT_EQ(port.Kind(), PortKind::Ftdi);
    port.ReportTo(testkit::LibraryTrace());
    LinkState link(port);
    link.QueuePacket(0x20, Bytes{1, 2}.data(), 2);
    chip_.usb.SetRoom(0);
    testkit::Trace().Clear();
    bool failed = true;
    EXPECT_TRUE(link.FlushStep(failed));
    EXPECT_FALSE(failed); // a failed write would make the link reset the product
    EXPECT_EQ(testkit::Trace().errors, (Bytes{2}));
    EXPECT_TRUE(testkit::Trace().sent.empty());

    chip_.usb.SetRoom(1);
    EXPECT_TRUE(link.FlushStep(failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(chip_.usb.Wire(), (Bytes{0x7E, 0x20, 0x01, 0x02, 0x00, 0x7E}));
    EXPECT_FALSE(link.FlushStep(failed)); // the frame went out once
    ClosePort(port);
}

// libftdi 1.5 reports every failed transfer alike (-1) and drops the count of
// what went out before it; the count written must still be right.
TEST(FtdiPacketWriter, ReportsWhatTheChipTookAndNeverSendsAByteTwice) {
    const struct {
        const char* name;
        std::size_t room; // packets the chip takes
        bool unplugged;
        FtdiStatus status;
        uint32_t written;
    } cases[] = {
        {"room for all", 10, false, kFtdiOk, 150},
        {"time-out after one packet", 1, false, kFtdiOk, 64},
        {"time-out at the last packet", 2, false, kFtdiOk, 128},
        {"time-out before anything", 0, false, kFtdiOk, 0},
        {"unplugged", 10, true, kFtdiIoError, 0},
    };
    Bytes data(150);
    std::iota(data.begin(), data.end(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::BulkWriteEndpoint usb;
        usb.SetRoom(c.room);
        if (c.unplugged)
            usb.Unplug();
        const FtdiPacketWriter writer(
            [&](const uint8_t* bytes, int size) { return usb.WriteData(bytes, size); },
            [&] { return usb.Present(); }, 64);
        uint32_t written = 99;
        EXPECT_EQ(writer.Write(data.data(), 150, written), c.status);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(usb.Wire(), Bytes(data.begin(), data.begin() + c.written));
        if (c.unplugged)
            continue;
        // The caller sends the rest once the chip takes data again.
        usb.SetRoom(10);
        uint32_t rest = 0;
        EXPECT_EQ(writer.Write(data.data() + written, 150 - written, rest), kFtdiOk);
        EXPECT_EQ(usb.Wire(), data);
    }
}

TEST(FtdiLibraryMissing, OnlyFtdiAdaptersAreLost) {
    FtdiLibrary::UseFunctions(nullptr);
    EXPECT_EQ(OpenPort({PortKind::Ftdi, "", "", 0x112}).Kind(), PortKind::None);
    EXPECT_EQ(FtdiLibrary::Functions(), nullptr);
}

// The machine's own libftdi1, loaded by its soname: every function the table
// is built from binds. A fresh process, since the tests above fix a table.
TEST(FtdiLibraryInstalled, LoadsAndBindsEveryFunctionOfTheTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FtdiLibrary::Functions() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
