// Opening light documents into the light editor, with its track views on the
// offscreen platform, through libKVLib.so: one track's segments, one record
// per segment as Add writes them. The editor lays each track out once after
// the replay rather than after every record, so the open grows linearly: a
// document of the most segments a program may hold (LightProgram::kSegmentLimit)
// against four times one of a quarter of them, in alternating pairs, each
// into a fresh editor. Goal: <= 1.5x (a layout per record would give ~4x).
// Usage: bench_light_document_open [pairs]   (default 9)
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
    const int32_t full = LightProgram::kSegmentLimit;
    const int32_t quarter = full / 4;
    const std::string fullPath = bench.Write(full, false, std::to_string(full));
    const std::string quarterPath = bench.Write(quarter, false, std::to_string(quarter));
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
