#pragma once
// A new second brightness of one segment (the level that the function codes start from).

#include "app/light/changes/LightSegmentValueChange.h"

namespace kvapp {

class KVLightUndoableBrightness2Change final : public LightSegmentValueChange {
public:
    // Both values are kept as whole percentages (halves to even).
    void Initialize(LightProgram& editor, int32_t channel, bool onState, int32_t index, double oldValue,
                    double newValue);

private:
    QString RecordName() const override { return QStringLiteral("KVLightBrightness2"); }
    bool ReadValues(const QString& oldField, const QString& newField) override;
    QString WriteValue(bool newValue) const override;
    void Apply(LightTrack& track, int32_t index, bool newValue) override;

    int32_t newValue_ = 0;
    int32_t oldValue_ = 0;
};

} // namespace kvapp
