/*
 * Makes an empty change record bound to the loader's editor for the one known record name,
 * otherwise null.
 */
#include "app/editors/tressel/TresselHistoryLoader.h"

#include "app/editors/tressel/TresselUndoablePWMChange.h"

namespace app {

ChangePtr TresselHistoryLoader::Load(const QString& recordName) {
    if (recordName == TresselUndoablePWMChange::kRecordName)
        return std::make_shared<TresselUndoablePWMChange>(&editor_);
    return nullptr;
}

} // namespace app
