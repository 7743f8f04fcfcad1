// The FTDI kind of adapter port, over the fake FTDI function table (no FTDI
// chip can be plugged in here).

#include "LinkTrace.h"
#include "kvlib/LibraryState.h"
#include "kvlib/LinkState.h"
#include "kvlib/linux/FtdiLibrary.h"
#include "testkit/ftdi/FakeFtdi.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    void SetUp() override { linktest::StartTracing(); }
    void TearDown() override { linktest::StopTracing(); }

    testkit::FakeFtdi fake_;
    testkit::FakeFtdiChip& chip_ = fake_.Add(0x112);
};

TEST_F(FtdiPortTest, OpensByLocationAndSetsUpTheLine) {
    EXPECT_EQ(OpenPort({PortKind::Ftdi, "", "", 0x999}).Kind(), PortKind::None);
    PortHandle port = OpenPort({PortKind::Ftdi, "", "", 0x112});
    ASSERT_EQ(port.Kind(), PortKind::Ftdi);
    EXPECT_TRUE(State().ftdiLibraryFound);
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
    LinkState link(port);
    link.QueuePacket(0xD0, Bytes{0x10, 0x00, 0x08}.data(), 3);
    Bytes reply{0x7E, 0x01, 0x09, 0x7E, 0xAA};
    chip_.toRead.assign(reply.begin(), reply.end());
    Packet packet;
    EXPECT_TRUE(link.ReceiveFrame(packet));
    EXPECT_EQ(packet.channel, 1);
    EXPECT_EQ(chip_.written, (Bytes{0x7E, 0xD0, 0x10, 0x00, 0x08, 0xBD, 0x7E}));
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
    linktest::Trace().Clear();
    EXPECT_FALSE(link.ReceiveFrame(packet)); // the time-out change fails first
    link.QueuePacket(1, nullptr, 0);
    bool failed = false;
    EXPECT_TRUE(link.FlushStep(failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(linktest::Trace().errors, (Bytes{1}));
    ClosePort(port);
}

TEST(FtdiLibraryMissing, OnlyFtdiAdaptersAreLost) {
    FtdiLibrary::UseFunctions(nullptr);
    EXPECT_EQ(OpenPort({PortKind::Ftdi, "", "", 0x112}).Kind(), PortKind::None);
    EXPECT_FALSE(State().ftdiLibraryFound);
}

// The machine's own libftdi1, loaded by its soname: every function the table
// is built from binds. A fresh process, since the tests above fix a table.
TEST(FtdiLibraryInstalled, LoadsAndBindsEveryFunctionOfTheTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FtdiLibrary::Functions() && State().ftdiLibraryFound ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
