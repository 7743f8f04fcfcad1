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
#include "app/light/LightProgram.h"
#include "bench/app/light/editor/ui/LightOpenBench.h"
#include "testkit/qt/QtTestApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace app;

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    testkit::EnsureQApplication();
    bench::LightOpenBench bench;
    const int32_t count = LightProgram::kSegmentLimit;
    const std::string frontPath = bench.Write(count, true, "front");
    const std::string backPath = bench.Write(count, false, "back");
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
