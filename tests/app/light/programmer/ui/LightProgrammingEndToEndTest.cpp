// Whole programming runs over the real libKVLib.so: the library finds the
// simulated adapter in a fake sysfs tree and talks to a simulated KVLight
// controller on a pseudo-terminal; the progress window runs offscreen. What
// the controller holds afterwards is decoded and compared with the program.

#include "testkit/lightprogram/LightProgramFixture.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/programmer/LightProgramBytes.h"
#include "app/light/programmer/LightProgrammingHost.h"
#include "app/light/programmer/ui/KVLightProgramming.h"
#include "platform/Clock.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/handlers/LightControllerHandler.h"
#include "testkit/sim/handlers/LightMemoryDecoder.h"
#include "testkit/ui/RecordingUi.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace app;
using namespace testkit;

namespace {

// Both types get the same light handler. A type 1.2 run is checked through the product's own
// EEPROM instead, so no EEPROM handler is added here.
SimOptions Controller(uint8_t minor, const std::shared_ptr<LightControllerHandler>& light) {
    SimOptions options;
    options.deviceMajor = 1;
    options.deviceMinor = minor;
    options.handlers = {light};
    return options;
}

// The main program's pieces around one simulated controller, in real time.
class Rig {
public:
    // Members are built in the order they are declared below, not as listed here. The adapter
    // takes the light handler and the host takes the link, so moving a declaration can hand over
    // something not yet constructed.
    explicit Rig(uint8_t minor)
        : adapter(Controller(minor, light)), api(nullptr, MainWindowRig::OutFolder()),
          link(api, KVProducts::ProductList(), startup, clock, sleeper),
          host(link, ui, [this](QObject* form, const std::shared_ptr<KVLightProgrammer>& p) {
              KVLightProgramming::Open(form, p);
              // The window is opened as a child of the form it is given, which is how it can be
              // found again. The log then joins before the programmer has reported anything.
              window = editor.findChild<KVLightProgramming*>();
              log.Follow(*p);
          }) {
        // The fake device has to exist before the link's first update, which is when the library
        // looks for it.
        adapter.Export();
        KVDebug::Attach(&ui, &startup);
        QObject::connect(&link, &KVCommLink::PacketReceived, &host, &LightProgrammingHost::ProcessPacket);
        link.Update(); // the main window's first tick opens the adapter
    }
    // The window goes first, while the link and host are still there, then the device is closed
    // before the simulated adapter disappears. KVDebug is detached last because it would otherwise
    // keep pointers to this rig's UI and startup.
    ~Rig() {
        delete window.data();
        api.CloseDevice();
        KVDebug::Attach(nullptr, nullptr);
    }
    void Program(const LightProgram& program) { host.ProgramController(&editor, program); }
    QString Status() const { return window ? window->findChild<QLabel*>("Status")->text() : QString(); }
    // The controller runs alongside the test, so its memory is copied while the lock is held and
    // the copy can be read at leisure.
    LightControllerMemory Memory() {
        return adapter.Product().Core().WithLock([this] { return light->Memory(); });
    }
    // Changes the controller's faults while its line runs.
    void Bend(const std::function<void()>& change) {
        adapter.Product().Core().WithLock([&] {
            change();
            return 0;
        });
    }
    void ExpectReleased() const {
        EXPECT_FALSE(link.MaintainConnection());
        EXPECT_FALSE(link.ready());
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(host.Programming());
    }

    // The comma expression is there for its side effect: the QApplication must exist before the
    // editor widget is constructed, and a member initializer is the way to run something that
    // early.
    const bool qtReady = (EnsureQApplication(), true); // before the widgets below
    std::shared_ptr<LightControllerHandler> light = std::make_shared<LightControllerHandler>();
    SimulatedAdapter adapter;
    KVLibBinding api;
    RecordingUi ui;
    Startup startup;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    KVCommLink link;
    QWidget editor;
    // Becomes null by itself if the window is deleted elsewhere, so Status() and the destructor
    // can rely on it.
    QPointer<KVLightProgramming> window;
    testkit::EventLog log;
    LightProgrammingHost host;
};

// Every kind of segment on every channel, and settings that differ per channel.
void FillEverything(testkit::ProgramBuilder& b) {
    const int maxCurrents[] = {100, 200, 250, 50, 10, 150};
    for (int c = 1; c <= 6; ++c) {
        b.Set(c, "Max Current", maxCurrents[c - 1]);
        // The trip points run from 25 % to 100 %. At 100 % on channel 6 the trip byte is 255,
        // which leaves no room above it, so the hysteresis of 18 % is held down to 0.
        b.Set(c, "Trip Point", 10 + 15 * c);
        b.Set(c, "Hysteresis", 3 * c);
        b.Set(c, "Turn Off Point", 5 * c);
        b.program.SetData(c, QStringLiteral("No Signal"),
                          c % 2 ? QStringLiteral("Top") : QStringLiteral("Bottom"));
    }
    // Wider than the standard range of 1200 to 1800, so type 1.1 has a reason to ask about it.
    b.SetXMit(1000, 2000);
    // Four segments on eight tracks and two on the other four make 40 segments. The two
    // proportional ones on each of the first eight tracks take a second block on type 1.2, which
    // brings it to 56.
    for (int t = 1; t <= 8; ++t) {
        auto& track = b.Track(t);
        track.AddTrack(0.29, 50);
        track.InsertTrack(2, 1.0, 80, "P", 20 + t);
        track.InsertTrack(3, 2.5, 10 + t, "PT", 100);
        track.AddTrack(0.01, 100);
    }
    for (int t = 9; t <= 12; ++t) {
        b.Track(t).AddTrack(0.5, 0);
        b.Track(t).AddTrack(1.2, 100);
    }
}

TEST(LightProgrammingEndToEnd, Type11HoldsTheProgramAndDumpsIt) {
    Rig rig(1);
    testkit::ProgramBuilder b;
    FillEverything(b);
    rig.Program(b.program); // both questions answered Yes

    EXPECT_EQ(rig.log.Milestones(),
              (QStringList{"Connected", "ProgrammingStarted(40,106)", "ProgrammingComplete"}));
    EXPECT_EQ(rig.Status(), "Programming complete.");
    // One question for the custom range and one for the proportional blocks, however many of those
    // there are.
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    rig.ExpectReleased();
    EXPECT_EQ(rig.adapter.Product().ResetCount(), 1u) << "reset to start the new program";
    const auto decoded = LightMemoryDecoder::Decode(rig.Memory());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, testkit::Expected(b.program, false));
    EXPECT_EQ(rig.Memory().markers, (std::vector<uint8_t>{0xFF, 0x40}));

    // The controller's dump, as the editor's debug command asks for it.
    std::map<int, std::vector<uint8_t>> dumps;
    // Bytes are appended per channel, so a table that arrives in several packets is put together
    // again.
    QObject::connect(&rig.link, &KVCommLink::PacketReceived, [&](const KVPacket& p) {
        auto& bytes = dumps[p.Channel()];
        for (int32_t i = 1; i <= p.buffer().Length(); ++i)
            bytes.push_back(p.buffer().Data(i));
    });
    // The run let the product go and reset it, so the dump needs a connection of its own.
    ASSERT_TRUE(rig.link.Connect(EditorClasses::kKVLightControl, false));
    KVPacket request;
    request.SetChannel(0x95);
    ASSERT_TRUE(request.Send(rig.api));
    {
        // The loop object lives only in this block, so it is finished before the disconnect below.
        // Channel 31 carries the last table, so once it is there the others are too; the pass
        // count bounds the wait.
        KVCommLink::BlockingLoop loop(rig.link);
        for (int i = 0; i < 5000 && !dumps.count(31); ++i)
            loop.Pass();
    }
    ASSERT_TRUE(dumps.count(31));
    // The dump is compared with the simulated controller's memory, so this checks the way back
    // over the real library rather than the encoding.
    EXPECT_EQ(dumps[25], rig.Memory().trip);
    EXPECT_EQ(dumps[26], rig.Memory().topStarts);
    EXPECT_EQ(dumps[28].size(), 80u) << "40 blocks of time and level";
    rig.link.DisconnectAndBlock(false);
}

TEST(LightProgrammingEndToEnd, Type12HoldsTheProgramInItsEEPROM) {
    Rig rig(2);
    testkit::ProgramBuilder b;
    FillEverything(b);
    rig.Program(b.program);

    EXPECT_EQ(rig.log.Milestones(),
              (QStringList{"Connected", "ProgrammingStarted(56,106)", "ProgrammingComplete"}));
    EXPECT_EQ(rig.Status(), "Programming complete.");
    // Type 1.2 stores both the custom range and proportional blocks, so the program that raised
    // two questions on type 1.1 raises none here.
    EXPECT_TRUE(rig.ui.boxes.empty());
    rig.ExpectReleased();
    EXPECT_EQ(rig.adapter.Product().ResetCount(), 1u);
    const auto decoded = LightMemoryDecoder::DecodeImage(rig.adapter.Product().Eeprom());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, testkit::Expected(b.program, true));
}

// Each way the controller can misbehave ends in the run's proper event, shown
// by the window, with the product let go.
TEST(LightProgrammingEndToEnd, FaultsEndTheRunAndReleaseTheLink) {
    // Faults in the light handler's replies are set through Bend(), under the lock; those of the
    // line itself are set on the simulated product. The first case is the only one to complete:
    // three silences weigh 150 of the 200 that end a run.
    const struct {
        const char* name;
        std::function<void(Rig&)> fault;
        const char* status;
        const char* why; // in the programmer's diagnostics
    } cases[] = {
        {"silent for three requests",
         [](Rig& r) { r.Bend([&] { r.light->QueueFaults(LightFault::Silent, 3); }); },
         "Programming complete.", "ERROR! No response!"},
        {"silent", [](Rig& r) { r.Bend([&] { r.light->SetFault(LightFault::Silent); }); },
         "Programming failed.", "Too many retries"},
        {"wrong check", [](Rig& r) { r.Bend([&] { r.light->SetFault(LightFault::WrongCheck); }); },
         "Programming failed.", "Too many retries"},
        {"success byte 0", [](Rig& r) { r.Bend([&] { r.light->SetFault(LightFault::Refused); }); },
         "Programming failed.", "Too many retries"},
        {"wrong kind", [](Rig& r) { r.Bend([&] { r.light->SetFault(LightFault::WrongKind); }); },
         "Programming failed.", "FAILURE! Wrong kind."},
        {"two-byte reply", [](Rig& r) { r.Bend([&] { r.light->SetFault(LightFault::TwoByteReply); }); },
         "Programming failed.", "Starting..."},
        // The late reply passes for the resent request's; the resent
        // request's own reply then arrives for the next kind.
        {"late", [](Rig& r) { r.adapter.Product().SetFault(SimFault::Delayed, 1000); }, "Programming failed.",
         "FAILURE! Wrong kind."},
        {"duplicated", [](Rig& r) { r.adapter.Product().SetFault(SimFault::Duplicated); },
         "Programming failed.", "FAILURE! Wrong kind."},
        {"corrupt frame", [](Rig& r) { r.adapter.Product().SetFault(SimFault::Corrupted); },
         "Programming failed.", "Too many retries"},
        {"hang-up", [](Rig& r) { r.adapter.Product().SetFault(SimFault::HangUp); }, "Programming failed.",
         "Starting..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since faults set with SetFault stay on and a hang-up leaves the
        // line unusable.
        Rig rig(1);
        // Connected first, so that the fault bends the programming only.
        ASSERT_TRUE(rig.link.Connect(EditorClasses::kKVLightControl, false));
        c.fault(rig);
        testkit::ProgramBuilder b;
        rig.Program(b.program);
        EXPECT_EQ(rig.Status(), c.status);
        // The window's text and the programmer's last event have to agree, so a window that missed
        // the ending is caught too.
        EXPECT_EQ(rig.log.Last(),
                  QString(c.status) == "Programming complete." ? "ProgrammingComplete" : "ProgrammingFailed");
        // Tells apart failures that look the same in the window. The two-byte reply and the
        // hang-up are matched by the opening line alone, which shows that the run had begun.
        EXPECT_TRUE(rig.log.debugText.contains(c.why)) << rig.log.debugText.toStdString();
        rig.ExpectReleased();
    }
}

} // namespace
