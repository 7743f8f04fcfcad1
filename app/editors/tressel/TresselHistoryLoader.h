#pragma once
// Turns the record names of Tressel documents into change records.

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class TresselDocument;

class TresselHistoryLoader final : public IHistoryLoader {
public:
    // The records it makes change editor's current program; editor outlives them.
    explicit TresselHistoryLoader(TresselDocument& editor) : editor_(editor) {}

    // A new TresselUndoablePWMChange for "TresselPWM" (exact case), else nothing.
    ChangePtr Load(const QString& recordName) override;

private:
    TresselDocument& editor_;
};

} // namespace app
