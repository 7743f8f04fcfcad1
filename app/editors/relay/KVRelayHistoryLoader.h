#pragma once
// Turns the record names of relay documents into change records.

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class KVRelayDocument;

class KVRelayHistoryLoader final : public IHistoryLoader {
public:
    // The records it makes change editor, which outlives them.
    explicit KVRelayHistoryLoader(KVRelayDocument& editor) : editor_(editor) {}

    // A new KVRelayUndoableTextChange for "KVRelayText" (exact case), else nothing.
    ChangePtr Load(const QString& recordName) override;

private:
    KVRelayDocument& editor_;
};

} // namespace app
