// Opening light documents into the light editor, with its track views on the
// offscreen platform, through libKVLib.so: one track's segments, one record
// per segment as Add writes them. The editor lays each track out once after
// the replay rather than after every record, so the open grows linearly: a
// document of the most segments a program may hold (LightProgram::kSegmentLimit)
// against four times one of a quarter of them, in alternating pairs, each
// into a fresh editor. Goal: <= 1.5x (a layout per record would give ~4x).
// Usage: bench_light_document_open [pairs]   (default 9)
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/LightProgram.h"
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

    // count segments on channel 1's top track, one insert record each.
    std::string Write(int32_t count) {
        const std::string path =
            (std::filesystem::temp_directory_path() / ("kvlink-bench-" + std::to_string(count) + ".kvlight"))
                .string();
        KVIOWriter writer(library);
        const QString n = QString::number(count);
        writer.WriteArray("KVLight", {n, n, "0", "2"});
        for (int32_t i = 1; i <= count; ++i)
            writer.WriteArray("KVLightTrackInsert",
                              {"1", "0", QString::number(i), QString::number(i % 101), ".1"});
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
    const int32_t full = LightProgram::kSegmentLimit;
    const int32_t quarter = full / 4;
    const std::string fullPath = bench.Write(full);
    const std::string quarterPath = bench.Write(quarter);
    auto ours = [&] { return bench.Open(fullPath, full); };
    auto reference = [&] { return 4 * bench.Open(quarterPath, quarter); };
    bench::PairedRuns runs("Light document open, " + std::to_string(full) + " segments on one track",
                           "the open of " + std::to_string(full) + " segments",
                           "4 x the open of " + std::to_string(quarter) + " segments");
    runs.Run(pairs, ours, reference);
    std::filesystem::remove(fullPath);
    std::filesystem::remove(quarterPath);
    if (bench.failed) {
        std::fprintf(stderr, "bench_light_document_open: an open failed\n");
        return 1;
    }
    runs.Print("full / 4 x quarter", 1.5);
    return 0;
}
