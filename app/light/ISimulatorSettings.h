#pragma once
// The simulator's document settings (background, light pictures and
// positions), which the program's Data reaches under names beginning "Sim ".

#include <QString>

#include <cstdint>

namespace app {

class ISimulatorSettings {
public:
    virtual ~ISimulatorSettings() = default;
    // The setting's text; empty when it is not set.
    virtual QString Changes(int32_t channel, const QString& propertyName) = 0;
    // Applies the setting; false when the value or channel cannot be used
    // (a damaged document), leaving the settings as they were.
    virtual bool SetChanges(int32_t channel, const QString& propertyName, const QString& value) = 0;
};

} // namespace app
