/*
 * Limits the entered number before rounding it, so a huge entry ends at the upper bound: with
 * 0..100, 250 gives 100.
 */
#include "app/light/editor/SettingEntry.h"

#include "app/core/base/KVMath.h"
#include "app/core/base/NumberReader.h"

namespace kvapp::SettingEntry {

int32_t Value(QStringView text, int32_t low, int32_t high) {
    const double entered = NumberReader::ReadDouble(text);
    return NumberReader::RoundToInt32(
        KVMath::Clamp(entered, static_cast<double>(low), static_cast<double>(high)));
}

} // namespace kvapp::SettingEntry
