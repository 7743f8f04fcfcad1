/*
 * The flag picks the stored old or new percentage, which becomes the segment's second brightness.
 */
#include "app/light/changes/KVLightUndoableBrightness2Change.h"

#include "app/light/LightTrack.h"

namespace app {

void KVLightUndoableBrightness2Change::Apply(LightTrack& track, int32_t index, bool newValue) {
    track.SetBrightness2(index, Value(newValue));
}

} // namespace app
