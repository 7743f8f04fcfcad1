/*
 * Writes bytes as base-2 digits and reads them back, with a shorter form for a single byte.
 * ToBytes therefore treats text under eight digits as one byte and longer text as groups of eight,
 * and IsValid accepts just these two shapes.
 */
#include "app/core/base/binhex/BinHexTextBoxBinaryConverter.h"

namespace app {

namespace {

QString EightDigits(uint8_t b) {
    return QString::number(b, 2).rightJustified(8, QLatin1Char('0'));
}

// The first character is bit 7; a "1" sets its bit, anything else leaves it clear.
uint8_t ReadEight(QStringView digits) {
    // The caller must pass at least eight characters, since the loop reads that many without
    // looking at the size.
    uint8_t value = 0;
    for (qsizetype i = 0; i < 8; ++i)
        if (digits[i] == QLatin1Char('1'))
            value |= static_cast<uint8_t>(0x80 >> i);
    return value;
}

} // namespace

QString BinHexTextBoxBinaryConverter::FromBytes(const ByteArray& bytes) const {
    const int32_t upper = bytes.UpperBound();
    if (upper <= 0)
        return QString();
    // A lone byte 5 is shown as "101", and a lone 0 as an empty text, which ToBytes reads as the
    // empty value.
    if (upper == 1) {
        const uint8_t b = bytes[1];
        return b == 0 ? QString() : QString::number(b, 2);
    }
    QString text;
    for (uint8_t b : bytes.Content())
        text += EightDigits(b);
    return text;
}

ByteArray BinHexTextBoxBinaryConverter::ToBytes(const QString& text) const {
    if (text.isEmpty())
        return ByteArray();
    // Padding on the left restores the dropped zeros: "101" becomes "00000101" and gives 5.
    if (text.size() < 8)
        return ByteArray::FromBytes({ReadEight(text.rightJustified(8, QLatin1Char('0')))});
    std::vector<uint8_t> bytes;
    for (qsizetype i = 0; i + 8 <= text.size(); i += 8)
        bytes.push_back(ReadEight(QStringView(text).mid(i, 8)));
    return ByteArray::FromBytes(std::move(bytes));
}

bool BinHexTextBoxBinaryConverter::IsValid(const QString& text) const {
    for (QChar c : text)
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return false;
    return text.size() < 8 || text.size() % 8 == 0;
}

} // namespace app
