// Opening EEPROM documents through libKVLib.so, with no widget: the same
// fields added one record each, every one at the front of the list (index 1)
// against every one appended at its end. The field list is ordered by list
// position, so an insert at the front costs what an append does and the open
// grows linearly; a list that shifted its entries at every front insert would
// make the front open quadratic. Alternating pairs, each into a fresh document.
// Goal: <= 1.5x.
// Usage: bench_eeprom_document_open [pairs] [fields]   (default 7, 40000)
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "bench/LibraryFolder.h"
#include "bench/PairedRuns.h"
#include "testkit/ui/RecordingUi.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace app;

namespace {

struct Bench {
    Bench() : library(&ui, bench::LibraryFolder()) {}

    // count two-byte fields at addresses 0, 2, 4, ..., in that order, each
    // added at index 1 (front) or after the ones before it.
    std::string Write(int32_t count, bool front) {
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("kvlink-bench-" + std::to_string(getpid()) + (front ? "-front" : "-append") + ".cor_eeprom"))
                .string();
        KVIOWriter writer(library);
        const QString n = QString::number(count);
        writer.WriteArray("CorEEPROM", {n, n, "0", "1"});
        for (int32_t i = 1; i <= count; ++i)
            writer.WriteArray("CorEEPROMListAdd", {front ? QStringLiteral("1") : QString::number(i),
                                                   QString::number(2 * (i - 1)), "2", "", "0102", "Hex"});
        if (writer.Save(QString::fromStdString(path)) != 0)
            failed = true;
        return path;
    }

    // The open alone, into a fresh document; its teardown is not timed.
    double Open(const std::string& path, int32_t expected) {
        EEPROMDocument document(ui, library);
        const double seconds = bench::PairedRuns::Seconds(
            [&] { failed |= !document.history().OpenHistory(QString::fromStdString(path)); });
        failed |= document.EntryCount() != expected;
        return seconds;
    }

    testkit::RecordingUi ui;
    KVLibBinding library;
    bool failed = false;
};

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int32_t fields = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40000;
    Bench bench;
    const std::string frontPath = bench.Write(fields, true);
    const std::string appendPath = bench.Write(fields, false);
    auto front = [&] { return bench.Open(frontPath, fields); };
    auto append = [&] { return bench.Open(appendPath, fields); };
    front(); // warm-up
    append();
    bench::PairedRuns runs("EEPROM document open, " + std::to_string(fields) + " fields",
                           "each field added at index 1", "the same fields appended");
    runs.Run(pairs, front, append);
    std::filesystem::remove(frontPath);
    std::filesystem::remove(appendPath);
    if (bench.failed) {
        std::fprintf(stderr, "bench_eeprom_document_open: an open failed\n");
        return 1;
    }
    runs.Print("front / append", 1.5);
    return 0;
}
