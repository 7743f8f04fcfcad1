#pragma once
// A new second brightness of one segment (the level that the function codes start from).

#include "app/light/changes/LightBrightnessValueChange.h"

namespace app {

class KVLightUndoableBrightness2Change final : public LightBrightnessValueChange {
public:
    using LightBrightnessValueChange::LightBrightnessValueChange;

private:
    QString RecordName() const override { return QStringLiteral("KVLightBrightness2"); }
    void Apply(LightTrack& track, int32_t index, bool newValue) override;
};

} // namespace app
