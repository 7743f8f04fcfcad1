#pragma once
// How a settings box's text becomes the value it records: the leading number
// (0 when there is none), held to the setting's range, rounded halves to even.

#include <QStringView>

#include <cstdint>

namespace kvapp::SettingEntry {

int32_t Value(QStringView text, int32_t low, int32_t high);

} // namespace kvapp::SettingEntry
