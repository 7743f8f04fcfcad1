/*
 * Keeps the old and new duration of one segment in seconds and hands the chosen one to the track.
 */
#include "app/light/changes/KVLightUndoableTimeChange.h"

#include "app/light/LightTrack.h"
#include "app/light/changes/RecordField.h"

namespace app {

void KVLightUndoableTimeChange::Initialize(LightProgram& editor, int32_t channel, bool onState, int32_t index,
                                           double oldTime, double newTime) {
    SetSegment(editor, channel, onState, index);
    oldTime_ = oldTime;
    newTime_ = newTime;
}

// ReadTime gives a plain number, not an optional, so there is no result to test here as there is
// for the brightness fields.
bool KVLightUndoableTimeChange::ReadValues(const QString& oldField, const QString& newField) {
    oldTime_ = RecordField::ReadTime(oldField);
    newTime_ = RecordField::ReadTime(newField);
    return true;
}

// The text comes from the stored duration, not from what the segment made of it.
QString KVLightUndoableTimeChange::WriteValue(bool newValue) const {
    return RecordField::WriteTime(newValue ? newTime_ : oldTime_);
}

void KVLightUndoableTimeChange::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetTime(index, newValue ? newTime_ : oldTime_);
}

} // namespace app
