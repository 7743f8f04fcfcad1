#include "app/light/changes/KVLightUndoableBrightnessChange.h"

#include "app/light/LightTrack.h"

namespace kvapp {

void KVLightUndoableBrightnessChange::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetBrightness(index, Value(newValue));
}

} // namespace kvapp
