#pragma once
// Time, number, text, byte-array and colour functions shared by the whole
// main program. (The library's exports are reached through ILinkApi.)

#include "app/core/base/bytes/ByteArray.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace platform {
class IClock;
}

namespace app::KVLib {

// The wrapping 32-bit millisecond counter; callers take only differences.
uint32_t GetMilliseconds(platform::IClock& clock);

// The text's value by the locale's number conversion; when that fails, the
// number the text begins with (digits and a point, no exponent: "1e3x" is 1),
// else 0.
double SafeCDbl(const QString& text);

// The text without the blanks (spaces only) at its start and end.
QString TrimBlanks(const QString& text);

// True when every character of text occurs in allowed (true for empty text).
bool ContainsOnlyChars(const QString& text, const QString& allowed);

// Equal index ranges and equal bytes.
bool ByteArraysEqual(const ByteArray& a, const ByteArray& b);

// color (0x00BBGGRR; system colours are translated by the widget layer
// first) moved 30 % of the way toward other.
uint32_t BlendColors(uint32_t color, uint32_t other);

// Upper-case hex digits of bytes 1..upper bound.
QString BytesToHex(const ByteArray& bytes);
// The bytes of hex text; asserts on a one-character text.
ByteArray HexToBytes(const QString& text);
// For text from outside (documents): nothing unless text is valid hex of
// even length.
std::optional<ByteArray> TryHexToBytes(const QString& text);

} // namespace app::KVLib
