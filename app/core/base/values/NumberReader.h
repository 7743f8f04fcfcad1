#pragma once
// Reads the number a text begins with, as the documents and settings texts
// hold them: leading blanks, an optional sign, digits with an optional point
// and fraction, an optional exponent ("e" or "E", a sign, digits). Whatever
// follows is ignored, and a text without a number reads as 0. The process
// locale plays no part: the point is always the decimal separator. Where the
// light program's texts are read, blanks inside the number are ignored too
// ("2 00" is 200), as a user's typing or a hand-edited document may hold them.
// Where a box takes only digits and a point (a segment's time, a trip point),
// the number ends before an "e" ("1e3" is 1).

#include <QStringView>

#include <cstdint>

namespace app::NumberReader {

// Which blanks (space, tab, line feed, carriage return) the reading passes over.
enum class Blanks {
    Leading, // only those before the number; a blank ends it
    Ignored, // every blank, wherever it stands
};

// Whether an exponent after the digits belongs to the number.
enum class Exponent {
    Read,    // "1e3" is 1000
    Ignored, // digits and a point only: "1e3" is 1
};

// The leading number; magnitudes beyond the double range read as the largest
// finite double of that sign, those below it as 0.
double ReadDouble(QStringView text, Blanks blanks = Blanks::Leading, Exponent exponent = Exponent::Read);

// The leading number rounded to the nearest integer (halves to even), held
// to the int32 range.
int32_t ReadInt32(QStringView text, Blanks blanks = Blanks::Leading);

// value rounded to the nearest integer (halves to even), held to the int32
// range; NaN gives 0.
int32_t RoundToInt32(double value);

} // namespace app::NumberReader
