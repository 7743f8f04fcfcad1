#pragma once
// What the brightness and second-brightness records share: two whole
// percentages, written as integers.

#include "app/light/changes/LightSegmentValueChange.h"

namespace app {

class LightBrightnessValueChange : public LightSegmentValueChange {
public:
    using LightSegmentValueChange::LightSegmentValueChange;

    // Both values are kept as whole percentages (halves to even).
    void Initialize(LightProgram& editor, int32_t channel, bool onState, int32_t index, double oldValue,
                    double newValue);

protected:
    int32_t Value(bool newValue) const { return newValue ? newValue_ : oldValue_; }

private:
    bool ReadValues(const QString& oldField, const QString& newField) override;
    QString WriteValue(bool newValue) const override;

    int32_t newValue_ = 0;
    int32_t oldValue_ = 0;
};

} // namespace app
