// Opening a light document whose segments were each inserted at the front
// of one track, against the same number appended, into the light editor with
// its track views on the offscreen platform, through libKVLib.so: a front
// insert must cost what an append costs, so the open stays linear in the
// document whichever end the user built it from. Both documents hold the
// most segments a program may hold (LightProgram::kSegmentLimit), one record
// each; alternating pairs, each into a fresh editor. Goal: <= 1.5x. The same
// pair is measured into the widget-free light document alone, which holds
// the segments (goal: <= 1.5x as well).
// Usage: bench_light_front_inserts [pairs]   (default 9)
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/LightProgram.h"
#include "app/light/document/LightDocument.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "bench/LibraryFolder.h"
#include "bench/PairedRuns.h"
#include "platform/Clock.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace app;

namespace {

struct Bench {
    Bench()
        : library(&ui, bench::LibraryFolder()),
          link(library, KVProducts::ProductList(), startup, clock, sleeper) {}

    // count segments on channel 1's top track, one insert record each, every
    // one at the front or every one after the last.
    std::string Write(int32_t count, bool front) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("kvlink-bench-" + std::string(front ? "front" : "back") + ".kvlight"))
                                     .string();
        KVIOWriter writer(library);
        const QString n = QString::number(count);
        writer.WriteArray("KVLight", {n, n, "0", "2"});
        for (int32_t i = 1; i <= count; ++i)
            writer.WriteArray(
                "KVLightTrackInsert",
                {"1", "0", front ? QStringLiteral("1") : QString::number(i), QString::number(i % 101), ".1"});
        if (writer.Save(QString::fromStdString(path)) != 0)
            failed = true;
        return path;
    }

    // The open alone, into a fresh editor shown in a window; the editor's
    // construction and teardown are not timed.
    double Open(const std::string& path, int32_t expected) {
        auto window = std::make_unique<QWidget>();
        auto* editor = new KVLightControl(link, ui, random, clock, false, window.get());
        window->resize(1000, 640);
        window->show();
        QCoreApplication::processEvents();
        const double seconds = bench::PairedRuns::Seconds([&] {
            failed |= !editor->HistoryObject()->OpenHistory(QString::fromStdString(path));
            QCoreApplication::processEvents();
        });
        failed |= editor->Model().SegmentCount() != expected;
        window.reset();
        QCoreApplication::processEvents();
        return seconds;
    }

    // The same open into a fresh document with no widget.
    double OpenDocument(const std::string& path, int32_t expected) {
        auto document = std::make_unique<LightDocument>(ui, library, random, clock, 0);
        const double seconds = bench::PairedRuns::Seconds(
            [&] { failed |= !document->history().OpenHistory(QString::fromStdString(path)); });
        failed |= document->Program().SegmentCount() != expected;
        return seconds;
    }

    testkit::RecordingUi ui;
    KVLibBinding library;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    Startup startup;
    KVCommLink link;
    testkit::ScriptedRandom random;
    bool failed = false;
};

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    testkit::EnsureQApplication();
    Bench bench;
    const int32_t count = LightProgram::kSegmentLimit;
    const std::string frontPath = bench.Write(count, true);
    const std::string backPath = bench.Write(count, false);
    bench::PairedRuns runs("Light document open, " + std::to_string(count) +
                               " segments inserted at the front",
                           "the open of " + std::to_string(count) + " front inserts",
                           "the open of " + std::to_string(count) + " appends");
    runs.Run(
        pairs, [&] { return bench.Open(frontPath, count); }, [&] { return bench.Open(backPath, count); });
    bench::PairedRuns model("Light document open without widgets, " + std::to_string(count) +
                                " segments inserted at the front",
                            "the open of " + std::to_string(count) + " front inserts",
                            "the open of " + std::to_string(count) + " appends");
    model.Run(
        pairs, [&] { return bench.OpenDocument(frontPath, count); },
        [&] { return bench.OpenDocument(backPath, count); });
    std::filesystem::remove(frontPath);
    std::filesystem::remove(backPath);
    if (bench.failed) {
        std::fprintf(stderr, "bench_light_front_inserts: an open failed\n");
        return 1;
    }
    runs.Print("front inserts / appends", 1.5);
    model.Print("front inserts / appends", 1.5);
    return 0;
}
