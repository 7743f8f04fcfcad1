#pragma once
// Reads the number a text begins with, as the documents and settings texts
// hold them: leading blanks, an optional sign, digits with an optional point
// and fraction, an optional exponent ("e" or "E", a sign, digits). Whatever
// follows is ignored, and a text without a number reads as 0. The process
// locale plays no part: the point is always the decimal separator.

#include <QStringView>

#include <cstdint>

namespace kvapp::NumberReader {

// The leading number; magnitudes beyond the double range read as the largest
// finite double of that sign, those below it as 0.
double ReadDouble(QStringView text);

// The leading number rounded to the nearest integer (halves to even), held
// to the int32 range.
int32_t ReadInt32(QStringView text);

// value rounded to the nearest integer (halves to even), held to the int32
// range; NaN gives 0.
int32_t RoundToInt32(double value);

} // namespace kvapp::NumberReader
