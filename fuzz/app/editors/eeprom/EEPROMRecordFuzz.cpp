// Any record lines read into EEPROM records and replayed into a document: a
// line either is refused or is applied whole (a record naming an entry that
// is not there changes nothing), every accepted record writes a line that
// reads back to the same line, the entries stay in their limits, shown in
// address order with the overlapping ones marked, and the chain of records
// holds both ways: undoing everything empties the list, and redoing it all
// rebuilds the same list.
//
// Input: lines separated by '\n', fields by '\t'; a line's first byte picks
// its record name from the EEPROM vocabulary (or takes the first field as
// the name when it picks none).
#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/editors/eeprom/CorEEPROMHistoryLoader.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/EEPROMEntry.h"
#include "fuzz/RecordLines.h"

namespace {

const char* const kNames[] = {"CorEEPROMText", "CorEEPROMListAdd", "CorEEPROMListRemove"};
const char* const kFields[] = {"Address", "Length", "Comments", "Data Type", "Data Value"};
// Conflict marks are checked against every pair up to this many entries.
constexpr int32_t kPairCheckLimit = 64;
// Characters of snapshot text taken around single records in one input.
constexpr int64_t kSnapshotBudget = 1 << 16;

using fuzzsupport::Check;

void CheckList(const app::EEPROMDocument& document) {
    const int32_t n = document.EntryCount();
    const auto& order = document.DisplayOrder();
    Check(static_cast<int32_t>(order.size()) == n);
    for (size_t k = 1; k < order.size(); ++k)
        Check(order[k - 1]->Address() <= order[k]->Address());
    for (int32_t i = 1; i <= n; ++i) {
        const app::EEPROMEntry& entry = document.Entry(i);
        Check(entry.Address() >= 0 && entry.Address() <= app::EEPROMEntry::kLastAddress);
        Check(entry.Length() >= 0 && entry.Length() <= app::EEPROMEntry::kLastAddress);
    }
    if (n > kPairCheckLimit)
        return;
    for (int32_t i = 1; i <= n; ++i) {
        const app::EEPROMEntry& a = document.Entry(i);
        bool marked = false;
        for (int32_t j = 1; j <= n && !marked; ++j) {
            const app::EEPROMEntry& b = document.Entry(j);
            const int64_t aEnd = int64_t(a.Address()) + a.Length() - 1;
            const int64_t bEnd = int64_t(b.Address()) + b.Length() - 1;
            marked = j != i && aEnd >= b.Address() && a.Address() <= bEnd;
        }
        Check(a.AddressConflicts() == marked);
    }
}

std::string Snapshot(const app::EEPROMDocument& document) {
    std::string text;
    for (int32_t i = 1; i <= document.EntryCount(); ++i) {
        for (const char* field : kFields)
            text += document.Data(i, QString::fromLatin1(field)).toStdString() + '\t';
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::SilentUi ui;
    static app::KVLibBinding link; // never called: nothing is loaded or saved here
    app::EEPROMDocument document(ui, link);
    app::History& history = document.history();
    app::CorEEPROMHistoryLoader loader(document);
    {
        // Frozen, as opening a document replays it: the list is arranged once.
        app::History::FreezeGuard frozen(history);
        // Whole snapshots only while the list is small and the input's budget
        // of snapshot text lasts (a long field's value text is long), so long
        // inputs stay linear.
        int64_t snapshotBudget = kSnapshotBudget;
        fuzzsupport::ForEachRecord(data, size, kNames, loader, history, [&](const app::ChangePtr& record) {
            const int32_t count = document.EntryCount();
            const bool small = count <= kPairCheckLimit && snapshotBudget > 0;
            const std::string before = small ? Snapshot(document) : std::string();
            snapshotBudget -= static_cast<int64_t>(before.size()) + 1;
            try {
                history.Record(record);
            } catch (const app::AbandonError&) {
                Check(document.EntryCount() == count);
                Check(!small || Snapshot(document) == before);
            }
        });
    }
    CheckList(document);

    const std::string replayed = Snapshot(document);
    {
        app::History::FreezeGuard frozen(history);
        while (history.CanUndo())
            history.Undo(true);
    }
    Check(document.EntryCount() == 0 && document.DisplayOrder().empty());
    {
        app::History::FreezeGuard frozen(history);
        while (history.CanRedo())
            history.Redo(true);
    }
    Check(Snapshot(document) == replayed);
    CheckList(document);
    return 0;
}
