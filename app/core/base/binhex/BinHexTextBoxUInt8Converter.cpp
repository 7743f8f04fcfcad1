/*
 * Writes bytes as decimal numbers with blanks between them and parses such text back. Tokens
 * splits the text and Number checks and converts each piece; ToBytes and IsValid both go through
 * them, so the same range rules apply to reading and checking.
 */
#include "app/core/base/binhex/BinHexTextBoxUInt8Converter.h"

#include "app/core/base/debug/KVDebug.h"

#include <optional>
#include <vector>

namespace app {

namespace {

// Blank-separated tokens of text.
std::vector<QStringView> Tokens(const QString& text) {
    // The views point into the caller's text, which must outlive them and stay unchanged while
    // they are used.
    std::vector<QStringView> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == QLatin1Char(' '))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i] != QLatin1Char(' '))
            ++i;
        // Runs of blanks, and blanks at either end, produce no empty token.
        if (i > start)
            tokens.push_back(QStringView(text).mid(start, i - start));
    }
    return tokens;
}

// At most three digits with a value of 0..255.
std::optional<uint8_t> Number(QStringView token) {
    // The length limit keeps the sum at 999 or less, so it cannot overflow. It also refuses
    // "0255", although its value would fit, while "007" reads as 7.
    if (token.size() > 3)
        return std::nullopt;
    int value = 0;
    for (QChar c : token) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255)
        return std::nullopt;
    return static_cast<uint8_t>(value);
}

} // namespace

QString BinHexTextBoxUInt8Converter::FromBytes(const ByteArray& bytes) const {
    return DecimalText(bytes.Content());
}

ByteArray BinHexTextBoxUInt8Converter::ToBytes(const QString& text) const {
    std::vector<uint8_t> bytes;
    for (QStringView token : Tokens(text)) {
        const std::optional<uint8_t> value = Number(token);
        KVDebug::Assert(value.has_value());
        // The dereference needs a value, which holds for each token of a text that IsValid
        // accepts.
        bytes.push_back(*value);
    }
    return ByteArray::FromBytes(std::move(bytes));
}

bool BinHexTextBoxUInt8Converter::IsValid(const QString& text) const {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    // The characters are known to be digits and blanks by now, so this finds numbers that are too
    // long or above 255. Text of blanks alone has no tokens and is valid.
    for (QStringView token : Tokens(text))
        if (!Number(token))
            return false;
    return true;
}

} // namespace app
