#pragma once
// Turns the record names of Tressel documents into change records.

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class TresselHistoryLoader final : public IHistoryLoader {
public:
    // A new TresselUndoablePWMChange for "TresselPWM" (exact case), else nothing.
    ChangePtr Load(const QString& recordName) override;
};

} // namespace app
