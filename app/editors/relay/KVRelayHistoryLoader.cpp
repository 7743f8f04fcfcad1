/*
 * A matching name yields a blank record bound to the editor, whose fields Deserialize has yet to
 * fill.
 */
#include "app/editors/relay/KVRelayHistoryLoader.h"

#include "app/editors/relay/KVRelayUndoableTextChange.h"

namespace app {

ChangePtr KVRelayHistoryLoader::Load(const QString& recordName) {
    if (recordName == KVRelayUndoableTextChange::kRecordName)
        return std::make_shared<KVRelayUndoableTextChange>(&editor_);
    return nullptr;
}

} // namespace app
