/*
 * Lets std::to_chars round to 15 significant digits in scientific form, then takes that text apart
 * into digits and exponent and sets the point by hand. Going through scientific form gives the
 * digits and their position separately, so no exponent is ever written.
 */
#include "app/core/base/values/NumberWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace app::NumberWriter {

namespace {

constexpr int kSignificantDigits = 15;

} // namespace

QString WriteDouble(double value) {
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    // "d.dddddddddddddde[+-]x": the rounded digits and the exponent of the first.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                            std::chars_format::scientific, kSignificantDigits - 1);
    if (error != std::errc())
        return QStringLiteral("0");
    const std::string scientific(buffer.data(), end);
    const size_t e = scientific.find('e');
    // Joins the digit before the point to those after it, leaving the point out.
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    int exponent = 0;
    const char* exponentBegin = scientific.data() + e + 1;
    // from_chars accepts a minus but no plus.
    if (*exponentBegin == '+')
        ++exponentBegin;
    std::from_chars(exponentBegin, scientific.data() + scientific.size(), exponent);
    // The first digit of a nonzero value isn't 0, so at least one digit remains.
    digits.erase(digits.find_last_not_of('0') + 1);

    std::string text = value < 0 ? "-" : "";
    const int length = static_cast<int>(digits.size());
    if (exponent < 0) {
        // 0.025 has digits "25" and exponent -2: one zero goes in between, giving ".025".
        text += '.' + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= length) {
        // A whole number: 1200 has digits "12" and exponent 3, so two zeros are added.
        text += digits + std::string(static_cast<size_t>(exponent + 1 - length), '0');
    } else {
        // 12.5 has digits "125" and exponent 1: two digits stand before the point.
        text += digits.substr(0, static_cast<size_t>(exponent + 1)) + '.' +
                digits.substr(static_cast<size_t>(exponent + 1));
    }
    return QString::fromLatin1(text);
}

} // namespace app::NumberWriter
