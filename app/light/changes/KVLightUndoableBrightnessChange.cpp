#include "app/light/changes/KVLightUndoableBrightnessChange.h"

#include "app/core/base/NumberReader.h"
#include "app/light/LightTrack.h"
#include "app/light/changes/RecordField.h"

namespace kvapp {

void KVLightUndoableBrightnessChange::Initialize(LightProgram& editor, int32_t channel, bool onState,
                                                 int32_t index, double oldValue, double newValue) {
    SetSegment(editor, channel, onState, index);
    oldValue_ = NumberReader::RoundToInt32(oldValue);
    newValue_ = NumberReader::RoundToInt32(newValue);
}

bool KVLightUndoableBrightnessChange::ReadValues(const QString& oldField, const QString& newField) {
    const std::optional<int32_t> oldValue = RecordField::ReadInt(oldField);
    const std::optional<int32_t> newValue = RecordField::ReadInt(newField);
    if (!oldValue || !newValue)
        return false;
    oldValue_ = *oldValue;
    newValue_ = *newValue;
    return true;
}

QString KVLightUndoableBrightnessChange::WriteValue(bool newValue) const {
    return RecordField::WriteInt(newValue ? newValue_ : oldValue_);
}

void KVLightUndoableBrightnessChange::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetBrightness(index, newValue ? newValue_ : oldValue_);
}

} // namespace kvapp
