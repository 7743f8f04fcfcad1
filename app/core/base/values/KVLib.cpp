/*
 * Gathers small stateless helpers, most of which hand the real work to another type: number texts
 * to QLocale and NumberReader, colours to KVRgbValue, hex to a converter made for the call.
 * Nothing is kept between calls, so they can be called in any order.
 */
#include "app/core/base/values/KVLib.h"

#include "app/core/base/binhex/BinHexTextBoxHexConverter.h"
#include "app/core/base/values/KVRgbValue.h"
#include "app/core/base/values/NumberReader.h"
#include "platform/Clock.h"

#include <QLocale>

#include <cmath>

namespace app::KVLib {

uint32_t GetMilliseconds(platform::IClock& clock) {
    return clock.Milliseconds();
}

double SafeCDbl(const QString& text) {
    bool ok = false;
    // The default locale is tried first and must take the whole text. With a decimal comma "1,5"
    // is 1.5, while "1,5 m" fails here and the fallback, which stops at the comma, gives 1.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // The fallback takes digits and a point only: "1e3x" is 1.
    return ok && std::isfinite(value) ? value
                                      : NumberReader::ReadDouble(text, NumberReader::Blanks::Leading,
                                                                 NumberReader::Exponent::Ignored);
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    // Stops at last, so a text of spaces only ends with first == last and gives an empty result.
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool ContainsOnlyChars(const QString& text, const QString& allowed) {
    for (QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

bool ByteArraysEqual(const ByteArray& a, const ByteArray& b) {
    // The same bytes under different index ranges count as unequal.
    if (a.LowerBound() != b.LowerBound() || a.UpperBound() != b.UpperBound())
        return false;
    return a.Elements() == b.Elements();
}

uint32_t BlendColors(uint32_t color, uint32_t other) {
    KVRgbValue from;
    from.FromColor(color);
    KVRgbValue to;
    to.FromColor(other);
    // Per channel 0.7 x color + 0.3 x other: 100 toward 200 gives 130.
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
    // Checked before converting, because ToBytes asserts on a one-character text.
    if (!hex.IsValid(text))
        return std::nullopt;
    return hex.ToBytes(text);
}

} // namespace app::KVLib
