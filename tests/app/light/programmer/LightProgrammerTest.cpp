// The light programmer in virtual time: the link fake stands in for the
// library, the simulated controller's handlers for the product.

#include "testkit/lightprogram/LightProgramFixture.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/light/programmer/LightProgramBytes.h"
#include "app/light/programmer/LightProgrammingHost.h"
#include "testkit/link/FakeController.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/sim/handlers/EepromHandler.h"
#include "testkit/sim/handlers/LightControllerHandler.h"
#include "testkit/sim/handlers/LightMemoryDecoder.h"

#include <gtest/gtest.h>

using namespace app;
using namespace testkit;
using testkit::EventLog;
using testkit::ProgramBuilder;

namespace {

// Pins the conversions to whole bytes, where dropping or rounding a fraction changes what the
// controller is told.
TEST(LightProgramBytes, FormulasGiveTheControllersBytes) {
    using namespace LightProgramBytes;
    // Fractions are dropped, not rounded: 10 % of 255 is 25.5 and gives 25, and 90 % is 229.5 and
    // gives 229.
    const std::pair<int, int> percentages[] = {{0, 0}, {10, 25}, {20, 51}, {50, 127}, {90, 229}, {100, 255}};
    for (const auto& [percent, byte] : percentages)
        EXPECT_EQ(PercentageByte(percent), byte) << percent;
    // The level is the brightness's share of the channel's maximum current, so 33 % of 200 is 66.
    // A fractional brightness is allowed because averaging two whole percentages can give a half.
    const struct {
        int maxCurrent;
        float brightness;
        int level;
    } levels[] = {{100, 50, 50}, {250, 100, 250}, {200, 33, 66}, {100, 50.5f, 50}};
    for (const auto& l : levels)
        EXPECT_EQ(SegmentLevel(l.maxCurrent, l.brightness), l.level) << l.maxCurrent << " " << l.brightness;
    // Times are counted in hundredths of a second. 0.29 is the telling case: as a double, 0.29 *
    // 100 falls just short of 29, so plain truncation would give 28.
    const std::pair<double, int> times[] = {{0.01, 1}, {0.29, 29}, {2.5, 250}};
    for (const auto& [seconds, byte] : times)
        EXPECT_EQ(TimeByte(seconds), byte) << seconds;
    // The hysteresis comes first, the trip point second. 20 % is 51, but a trip point of 10 % is
    // only 25, so 25 is the most that fits below it. At 90 % the trip byte is 229, which leaves
    // 255 - 229 = 26 above it.
    EXPECT_EQ(HysteresisByte(20, 10), 25); // held to the trip point's byte
    EXPECT_EQ(HysteresisByte(20, 90), 26); // held to 255 with it
    EXPECT_EQ(HysteresisByte(2, 50), 5);
}

// RequestProgress takes what is left, TransferProgress what is done. The share left is rounded
// before it is taken from 100, so with nothing to do the first reports 100 and the second 0.
TEST(LightProgrammerProgress, FiguresRoundHalvesToEven) {
    EXPECT_EQ(KVLightProgrammer::RequestProgress(2, 3), 33);
    EXPECT_EQ(KVLightProgrammer::RequestProgress(36, 40), 10);
    EXPECT_EQ(KVLightProgrammer::RequestProgress(1, 8), 88); // 12.5 goes to 12
    EXPECT_EQ(KVLightProgrammer::RequestProgress(0, 0), 100);
    EXPECT_EQ(KVLightProgrammer::TransferProgress(255, 510), 50);
    EXPECT_EQ(KVLightProgrammer::TransferProgress(1, 200), 0); // 0.5 goes to 0
    EXPECT_EQ(KVLightProgrammer::TransferProgress(0, 0), 0);
}

// Runs the host against the simulated controller and records each programmer's events. A run is
// over when ProgramController returns, so the tests look at the results straight away.
class LightProgrammerTest : public testing::Test {
protected:
    // The host calls this back with each new programmer. The log follows it here, early enough to
    // catch the connection events as well.
    LightProgrammerTest()
        : host(*h.link, h.ui, [this](QObject*, const std::shared_ptr<KVLightProgrammer>& p) {
              log.Follow(*p);
              programmer = p;
          }) {
        QObject::connect(h.link.get(), &KVCommLink::PacketReceived, &host,
                         &LightProgrammingHost::ProcessPacket);
    }

    // A controller of the given type on a native adapter, opened by a tick.
    void Attach(uint8_t major, uint8_t minor) {
        controller.handlers = {light, eeprom};
        controller.Attach(h, major, minor);
    }
    void Run() { host.ProgramController(nullptr, b.program); }

    // Payloads in the order they were sent, resends included, which is what lets the retry tests
    // count attempts. They pile up over several runs unless the test clears h.api.sent.
    std::vector<Bytes> Requests() const {
        std::vector<Bytes> out;
        for (const auto& p : h.api.SentOn(0x94))
            out.push_back(p.payload);
        return out;
    }
    std::vector<uint8_t> Kinds() const {
        std::vector<uint8_t> out;
        for (const auto& r : Requests())
            out.push_back(r.at(0));
        return out;
    }
    // The run ended with the product let go and nothing left running.
    void ExpectReleased() {
        EXPECT_FALSE(h.link->MaintainConnection());
        EXPECT_FALSE(h.link->ready());
        EXPECT_FALSE(h.ui.busy);
        EXPECT_FALSE(host.Programming());
        ASSERT_TRUE(programmer);
        EXPECT_TRUE(programmer->Ended());
    }
    std::optional<DecodedLightProgram> Decoded() const { return LightMemoryDecoder::Decode(light->Memory()); }
    std::optional<DecodedLightProgram> DecodedImage() const {
        return LightMemoryDecoder::DecodeImage(eeprom->Contents());
    }

    LinkHarness h;
    std::shared_ptr<LightControllerHandler> light = std::make_shared<LightControllerHandler>();
    // Filled with 0xFF so that a zero found later must have been written by the run, and an
    // untouched byte still shows.
    std::shared_ptr<EepromHandler> eeprom = std::make_shared<EepromHandler>(std::vector<uint8_t>(256, 0xFF));
    FakeController controller;
    ProgramBuilder b;
    EventLog log;
    // Kept as the progress window keeps it.
    std::shared_ptr<KVLightProgrammer> programmer;
    // Declared last because its callback writes to the log and the programmer pointer, which
    // therefore have to outlive it.
    LightProgrammingHost host;
};

// A track without segments is not skipped: it takes one block of 1.00 s (100 hundredths) at level
// 0.
const std::vector<DecodedSegment> kEmptyTrack = {{100, 0, 0, ""}};

TEST_F(LightProgrammerTest, EmptyProgramOnType11) {
    Attach(1, 1);
    Run();

    // Twenty requests in a fixed order: kind 6 opens and closes the run, and between them come one
    // kind 5 for each of the twelve tracks and then the six tables.
    const std::vector<uint8_t> kinds = {6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 3, 4, 7, 2, 8, 1, 6};
    EXPECT_EQ(Kinds(), kinds);
    const auto requests = Requests();
    EXPECT_EQ(requests.front(), (Bytes{6, 0xFF}));
    EXPECT_EQ(requests.back(), (Bytes{6, 0x40}));
    for (uint8_t i = 0; i < 12; ++i)
        EXPECT_EQ(requests[1 + i], (Bytes{5, i, 100, 0}));
    // Block numbers at which the tracks start. With one block a track, tracks 1, 3, 5 and so on
    // start at 0, 2, 4, and the list closes with the total of 12; the even tracks follow in kind 4
    // without a total.
    EXPECT_EQ(requests[13], (Bytes{3, 0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(requests[14], (Bytes{4, 1, 3, 5, 7, 9, 11}));
    // Defaults: trip 50 %, hysteresis 2 %, no signal "Top", turn-off 0 %.
    EXPECT_EQ(requests[15], (Bytes{7, 1, 1, 1, 1, 1, 1}));
    // 2 % of 255 is 5.1, so 5; the trip point below is 127.5, so 127.
    EXPECT_EQ(requests[16], (Bytes{2, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(requests[17], (Bytes{8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(requests[18], (Bytes{1, 127, 127, 127, 127, 127, 127}));

    EXPECT_EQ(log.Milestones(),
              (QStringList{"Connected", "ProgrammingStarted(12,106)", "ProgrammingComplete"}));
    // One progress event for each of the twenty requests.
    EXPECT_EQ(log.events.count("ProgressChanged"), 20);
    EXPECT_TRUE(log.debugText.startsWith("Starting...\r\n"));
    EXPECT_EQ(programmer->Progress(), 100);
    // The exit handshake, then the reset that starts the new program.
    EXPECT_FALSE(h.api.SentOn(127).empty());
    EXPECT_EQ(h.api.resets, 1);
    ExpectReleased();
    EXPECT_TRUE(h.ui.boxes.empty());

    const auto decoded = Decoded();
    ASSERT_TRUE(decoded);
    for (const auto& track : decoded->tracks)
        EXPECT_EQ(track, kEmptyTrack);
}

TEST_F(LightProgrammerTest, EmptyProgramOnType12) {
    Attach(1, 2);
    Run();

    EXPECT_EQ(log.Milestones(),
              (QStringList{"Connected", "ProgrammingStarted(12,106)", "ProgrammingComplete"}));
    EXPECT_TRUE(h.api.SentOn(0x94).empty());
    const auto& image = eeprom->Contents();
    // The same starts as on type 1.1, but as byte offsets: a block takes two bytes, so the total
    // of 12 blocks becomes 24. The seven values of the odd tracks come first, then the six of the
    // even ones.
    EXPECT_EQ(Bytes(image.begin() + 6, image.begin() + 19),
              (Bytes{0, 4, 8, 12, 16, 20, 24, 2, 6, 10, 14, 18, 22}));
    // The blocks begin at byte 25, and twelve of two bytes each end at byte 49, where the zero
    // filling starts.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Bytes(image.begin() + 25 + 2 * i, image.begin() + 27 + 2 * i), (Bytes{100, 0})) << i;
    EXPECT_EQ(Bytes(image.begin() + 49, image.begin() + 239), Bytes(190, 0))
        << "the area is filled with zeros";
    // Each limit is stored low byte first: 0xB0, 0x04 is 0x04B0, which is 1200.
    EXPECT_EQ(Bytes(image.begin() + 251, image.begin() + 255), (Bytes{0xB0, 0x04, 0x08, 0x07})); // 1200, 1800
    EXPECT_EQ(image[255], 0xFF) << "nothing written past the image";
    // At most 60 bytes per write request, then the read-back.
    const auto writes = h.api.SentOn(0xD1);
    // 255 bytes at 60 a request make four full writes and one of 15. The payload limit of 62
    // leaves room for two bytes besides the data.
    EXPECT_EQ(writes.size(), 5u);
    for (const auto& w : writes)
        EXPECT_LE(w.payload.size(), 62u);
    EXPECT_EQ(h.api.SentOn(0xD0).size(), 1u);
    EXPECT_EQ(h.api.resets, 1);
    EXPECT_EQ(programmer->Progress(), 100);
    ExpectReleased();
    const auto decoded = DecodedImage();
    ASSERT_TRUE(decoded);
    for (const auto& track : decoded->tracks)
        EXPECT_EQ(track, kEmptyTrack);
}

TEST_F(LightProgrammerTest, Type12WriteFailureIsReportedAndStillResets) {
    Attach(1, 2);
    // Swapped after attaching, so the controller still identifies itself and the run gets past
    // connecting before the first write goes unanswered.
    controller.handlers = {light}; // nothing answers the EEPROM requests
    Run();
    EXPECT_EQ(log.Milestones(),
              (QStringList{"Connected", "ProgrammingStarted(12,106)", "ProgrammingFailed"}));
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_TRUE(h.ui.boxes[0].text.startsWith("Write timed out.")) << "the engine's own message";
    EXPECT_EQ(h.api.resets, 1);
    ExpectReleased();
}

TEST_F(LightProgrammerTest, TransmitterRangeIsOrderedIntoTheImage) {
    // The stored range is always ascending and within 800 to 2200. Equal ends are pushed apart by
    // one: normally the upper end goes up, but at 2200 it cannot, so the lower one drops to 2199.
    const struct {
        int low, high;
        Bytes bytes;
    } cases[] = {{2200, 2200, {0x97, 0x08, 0x98, 0x08}}, // 2199, 2200
                 {1500, 1500, {0xDC, 0x05, 0xDD, 0x05}}, // 1500, 1501
                 {2300, 700, {0x20, 0x03, 0x98, 0x08}},  // 800, 2200
                 {1800, 1200, {0xB0, 0x04, 0x08, 0x07}}};
    Attach(1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << "/" << c.high);
        b.SetXMit(c.low, c.high);
        Run();
        // The EEPROM keeps its contents between rounds, so a run that failed would leave the
        // previous case's range to be compared.
        EXPECT_EQ(log.Last(), "ProgrammingComplete");
        const auto& image = eeprom->Contents();
        EXPECT_EQ(Bytes(image.begin() + 251, image.begin() + 255), c.bytes);
    }
    EXPECT_TRUE(h.ui.boxes.empty()) << "type 1.2 takes any range without a question";
}

TEST_F(LightProgrammerTest, CustomRangeOnType11AsksFirst) {
    Attach(1, 1);
    b.SetXMit(1000, 2000);
    h.ui.boxAnswers = {MessageResult::No};
    Run();
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].title, "Unsupported Feature");
    EXPECT_EQ(h.ui.boxes[0].text, "Only newer KVLight controllers support custom transmitter ranges.\r\n\r\n"
                                  "Program anyway? The custom range will not be used.");
    EXPECT_EQ(h.ui.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(h.ui.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(log.Milestones(), (QStringList{"Connected", "ProgrammingCanceled"}));
    // The question comes after connecting but before the first request, so answering No leaves the
    // controller's old program untouched.
    EXPECT_TRUE(Requests().empty());
    ExpectReleased();

    h.ui.boxAnswers = {MessageResult::Yes};
    Run();
    EXPECT_EQ(log.Last(), "ProgrammingComplete");
    // The canceled run sent nothing, so these twenty requests all belong to the second run, the
    // same number as for a program with the standard range.
    EXPECT_EQ(Kinds().size(), 20u) << "the range itself is never sent";
}

TEST_F(LightProgrammerTest, BlocksAreSentEighteenToARequest) {
    Attach(1, 1);
    for (const int segments : {18, 19}) {
        SCOPED_TRACE(segments);
        ProgramBuilder one;
        one.Fill(1, segments);
        h.api.sent.clear();
        host.ProgramController(nullptr, one.program);
        ASSERT_EQ(log.Last(), "ProgrammingComplete");
        std::vector<size_t> sizes;
        // Kind 5 carries three bytes a block after its kind byte, which is left out of the size.
        // 18 blocks fill 54 bytes; the 19th goes into a request of its own with 3.
        for (const auto& r : Requests())
            if (r[0] == 5)
                sizes.push_back(r.size() - 1);
        std::vector<size_t> expected = {54};
        if (segments == 19)
            expected.push_back(3);
        // Blocks of different tracks never share a request, even when the previous one has room
        // left.
        expected.insert(expected.end(), 11, 3); // the other tracks, empty
        EXPECT_EQ(sizes, expected);
        const auto decoded = Decoded();
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->tracks[0], std::vector<DecodedSegment>(segments, {50, 40, 0, ""}));
        EXPECT_EQ(decoded->blocks, segments + 11);
    }
}

TEST_F(LightProgrammerTest, BlockLimitHoldsOnBothTypes) {
    for (const uint8_t minor : {1, 2}) {
        for (const int blocks : {106, 107}) {
            SCOPED_TRACE(testing::Message() << "type 1." << int(minor) << ", " << blocks << " blocks");
            ProgramBuilder fresh;
            // The eleven other tracks are empty and take one block each, so 95 segments reach the
            // limit of 106 and 96 go one over it.
            fresh.Fill(1, blocks - 11);
            h.api.sent.clear();
            Attach(1, minor);
            host.ProgramController(nullptr, fresh.program);
            if (blocks == 106) {
                EXPECT_EQ(log.Last(), "ProgrammingComplete");
            } else {
                EXPECT_EQ(log.Last(), "ProgrammingFailedDueToCodeSpace(107,106)");
                // Too large a program is turned down before anything is sent, on the request
                // channel of type 1.1 as well as the EEPROM write channel of type 1.2.
                EXPECT_TRUE(h.api.SentOn(0x94).empty());
                EXPECT_TRUE(h.api.SentOn(0xD1).empty());
            }
            ExpectReleased();
        }
    }
}

TEST_F(LightProgrammerTest, ProportionalSegmentsOnType11AreAveragedOrCanceled) {
    Attach(1, 1);
    // 30 and 71 average to 50.5, which checks that the half survives until the level is computed.
    // Track 3 belongs to channel 2, whose maximum current is set below, so its average of 50 %
    // gives level 100.
    b.Track(1).InsertTrack(1, 1.0, 30, "P", 71);
    b.Track(3).InsertTrack(1, 1.0, 80, "PT", 20);
    b.Set(2, "Max Current", 200);

    h.ui.boxAnswers = {MessageResult::No};
    Run();
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].title, "Unsupported Block");
    EXPECT_EQ(h.ui.boxes[0].text, "Only newer KVLight controllers support proportional blocks.\r\n\r\n"
                                  "Program anyway? Proportional blocks will be set to average brightness.");
    EXPECT_EQ(log.Milestones(), (QStringList{"Connected", "ProgrammingCanceled"}));
    EXPECT_TRUE(Requests().empty());
    ExpectReleased();

    // The single No was used up by the first run; with no answer queued the UI fake says Yes.
    Run();
    EXPECT_EQ(h.ui.boxes.size(), 2u) << "one question per run";
    EXPECT_EQ(log.Last(), "ProgrammingComplete");
    EXPECT_TRUE(log.events.contains("ProgrammingStarted(12,106)")) << "one block each";
    const auto decoded = Decoded();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->tracks[0], (std::vector<DecodedSegment>{{100, 50, 0, ""}}));  // 50.5 % of 100
    EXPECT_EQ(decoded->tracks[2], (std::vector<DecodedSegment>{{100, 100, 0, ""}})); // 50 % of 200
}

TEST_F(LightProgrammerTest, ProportionalSegmentsOnType12KeepTheirMarkers) {
    Attach(1, 2);
    b.Track(1).InsertTrack(1, 1.0, 30, "P", 71);
    b.Track(3).InsertTrack(1, 0.25, 80, "PT", 20);
    b.Set(2, "Max Current", 200);
    Run();
    EXPECT_TRUE(h.ui.boxes.empty());
    // Ten empty tracks take one block each and the two proportional segments two each: 10 + 4 =
    // 14.
    EXPECT_TRUE(log.events.contains("ProgrammingStarted(14,106)")) << "two blocks each";
    const auto& image = eeprom->Contents();
    // The first block holds the time and 251 in place of a level, the second the start and end
    // levels. 251 cannot be mistaken for a level, as the highest one is 250.
    EXPECT_EQ(Bytes(image.begin() + 25, image.begin() + 29), (Bytes{100, 251, 30, 71}));
    const auto decoded = DecodedImage();
    ASSERT_TRUE(decoded);
    // Both ends are scaled by the channel's maximum current: 80 % of 200 is 160 and 20 % is 40.
    EXPECT_EQ(decoded->tracks[2], (std::vector<DecodedSegment>{{25, 160, 40, "PT"}}));
}

// Retry rules, in virtual time. An empty program takes 20 requests.
TEST_F(LightProgrammerTest, RetriesAreWeighedAndCounted) {
    using F = LightFault;
    // A silence weighs 50 and a bad check or refusal 1, and the request is given up when the sum
    // reaches 200. Three silences and 49 bad checks make 199 and pass, with 20 + 52 = 72 sends;
    // one more bad check makes 200 and fails after 53. A good reply sets the sum back to 0, while
    // a malformed reply is not retried at all.
    const struct {
        const char* name;
        std::vector<std::pair<F, int>> faults;
        bool completes;
        size_t sends;
    } cases[] = {
        {"three silences are survived", {{F::Silent, 3}}, true, 23},
        {"the fourth silence gives up", {{F::Silent, 4}}, false, 4},
        {"199 bad checks are survived", {{F::WrongCheck, 199}}, true, 219},
        {"200 bad checks give up", {{F::WrongCheck, 200}}, false, 200},
        {"refusals weigh like bad checks", {{F::Refused, 200}}, false, 200},
        {"silences and bad checks add up", {{F::Silent, 3}, {F::WrongCheck, 49}}, true, 72},
        {"to the limit", {{F::Silent, 3}, {F::WrongCheck, 50}}, false, 53},
        {"a good reply starts afresh", {{F::Silent, 3}, {F::None, 1}, {F::Silent, 3}}, true, 26},
        {"a wrong kind ends the run", {{F::WrongKind, 1}}, false, 1},
        {"a two-byte reply ends the run", {{F::TwoByteReply, 1}}, false, 1},
    };
    Attach(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each queued fault spoils one request, in the order queued, so they all have to be in
        // place before the run starts.
        for (const auto& [fault, count] : c.faults)
            light->QueueFaults(fault, count);
        h.api.sent.clear();
        log = {};
        Run();
        EXPECT_EQ(log.Last(), c.completes ? "ProgrammingComplete" : "ProgrammingFailed");
        EXPECT_EQ(Requests().size(), c.sends);
        ExpectReleased();
    }
}

TEST_F(LightProgrammerTest, SilenceIsWaitedOutAndReported) {
    Attach(1, 1);
    light->QueueFaults(LightFault::Silent, 4);
    Run();
    const auto sent = h.api.SentOn(0x94);
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 1; i < sent.size(); ++i) {
        // A request is given up as unanswered after 750 on the virtual clock, and the resend
        // follows almost at once, with no growing delay between attempts.
        EXPECT_GT(sent[i].time - sent[i - 1].time, 750u);
        EXPECT_LT(sent[i].time - sent[i - 1].time, 760u);
    }
    // Four silences give only three retry lines, because the fourth reaches the limit. Each names
    // kind 6 with its data byte 255, the opening request, since the run cannot move on until that
    // is answered.
    EXPECT_EQ(log.debugText, "Starting...\r\n"
                             "ERROR! No response!\r\nFAILURE! Retrying...Kind 6 (255).\r\n"
                             "ERROR! No response!\r\nFAILURE! Retrying...Kind 6 (255).\r\n"
                             "ERROR! No response!\r\nFAILURE! Retrying...Kind 6 (255).\r\n"
                             "ERROR! No response!\r\nFAILURE! Too many retries. Giving up.\r\n");
}

TEST_F(LightProgrammerTest, BadRepliesAreReported) {
    Attach(1, 1);
    // The order matters: the first two faults are retried, but a wrong kind ends the run, so
    // anything queued after it would never be reached.
    light->QueueFaults(LightFault::WrongCheck, 1);
    light->QueueFaults(LightFault::Refused, 1);
    light->QueueFaults(LightFault::WrongKind, 1);
    Run();
    EXPECT_EQ(log.debugText,
              "Starting...\r\n"
              "FAILURE! Invalid data: expected 5, not 6.\r\nFAILURE! Retrying...Kind 6 (255).\r\n"
              "ERROR! Explicit failure to set.\r\nFAILURE! Retrying...Kind 6 (255).\r\n"
              "FAILURE! Wrong kind.\r\n");
}

TEST_F(LightProgrammerTest, WrongProductIsLetGo) {
    Attach(2, 1); // a relay switch
    Run();
    // The whole event list is compared, not just its last entry: a product of the wrong kind must
    // not be announced as connected first.
    EXPECT_EQ(log.events, (QStringList{"ConnectionFailed"}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(h.ui.boxes.empty());
    EXPECT_FALSE(h.api.SentOn(127).empty()) << "the exit handshake released it";
    ExpectReleased();
}

TEST_F(LightProgrammerTest, NoProductFailsToConnect) {
    h.api.attached = {NativeAdapter()};
    controller.Attach(h.api);
    h.Tick(); // opened, but nothing identifies
    Run();
    EXPECT_EQ(log.events, (QStringList{"ConnectionFailed"}));
    EXPECT_TRUE(Requests().empty());
    ExpectReleased();
}

// The function code "X" is unknown, so encoding asserts and the exception passes out through the
// host. The link, the busy state and the failure event must still be settled on the way. Both
// types are tried because each has its own encoding.
TEST_F(LightProgrammerTest, AnAssertionEndsTheRunAndReleasesTheLink) {
    for (const uint8_t minor : {1, 2}) {
        SCOPED_TRACE(int(minor));
        Attach(1, minor);
        ProgramBuilder odd;
        odd.Track(2).InsertTrack(1, 1.0, 50, "X", 0);
        // The boxes of the first round would otherwise be counted in the second.
        h.ui.boxes.clear();
        EXPECT_THROW(host.ProgramController(nullptr, odd.program), AbandonError);
        ASSERT_EQ(h.ui.boxes.size(), 1u);
        EXPECT_TRUE(h.ui.boxes[0].text.startsWith("Assertion failed."));
        EXPECT_EQ(log.Last(), "ProgrammingFailed");
        ExpectReleased();
    }
}

} // namespace
