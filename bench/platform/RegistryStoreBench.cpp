// Opening a settings store of n values and reading one: the fitted
// complexity must be linear (N); reading again from an unchanged file costs
// next to nothing (BM_ReadUnchanged).
#include "platform/RegistryStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path StoreOf(int64_t values) {
    auto path = std::filesystem::temp_directory_path() /
                ("kvreg-bench." + std::to_string(::getpid()) + "." + std::to_string(values));
    std::ofstream out(path, std::ios::binary);
    out << "KVLink settings 1\n\n[HKEY_CURRENT_USER\\Big]\n";
    for (int64_t i = 0; i < values; ++i)
        out << "\"Value" << i << "\"=dword:0000abcd\n";
    return path;
}

void BM_OpenAndRead(benchmark::State& state) {
    const auto path = StoreOf(state.range(0));
    for (auto _ : state) {
        platform::RegistryStore store(path);
        benchmark::DoNotOptimize(store.GetValue("Big", "Value0"));
    }
    std::filesystem::remove(path);
    state.SetComplexityN(state.range(0));
}

void BM_ReadUnchanged(benchmark::State& state) {
    const auto path = StoreOf(100000);
    platform::RegistryStore store(path);
    store.GetValue("Big", "Value0");
    for (auto _ : state)
        benchmark::DoNotOptimize(store.GetValue("Big", "Value99999"));
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_OpenAndRead)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 17)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ReadUnchanged)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
