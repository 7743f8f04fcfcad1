// Any light document opened over an open one, as the editor opens it: the
// open either fails and leaves the open document exactly as it was, or
// succeeds, and then the whole record chain holds: every record of the redo
// tail redoes, the program stays within its limits (the segment limit among
// them), and a new document undoes everything back to an empty program.
// No record's exception may escape.
//
// Input: lines separated by '\n', fields by '\t'. The first line holds the
// header's fields after "KVLight"; in every further line the first byte
// picks the record name from the light vocabulary (or the first field is the
// name when it picks none).
#include "app/core/base/IRandom.h"
#include "app/core/base/IUi.h"
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/LightDocument.h"
#include "testkit/documents/RecordFileFake.h"

#include <cstdlib>
#include <string>

namespace {

const char* const kNames[] = {"KVLightText",         "KVLightTrackInsert",
                              "KVLightTrackInsert2", "KVLightTrackRemove",
                              "KVLightTrackRemove2", "KVLightBrightness",
                              "KVLightBrightness2",  "KVLightFunction",
                              "KVLightTime",         "Marker"};
const char* const kPath = "/fuzz/document.kvlight";

// Answers No to the save question and OK to every message.
class SilentUi final : public kvapp::IUi {
public:
    kvapp::MessageResult MessageBox(const QString&, const QString&, kvapp::MessageIcon, kvapp::MessageButtons,
                                    int) override {
        return kvapp::MessageResult::No;
    }
    std::optional<QString> OpenFileName(const kvapp::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(const kvapp::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> ChooseColor(uint32_t, const QString&) override { return std::nullopt; }
    void SetBusyCursor(bool) override {}
    void Beep(kvapp::BeepKind) override {}
};

class CountingRandom final : public kvapp::IRandom {
public:
    uint32_t Below(uint32_t bound) override { return next_++ % bound; }

private:
    uint32_t next_ = 0;
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

std::u16string Units(const QString& text) {
    return text.toStdU16String();
}

void CheckLimits(const kvapp::LightProgram& program) {
    Check(program.SegmentCount() <= kvapp::LightProgram::kSegmentLimit);
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const kvapp::LightTrack& track = program.Track(t);
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const kvapp::LightSegment& s = track.GetTrack(i);
            Check(s.brightness() >= 0 && s.brightness() <= 100 && s.brightness2() >= 0 &&
                  s.brightness2() <= 100);
            Check(s.time() >= 0.01 && s.time() <= 2.5);
        }
    }
}

std::string Snapshot(const kvapp::LightProgram& program) {
    std::string text;
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const kvapp::LightTrack& track = program.Track(t);
        text += std::to_string(track.GetTrackCount()) + ":";
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const kvapp::LightSegment& s = track.GetTrack(i);
            text += std::to_string(s.brightness()) + "," + std::to_string(s.brightness2()) + "," +
                    s.functionCode().toStdString() + "," + std::to_string(s.time()) + ";";
        }
    }
    for (int32_t c = 0; c <= program.ChannelCount(); ++c)
        for (const char* name : {"Light Color", "Max Current", "Trip Point", "No Signal", "XMit Min"})
            text += program.Data(c, QString::fromLatin1(name)).toStdString() + ";";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentUi ui;
    testkit::RecordFileFake files;
    CountingRandom random;
    kvapp::LightProgram program(random);
    kvapp::History history(ui, files, &program);
    kvapp::LightDocument::SetUp(history);

    const QStringList lines =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\n');
    std::vector<testkit::Line>& document = files.files[kPath];
    testkit::Line header{u"KVLight"};
    for (const QString& field : lines[0].split('\t'))
        header.push_back(Units(field));
    document.push_back(header);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        QStringList fields = line.mid(1).split('\t');
        const size_t pick =
            line.isEmpty() ? std::size(kNames) : static_cast<unsigned char>(line[0].toLatin1());
        testkit::Line record{
            Units(pick < std::size(kNames) ? QString::fromLatin1(kNames[pick]) : fields.takeFirst())};
        for (const QString& field : fields)
            record.push_back(Units(field));
        document.push_back(record);
    }

    // The open document: one setting changed and not saved.
    auto open = std::make_shared<kvapp::KVLightUndoableTextChange>();
    open->Initialize(program, 3, QStringLiteral("Trip Point"), QStringLiteral("70"));
    history.Record(open);
    const std::string before = Snapshot(program);

    if (!history.OpenHistory(QString::fromLatin1(kPath))) {
        Check(Snapshot(program) == before);
        Check(history.Length() == 1 && !history.CanRedo() && history.savePath().isEmpty());
        return 0;
    }
    CheckLimits(program);
    while (history.CanRedo()) {
        history.Redo(false);
        CheckLimits(program);
    }
    Check(history.NewHistory());
    for (int32_t t = 1; t <= program.TrackCount(); ++t)
        Check(program.Track(t).GetTrackCount() == 0);
    return 0;
}
