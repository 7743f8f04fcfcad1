/*
 * Keeps bytes under a caller-chosen first index and translates each index to a position in the
 * vector. Content gives the part from index 1 on, which leaves out the zero byte of the empty
 * value.
 */
#include "app/core/base/bytes/ByteArray.h"

#include <stdexcept>

namespace app {

ByteArray ByteArray::FromBytes(std::vector<uint8_t> bytes) {
    if (bytes.empty())
        return ByteArray();
    return ByteArray(1, std::move(bytes));
}

uint8_t& ByteArray::operator[](int32_t index) {
    if (index < lower_ || index > UpperBound())
        throw std::out_of_range("Subscript out of range");
    // With a lower bound of 1, index 3 is vector position 2.
    return bytes_[static_cast<size_t>(index - lower_)];
}

uint8_t ByteArray::operator[](int32_t index) const {
    // Shares the range check of the other overload; the cast is used only to read, and the byte is
    // returned by value.
    return const_cast<ByteArray&>(*this)[index];
}

std::vector<uint8_t> ByteArray::Content() const {
    std::vector<uint8_t> out;
    // When the lower bound is above 1, the indexes before it are skipped instead of throwing.
    for (int32_t i = 1; i <= UpperBound(); ++i)
        if (i >= lower_)
            out.push_back((*this)[i]);
    return out;
}

QString DecimalText(const std::vector<uint8_t>& bytes) {
    QString text;
    for (uint8_t b : bytes) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::number(b);
    }
    return text;
}

} // namespace app
