#pragma once
// A new function code of one segment ("" normal, "P", "PT").

#include "app/light/changes/LightSegmentValueChange.h"

namespace app {

class KVLightUndoableFunctionChange final : public LightSegmentValueChange {
public:
    using LightSegmentValueChange::LightSegmentValueChange;

    // Both codes are kept without leading and trailing blanks.
    void Initialize(LightProgram& editor, int32_t channel, bool onState, int32_t index,
                    const QString& oldCode, const QString& newCode);

private:
    QString RecordName() const override { return QStringLiteral("KVLightFunction"); }
    bool ReadValues(const QString& oldField, const QString& newField) override;
    QString WriteValue(bool newValue) const override { return newValue ? newCode_ : oldCode_; }
    void Apply(LightTrack& track, int32_t index, bool newValue) override;

    QString newCode_;
    QString oldCode_;
};

} // namespace app
