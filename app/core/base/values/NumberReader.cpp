/*
 * Turns the start of a text into a number in two stages. ReadDouble skips blanks and takes the
 * sign, then Scan copies the digits, point and exponent into a plain string that std::from_chars
 * converts without regard to the locale. Scan also works out the number's order of magnitude,
 * which decides the result when from_chars reports a value out of range. The integer readers round
 * that double and hold it to the int32 range.
 */
#include "app/core/base/values/NumberReader.h"

#include "app/core/base/values/Rounding.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace app::NumberReader {

namespace {

// ASCII digits only, unlike QChar::isDigit, so the casts to char in Scan lose nothing.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// The unsigned number at text[i...] in the plain form from_chars takes, with
// the decimal exponent of its first significant digit, for telling an
// overflow from an underflow.
struct Number {
    std::string text;
    // False means no number was found; text is then empty and ReadDouble gives 0.
    bool hasDigits = false;
    int64_t leadExponent = 0;
};

// Expects i past any blanks and sign. Stops at the first character that doesn't fit, without
// reporting where.
Number Scan(QStringView text, qsizetype i, Exponent exponentForm) {
    Number n;
    int64_t integerDigits = 0; // significant digits before the point
    int64_t fractionZeros = 0; // zeros after the point before the first significant digit
    bool significant = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        n.text += static_cast<char>(text[i].unicode());
        // Leading zeros are copied but not counted: "00120" has three integer digits here.
        significant = significant || text[i] != QLatin1Char('0');
        integerDigits += significant ? 1 : 0;
        n.hasDigits = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        std::string fraction;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            fraction += static_cast<char>(text[i].unicode());
            significant = significant || text[i] != QLatin1Char('0');
            fractionZeros += significant ? 0 : 1;
        }
        // A point without digits after it is dropped, so "5." reads as 5 and "." alone is no
        // number.
        if (!fraction.empty()) {
            n.text += (n.text.empty() ? "0." : ".") + fraction;
            n.hasDigits = true;
        }
    }
    if (!n.hasDigits)
        return n;
    // "123" gives 2 (1.23 x 10^2); "0.05" has one zero after the point and gives -2 (5 x 10^-2).
    n.leadExponent = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
    // An exponent counts only with digits; "1e" reads as 1.
    if (exponentForm == Exponent::Read && i < text.size() &&
        (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // Looks ahead with its own index, so that nothing is added to the number until a digit is
        // found: "1e+" stays 1.
        qsizetype j = i + 1;
        bool negative = false;
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            negative = text[j++] == QLatin1Char('-');
        if (j < text.size() && IsDigit(text[j])) {
            std::string exponent = negative ? "e-" : "e";
            int64_t value = 0;
            for (; j < text.size() && IsDigit(text[j]); ++j) {
                exponent += static_cast<char>(text[j].unicode());
                // Held far beyond any double's range, so it cannot overflow.
                value = std::min<int64_t>(value * 10 + (text[j].unicode() - '0'), 1'000'000'000);
            }
            n.text += exponent;
            // Shifts the exponent of the first digit: "0.05e3" goes from -2 to 1, as 50 is 5 x
            // 10^1.
            n.leadExponent += negative ? -value : value;
        }
    }
    return n;
}

} // namespace

double ReadDouble(QStringView text, Blanks blanks, Exponent exponent) {
    if (blanks == Blanks::Ignored) {
        QString packed;
        packed.reserve(text.size());
        for (QChar c : text)
            if (!IsBlank(c))
                packed += c;
        // With the blanks gone the ordinary reading applies: "- 2 00" is packed to "-200". Read
        // with Blanks::Leading, the same text gives 0, because a blank follows the sign.
        return ReadDouble(packed, Blanks::Leading, exponent);
    }
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    // The sign is taken here because from_chars accepts no leading plus.
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const Number n = Scan(text, i, exponent);
    if (!n.hasDigits)
        return 0.0;
    double value = 0.0;
    const char* begin = n.text.data();
    const auto [end, error] =
        std::from_chars(begin, begin + n.text.size(), value, std::chars_format::general);
    // from_chars reports overflow and underflow with the same code and leaves value alone. The
    // first digit's exponent tells them apart: "1e400" has 400 and becomes the largest double,
    // "1e-400" has -400 and becomes 0.
    if (error == std::errc::result_out_of_range)
        value = n.leadExponent >= 0 ? std::numeric_limits<double>::max() : 0.0;
    else if (error != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

int32_t ReadInt32(QStringView text, Blanks blanks) {
    return RoundToInt32(ReadDouble(text, blanks));
}

int32_t RoundToInt32(double value) {
    // NaN would fail both range checks below and reach the cast.
    if (std::isnan(value))
        return 0;
    // Rounded before the limits are checked, so the value compared is the one converted: 2.5
    // becomes 2, 3.5 becomes 4.
    const double rounded = Rounding::Round(value);
    // Compared as doubles before converting: converting an out-of-range double
    // to an integer is undefined.
    if (rounded >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

} // namespace app::NumberReader
