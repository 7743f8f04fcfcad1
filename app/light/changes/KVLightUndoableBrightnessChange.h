/*
 * Ties the shared pair of percentages to a segment's brightness, adding a record name and the
 * write to the track.
 */
#pragma once
// A new brightness of one segment.

#include "app/light/changes/LightBrightnessValueChange.h"

namespace app {

class KVLightUndoableBrightnessChange final : public LightBrightnessValueChange {
public:
    using LightBrightnessValueChange::LightBrightnessValueChange;

private:
    // The loader compares with this exact text.
    QString RecordName() const override { return QStringLiteral("KVLightBrightness"); }
    void Apply(LightTrack& track, int32_t index, bool newValue) override;
};

} // namespace app
