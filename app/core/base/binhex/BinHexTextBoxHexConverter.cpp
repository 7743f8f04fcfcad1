/*
 * Writes each byte as two hex digits and reads text back in pairs, taking either letter case.
 * HexDigit serves both ToBytes and IsValid, so they agree on what a digit is.
 */
#include "app/core/base/binhex/BinHexTextBoxHexConverter.h"

#include "app/core/base/debug/KVDebug.h"

namespace app {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, which the callers test for.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString BinHexTextBoxHexConverter::FromBytes(const ByteArray& bytes) const {
    QString text;
    for (uint8_t b : bytes.Content())
        text += QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return text;
}

ByteArray BinHexTextBoxHexConverter::ToBytes(const QString& text) const {
    if (text.isEmpty())
        return ByteArray();
    // A single digit forms no pair, so the loop below would yield no bytes for it.
    KVDebug::Assert(text.size() >= 2);
    std::vector<uint8_t> bytes;
    for (qsizetype i = 0; i + 2 <= text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        // A pair that is no hexadecimal number cannot be read.
        KVDebug::Assert(high >= 0 && low >= 0);
        // For "2F" this is 2 * 16 + 15 = 47.
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return ByteArray::FromBytes(std::move(bytes));
}

bool BinHexTextBoxHexConverter::IsValid(const QString& text) const {
    // Bytes need whole pairs, so an odd length fails at once. Empty text is valid and converts to
    // the empty value.
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text)
        if (HexDigit(c) < 0)
            return false;
    return true;
}

} // namespace app
