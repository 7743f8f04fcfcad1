// Building, saving, loading and reading back one line of n empty arguments.
// The fitted complexity must be linear (N): a line of a million arguments
// takes a fraction of a second, where growth by one slot at a time took hours.
#include "kvlib/records/RecordFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string TemporaryFile() {
    return (std::filesystem::temp_directory_path() / ("kvline-bench." + std::to_string(::getpid()))).string();
}

void BM_WideLine(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const std::string path = TemporaryFile();
    for (auto _ : state) {
        kvlib::RecordFile records;
        for (int32_t i = 0; i < count; ++i)
            records.LineArgSet(i, u"");
        records.WriteAddLine();
        if (records.WriteSave(path) != 0 || records.ReadLoad(path) != 0)
            state.SkipWithError("save or load failed");
        records.ReadLineGet(0);
        benchmark::DoNotOptimize(records.LineArgCount());
    }
    std::filesystem::remove(path);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_WideLine)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
