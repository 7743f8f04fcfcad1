/*
 * Drives the communication link against a fake device interface and a clock that moves only as the
 * tests or the link's own waits advance it, so that times can be checked to the millisecond. A
 * link first opens an adapter, then sends hellos until the product identifies itself or sends
 * other traffic, and is ready from then on; letting go of it runs an exit handshake on channel 127
 * before it counts as finished. The tests follow that path through Tick, which steps the link as
 * its timer would, and through Connect and DisconnectAndBlock, which loop until they have a
 * result. They judge it by the log lines, the hellos, the resets and the counted change signals.
 */
#include "app/core/base/uiseam/IUi.h"
#include "testkit/link/LinkHarness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace app;
using namespace testkit;

namespace {

// In these tests device type 2,1 leads to the relay class, and types 1,1 and 1,2 lead to the light
// class.
const QString kLight = "KVLink.KVLightControl";
const QString kRelay = "KVLink.KVRelayControl";
const QString kProgrammer = "KVLink.ProgrammerControl";
const QString kDefault = "KVLink.DefaultControl";

TEST(CommLink, StartsWithTheClassOfTheStartMode) {
    const struct {
        const char* commandLine;
        const char* cls;
    } cases[] = {{"", "KVLink.KVLightControl"},
                 {"-debug", "KVLink.KVLightControl"},
                 {"-program", "KVLink.DefaultControl"},
                 {"-program2", "KVLink.DefaultControl"},
                 {"-eeprom", "KVLink.EEPROMEditorControl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Checked before the first tick: the class comes from the command line alone, with no
        // device looked at yet.
        LinkHarness h(c.commandLine);
        EXPECT_EQ(h.link->Class(), c.cls);
        EXPECT_FALSE(h.link->MaintainConnection());
        EXPECT_FALSE(h.link->IsConnected());
    }
}

TEST(CommLink, ChoosesTheLastViableAdapterForTheMode) {
    const struct {
        const char* name;
        const char* commandLine;
        std::vector<FakeDevice> devices;
        // An index into devices, which is also the number the link passes when it opens one.
        int opened; // -1: none
        bool readyAtOnce;
        QString cls;
    } cases[] = {
        {"two adapters: the later one", "", {NativeAdapter(u"A"), NativeAdapter(u"B")}, 1, false, kLight},
        {"bare chip outside program mode", "", {BareFtdiChip()}, -1, false, kLight},
        {"other makers' devices",
         "",
         {{u"KVLink", u"Someone", u"S", u"1"}, {u"Other", u"Corvane Engineering", u"C", u"2"}},
         -1,
         false,
         kLight},
        {"bare chip in program mode", "-program", {BareFtdiChip()}, 0, true, kProgrammer},
        {"adapter after a bare chip in program mode",
         "-program",
         {BareFtdiChip(), NativeAdapter()},
         1,
         false,
         kDefault},
        {"bare chip after an adapter in program mode",
         "-program",
         {NativeAdapter(), BareFtdiChip()},
         1,
         true,
         kProgrammer},
        {"any device in program-2 mode", "-program2", {NativeAdapter()}, 0, true, kProgrammer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkHarness h(c.commandLine);
        h.api.attached = c.devices;
        h.link->SetMaintainConnection(true);
        h.Tick();
        // The single tick above must be enough to choose and open the device, so a case that
        // expects none has to show no attempt at all, not merely a failed one.
        if (c.opened < 0) {
            EXPECT_TRUE(h.api.opened.empty());
            EXPECT_FALSE(h.link->IsConnected());
        } else {
            EXPECT_EQ(h.api.opened, std::vector<int32_t>{c.opened});
            EXPECT_TRUE(h.link->IsConnected());
        }
        EXPECT_EQ(h.link->ready(), c.readyAtOnce);
        EXPECT_EQ(h.link->Class(), c.cls);
        // The programmer class is the one case that differs from the start class here. An adapter
        // opened in program mode keeps the default class, because it still has to identify itself.
        EXPECT_EQ(h.classChanges, c.cls == kProgrammer ? 1 : 0);
        // Twenty further steps leave ample time for a hello, so an empty list afterwards means
        // that none is ever due. This includes the native adapter in program-2 mode, which is
        // ready at once as well.
        h.Ticks(20);
        if (c.readyAtOnce) { // a bare chip takes no part in hellos
            EXPECT_TRUE(h.api.hellos.empty());
            EXPECT_EQ(h.readyChanges, 1);
        }
    }
}

TEST(CommLink, ReportsTheCandidatesAndTheConnection) {
    LinkHarness h;
    // The connection is not maintained in this test; the link still looks for devices and opens a
    // viable one.
    h.Tick();
    EXPECT_TRUE(h.lines.isEmpty()); // nothing attached: no lines at all
    h.api.attached = {BareFtdiChip(u"S1")};
    h.Tick();
    EXPECT_EQ(h.lines,
              QStringList({"1 device(s).", "  Candidate device 0:", "    Description: FT232R USB UART",
                           "    Manufacturer: FTDI", "    Manufacturer ID: FT", "    Serial Number: S1",
                           "No viable candidates found.", ""}));
    h.lines.clear();
    h.api.attached.push_back(NativeAdapter(u"S2"));
    h.Tick();
    // The first six lines are the device count and the five lines of candidate 0, so the second
    // candidate starts at index 6.
    EXPECT_EQ(h.lines.mid(6, 7),
              QStringList({"  Candidate device 1:", "    Description: KVLink",
                           "    Manufacturer: Corvane Engineering", "    Manufacturer ID: CV",
                           "    Serial Number: S2", "Connected to device 1.", ""}));
}

TEST(CommLink, SilentProductGetsAHelloOnlyMoreThan500msAfterAMiss) {
    LinkHarness h;
    h.api.attached = {NativeAdapter()};
    h.link->SetMaintainConnection(true);
    h.Tick(); // opens at 1050
    h.lines.clear();
    h.Tick();    // 1100: hello, missed
    h.Tick(500); // 1600: exactly 500 ms after the miss: quiet
    h.Tick(1);   // 1601: hello, second miss
    h.Tick(500); // 2101: quiet
    h.Tick(1);   // 2102: hello again
    EXPECT_EQ(h.api.hellos, (std::vector<uint32_t>{1100, 1601, 2102}));
    // The lines were cleared after opening, so these come from the three hellos alone. The link
    // logs more than the misses, but neither the waiting nor the false alarm makes it ready.
    EXPECT_EQ(h.lines, QStringList({"Echo missed.", "Echo missed.", "Waiting for identifier.", "False alarm.",
                                    "Echo missed."}));
    EXPECT_FALSE(h.link->ready());
}

TEST(CommLink, EchoingProductThatNeverIdentifiesGetsAHelloEveryStep) {
    LinkHarness h;
    h.api.attached = {NativeAdapter()};
    h.api.echoHellos = true;
    h.link->SetMaintainConnection(true);
    h.Tick();
    h.lines.clear();
    h.Ticks(10);
    // An echo starts no pause, unlike a miss, so ten steps give ten hellos. The echo only shows
    // that something answers; without an identification or other traffic the link stays not ready.
    EXPECT_EQ(h.api.hellos.size(), 10u);
    EXPECT_EQ(h.lines.count("Echo received."), 10);
    EXPECT_FALSE(h.link->ready());
    EXPECT_EQ(h.readyChanges, 0);
}

// A product still in the session of an earlier run that ended without the
// exit handshake echoes every hello and identifies only after a reset.
TEST(CommLink, MaintainedLinkResetsAnEchoingProductOnceWhenItHasNotIdentifiedIn5000ms) {
    const struct {
        const char* name;
        bool echoes;
        bool identifiesAfterReset;
        std::vector<uint32_t> resets;
    } cases[] = {
        {"left in a session", true, true, {6150}}, // first hello at 1100
        {"never identifies", true, false, {6150}},
        {"silent: not a session to end", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkHarness h;
        h.api.attached = {NativeAdapter()};
        h.api.echoHellos = c.echoes;
        std::vector<uint32_t> resets;
        // The product learns to identify itself only inside the reset, so a ready link proves that
        // the reset came first. The times are kept to check when it happened and that it happened
        // once.
        h.api.OnReset = [&] {
            resets.push_back(h.clock.Milliseconds());
            if (c.identifiesAfterReset)
                h.IdentifyOnHello(Identification(2, 1));
        };
        h.link->SetMaintainConnection(true);
        h.Tick(); // opens at 1050
        // Runs 20 seconds past the opening, long enough for a second or third reset to show. The
        // first hello goes out at 1100, 6100 is exactly 5000 ms later and not yet enough, and the
        // next 50 ms step is 6150.
        h.Ticks(400);
        EXPECT_EQ(resets, c.resets);
        // The silent product would identify itself after a reset, but it never gets one, so it
        // stays not ready.
        EXPECT_EQ(h.link->ready(), c.echoes && c.identifiesAfterReset);
        if (!c.resets.empty()) {
            const qsizetype at = h.IndexOf("Trying resetting the device.");
            ASSERT_GE(at, 0);
            EXPECT_EQ(h.lines[at + 1], "Resetting device.");
        }
        if (h.link->ready()) {
            EXPECT_EQ(h.link->Class(), kRelay);
        }
    }
}

TEST(CommLink, IdentificationMakesTheLinkReadyWithTheProductsClass) {
    LinkHarness h;
    // The five bytes are device major and minor, firmware major and minor, and a checksum, which
    // is why the log below speaks of length 5.
    h.ConnectIdentified(Identification(2, 1, 4, 7));
    EXPECT_TRUE(h.link->ready());
    EXPECT_EQ(h.link->Class(), kRelay);
    EXPECT_EQ(h.link->deviceType().Major(), 2);
    EXPECT_EQ(h.link->deviceType().Minor(), 1);
    EXPECT_EQ(h.link->firmwareVersion().Major(), 4);
    EXPECT_EQ(h.link->firmwareVersion().Minor(), 7);
    EXPECT_EQ(h.classChanges, 1);
    EXPECT_EQ(h.readyChanges, 1);
    EXPECT_TRUE(h.handedOn.empty()); // channel 0 never reaches the editor
    const qsizetype received = h.IndexOf("Received packet on channel 0 (length 5).");
    ASSERT_GE(received, 0);
    EXPECT_EQ(h.lines.mid(received + 1, 2), QStringList({"Ready.", "Detected product 'KVRelay'."}));
    EXPECT_FALSE(h.Logged("Echo missed.")); // identified in the same step: no echo check

    // Once identified no more hellos; the same identification again changes nothing.
    const size_t hellos = h.api.hellos.size();
    h.api.Receive(0, Identification(2, 1, 4, 7));
    h.Ticks(5);
    EXPECT_EQ(h.api.hellos.size(), hellos);
    EXPECT_EQ(h.classChanges, 1);
    // A new firmware version is a change.
    h.api.Receive(0, Identification(2, 1, 4, 8));
    h.Tick();
    // The class is still the relay one. The signal also covers the firmware version, so a listener
    // must not take it to mean that the class differs.
    EXPECT_EQ(h.classChanges, 2);
}

TEST(CommLink, HandsOnEveryChannelButTheLinkControlOnes) {
    LinkHarness h;
    h.api.attached = {NativeAdapter()};
    h.link->SetMaintainConnection(true);
    h.Tick();
    h.api.Receive(1, {9});
    h.api.Receive(127);
    h.Tick();
    EXPECT_FALSE(h.link->ready()); // channels 1 and 127 do not identify
    h.api.Receive(0x50, {1, 2, 3});
    // 126 is the highest channel tested below the link's own 127. It is handed on even with no
    // payload, which shows that an empty packet is not dropped.
    h.api.Receive(126);
    h.api.Receive(1, {9});
    h.Tick();
    EXPECT_TRUE(h.link->ready());       // any other channel does
    EXPECT_EQ(h.link->Class(), kLight); // unchanged: no identification came
    // The packet on channel 1 came after the link was ready and is still held back: the filter
    // goes by channel, not by state.
    ASSERT_EQ(h.handedOn.size(), 2u);
    EXPECT_EQ(h.handedOn[0].Channel(), 0x50);
    EXPECT_EQ(h.handedOn[0].buffer().ToString(), "1 2 3");
    EXPECT_EQ(h.handedOn[1].Channel(), 126);
    EXPECT_EQ(h.handedOn[1].buffer().Length(), 0);
}

TEST(CommLink, RejectedIdentificationKeepsTheClassAndShowsOneBox) {
    LinkHarness h;
    h.ConnectIdentified(Identification(2, 1));
    ASSERT_EQ(h.link->Class(), kRelay);
    // A product that keeps sending a bad identification at every step.
    h.api.OnHello = nullptr;
    for (int i = 0; i < 5; ++i) {
        h.api.Receive(0, {1, 1, 0, 0, 99});
        // Too short to hold a version or a checksum. It is rejected like the wrong checksum before
        // it.
        h.api.Receive(0, {1, 1});
        h.Tick();
    }
    h.api.Receive(0, Identification(99, 1));
    h.Tick();
    EXPECT_TRUE(h.link->ready());
    EXPECT_EQ(h.link->Class(), kRelay);
    EXPECT_EQ(h.classChanges, 1);
    EXPECT_EQ(h.ui.boxes.size(), 1u);
    // Five rounds of two bad packets and the unknown type 99,1 make 11 lines. The log gets one for
    // each rejection, while the box is held back after the first.
    EXPECT_EQ(h.lines.count("Unrecognized product."), 11);
    EXPECT_TRUE(h.Logged("Bad product checksum 99 (device 1,1 version 0.0)"));

    // Another adapter (or the same one plugged in again) may show it again.
    h.api.Unplug();
    // The link has to notice the loss in a step of its own before the new adapter appears, because
    // the permission to show the box again comes with the new connection.
    h.Tick();
    h.api.attached = {NativeAdapter()};
    h.Tick();
    h.api.Receive(0, {1, 1, 0, 0, 99});
    h.Tick();
    EXPECT_EQ(h.ui.boxes.size(), 2u);
}

// A user interface whose message box runs a nested event loop, in which
// the link timer fires as it does under a real modal box.
class ReenteringUi : public IUi {
public:
    std::function<void()> insideBox;
    int boxes = 0;
    MessageResult MessageBox(const QString&, const QString&, MessageIcon, MessageButtons, int) override {
        ++boxes;
        // Runs before the box returns, so the link step that opened the box is still on the stack.
        if (insideBox) {
            insideBox();
        }
        return MessageResult::Ok;
    }
    std::optional<QString> OpenFileName(const FileDialogRequest&) override { return {}; }
    std::optional<QString> SaveFileName(const FileDialogRequest&) override { return {}; }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<uint32_t> ChooseColor(uint32_t) override { return {}; }
    std::optional<uint32_t> ChooseColor(uint32_t, const QString&) override { return {}; }
    void SetBusyCursor(bool) override {}
    void Beep(BeepKind) override {}
};

TEST(CommLink, TimerTicksUnderABoxShownInsideAStepDoNotReenterTheLink) {
    ReenteringUi ui;
    LinkHarness h("-debug", &ui);
    h.api.attached = {NativeAdapter()};
    h.link->SetMaintainConnection(true);
    h.Tick();
    // An identification with a wrong checksum, then more packets in the same step.
    h.api.Receive(0, {1, 1, 0, 0, 99});
    h.api.Receive(0, {1, 1, 0, 0, 98});
    h.api.Receive(0x40, {7});
    size_t queuedInBox = 0;
    ui.insideBox = [&] {
        // The outer step has taken the first packet and stopped in the box. If this tick read on,
        // it would handle the two waiting packets before the first one was finished.
        h.link->OnTimer();
        queuedInBox = h.api.QueuedToReceive();
    };
    h.Tick();
    EXPECT_EQ(ui.boxes, 1);     // once, though two bad identifications came
    EXPECT_EQ(queuedInBox, 2u); // the tick inside the box read nothing
    EXPECT_EQ(h.handedOn.size(), 1u);
    // Both identifications were rejected, so it is the packet on channel 0x40 that makes the link
    // ready, which also shows that the outer step went on after the box.
    EXPECT_TRUE(h.link->ready());
}

TEST(CommLink, ExitHandshakeSendsTenRequestsMoreThan250msApart) {
    const struct {
        const char* name;
        bool acknowledge;
        bool reset;
        size_t requests;
    } cases[] = {{"silent product", false, false, 10},
                 {"silent product, reset afterwards", false, true, 10},
                 {"acknowledging product", true, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkHarness h;
        h.ConnectIdentified();
        if (c.acknowledge) {
            h.AcknowledgeExit();
        }
        const uint32_t letGo = h.clock.Milliseconds();
        // Returns without waiting for the product; the ticks below carry out the handshake.
        h.link->Disconnect(c.reset);
        h.lines.clear();
        // 4000 ms in steps of 10 ms. Ten requests at 260 ms take about 2600 ms, so an eleventh
        // would show.
        h.Ticks(400, 10);
        const auto requests = h.api.SentOn(127);
        ASSERT_EQ(requests.size(), c.requests);
        // Queued at the first 10 ms step more than 250 ms after the previous
        // one (or the let-go), written at the step after.
        uint32_t previous = letGo + 10;
        for (const WirePacket& r : requests) {
            EXPECT_TRUE(r.payload.empty());
            // With the let-go at time T, the first request is queued at T+260 and written at
            // T+270, the second is written at T+530, and so on.
            EXPECT_EQ(r.time - previous, 260u);
            previous = r.time;
        }
        EXPECT_EQ(h.lines.count("Unnegotiating..."), static_cast<qsizetype>(c.requests));
        // Ten unanswered requests end the handshake the same way as an acknowledgement does.
        EXPECT_EQ(h.lines.count("Unnegotiation complete."), 1);
        EXPECT_EQ(h.Logged("Received packet acknowledging exit request."), c.acknowledge);
        EXPECT_EQ(h.api.resets, c.reset ? 1 : 0);
        EXPECT_FALSE(h.link->ready());
        // Letting go ends the session with the product, but the adapter stays open.
        EXPECT_TRUE(h.link->IsConnected());
        EXPECT_EQ(h.readyChanges, 2); // ready, then not ready at the first request
        EXPECT_TRUE(h.handedOn.empty());
    }
}

TEST(CommLink, LettingGoOfAnUnidentifiedProductSendsNoExitRequest) {
    LinkHarness h;
    h.api.attached = {NativeAdapter()};
    h.link->SetMaintainConnection(true);
    h.Ticks(3);
    h.link->DisconnectAndBlock(true);
    h.Ticks(100);
    EXPECT_TRUE(h.api.SentOn(127).empty());
    // The reset asked for belongs to the end of a handshake. With no identified product there is
    // no handshake, so the request for a reset has no effect either.
    EXPECT_EQ(h.api.resets, 0);
}

TEST(CommLink, FailedExitWriteResetsAndTheProductCanBeReadyAgain) {
    LinkHarness h;
    h.ConnectIdentified();
    h.link->SetMaintainConnection(false);
    h.Tick(300); // the first request is queued
    // Set between queueing and writing, so that it is the write of the exit request that fails.
    h.api.failWrites = true;
    h.Tick();
    EXPECT_TRUE(h.Logged("Unnegotiation complete, with errors."));
    h.api.failWrites = false;
    // Nobody asked for this reset: after a failed write the link cannot know whether the product
    // got the request, and the reset ends its session anyway.
    EXPECT_EQ(h.api.resets, 1);
    EXPECT_FALSE(h.link->ready());
    // The connection is taken up again: the first new identification suffices.
    h.link->SetMaintainConnection(true);
    h.Tick();
    EXPECT_TRUE(h.link->ready());
}

TEST(CommLink, ConnectionTakenUpAgainMidHandshakeNeedsANewIdentification) {
    LinkHarness h;
    h.ConnectIdentified();
    // The product goes quiet, so the link can become ready again only through the packet received
    // by hand below.
    h.api.OnHello = nullptr;
    h.link->SetMaintainConnection(false);
    h.Tick(300); // exit request sent: not ready
    EXPECT_FALSE(h.link->ready());
    h.link->SetMaintainConnection(true);
    h.Ticks(3);
    EXPECT_FALSE(h.link->ready()); // the product was asked to leave
    // Hellos start again, as for a product that has not been identified.
    EXPECT_GT(h.api.hellos.size(), 1u);
    h.api.Receive(0, Identification(1, 1));
    h.Tick();
    EXPECT_TRUE(h.link->ready());
    // Further steps show that nothing left over from the broken-off handshake makes the link not
    // ready again.
    h.Ticks(3);
    EXPECT_TRUE(h.link->ready());
}

TEST(CommLink, UnplugClosesTheDeviceAndAReplugBecomesReady) {
    LinkHarness h;
    h.ConnectIdentified(Identification(2, 1));
    h.link->SetMaintainConnection(false);
    h.Tick(300); // handshake under way
    h.api.Unplug();
    h.lines.clear();
    h.Tick();
    // These lines alone: a handshake cut off by the unplugging is dropped without a completion
    // message.
    EXPECT_EQ(h.lines, QStringList({"Disconnected.", ""}));
    EXPECT_EQ(h.api.closes, 1);
    EXPECT_FALSE(h.link->IsConnected());
    EXPECT_FALSE(h.link->ready());
    EXPECT_EQ(h.link->Class(), kRelay); // kept until another product identifies
    h.link->SetMaintainConnection(true);
    h.Tick(); // opens
    h.Tick(); // the first identification makes it ready
    EXPECT_TRUE(h.link->ready());
}

TEST(CommLink, ConnectWaitsForTheProductAndChecksItsClass) {
    const struct {
        const char* name;
        Bytes id;
        const char* wanted;
        bool acceptAny;
        bool result;
        const char* line;
    } cases[] = {
        {"right product", Identification(1, 2), "KVLink.KVLightControl", false, true,
         "Got 'KVLink.KVLightControl', good."},
        {"wrong product", Identification(2, 1), "KVLink.KVLightControl", false, false,
         "Wrong product: got 'KVLink.KVRelayControl', needed 'KVLink.KVLightControl'."},
        {"any product", Identification(2, 1), "KVLink.EEPROMEditorControl", true, true,
         "Making connection attempt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkHarness h;
        h.api.attached = {NativeAdapter()};
        // Opens the adapter at 1050, so Connect below has only the hello and the class check left
        // to do.
        h.Tick();
        h.IdentifyOnHello(c.id);
        EXPECT_EQ(h.link->Connect(c.wanted, c.acceptAny), c.result);
        EXPECT_TRUE(h.Logged(c.line));
        EXPECT_TRUE(h.link->MaintainConnection()); // kept also for the wrong product
        // Less than 50 ms after the opening: Connect steps the link itself and does not wait for
        // the next timer tick.
        EXPECT_LT(h.clock.Milliseconds(), 1100u);
    }
}

TEST(CommLink, ConnectResetsOnceThenGivesUp) {
    for (bool echoes : {false, true}) { // an echoing product is not reset a second time by the step
        SCOPED_TRACE(echoes ? "echoing product" : "silent product");
        LinkHarness h;
        h.api.attached = {NativeAdapter()};
        h.api.echoHellos = echoes;
        h.Tick();
        const uint32_t start = h.clock.Milliseconds();
        std::vector<uint32_t> resetTimes;
        h.api.OnReset = [&] { resetTimes.push_back(h.clock.Milliseconds()); };
        EXPECT_FALSE(h.link->Connect(kLight, false));
        ASSERT_EQ(resetTimes.size(), 1u);
        EXPECT_GT(resetTimes[0] - start, 5000u);
        // The limit is passed only after more than 5000 ms, and the loop notices this within 2 ms.
        // The wait after the reset is just as long, so giving up takes about ten seconds.
        EXPECT_LE(resetTimes[0] - start, 5002u);
        EXPECT_GT(h.clock.Milliseconds() - resetTimes[0], 5000u);
        EXPECT_LE(h.clock.Milliseconds() - resetTimes[0], 5002u);
        EXPECT_EQ(h.lines.count("Trying resetting the device."), 1);
        EXPECT_TRUE(h.Logged("Connection to 'KVLink.KVLightControl' timed out."));
        // A timeout also takes back the wish to keep the connection, unlike a wrong product, which
        // stays connected.
        EXPECT_FALSE(h.link->MaintainConnection());
    }
}

TEST(CommLink, ConnectWithoutAnAdapterGivesUpWithoutAReset) {
    LinkHarness h;
    const uint32_t start = h.clock.Milliseconds();
    EXPECT_FALSE(h.link->Connect(kLight, true));
    EXPECT_EQ(h.api.resets, 0);
    // One wait instead of two: with no device open there is nothing to reset and no second
    // attempt. Accepting any product makes no difference.
    EXPECT_GT(h.clock.Milliseconds() - start, 5000u);
    EXPECT_LE(h.clock.Milliseconds() - start, 5002u);
}

TEST(CommLink, ConnectAfterAProductResetSucceeds) {
    LinkHarness h;
    h.api.attached = {NativeAdapter()};
    h.Tick();
    // The product answers only after its reset line was pulsed.
    h.api.OnReset = [&h] { h.IdentifyOnHello(Identification(1, 1)); };
    // The first wait runs out in silence, and the answer comes in the second one, after the reset.
    EXPECT_TRUE(h.link->Connect(kLight, false));
    EXPECT_EQ(h.api.resets, 1);
}

TEST(CommLink, ConnectDuringAnExitHandshakeWaitsForANewIdentification) {
    LinkHarness h;
    h.ConnectIdentified();
    h.link->SetMaintainConnection(false);
    h.Tick(300); // the product was asked to leave
    ASSERT_FALSE(h.link->ready());
    // The product was ready before and has been asked to leave, so the old identification must not
    // count. Connect returns true only once a new hello has been answered.
    EXPECT_TRUE(h.link->Connect(kLight, false));
    EXPECT_TRUE(h.link->ready()); // what the caller sends next is answered
}

TEST(CommLink, ConnectWhileMaintainedReturnsAtOnce) {
    LinkHarness h;
    h.ConnectIdentified(Identification(2, 1));
    const uint32_t before = h.clock.Milliseconds();
    const int enumerations = h.api.enumerations;
    EXPECT_TRUE(h.link->Connect(kRelay, false));
    // The class is still compared on this short path: the relay product fails a request for the
    // light class unless any product will do. Such a refusal leaves the existing connection alone.
    EXPECT_FALSE(h.link->Connect(kLight, false));
    EXPECT_TRUE(h.link->Connect(kLight, true));
    EXPECT_EQ(h.clock.Milliseconds(), before);
    EXPECT_EQ(h.api.enumerations, enumerations);
    EXPECT_EQ(h.lines.count("Already connected to a device."), 3);
}

TEST(CommLink, DisconnectAndBlockEndsWithTheHandshake) {
    LinkHarness h;
    h.ConnectIdentified();
    h.AcknowledgeExit();
    // Blocks until the acknowledgement arrives and the reset is done, so the results can be
    // checked without a tick.
    h.link->DisconnectAndBlock(true);
    EXPECT_FALSE(h.link->ready());
    EXPECT_EQ(h.api.SentOn(127).size(), 1u);
    EXPECT_EQ(h.api.resets, 1);
    EXPECT_LT(h.clock.Milliseconds(), 1500u);
    // A silent product: ten requests, then done.
    LinkHarness silent;
    silent.ConnectIdentified();
    silent.link->DisconnectAndBlock(false);
    EXPECT_EQ(silent.api.SentOn(127).size(), 10u);
}

TEST(CommLink, TimerTicksReturnAtOnceWhileABlockingLoopRuns) {
    LinkHarness h;
    h.api.attached = {NativeAdapter()};
    h.Tick();
    int paints = 0;
    bool reentered = false;
    // Called again and again from inside the blocking loop, where a real timer event could arrive.
    h.link->SetPaintHook([&] {
        ++paints;
        const size_t hellos = h.api.hellos.size();
        const int enumerations = h.api.enumerations;
        h.link->OnTimer(); // the 50 ms timer firing while windows paint
        // Collected with or, so that a single step taken in thousands of calls is not lost.
        reentered |= h.api.hellos.size() != hellos || h.api.enumerations != enumerations;
    });
    EXPECT_FALSE(h.link->Connect(kLight, false));
    EXPECT_GT(paints, 5000);
    EXPECT_FALSE(reentered);
    EXPECT_FALSE(h.link->InBlockingLoop());
    const size_t hellos = h.api.hellos.size();
    // The failed Connect stopped maintaining the connection, so it has to be asked for again
    // before a hello is due.
    h.link->SetMaintainConnection(true);
    h.clock.Advance(600); // past any pause after a missed echo
    h.link->OnTimer();    // outside a loop the timer steps the link
    EXPECT_EQ(h.api.hellos.size(), hellos + 1);
}

} // namespace
