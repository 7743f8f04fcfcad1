// One frame of the light simulator on the offscreen platform over the real
// image store: six lights of 256 x 256 pixels, every one changing brightness,
// tinted and made transparent over a 1024 x 768 background, then painted.
// The goal is below 5 ms a frame; "frame_ms" is the time of one frame and
// "below_goal" 1 when it meets it.

#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/LightProgram.h"
#include "app/light/document/LightDocument.h"
#include "app/light/simulator/ui/KVLightSimulatorControl.h"
#include "app/ui/ImageBitmap.h"
#include "bench/LibraryFolder.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace app;

constexpr double kGoalMs = 5.0;

// The image store's text of a picture whose pixels come from pixel(x, y).
template <typename Pixel> QString ImageText(ILinkApi& images, int w, int h, Pixel pixel) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, pixel(x, y));
    ImageBitmap bitmap(image);
    images.SetImage(bitmap.get());
    std::u16string text;
    images.SaveImage(text);
    return QString::fromStdU16String(text);
}

// Every channel's top track alternates 1 s at 30 and 1 s at 70; a frame
// advances the clock by 1 s, so every light changes brightness every frame.
struct Simulator {
    Simulator() {
        for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
            program.Track(2 * c - 1).AddTrack(1.0, 30);
            program.Track(2 * c - 1).AddTrack(1.0, 70);
        }
        view.resize(1200, 900);
        // The stick above every trip point plays the top tracks.
        for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
            document.Simulator().SetLightColor(c, 0x4080FF);
            document.Simulator().SetTripPoint(c, 0);
        }
        document.SimulatorSettings().SetChanges(
            0, QStringLiteral("Sim Background Image"),
            ImageText(library, 1024, 768, [](int x, int y) { return qRgb(x % 256, y % 256, 90); }));
        const QString bulb = ImageText(library, 256, 256, [](int x, int y) {
            const int dx = x - 128, dy = y - 128;
            return dx * dx + dy * dy < 90 * 90 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        });
        for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c)
            document.SimulatorSettings().SetChanges(c, QStringLiteral("Sim Light Image"), bulb);
        view.show();
        view.SetAutoUpdate(true);
        view.Tick();
        QCoreApplication::processEvents();
    }
    testkit::ManualClock clock{1000};
    testkit::RecordingUi ui;
    testkit::ScriptedRandom random;
    Startup startup;
    KVLibBinding library{nullptr, bench::LibraryFolder()};
    KVCommLink link{library, KVProducts::ProductList(), startup, clock, clock};
    LightDocument document{ui, library, random, clock, 0xC0C0C0};
    LightProgram& program = document.Program();
    KVLightSimulatorControl view{document, link, ui};
};

void BM_SimulatorFrame(benchmark::State& state) {
    testkit::EnsureQApplication();
    Simulator simulator;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        simulator.clock.Advance(1000);
        simulator.view.Tick();
        QCoreApplication::processEvents();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double frameMs = totalMs / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs;
    state.counters["below_goal"] = frameMs < kGoalMs ? 1 : 0;
    state.counters["brightness_1"] = simulator.document.Simulator().brightness(1);
}
BENCHMARK(BM_SimulatorFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
