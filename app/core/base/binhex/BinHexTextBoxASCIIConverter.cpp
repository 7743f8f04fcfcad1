/*
 * Maps each byte from index 1 on to the character with the same code, and back again. IsValid
 * accepts exactly the characters that survive this round trip.
 */
#include "app/core/base/binhex/BinHexTextBoxASCIIConverter.h"

namespace app {

QString BinHexTextBoxASCIIConverter::FromBytes(const ByteArray& bytes) const {
    QString text;
    for (uint8_t b : bytes.Content())
        text += QChar(b);
    return text;
}

ByteArray BinHexTextBoxASCIIConverter::ToBytes(const QString& text) const {
    std::vector<uint8_t> bytes;
    // The mask drops the high bits, so U+0141 would become 0x41; IsValid rejects such characters
    // beforehand.
    for (QChar c : text)
        bytes.push_back(static_cast<uint8_t>(c.unicode() & 0xFF));
    return ByteArray::FromBytes(std::move(bytes));
}

bool BinHexTextBoxASCIIConverter::IsValid(const QString& text) const {
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace app
