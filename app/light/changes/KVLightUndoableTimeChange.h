#pragma once
// A new duration of one segment.

#include "app/light/changes/LightSegmentValueChange.h"

namespace app {

class KVLightUndoableTimeChange final : public LightSegmentValueChange {
public:
    using LightSegmentValueChange::LightSegmentValueChange;

    // The segment puts the times on its grid when they are applied.
    void Initialize(LightProgram& editor, int32_t channel, bool onState, int32_t index, double oldTime,
                    double newTime);

private:
    QString RecordName() const override { return QStringLiteral("KVLightTime"); }
    bool ReadValues(const QString& oldField, const QString& newField) override;
    QString WriteValue(bool newValue) const override;
    void Apply(LightTrack& track, int32_t index, bool newValue) override;

    double newTime_ = 0;
    double oldTime_ = 0;
};

} // namespace app
