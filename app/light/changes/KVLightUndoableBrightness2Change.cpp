#include "app/light/changes/KVLightUndoableBrightness2Change.h"

#include "app/light/LightTrack.h"

namespace kvapp {

void KVLightUndoableBrightness2Change::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetBrightness2(index, Value(newValue));
}

} // namespace kvapp
