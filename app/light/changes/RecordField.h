#pragma once
// The text forms of the light records' fields, written and read without the
// process locale.

#include <QString>

#include <cstdint>
#include <optional>

namespace app::RecordField {

// The number the text begins with, blanks ignored (0 when none), to the nearest integer with
// halves to even; nothing when that lies beyond 32 bits.
std::optional<int32_t> ReadInt(const QString& text);
// True when the number is not 0; nothing beyond 32 bits.
std::optional<bool> ReadOnState(const QString& text);
// The number the text begins with, blanks ignored, unrounded.
double ReadTime(const QString& text);
// Without leading and trailing blanks.
QString ReadCode(const QString& text);

QString WriteInt(int32_t value);
QString WriteOnState(bool onState);
// Short form: ".5", "1", "1.25".
QString WriteTime(double seconds);

} // namespace app::RecordField
