#pragma once
// Makes an empty light record for each record name of a light document.

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class KVLightHistoryLoader final : public IHistoryLoader {
public:
    // Exact, case-sensitive names; nullptr for any other ("Marker" is the history's own).
    ChangePtr Load(const QString& recordName) override;
};

} // namespace app
