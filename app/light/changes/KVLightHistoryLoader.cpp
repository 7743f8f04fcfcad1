/*
 * Turns the record name found in a light document into a new record bound to the loader's program.
 * The record comes back without values: its Deserialize fills it from the fields afterwards. A
 * name has to be the same here and where the record writes it, or a saved change can't be read
 * back.
 */
#include "app/light/changes/KVLightHistoryLoader.h"

#include "app/light/changes/KVLightUndoableBrightness2Change.h"
#include "app/light/changes/KVLightUndoableBrightnessChange.h"
#include "app/light/changes/KVLightUndoableFunctionChange.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/KVLightUndoableTimeChange.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"

namespace app {

ChangePtr KVLightHistoryLoader::Load(const QString& recordName) {
    if (recordName == QLatin1String("KVLightText"))
        return std::make_shared<KVLightUndoableTextChange>(&program_);
    // Four names lead to one class. The name carries the direction and, by a trailing 2, the wider
    // field layout; the record's Deserialize reads both from it.
    if (recordName == QLatin1String("KVLightTrackInsert") ||
        recordName == QLatin1String("KVLightTrackInsert2") ||
        recordName == QLatin1String("KVLightTrackRemove") ||
        recordName == QLatin1String("KVLightTrackRemove2"))
        return std::make_shared<KVLightUndoableTrackChange>(&program_);
    if (recordName == QLatin1String("KVLightBrightness"))
        return std::make_shared<KVLightUndoableBrightnessChange>(&program_);
    if (recordName == QLatin1String("KVLightBrightness2"))
        return std::make_shared<KVLightUndoableBrightness2Change>(&program_);
    if (recordName == QLatin1String("KVLightFunction"))
        return std::make_shared<KVLightUndoableFunctionChange>(&program_);
    if (recordName == QLatin1String("KVLightTime"))
        return std::make_shared<KVLightUndoableTimeChange>(&program_);
    return nullptr;
}

} // namespace app
