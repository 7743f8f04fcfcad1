/*
 * Converts single record fields between text and values; the number readers share one parser that
 * ignores blanks, and the on state is read through the integer path.
 */
#include "app/light/changes/RecordField.h"

#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/base/values/NumberWriter.h"
#include "app/core/base/values/Rounding.h"

#include <limits>

namespace app::RecordField {

std::optional<int32_t> ReadInt(const QString& text) {
    const double value = Rounding::Round(NumberReader::ReadDouble(text, NumberReader::Blanks::Ignored));
    // Rounding comes first, so 2147483647.4 still passes as 2147483647. The check must precede the
    // cast, which is undefined for values beyond 32 bits.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<bool> ReadOnState(const QString& text) {
    const std::optional<int32_t> value = ReadInt(text);
    if (!value)
        return std::nullopt;
    // The rounded number decides: "0.4" reads as false, "-1" as true.
    return *value != 0;
}

double ReadTime(const QString& text) {
    return NumberReader::ReadDouble(text, NumberReader::Blanks::Ignored);
}

QString ReadCode(const QString& text) {
    return KVLib::TrimBlanks(text);
}

QString WriteInt(int32_t value) {
    return QString::number(value);
}

QString WriteOnState(bool onState) {
    return onState ? QStringLiteral("1") : QStringLiteral("0");
}

QString WriteTime(double seconds) {
    return NumberWriter::WriteDouble(seconds);
}

} // namespace app::RecordField
