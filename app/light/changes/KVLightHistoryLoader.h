#pragma once
// Makes an empty light record for each record name of a light document.

#include "app/core/documents/IHistoryLoader.h"

namespace app {

class LightProgram;

class KVLightHistoryLoader final : public IHistoryLoader {
public:
    // The records it makes change program, which outlives them.
    explicit KVLightHistoryLoader(LightProgram& program) : program_(program) {}

    // Exact, case-sensitive names; nullptr for any other ("Marker" is the history's own).
    ChangePtr Load(const QString& recordName) override;

private:
    LightProgram& program_;
};

} // namespace app
