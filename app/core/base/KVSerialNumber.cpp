/*
 * Builds a nine-character serial by indexing a digit table with seven independent draws. That
 * allows 268,435,456 values, and no call checks for repeats.
 */
#include "app/core/base/KVSerialNumber.h"

#include <random>

namespace kvapp::KVSerialNumber {

QString GenerateSerialNumber() {
    static const char kDigits[] = "0123456789ABCDEF";
    std::random_device source;
    std::uniform_int_distribution<int> digit(0, 15);
    QString serial = QStringLiteral("KV");
    for (int i = 0; i < 7; ++i)
        serial += QLatin1Char(kDigits[digit(source)]);
    return serial;
}

} // namespace kvapp::KVSerialNumber
