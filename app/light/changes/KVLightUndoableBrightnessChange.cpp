/*
 * The flag picks the stored old or new percentage, which becomes the segment's brightness.
 */
#include "app/light/changes/KVLightUndoableBrightnessChange.h"

#include "app/light/LightTrack.h"

namespace app {

void KVLightUndoableBrightnessChange::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetBrightness(index, Value(newValue));
}

} // namespace app
