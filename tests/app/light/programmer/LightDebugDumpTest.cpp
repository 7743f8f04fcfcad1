// The light controller's debug dumps over the link fake in virtual time, from
// the simulated controller of either type.

#include "app/light/programmer/LightDebugDump.h"
#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"
#include "testkit/link/FakeController.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/sim/handlers/EepromHandler.h"
#include "testkit/sim/handlers/LightControllerHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace testkit;

// The dump's lines, channel 25 to 31.
const char* const kDumpPrefixes[] = {
    "programT: ", "programH: ", "programL: ", "program: ", "hysteresis: ", "defaults: ", "turnoffpoints: "};

// The dump hears packets two ways: over the link's signal, as in the running program, and by
// direct calls from a test that needs no controller.
class LightDebugDumpTest : public testing::Test {
protected:
    LightDebugDumpTest() {
        dump.SetDebugger(&h.debugger);
        QObject::connect(h.link.get(), &app::KVCommLink::PacketReceived, &dump,
                         &app::LightDebugDump::ProcessPacket);
    }
    // Both handlers are present for either type, so the minor number alone decides whether the
    // dump asks for tables or reads the EEPROM.
    void Attach(uint8_t minor) {
        controller.handlers = {light, eeprom};
        controller.Attach(h, 1, minor);
    }
    static app::KVPacket Packet(int32_t channel, std::initializer_list<uint8_t> bytes) {
        app::KVPacket packet;
        packet.SetChannel(channel);
        for (const uint8_t b : bytes)
            packet.buffer().Append(b);
        return packet;
    }

    LinkHarness h;
    // Declared after the harness because it holds on to the harness's link and UI, and so is also
    // destroyed before them.
    app::LightDebugDump dump{*h.link, h.ui};
    std::shared_ptr<LightControllerHandler> light = std::make_shared<LightControllerHandler>();
    std::shared_ptr<EepromHandler> eeprom = std::make_shared<EepromHandler>(std::vector<uint8_t>(256, 7));
    FakeController controller;
};

TEST_F(LightDebugDumpTest, PrintsDumpChannelsWithTheirPrefixesAndIgnoresTheOthers) {
    h.link->SetMaintainConnection(true);
    h.lines.clear();
    // Channels 24 and 32 lie just outside the dump's range of 25 to 31, so an off-by-one at either
    // end would print a line here.
    dump.ProcessPacket(Packet(24, {1}));
    dump.ProcessPacket(Packet(32, {1}));
    EXPECT_TRUE(h.lines.isEmpty());
    dump.ProcessPacket(Packet(25, {50, 0, 255}));
    // An empty table still prints its line, which is then the prefix with its trailing space.
    dump.ProcessPacket(Packet(28, {}));
    EXPECT_EQ(h.lines, (QStringList{"programT: 50 0 255", "program: "}));
    EXPECT_TRUE(h.link->MaintainConnection());
    dump.ProcessPacket(Packet(31, {3}));
    EXPECT_EQ(h.lines.last(), QStringLiteral("turnoffpoints: 3"));
    // The last table of the dump lets the controller go.
    EXPECT_FALSE(h.link->MaintainConnection());

    for (int32_t c = 25; c <= 31; ++c)
        EXPECT_EQ(app::LightDebugDump::Prefix(c), QLatin1String(kDumpPrefixes[c - 25]));
}

TEST_F(LightDebugDumpTest, Type11AnswersTheRequestWithItsTablesUntilChannel31) {
    Attach(1);
    dump.Dump();
    EXPECT_TRUE(h.Logged(QStringLiteral("Connected. Requesting EEPROM.")));
    EXPECT_FALSE(h.ui.busy);
    // Dump() returns once the request is out and the tables arrive during later ticks. The table
    // on channel 31 clears the flag and ends the loop; the 20 ticks only keep a lost table from
    // hanging the test.
    for (int i = 0; i < 20 && h.link->MaintainConnection(); ++i)
        h.Tick();
    EXPECT_EQ(h.api.SentOn(149).size(), 1u);
    for (const char* prefix : kDumpPrefixes) {
        EXPECT_TRUE(std::any_of(h.lines.begin(), h.lines.end(), [&](const QString& l) {
            return l.startsWith(QLatin1String(prefix));
        })) << prefix;
    }
    EXPECT_FALSE(h.link->MaintainConnection());
}

TEST_F(LightDebugDumpTest, Type12IsReadAsOneEepromImage) {
    Attach(2);
    dump.Dump();
    // The first 7 and the 254 added below make 255 values, one fewer than the 256 bytes the
    // handler holds. No tick is needed, as the read is over when Dump() returns.
    QString expected = QStringLiteral("EEPROM: 7");
    for (int i = 1; i < 255; ++i)
        expected += QStringLiteral(" 7");
    EXPECT_TRUE(h.Logged(expected));
    EXPECT_FALSE(h.link->MaintainConnection());
    EXPECT_FALSE(h.ui.busy);
}

TEST_F(LightDebugDumpTest, NoControllerIsReportedAsALine) {
    dump.Dump();
    EXPECT_TRUE(h.Logged(QStringLiteral("Couldn't connect.")));
    EXPECT_FALSE(h.Logged(QStringLiteral("Connected. Requesting EEPROM.")));
    EXPECT_FALSE(h.ui.busy);
}

TEST_F(LightDebugDumpTest, DisconnectLetsTheLinkGo) {
    Attach(1);
    dump.Dump();
    // Without this check the last expectation would also pass if the connection had never been
    // held.
    ASSERT_TRUE(h.link->MaintainConnection());
    dump.Disconnect();
    EXPECT_FALSE(h.link->MaintainConnection());
}

} // namespace
