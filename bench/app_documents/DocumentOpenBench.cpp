// Opening a document of 100,000 change records through libKVLib.so: the whole
// open (load, header checks, a record object per line, deserialisation and the
// replay) against the bare record-file load of the same file in the same run.
// Counters: time per record of the open, and "ratio", the open's time over the
// bare load's.
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "testkit/ui/RecordingUi.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Writes one document of generated lines to a temporary path, then in each iteration opens it
// through the history and loads the same path straight through the binding, with a clock reading
// between the two. Loader supplies the object for a line name, and all the changes it makes share
// one running total by reference. The writer, the history and the bare load use the same link, so
// the read side is cleared around the bare load.
constexpr int kRecords = 100000;
using Clock = std::chrono::steady_clock;

// A record with a few fields that, like an editor's, keeps them and applies a small change.
class SettingChange final : public kvapp::IUndoableChange {
public:
    explicit SettingChange(int& total) : total_(total) {}
    void Redo() override { total_ += value_; }
    void Undo() override { total_ -= value_; }
    // Takes exactly three fields, in the order Serialize writes them. A value that is not an
    // integer makes toInt clear ok, so the result is false although the members have already been
    // assigned.
    bool Deserialize(kvapp::History&, const QString&, const QStringList& fields) override {
        if (fields.size() != 3)
            return false;
        bool ok = false;
        value_ = fields[1].toInt(&ok);
        name_ = fields[0];
        text_ = fields[2];
        return ok;
    }
    void Serialize(QString& name, QStringList& fields) override {
        name = QStringLiteral("Setting");
        fields = {name_, QString::number(value_), text_};
    }

private:
    int& total_;
    int value_ = 0;
    QString name_;
    QString text_;
};

class Loader final : public kvapp::IHistoryLoader {
public:
    explicit Loader(int& total) : total_(total) {}
    kvapp::ChangePtr Load(const QString& name) override {
        return name == QLatin1String("Setting") ? std::make_shared<SettingChange>(total_) : nullptr;
    }

private:
    int& total_;
};

std::string LibraryFolder() {
    if (const char* dir = std::getenv("KVLINK_OUT_DIR"))
        return dir;
    // Without the environment variable the folder is found from the running binary: /a/b/bench
    // gives /a/out.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "out").string();
}

void BM_OpenDocument(benchmark::State& state) {
    testkit::RecordingUi ui;
    kvapp::KVLibBinding link(&ui, LibraryFolder());
    const std::string path = (std::filesystem::temp_directory_path() / "kvlink-bench.kvlight").string();
    {
        // The writer has its own block, so it is destroyed before anything is read back through
        // the same link.
        kvapp::KVIOWriter writer(link);
        // The header goes first and carries the name that SetTypeCode receives below. Its counts
        // come from kRecords, so they match the number of Setting lines the loop adds.
        writer.WriteArray("Bench", {QString::number(kRecords), QString::number(kRecords), "0", "1"});
        // Record 100 gets "Channel 5 brightness", "100" and "segment 100", since 100 % 6 + 1 is 5
        // and 100 % 101 is 100.
        for (int i = 0; i < kRecords; ++i)
            writer.WriteArray("Setting", {QStringLiteral("Channel %1 brightness").arg(i % 6 + 1),
                                          QString::number(i % 101), QStringLiteral("segment %1").arg(i)});
        if (writer.Save(QString::fromStdString(path)) != 0) {
            state.SkipWithError("cannot write the document");
            return;
        }
    }
    // Declared before history, so it outlives the loader and the changes that hold a reference to
    // it.
    int total = 0;
    kvapp::History history(ui, link);
    history.SetFilter("Bench (*.kvlight)|*.kvlight");
    history.SetTypeCode("Bench");
    history.SetVersionCode(1);
    history.SetHistoryLoader(std::make_shared<Loader>(total));

    double openSeconds = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!history.OpenHistory(QString::fromStdString(path))) {
            state.SkipWithError("the document did not open");
            break;
        }
        auto opened = Clock::now();
        // Keeps data left by the open out of the bare load. The clear comes after opened is taken,
        // so it counts toward the bare load's time.
        link.SerReadClear();
        if (link.SerReadLoad(path) != 0) {
            state.SkipWithError("the bare load failed");
            break;
        }
        auto loaded = Clock::now();
        // Comes after loaded is taken, so this clear counts toward neither time.
        link.SerReadClear();
        openSeconds += std::chrono::duration<double>(opened - start).count();
        loadSeconds += std::chrono::duration<double>(loaded - opened).count();
        state.SetIterationTime(std::chrono::duration<double>(opened - start).count());
    }
    std::filesystem::remove(path);
    // A failure in the first iteration leaves loadSeconds at zero, and the ratio below divides by
    // it.
    if (state.iterations() == 0 || loadSeconds <= 0)
        return;
    const double n = static_cast<double>(state.iterations());
    // Five opens taking 2 s in total give 2 / 5 / 100000 * 1e6 = 4 microseconds per record.
    state.counters["us_per_record"] = openSeconds / n / kRecords * 1e6;
    state.counters["load_ms"] = loadSeconds / n * 1e3;
    state.counters["ratio"] = openSeconds / loadSeconds;
}

BENCHMARK(BM_OpenDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
