/*
 * Makes an empty change bound to the loader's document for a record name, for Deserialize to fill.
 */
#include "app/editors/eeprom/CorEEPROMHistoryLoader.h"

#include "app/editors/eeprom/CorEEPROMUndoableListChange.h"
#include "app/editors/eeprom/CorEEPROMUndoableTextChange.h"

namespace app {

ChangePtr CorEEPROMHistoryLoader::Load(const QString& recordName) {
    if (recordName == QLatin1String("CorEEPROMText"))
        return std::make_shared<CorEEPROMUndoableTextChange>(&document_);
    // Both names share one class, whose Deserialize sets the direction from the name.
    if (recordName == QLatin1String("CorEEPROMListAdd") || recordName == QLatin1String("CorEEPROMListRemove"))
        return std::make_shared<CorEEPROMUndoableListChange>(&document_);
    return nullptr;
}

} // namespace app
