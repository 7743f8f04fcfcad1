// Programming a full light program (106 blocks) through the real library
// into the simulated KVLight controller paced at the 19200-baud 8N2 wire
// rate, for each controller type, as the Program command runs it. Timed from
// the moment all data is prepared to the last acknowledgement (type 1.1) or
// the verified image (type 1.2); ratio_to_wire_time compares that with the
// wire time of every frame byte that crossed the line meanwhile in both
// directions (1.0: the line never idles). Goal: 1.15 at most.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/LightProgram.h"
#include "app/light/programmer/LightProgrammingHost.h"
#include "bench/LibraryFolder.h"
#include "platform/Clock.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/handlers/LightControllerHandler.h"
#include "testkit/sim/transports/WirePacer.h"
#include "testkit/ui/RecordingUi.h"

#include <benchmark/benchmark.h>

#include <QObject>

#include <chrono>
#include <optional>

using namespace app;

namespace {

testkit::SimOptions Options(uint8_t minor) {
    testkit::SimOptions o;
    o.deviceMinor = minor;
    o.paced = true;
    o.handlers = {std::make_shared<testkit::LightControllerHandler>()};
    return o;
}

// 95 segments on the first track and one block on each other track.
void FillFullProgram(LightProgram& program) {
    for (int i = 0; i < 95; ++i)
        program.Track(1).AddTrack(0.01 * (1 + i % 250), i % 101);
}

struct Rig {
    explicit Rig(uint8_t minor)
        : adapter(Options(minor)), api(nullptr, bench::LibraryFolder()),
          link(api, KVProducts::ProductList(), startup, clock, sleeper),
          host(link, ui, [this](QObject*, const auto& p) {
              QObject::connect(p.get(), &KVLightProgrammer::ProgrammingStarted, [this] { StartCounting(); });
              QObject::connect(p.get(), &KVLightProgrammer::ProgressChanged, [this, raw = p.get()] {
                  if (raw->Progress() == 100 && !end)
                      StopCounting();
              });
          }) {
        adapter.Export();
        KVDebug::Attach(&ui, &startup);
        QObject::connect(&link, &KVCommLink::PacketReceived, &host, &LightProgrammingHost::ProcessPacket);
        QObject::connect(&link, &KVCommLink::PacketReceived, [this](const KVPacket& p) {
            if (!counting)
                return;
            const ByteArray payload = p.buffer().GetDataArray();
            testkit::SimPacket frame{static_cast<uint8_t>(p.Channel()), payload.Content()};
            replyBytes += testkit::SimulatedProduct::EncodeFrame(frame).size();
        });
        link.Update();
    }
    ~Rig() {
        api.CloseDevice();
        KVDebug::Attach(nullptr, nullptr);
    }
    void StartCounting() {
        adapter.Product().ClearRecords();
        replyBytes = 0;
        counting = true;
        start = std::chrono::steady_clock::now();
    }
    void StopCounting() {
        end = std::chrono::steady_clock::now();
        sentBytes = adapter.Product().RawReceived().size();
        counting = false;
    }

    testkit::SimulatedAdapter adapter;
    KVLibBinding api;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    testkit::RecordingUi ui;
    Startup startup;
    KVCommLink link;
    LightProgrammingHost host;
    bool counting = false;
    size_t replyBytes = 0;
    size_t sentBytes = 0;
    std::chrono::steady_clock::time_point start;
    std::optional<std::chrono::steady_clock::time_point> end;
};

void BM_LightProgramming(benchmark::State& state) {
    const auto minor = static_cast<uint8_t>(state.range(0));
    testkit::ScriptedRandom random;
    LightProgram program(random);
    FillFullProgram(program);
    double seconds = 0;
    double wire = 0;
    for (auto _ : state) {
        Rig rig(minor);
        rig.host.ProgramController(nullptr, program);
        if (!rig.end) {
            state.SkipWithError("programming failed");
            return;
        }
        seconds += std::chrono::duration<double>(*rig.end - rig.start).count();
        wire += testkit::WireSeconds(rig.sentBytes + rig.replyBytes);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["seconds"] = seconds / iterations;
    state.counters["wire_seconds"] = wire / iterations;
    state.counters["ratio_to_wire_time"] = seconds / wire;
}
BENCHMARK(BM_LightProgramming)
    ->ArgName("type_1_minor")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
