/*
 * Appends seven digits to a fixed prefix, each picked from the table by its own draw, giving nine
 * characters in all.
 */
#include "app/core/base/values/KVSerialNumber.h"

#include "app/core/base/system/IRandom.h"

namespace app::KVSerialNumber {

QString GenerateSerialNumber(IRandom& random) {
    static const char kDigits[] = "0123456789ABCDEF";
    QString serial = QStringLiteral("KV");
    for (int i = 0; i < 7; ++i)
        serial += QLatin1Char(kDigits[random.Below(16)]);
    return serial;
}

} // namespace app::KVSerialNumber
