#pragma once
// Turns the record names of relay documents into change records.

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class KVRelayHistoryLoader final : public IHistoryLoader {
public:
    // A new KVRelayUndoableTextChange for "KVRelayText" (exact case), else nothing.
    ChangePtr Load(const QString& recordName) override;
};

} // namespace app
