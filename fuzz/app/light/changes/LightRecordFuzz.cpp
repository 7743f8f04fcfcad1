// Any record lines read into light records and replayed into a program: a
// line either is refused or is applied whole (a damaged record changes
// nothing), every accepted record writes a line that reads back to the same
// line, and undoing everything leaves every track empty again with every
// value inside its limits.
//
// Input: lines separated by '\n', fields by '\t'; a line's first byte picks
// its record name from the light vocabulary (or takes the first field as the
// name when it picks none).
#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightHistoryLoader.h"
#include "fuzz/app/light/LightFuzzSupport.h"

using namespace lightfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentUi ui;
    static app::KVLibBinding link; // never called: nothing is loaded or saved here
    CountingRandom random;
    app::LightProgram program(random);
    app::History history(ui, link, &program);
    app::KVLightHistoryLoader loader(program);

    fuzzsupport::ForEachRecord(data, size, kRecordNames, loader, history, [&](const app::ChangePtr& record) {
        const std::string before = Snapshot(program);
        try {
            history.Record(record);
        } catch (const app::AbandonError&) {
            // Refused with its message: a damaged record changes nothing.
            Check(Snapshot(program) == before);
        }
        CheckLimits(program);
    });
    while (history.CanUndo())
        history.Undo(true);
    for (int32_t t = 1; t <= program.TrackCount(); ++t)
        Check(program.Track(t).GetTrackCount() == 0);
    CheckLimits(program);
    return 0;
}
