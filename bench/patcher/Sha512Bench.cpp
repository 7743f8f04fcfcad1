// SHA-512 of a 256 MiB file: ours against the sha512sum program on the same file in the same run.
// Goal: at least half of sha512sum's throughput.
#include "patcher/Sha512.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Fills a temporary file with pseudo-random bytes and hashes it both in this process and with a
// spawned sha512sum, first as registered benchmarks and then through BestSeconds for the printed
// ratio. Both hashing functions take the path from gFile, so WriteTestFile has to run before them.
// Either one aborts the process on failure.
extern char** environ;

namespace {

constexpr size_t kFileBytes = size_t{256} << 20;
std::filesystem::path gFile;

void WriteTestFile() {
    gFile = std::filesystem::temp_directory_path() / ("kvlink-sha512-bench-" + std::to_string(::getpid()));
    std::ofstream out(gFile, std::ios::binary);
    std::vector<char> piece(1 << 20);
    // A fixed start value gives the same bytes in every run. It must not be zero, since the shifts
    // and XORs below would then yield zero forever.
    uint64_t x = 88172645463325252ull;
    // The size is an exact multiple of the 1 MiB piece, so 256 whole pieces fill the file.
    for (size_t written = 0; written < kFileBytes; written += piece.size()) {
        for (auto& c : piece) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x);
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
}

void HashOurs() {
    Mirava::Patcher::Sha512Digest digest;
    bool exists = false;
    if (!Mirava::Patcher::Sha512OfFile(gFile, digest, exists) || !exists)
        std::abort();
    benchmark::DoNotOptimize(digest);
}

void HashWithSha512sum() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Discards the printed digest; only the time and the exit status matter here.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string path = gFile.string();
    char* argv[] = {const_cast<char*>("sha512sum"), path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sha512sum", &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

void BM_Sha512OfFile(benchmark::State& state) {
    for (auto _ : state)
        HashOurs();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha512OfFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sha512sumProgram(benchmark::State& state) {
    for (auto _ : state)
        HashWithSha512sum();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
// Real time is needed because the hashing happens in a child process, whose CPU time is not this
// process's own.
BENCHMARK(BM_Sha512sumProgram)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps the fastest of three runs, which reduces the effect of other activity on the machine.
double BestSeconds(void (*work)()) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    WriteTestFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double ours = BestSeconds(&HashOurs);
    double theirs = BestSeconds(&HashWithSha512sum);
    // Throughput is the inverse of time, so the ratio divides their time by ours: 0.5 s for ours
    // and 0.4 s for theirs give 0.80. MB here means 1,000,000 bytes.
    std::printf("SHA-512 throughput: ours %.0f MB/s, sha512sum %.0f MB/s, ratio %.2f (goal >= 0.50)\n",
                kFileBytes / ours / 1e6, kFileBytes / theirs / 1e6, theirs / ours);
    benchmark::Shutdown();
    std::filesystem::remove(gFile);
    return 0;
}
