// Opening a light document with a long history: 1,000 segments inserted one
// record each and removed again in one record, 100 times, so it ends empty.
// It is opened once into the widget-free light document and once into the
// light editor with its track views (offscreen), each in a process of its
// own through libKVLib.so; each reports its time and its peak memory. The
// views build nothing per replayed record and free a removed element at
// once, so the editor needs about what the document alone needs.
// Goal: the editor's peak memory at most 1.5x the document's.
// Usage: bench_light_history_open [rounds]   (default 100)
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
#include "platform/Clock.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace app;

namespace {

constexpr int32_t kSegments = 1000;

struct Result {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

struct Bench {
    Bench()
        : library(&ui, bench::LibraryFolder()),
          link(library, KVProducts::ProductList(), startup, clock, sleeper) {}

    // rounds of kSegments inserts on channel 1's top track, each round's
    // segments removed in one record at its end.
    bool Write(const std::string& path, int rounds) {
        KVIOWriter writer(library);
        const QString records = QString::number(rounds * (kSegments + 1));
        writer.WriteArray("KVLight", {records, records, "0", "2"});
        QStringList removal{"1", "0"};
        for (int32_t i = 1; i <= kSegments; ++i)
            removal << QString::number(i) << QString::number(i % 101) << ".1";
        for (int round = 0; round < rounds; ++round) {
            for (int32_t i = 1; i <= kSegments; ++i)
                writer.WriteArray("KVLightTrackInsert",
                                  {"1", "0", QString::number(i), QString::number(i % 101), ".1"});
            writer.WriteArray("KVLightTrackRemove", removal);
        }
        return writer.Save(QString::fromStdString(path)) == 0;
    }

    // Opens path into the document alone or into the editor, timed to the
    // end of the event loop's pending work.
    Result Open(const std::string& path, bool withViews) {
        Result result;
        std::unique_ptr<QWidget> window;
        std::unique_ptr<LightDocument> document;
        History* history = nullptr;
        if (withViews) {
            window = std::make_unique<QWidget>();
            auto* editor = new KVLightControl(link, ui, random, clock, false, window.get());
            window->resize(1000, 640);
            window->show();
            history = editor->HistoryObject();
        } else {
            document = std::make_unique<LightDocument>(ui, library, random, clock, 0xC0C0C0);
            history = &document->history();
        }
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        result.ok = history->OpenHistory(QString::fromStdString(path)) && history->Length() > 0;
        QCoreApplication::processEvents();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        result.peakKb = usage.ru_maxrss;
        return result;
    }

    testkit::RecordingUi ui;
    KVLibBinding library;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    Startup startup;
    KVCommLink link;
    testkit::ScriptedRandom random;
};

// The open in a child process of its own, so that each peak is its own.
Result OpenInChild(const std::string& path, bool withViews) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipe[0]);
        testkit::EnsureQApplication();
        Bench bench;
        const Result result = bench.Open(path, withViews);
        const bool written = ::write(pipe[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    Result result;
    const bool read =
        pid > 0 && ::read(pipe[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::close(pipe[0]);
    int status = 0;
    const bool ended =
        pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!read || !ended)
        result.ok = false;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kvlink-bench-history-" + std::to_string(getpid()) + ".kvlight"))
                                 .string();
    {
        // The writer lives in a child too, so the parent forks small.
        const pid_t pid = fork();
        if (pid == 0) {
            Bench bench;
            _exit(bench.Write(path, rounds) ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_light_history_open: the document could not be written\n");
            return 1;
        }
    }
    const Result document = OpenInChild(path, false);
    const Result editor = OpenInChild(path, true);
    std::printf("Light document with %d x %d segments inserted and removed (%lld bytes)\n", rounds, kSegments,
                static_cast<long long>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
    if (!document.ok || !editor.ok) {
        std::fprintf(stderr, "bench_light_history_open: an open failed\n");
        return 1;
    }
    std::printf("  document alone: %.2f s, peak %.1f MB\n", document.seconds, document.peakKb / 1024.0);
    std::printf("  light editor:   %.2f s, peak %.1f MB\n", editor.seconds, editor.peakKb / 1024.0);
    const double ratio = static_cast<double>(editor.peakKb) / static_cast<double>(document.peakKb);
    const double goal = 1.5;
    std::printf("  editor / document peak memory: %.2fx (goal <= %.2fx) %s\n", ratio, goal,
                ratio <= goal ? "met" : "MISSED");
    return 0;
}
