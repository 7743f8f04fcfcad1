// The light editor's track area with a full program of 12 tracks of 100
// segments each (1,200 elements) on the offscreen platform: building it, and
// one zoom step with the re-layout of every track and a repaint of the stack.
// The zoom step should fit in one frame at 60 Hz; "frame_ms" is its time in
// milliseconds and "within_frame" 1 when it stays under 16 ms.

#include "app/core/base/system/SystemRandom.h"
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "testkit/link/FakeLinkApi.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace app;

constexpr int kSegmentsPerTrack = 100;
constexpr double kFrameMs = 16.0;

// The program, its history and a shown stack with every track visible.
struct TrackArea {
    TrackArea() {
        for (int32_t t = 1; t <= LightProgram::kTrackCount; ++t)
            for (int32_t i = 0; i < kSegmentsPerTrack; ++i)
                program.Track(t).InsertTrack(i + 1, 0.1 + (i % 10) * 0.1, (i * 7) % 101,
                                             i % 5 == 0 ? QStringLiteral("P") : QString(), 20);
        stack.resize(1000, 600);
        stack.Initialize(&history);
        stack.SetTrackCount(LightProgram::kTrackCount);
        for (int32_t t = 1; t <= LightProgram::kTrackCount; ++t) {
            stack.track(t)->SetModel(&program.Track(t));
            stack.SetTrackVisible(t, true);
        }
        stack.show();
        stack.track(1)->SetSelectedIndex(50);
        QCoreApplication::processEvents();
    }
    SystemRandom random;
    testkit::RecordingUi ui;
    testkit::FakeLinkApi api;
    LightProgram program{random};
    History history{ui, api, &program};
    KVLightScrollableTracks stack{ui};
};

void BM_BuildTrackArea(benchmark::State& state) {
    testkit::EnsureQApplication();
    for (auto _ : state) {
        auto area = std::make_unique<TrackArea>();
        area->stack.repaint();
        benchmark::DoNotOptimize(area->stack.BlockCount());
    }
    state.counters["elements"] = LightProgram::kTrackCount * kSegmentsPerTrack;
}
BENCHMARK(BM_BuildTrackArea)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state) {
    testkit::EnsureQApplication();
    TrackArea area;
    bool in = true;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (in)
            area.stack.ZoomIn();
        else
            area.stack.ZoomOut();
        area.stack.repaint();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        in = !in;
    }
    const double frameMs = totalMs / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs;
    state.counters["within_frame"] = frameMs < kFrameMs ? 1 : 0;
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
