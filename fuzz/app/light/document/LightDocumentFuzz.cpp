// Any light document opened over an open one, as the editor opens it: the
// open either fails and leaves the open document exactly as it was, or
// succeeds, and then the whole record chain holds: every record of the redo
// tail redoes, the program stays within its limits (the segment limit among
// them), and a new document undoes everything back to the empty program with
// every setting at its default.
// No record's exception may escape.
//
// Input: lines separated by '\n', fields by '\t'. The first line holds the
// header's fields after "KVLight"; in every further line the first byte
// picks the record name from the light vocabulary (or the first field is the
// name when it picks none).
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/document/LightDocument.h"
#include "fuzz/app/light/LightFuzzSupport.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/documents/RecordFileFake.h"

#include <string>

namespace {

const char* const kPath = "/fuzz/document.kvlight";

std::u16string Units(const QString& text) {
    return text.toStdU16String();
}

} // namespace

using namespace lightfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentUi ui;
    testkit::RecordFileFake files;
    CountingRandom random;
    testkit::ManualClock clock;
    app::LightDocument light(ui, files, random, clock, 0);
    app::LightProgram& program = light.Program();
    app::History& history = light.history();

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
        const size_t pick = line.isEmpty() ? 0xFF : static_cast<unsigned char>(line[0].toLatin1());
        // One past the record names picks the line every document knows.
        const QString name = pick < std::size(kRecordNames)    ? QString::fromLatin1(kRecordNames[pick])
                             : pick == std::size(kRecordNames) ? QStringLiteral("Marker")
                                                               : fields.takeFirst();
        testkit::Line record{Units(name)};
        for (const QString& field : fields)
            record.push_back(Units(field));
        document.push_back(record);
    }

    const std::string defaults = Snapshot(program);
    // The open document: one setting changed and not saved.
    auto open = std::make_shared<app::KVLightUndoableTextChange>();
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
    Check(Snapshot(program) == defaults);
    return 0;
}
