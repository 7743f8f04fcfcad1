// Opening EEPROM documents through libKVLib.so, with no widget: the same
// fields added one record each, every one at the front of the list (index 1)
// against every one appended at its end; and every one at the index a crafted
// document chooses to degrade a list balanced by fixed pseudo-random
// priorities (the chaining order) against indexes drawn at random (a file as
// hard to decompress, and the typical case of any balanced list). The field
// list is a balanced tree by list position, so no order costs more than
// another and every open grows as n log n; a list that shifted its entries at
// every front insert, or one that a chosen order degrades, would make the
// open quadratic. Alternating pairs, each into a fresh document. Goal: <= 1.5x
// for each.
// Usage: bench_eeprom_document_open [pairs] [fields]   (default 7, 40000)
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "bench/LibraryFolder.h"
#include "bench/PairedRuns.h"
#include "testkit/documents/ChainingInsertOrder.h"
#include "testkit/ui/RecordingUi.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using namespace app;

namespace {

struct Bench {
    Bench() : library(&ui, bench::LibraryFolder()) {}

    enum class Order { Front, Chaining, Random, Append };

    // count two-byte fields at addresses 0, 2, 4, ..., in that order, each
    // added at index 1 (front), where the chaining order puts it, at a random
    // index, or after the ones before it.
    std::string Write(int32_t count, Order order) {
        const char* names[] = {"-front", "-chaining", "-random", "-append"};
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("kvlink-bench-" + std::to_string(getpid()) + names[static_cast<int>(order)] + ".cor_eeprom"))
                .string();
        const std::vector<uint32_t> chaining = testkit::ChainingInsertOrder(static_cast<uint32_t>(count));
        std::mt19937 random(1);
        KVIOWriter writer(library);
        const QString n = QString::number(count);
        writer.WriteArray("CorEEPROM", {n, n, "0", "1"});
        for (int32_t i = 1; i <= count; ++i) {
            int64_t index = i;
            if (order == Order::Front)
                index = 1;
            else if (order == Order::Chaining)
                index = chaining[static_cast<size_t>(i - 1)] + 1;
            else if (order == Order::Random)
                index = 1 + static_cast<int64_t>(random() % static_cast<uint32_t>(i));
            writer.WriteArray("CorEEPROMListAdd",
                              {QString::number(index), QString::number(2 * (i - 1)), "2", "", "0102", "Hex"});
        }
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
    const std::string frontPath = bench.Write(fields, Bench::Order::Front);
    const std::string chainingPath = bench.Write(fields, Bench::Order::Chaining);
    const std::string randomPath = bench.Write(fields, Bench::Order::Random);
    const std::string appendPath = bench.Write(fields, Bench::Order::Append);
    auto front = [&] { return bench.Open(frontPath, fields); };
    auto chaining = [&] { return bench.Open(chainingPath, fields); };
    auto random = [&] { return bench.Open(randomPath, fields); };
    auto append = [&] { return bench.Open(appendPath, fields); };
    front(); // warm-up
    chaining();
    random();
    append();
    const std::string title = "EEPROM document open, " + std::to_string(fields) + " fields";
    bench::PairedRuns frontRuns(title, "each field added at index 1", "the same fields appended");
    frontRuns.Run(pairs, front, append);
    bench::PairedRuns chainingRuns(title, "each field added where the chaining order puts it",
                                   "the same fields added at random indexes");
    chainingRuns.Run(pairs, chaining, random);
    for (const std::string& path : {frontPath, chainingPath, randomPath, appendPath})
        std::filesystem::remove(path);
    if (bench.failed) {
        std::fprintf(stderr, "bench_eeprom_document_open: an open failed\n");
        return 1;
    }
    frontRuns.Print("front / append", 1.5);
    chainingRuns.Print("chaining / random", 1.5);
    return 0;
}
