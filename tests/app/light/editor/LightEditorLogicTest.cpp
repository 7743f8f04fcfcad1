// The light editor's pieces without widgets: the switch question, the
// settings entries' rule, the clipboard and the controller's debug dumps.

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/link/KVPacket.h"
#include "app/light/LightProgram.h"
#include "app/light/LightSegment.h"
#include "app/light/editor/LightClipboard.h"
#include "app/light/editor/LightDebugDump.h"
#include "app/light/editor/LightSwitchQuestion.h"
#include "testkit/link/FakeController.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/sim/handlers/EepromHandler.h"
#include "testkit/sim/handlers/LightControllerHandler.h"

#include <gtest/gtest.h>

namespace {

using app::LightSwitchQuestion;
using app::LightView;
using namespace testkit;

const char* const kBreaks = "\r\n\r\n";
// The dump's lines, channel 25 to 31.
const char* const kDumpPrefixes[] = {
    "programT: ", "programH: ", "programL: ", "program: ", "hysteresis: ", "defaults: ", "turnoffpoints: "};

TEST(LightSwitchQuestionTest, AsksWhereTheChangeHappensAndNamesTheTab) {
    const QString p = QStringLiteral("The change you are about to undo");
    const QString br = QString::fromLatin1(kBreaks);
    const struct {
        LightView view;
        int32_t active;
        int32_t channel;
        const char* name;
        QString text;
        int32_t tab;
    } cases[] = {
        {LightView::Channel, 1, 3, "Trip Point",
         p + " occurs on channel 3. You are presently editing channel 1." + br +
             "Would you like to switch channels and make the change?",
         3},
        {LightView::Channel, 2, 2, "Trip Point", QString(), 2},
        {LightView::Channel, 2, 2, "", QString(), 2},
        {LightView::Channel, 4, 0, "Sim Background",
         p + " occurs in the simulator. You are presently editing channel 4." + br +
             "Would you like to go to the simulator and make the change?",
         9},
        {LightView::Channel, 4, 0, "XMit Min",
         p + " occurs in the transmitter. You are presently editing channel 4." + br +
             "Would you like to go to the transmitter and make the change?",
         8},
        {LightView::AllChannels, 0, 2, "", QString(), 0},
        {LightView::AllChannels, 0, 0, "XMit Max",
         p + " occurs in the transmitter. " + br +
             "Would you like to go to the transmitter and make the change?",
         8},
        {LightView::AllChannels, 0, 0, "Sim Light 1",
         p + " occurs in the simulator. " + br + "Would you like to go to the simulator and make the change?",
         9},
        {LightView::Simulator, 0, 0, "Sim Light 1", QString(), 9},
        {LightView::Simulator, 0, 0, "XMit Min",
         p + " occurs in the transmiter. You are presently in the simulator." + br +
             "Would you like to go to the transmitter and make the change?",
         8},
        {LightView::Simulator, 0, 5, "Hysteresis",
         p + " occurs on channel 5. You are presently in the simulator." + br +
             "Would you like to go to channel 5 and make the change?",
         5},
        {LightView::Transmitter, 0, 0, "XMit Max", QString(), 8},
        {LightView::Transmitter, 0, 0, "Sim Light 1",
         p + " occurs in the simulator. You are presently in the transmitter." + br +
             "Would you like to go to the simulator and make the change?",
         9},
        {LightView::Transmitter, 0, 6, "",
         p + " occurs on channel 6. You are presently in the transmitter." + br +
             "Would you like to go to channel 6 and make the change?",
         6},
        // A record on no channel (the "Marker") is applied where the user is.
        {LightView::Channel, 1, 0, "", QString(), 0},
        {LightView::Transmitter, 0, 0, "", QString(), 0},
        {LightView::Simulator, 0, 0, "", QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.view) << " " << c.channel << " " << c.name);
        const auto q =
            LightSwitchQuestion::For(c.view, c.active, c.channel, QString::fromLatin1(c.name), true);
        EXPECT_EQ(q.text, c.text);
        EXPECT_EQ(q.tab, c.tab);
    }
    EXPECT_TRUE(
        LightSwitchQuestion::For(LightView::Channel, 1, 2, QString(), false)
            .text.startsWith(QStringLiteral("The change you are about to redo occurs on channel 2. ")));
}

// What a settings box records and what SetData stores from the same text.
TEST(ReadSettingTest, LeadingNumberHeldToTheRangeAndRoundedHalvesToEven) {
    const struct {
        const char* text;
        int32_t low, high, value;
    } cases[] = {
        {"300", 10, 250, 250}, {"abc", 10, 250, 10}, {"", 0, 100, 0},           {"42.5", 0, 100, 42},
        {"43.5", 0, 100, 44},  {"  7mA", 0, 100, 7}, {"-5", 0, 100, 0},         {"1e9", 800, 2200, 2200},
        {"12,5", 0, 100, 12},  {"99.4", 0, 100, 99}, {"1500", 800, 2200, 1500}, {"2 00", 10, 250, 200},
        {"1 2.5", 0, 100, 12}, {"- 5", 0, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::LightProgram::ReadSetting(QString::fromLatin1(c.text), {c.low, c.high}), c.value);
    }
}

TEST(LightClipboardTest, FunctionCodesKeepTheClipboardOffBinaryTracks) {
    const auto columns = [](std::initializer_list<const app::LightSegment*> segments) {
        app::SegmentColumns c;
        for (const app::LightSegment* s : segments)
            c.Append(*s);
        return c;
    };
    app::LightClipboard clipboard;
    EXPECT_FALSE(clipboard.CanPasteOn(false));
    app::LightSegment plain;
    plain.SetBrightness(30);
    plain.SetTime(0.5);
    app::LightSegment proportional;
    proportional.SetFunctionCode(QStringLiteral("P"));
    proportional.SetBrightness2(70);

    clipboard.Copy(columns({&plain}));
    EXPECT_FALSE(clipboard.IsDataAdvanced());
    EXPECT_TRUE(clipboard.CanPasteOn(true));

    clipboard.Copy(columns({&plain, &proportional}));
    EXPECT_TRUE(clipboard.IsDataAdvanced());
    EXPECT_FALSE(clipboard.CanPasteOn(true));
    EXPECT_TRUE(clipboard.CanPasteOn(false));
    EXPECT_EQ(clipboard.Brightness(), (std::vector<int32_t>{30, 0}));
    EXPECT_EQ(clipboard.Brightness2(), (std::vector<int32_t>{0, 70}));
    EXPECT_EQ(clipboard.Time(), (std::vector<double>{0.5, 0.01}));

    // Copying nothing keeps what is there.
    EXPECT_FALSE(clipboard.Copy({}));
    EXPECT_EQ(clipboard.Count(), 2);
}

class LightDebugDumpTest : public testing::Test {
protected:
    LightDebugDumpTest() {
        dump.SetDebugger(&h.debugger);
        QObject::connect(h.link.get(), &app::KVCommLink::PacketReceived, &dump,
                         &app::LightDebugDump::ProcessPacket);
    }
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
    app::LightDebugDump dump{*h.link, h.ui};
    std::shared_ptr<LightControllerHandler> light = std::make_shared<LightControllerHandler>();
    std::shared_ptr<EepromHandler> eeprom = std::make_shared<EepromHandler>(std::vector<uint8_t>(256, 7));
    FakeController controller;
};

TEST_F(LightDebugDumpTest, PrintsDumpChannelsWithTheirPrefixesAndIgnoresTheOthers) {
    h.link->SetMaintainConnection(true);
    h.lines.clear();
    dump.ProcessPacket(Packet(24, {1}));
    dump.ProcessPacket(Packet(32, {1}));
    EXPECT_TRUE(h.lines.isEmpty());
    dump.ProcessPacket(Packet(25, {50, 0, 255}));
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
    ASSERT_TRUE(h.link->MaintainConnection());
    dump.Disconnect();
    EXPECT_FALSE(h.link->MaintainConnection());
}

} // namespace
