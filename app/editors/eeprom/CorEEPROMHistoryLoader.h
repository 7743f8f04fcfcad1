#pragma once
// The EEPROM document's records by name (exact, case-sensitive).

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class EEPROMDocument;

class CorEEPROMHistoryLoader final : public IHistoryLoader {
public:
    // The records it makes change document, which outlives them.
    explicit CorEEPROMHistoryLoader(EEPROMDocument& document) : document_(document) {}

    ChangePtr Load(const QString& recordName) override;

private:
    EEPROMDocument& document_;
};

} // namespace app
