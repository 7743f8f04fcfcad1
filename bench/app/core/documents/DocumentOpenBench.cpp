// Opening a document of 100,000 change records through libKVLib.so, in
// alternating pairs: the whole open (load, header checks, a record object per
// line, deserialisation and the replay) into a fresh history each time, against
// the bare record-file load of the same file (SerReadLoad, through the same
// binding). Goal: the open <= 1.5x the bare load.
// Usage: bench_document_open [pairs]   (default 15)
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "bench/LibraryFolder.h"
#include "bench/PairedRuns.h"
#include "testkit/ui/RecordingUi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kRecords = 100000;
using Clock = std::chrono::steady_clock;

// A record with a few fields that, like an editor's, keeps them and applies a small change.
class SettingChange final : public app::IUndoableChange {
public:
    explicit SettingChange(int& total) : total_(total) {}
    void Redo() override { total_ += value_; }
    void Undo() override { total_ -= value_; }
    bool Deserialize(app::History&, const QString&, const QStringList& fields) override {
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

class Loader final : public app::IHistoryLoader {
public:
    explicit Loader(int& total) : total_(total) {}
    app::ChangePtr Load(const QString& name) override {
        return name == QLatin1String("Setting") ? std::make_shared<SettingChange>(total_) : nullptr;
    }

private:
    int& total_;
};

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    testkit::RecordingUi ui;
    app::KVLibBinding link(&ui, bench::LibraryFolder());
    const std::string path = (std::filesystem::temp_directory_path() / "kvlink-bench.kvlight").string();
    {
        app::KVIOWriter writer(link);
        writer.WriteArray("Bench", {QString::number(kRecords), QString::number(kRecords), "0", "1"});
        for (int i = 0; i < kRecords; ++i)
            writer.WriteArray("Setting", {QStringLiteral("Channel %1 brightness").arg(i % 6 + 1),
                                          QString::number(i % 101), QStringLiteral("segment %1").arg(i)});
        if (writer.Save(QString::fromStdString(path)) != 0) {
            std::fprintf(stderr, "bench_document_open: cannot write the document\n");
            return 1;
        }
    }
    bool failed = false;
    auto open = [&] {
        // A fresh history, as a newly opened editor has: nothing to undo first.
        int total = 0;
        app::History history(ui, link);
        history.SetFilter("Bench (*.kvlight)|*.kvlight");
        history.SetTypeCode("Bench");
        history.SetVersionCode(1);
        history.SetHistoryLoader(std::make_shared<Loader>(total));
        double seconds =
            bench::PairedRuns::Seconds([&] { failed |= !history.OpenHistory(QString::fromStdString(path)); });
        failed |= total == 0;
        return seconds; // the history's own teardown is not part of the open
    };
    auto load = [&] {
        double seconds = bench::PairedRuns::Seconds([&] { failed |= link.SerReadLoad(path) != 0; });
        link.SerReadClear();
        return seconds;
    };
    open(); // warm-up
    load();
    bench::PairedRuns runs("Document open, 100,000 change records", "History::OpenHistory, fresh history",
                           "bare record-file load (SerReadLoad)");
    runs.Run(pairs, open, load);
    std::filesystem::remove(path);
    if (failed) {
        std::fprintf(stderr, "bench_document_open: an open or load failed\n");
        return 1;
    }
    runs.Print("open / bare load", 1.5);
    return 0;
}
