/*
 * Reduces brightness values to the two whole percentages a record keeps, whether they come as
 * doubles from the editor or as integer fields from a file. No range is checked here; the limit is
 * applied when the value reaches the segment.
 */
#include "app/light/changes/LightBrightnessValueChange.h"

#include "app/core/base/values/NumberReader.h"
#include "app/light/changes/RecordField.h"

namespace app {

void LightBrightnessValueChange::Initialize(LightProgram& editor, int32_t channel, bool onState,
                                            int32_t index, double oldValue, double newValue) {
    SetSegment(editor, channel, onState, index);
    // A half goes to the even neighbour: 12.5 becomes 12, 13.5 becomes 14.
    oldValue_ = NumberReader::RoundToInt32(oldValue);
    newValue_ = NumberReader::RoundToInt32(newValue);
}

bool LightBrightnessValueChange::ReadValues(const QString& oldField, const QString& newField) {
    const std::optional<int32_t> oldValue = RecordField::ReadInt(oldField);
    const std::optional<int32_t> newValue = RecordField::ReadInt(newField);
    // One unreadable field refuses both, before either member changes.
    if (!oldValue || !newValue)
        return false;
    oldValue_ = *oldValue;
    newValue_ = *newValue;
    return true;
}

QString LightBrightnessValueChange::WriteValue(bool newValue) const {
    return RecordField::WriteInt(Value(newValue));
}

} // namespace app
