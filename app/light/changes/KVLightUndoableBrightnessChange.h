#pragma once
// A new brightness of one segment.

#include "app/light/changes/LightSegmentValueChange.h"

namespace kvapp {

class KVLightUndoableBrightnessChange final : public LightSegmentValueChange {
public:
    // Both values are kept as whole percentages (halves to even).
    void Initialize(LightProgram& editor, int32_t channel, bool onState, int32_t index, double oldValue,
                    double newValue);

private:
    QString RecordName() const override { return QStringLiteral("KVLightBrightness"); }
    bool ReadValues(const QString& oldField, const QString& newField) override;
    QString WriteValue(bool newValue) const override;
    void Apply(LightTrack& track, int32_t index, bool newValue) override;

    int32_t newValue_ = 0;
    int32_t oldValue_ = 0;
};

} // namespace kvapp
