#pragma once
// Writes numbers into documents and settings texts in their short form: at
// most 15 significant digits, plain digits only (never an exponent), no
// leading zero before the point (".5", "-.25") and no trailing zeros after
// it; 0 is "0". The process locale plays no part, so the point is always a
// point, and NumberReader reads every text back.

#include <QString>

namespace app::NumberWriter {

// Tiny magnitudes are written out with all their leading zeros (up to 340
// characters), so nothing but 0 itself becomes "0". NaN and the
// infinities, which no document holds, are written as "0".
QString WriteDouble(double value);

} // namespace app::NumberWriter
