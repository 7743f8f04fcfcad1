/*
 * Small stateless helpers for reading numbers, checking and trimming text, comparing byte arrays,
 * mixing colours and converting hex. SafeCDbl tries the locale's number format first and falls
 * back to LeadingNumber, while the hex functions pass their work to BinHexTextBoxHexConverter.
 */
#include "app/core/base/KVLib.h"

#include "app/core/base/BinHexTextBoxHexConverter.h"
#include "app/core/base/KVRgbValue.h"
#include "platform/Clock.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace kvapp::KVLib {

uint32_t GetMilliseconds(platform::IClock& clock) {
    return clock.Milliseconds();
}

// Collects the sign, digits and first point into a plain string, then parses that. "-12.5 mm"
// gives -12.5, and "1e5" gives 1 because an exponent is not read here.
double LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        // Only the minus is copied, because std::from_chars does not accept a leading plus.
        if (text[i] == QLatin1Char('-'))
            number += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number += static_cast<char>(c.unicode());
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // A sign or point alone is no number and reads as 0.
    if (!digits)
        return 0.0;
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

double SafeCDbl(const QString& text) {
    bool ok = false;
    // With a German default locale "1,5" reads as 1.5 here. Text the locale cannot read in full,
    // such as "12 mm", goes to LeadingNumber and gives 12.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : LeadingNumber(text);
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// The comparison is case-sensitive, and an empty text passes.
bool ContainsOnlyChars(const QString& text, const QString& allowed) {
    for (QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

bool ByteArraysEqual(const ByteArray& a, const ByteArray& b) {
    // Elements carries no index information, so the bounds are compared first: the same single
    // byte at index 0 and at index 1 counts as different.
    if (a.LowerBound() != b.LowerBound() || a.UpperBound() != b.UpperBound())
        return false;
    return a.Elements() == b.Elements();
}

uint32_t BlendColors(uint32_t color, uint32_t other) {
    KVRgbValue from;
    from.FromColor(color);
    KVRgbValue to;
    to.FromColor(other);
    return from.BlendWith(to, 0.3).Value();
}

QString BytesToHex(const ByteArray& bytes) {
    return BinHexTextBoxHexConverter().FromBytes(bytes);
}

ByteArray HexToBytes(const QString& text) {
    return BinHexTextBoxHexConverter().ToBytes(text);
}

std::optional<ByteArray> TryHexToBytes(const QString& text) {
    BinHexTextBoxHexConverter hex;
    // Checking first keeps rejected text away from ToBytes and reports it as nullopt; HexToBytes
    // has no such check and relies on its caller.
    if (!hex.IsValid(text))
        return std::nullopt;
    return hex.ToBytes(text);
}

} // namespace kvapp::KVLib
