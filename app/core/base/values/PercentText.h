#pragma once
// A share shown as a percentage, as the number formats "##0%" and "##0.0%"
// show it: times 100, halves rounded away from zero, at least one digit
// before the decimal separator, which is the user's locale's, and no group
// separators.

#include <QLocale>
#include <QString>

namespace app::PercentText {

// share 0.5 with one decimal gives "50.0%" ("50,0%" in a comma locale).
QString Format(double share, int decimals, const QLocale& locale = QLocale());

} // namespace app::PercentText
