#pragma once
// The EEPROM document's records by name (exact, case-sensitive).

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class CorEEPROMHistoryLoader final : public IHistoryLoader {
public:
    ChangePtr Load(const QString& recordName) override;
};

} // namespace app
