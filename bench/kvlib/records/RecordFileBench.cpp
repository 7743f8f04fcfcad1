// A document of 100,000 lines of 5 arguments, saved and loaded by the
// library against the bzip2 program on the same data, in alternating pairs:
//   save: WriteSave of the lines already composed (encode nothing more; bzip2
//         block size 900 k; a temporary file, fsync and rename over the
//         target) against `bzip2 -9` reading the same body and writing the
//         compressed file;
//   load: ReadLoad (read and decompress the file, count its lines) against
//         `bzip2 -d` reading the file and writing the body;
//   load and read: ReadLoad, then every line made current and every argument
//         read, against the same `bzip2 -d`.
// Goals: save <= 1.1x, load <= 1.1x, load and read <= 1.3x.
// Usage: bench_record_file [pairs]   (default 9)
#include "bench/PairedRuns.h"
#include "bench/ProgramRun.h"
#include "kvlib/records/RecordFile.h"
#include "kvlib/records/RecordFileIo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLines = 100000;
constexpr int kArgs = 5;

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
        text = std::to_string((line * 7919) % 1000);
        break;
    case 3:
        text = std::to_string((line * 31) % 256);
        break;
    default:
        text = "Channel " + std::to_string(line % 6 + 1) + (line % 2 ? " top" : " bottom");
    }
    std::u16string wide(text.begin(), text.end());
    if (index == 4 && line % 50 == 0)
        wide += u" \u2192 note"; // now and then a wide argument
    return wide;
}

void BuildDocument(kvlib::RecordFile& records) {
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
        char pattern[] = "/tmp/kvrecords-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern);
    }();
    return folder;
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
        if (kvlib::LoadRecordFile(file, bytes, kvlib::RecordLine::kMaxBodySize) != 0)
            std::abort();
        FILE* f = std::fopen(body.c_str(), "wb");
        if (!f || std::fwrite(bytes.Data(), 1, bytes.Size(), f) != bytes.Size() || std::fclose(f) != 0)
            std::abort();
    }
};

const Fixture& Files() {
    static const Fixture fixture;
    return fixture;
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    try {
        const Fixture& files = Files();
        kvlib::RecordFile written;
        BuildDocument(written);
        const std::string saved = Folder() + "/saved.kvl";
        const std::string compressed = Folder() + "/program.bz2";
        const std::string expanded = Folder() + "/program.body";

        auto save = [&] {
            return bench::PairedRuns::Seconds([&] {
                if (written.WriteSave(saved) != 0)
                    throw std::runtime_error("WriteSave failed");
            });
        };
        auto compress = [&] { return bench::TimeProgram({"bzip2", "-9", "-c"}, files.body, compressed); };
        kvlib::RecordFile records;
        auto load = [&] {
            return bench::PairedRuns::Seconds([&] {
                if (records.ReadLoad(files.file) != 0 || records.ReadLineCount() != kLines)
                    throw std::runtime_error("ReadLoad failed");
            });
        };
        size_t units = 0;
        auto loadAndRead = [&] {
            return bench::PairedRuns::Seconds([&] {
                if (records.ReadLoad(files.file) != 0 || records.ReadLineCount() != kLines)
                    throw std::runtime_error("ReadLoad failed");
                for (int i = 0; i < kLines; ++i) {
                    records.ReadLineGet(i);
                    for (uint32_t a = 0; a < records.LineArgCount(); ++a)
                        units += std::u16string(records.Line().Arg(a)).size(); // a copy, as a caller gets it
                }
            });
        };
        auto decompress = [&] { return bench::TimeProgram({"bzip2", "-d", "-c"}, files.file, expanded); };
        save(); // warm-up
        compress();
        load();
        decompress();

        bench::PairedRuns saving("Record file save, 100,000 lines of 5 arguments", "library: WriteSave",
                                 "bzip2 -9 of the same body");
        saving.Run(pairs, save, compress);
        saving.Print("save, library / bzip2 -9", 1.1);
        bench::PairedRuns loading("Record file load, the same document", "library: ReadLoad",
                                  "bzip2 -d of the same file");
        loading.Run(pairs, load, decompress);
        loading.Print("load, library / bzip2 -d", 1.1);
        bench::PairedRuns reading("Record file load and read every line and argument",
                                  "library: ReadLoad + every line", "bzip2 -d of the same file");
        reading.Run(pairs, loadAndRead, decompress);
        reading.Print("load and read, library / bzip2 -d", 1.3);
        if (units == 0)
            std::printf("(no arguments read)\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_record_file: %s\n", e.what());
    }
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
