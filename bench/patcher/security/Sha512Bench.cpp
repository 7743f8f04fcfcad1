// SHA-512 of one 256 MiB file: ours (Sha512OfFile: read and hash in this
// process) against the sha512sum program on the same file (start, read, hash,
// print), in alternating pairs. The file is read once before, so both sides
// read it from the page cache. Goal: at least 0.95x sha512sum's throughput.
// Usage: bench_sha512 [pairs]   (default 9)
#include "bench/PairedRuns.h"
#include "bench/ProgramRun.h"
#include "patcher/security/Sha512.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kFileBytes = size_t{256} << 20;

std::filesystem::path WriteTestFile() {
    auto path =
        std::filesystem::temp_directory_path() / ("kvlink-sha512-bench-" + std::to_string(::getpid()));
    std::ofstream out(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    uint64_t x = 88172645463325252ull;
    for (size_t written = 0; written < kFileBytes; written += piece.size()) {
        for (auto& c : piece) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x);
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::filesystem::path file = WriteTestFile();
    try {
        auto ours = [&] {
            return bench::PairedRuns::Seconds([&] {
                Mirava::Patcher::Sha512Digest digest;
                bool exists = false;
                if (!Mirava::Patcher::Sha512OfFile(file, digest, exists) || !exists)
                    throw std::runtime_error("Sha512OfFile failed");
            });
        };
        auto theirs = [&] { return bench::TimeProgram({"sha512sum", file.string()}); };
        ours(); // warm-up: the file into the page cache, the program into memory
        theirs();
        bench::PairedRuns runs("SHA-512 of a 256 MiB file from the page cache", "ours (Sha512OfFile)",
                               "sha512sum (the program)");
        runs.Run(pairs, ours, theirs);
        runs.Print("throughput, ours / sha512sum", 0.95, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sha512: %s\n", e.what());
        std::filesystem::remove(file);
        return 1;
    }
    std::filesystem::remove(file);
    return 0;
}
