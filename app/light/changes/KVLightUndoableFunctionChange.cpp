/*
 * Keeps the old and new function code of one segment and writes the chosen one to the track. Codes
 * from the editor and from a file pass through the same ReadCode, so both routes give equal
 * records.
 */
#include "app/light/changes/KVLightUndoableFunctionChange.h"

#include "app/light/LightTrack.h"
#include "app/light/changes/RecordField.h"

namespace app {

void KVLightUndoableFunctionChange::Initialize(LightProgram& editor, int32_t channel, bool onState,
                                               int32_t index, const QString& oldCode,
                                               const QString& newCode) {
    SetSegment(editor, channel, onState, index);
    oldCode_ = RecordField::ReadCode(oldCode);
    newCode_ = RecordField::ReadCode(newCode);
}

// Accepts whatever text the fields hold, unlike the brightness records, which refuse a field that
// is no number.
bool KVLightUndoableFunctionChange::ReadValues(const QString& oldField, const QString& newField) {
    oldCode_ = RecordField::ReadCode(oldField);
    newCode_ = RecordField::ReadCode(newField);
    return true;
}

void KVLightUndoableFunctionChange::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetFunctionCode(index, newValue ? newCode_ : oldCode_);
}

} // namespace app
