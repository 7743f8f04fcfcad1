// Saving and loading a document of 100,000 lines of 5 arguments, against the
// bzip2 program compressing (-9) and decompressing (-d) the same body in the
// same run. The "ratio" counter is the library's time over the program's;
// the goal is 1.3 or less.
#include "kvlib/RecordFile.h"
#include "kvlib/RecordFileIo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// Times saving and loading one generated document against a spawned bzip2 process. Files() writes
// the shared inputs on first use; Comparison then runs the library's work and the program in turn
// within each iteration, and publishes the averages when it is destroyed. Only the library's time
// becomes the benchmark's iteration time. The output goes under one temporary folder, which main
// removes after the benchmarks.
extern char** environ;

namespace {

constexpr int kLines = 100000;
constexpr int kArgs = 5;

using Clock = std::chrono::steady_clock;

std::u16string Arg(int line, int index) {
    std::string text;
    switch (index) {
    case 0:
        text = "Segment";
        break;
    case 1:
        text = std::to_string(line);
        break;
    case 2:
        // The largest product, 99999 * 7919 = 791892081, fits a 32-bit int; check this again
        // before raising kLines much.
        text = std::to_string((line * 7919) % 1000);
        break;
    case 3:
        text = std::to_string((line * 31) % 256);
        break;
    default:
        text = "Channel " + std::to_string(line % 6 + 1) + (line % 2 ? " top" : " bottom");
    }
    // Copying char by char into UTF-16 works because the text up to here is plain ASCII; the arrow
    // is added afterwards.
    std::u16string wide(text.begin(), text.end());
    if (index == 4 && line % 50 == 0)
        wide += u" \u2192 note"; // now and then a wide argument
    return wide;
}

void BuildDocument(kvlib::RecordFile& records) {
    // Starts the document afresh, which matters because BM_SaveDocument passes the same object in
    // every iteration.
    records.WriteClear();
    for (int i = 0; i < kLines; ++i) {
        records.LineClear();
        for (int a = 0; a < kArgs; ++a)
            records.LineArgSet(a, Arg(i, a));
        records.WriteAddLine();
    }
}

std::string Folder() {
    static const std::string folder = [] {
        // mkdtemp replaces the X characters in place, so this has to be a writable array. The
        // static runs it once, and later calls return the same folder.
        char pattern[] = "/tmp/kvrecords-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern);
    }();
    return folder;
}

// Runs bzip2 with one option, from `in` to `out`; returns the wall time in seconds.
double TimeBzip2(const char* option, const std::string& in, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the two files as its standard input and output, and -c makes bzip2 write its
    // result to standard output.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char program[] = "bzip2";
    char keep[] = "-c";
    // argv needs writable characters, so the option is copied into a string that lives until the
    // child has ended.
    std::string opt = option;
    char* argv[] = {program, opt.data(), keep, nullptr};
    auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    // The time covers starting the program, its work and its exit. A failed spawn, a death by
    // signal or a nonzero exit status gives -1 instead of a time.
    bool ok = posix_spawnp(&pid, "bzip2", &actions, nullptr, argv, environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return ok ? seconds : -1;
}

// The document as a record file and as the raw body, written once.
struct Fixture {
    std::string file = Folder() + "/document.kvl";
    std::string body = Folder() + "/document.body";
    Fixture() {
        kvlib::RecordFile records;
        BuildDocument(records);
        if (records.WriteSave(file) != 0)
            std::abort();
        kvlib::ByteBuffer bytes;
        // Reads back the body of the file just saved, so bzip2 compresses the same content that
        // the library stores.
        if (kvlib::LoadRecordFile(file, bytes, kvlib::RecordLine::kMaxBodySize) != 0)
            std::abort();
        FILE* f = std::fopen(body.c_str(), "wb");
        // fclose is checked too, because buffered bytes may fail to reach the file only at that
        // point.
        if (!f || std::fwrite(bytes.Data(), 1, bytes.Size(), f) != bytes.Size() || std::fclose(f) != 0)
            std::abort();
    }
};

// Both benchmarks call this before their loops, so building the files is not part of the measured
// time.
const Fixture& Files() {
    static const Fixture fixture;
    return fixture;
}

// Times the library's work and then the bzip2 program's on the same data,
// once per iteration, and reports both and their ratio.
class Comparison {
public:
    Comparison(benchmark::State& state, const char* option, std::string in, std::string out)
        : state_(state), option_(option), in_(std::move(in)), out_(std::move(out)) {}
    // Runs when the benchmark function returns, after the loop has ended. With 3.3 s and 3.0 s
    // summed over 3 iterations it reports 1100 ms, 1000 ms and a ratio of 1.1.
    ~Comparison() {
        state_.counters["library_ms"] = benchmark::Counter(1000 * library_ / state_.iterations());
        state_.counters["bzip2_ms"] = benchmark::Counter(1000 * program_ / state_.iterations());
        state_.counters["ratio"] = program_ > 0 ? library_ / program_ : 0;
    }
    // The work is a callable that returns true on success; its time is taken before bzip2 starts.
    template <typename Work> void Iteration(Work&& work) {
        auto start = Clock::now();
        if (!work())
            state_.SkipWithError("library failed");
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state_.SetIterationTime(seconds);
        library_ += seconds;
        double bz = TimeBzip2(option_, in_, out_);
        if (bz < 0)
            state_.SkipWithError("bzip2 failed");
        program_ += bz;
    }

private:
    benchmark::State& state_;
    const char* option_;
    std::string in_, out_;
    double library_ = 0, program_ = 0;
};

void BM_SaveDocument(benchmark::State& state) {
    kvlib::RecordFile records;
    std::string target = Folder() + "/saved.kvl";
    Comparison comparison(state, "-9", Files().body, Folder() + "/program.bz2");
    for (auto _ : state) {
        comparison.Iteration([&] {
            // Composing the lines happens inside the timed work, so the library's figure covers
            // building the document as well as writing it.
            BuildDocument(records);
            return records.WriteSave(target) == 0;
        });
    }
}

void BM_LoadDocument(benchmark::State& state) {
    kvlib::RecordFile records;
    // Summing the argument lengths and passing the sum to DoNotOptimize keeps the compiler from
    // dropping the reads.
    size_t units = 0;
    Comparison comparison(state, "-d", Files().file, Folder() + "/program.body");
    for (auto _ : state) {
        comparison.Iteration([&] {
            if (records.ReadLoad(Files().file) != 0 || records.ReadLineCount() != kLines)
                return false;
            for (int i = 0; i < kLines; ++i) {
                records.ReadLineGet(i);
                for (uint32_t a = 0; a < records.LineArgCount(); ++a)
                    units += std::u16string(records.Line().Arg(a)).size();
            }
            return true;
        });
    }
    benchmark::DoNotOptimize(units);
}

} // namespace

// Manual time makes the benchmark use the value given to SetIterationTime, which leaves bzip2's
// run out of it.
BENCHMARK(BM_SaveDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload does not throw on a file system error, so a failed removal leaves
    // the exit status at 0.
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
