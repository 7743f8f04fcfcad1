#include "app/editors/relay/KVRelayHistoryLoader.h"

#include "app/editors/relay/KVRelayUndoableTextChange.h"

namespace app {

ChangePtr KVRelayHistoryLoader::Load(const QString& recordName) {
    if (recordName == KVRelayUndoableTextChange::kRecordName)
        return std::make_shared<KVRelayUndoableTextChange>();
    return nullptr;
}

} // namespace app
