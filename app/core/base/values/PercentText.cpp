#include "app/core/base/values/PercentText.h"

#include <cmath>
#include <cstdlib>

namespace app::PercentText {

QString Format(double share, int decimals, const QLocale& locale) {
    // Counted in units of the last decimal shown. Cut to 15 significant
    // digits first, as the format reads the value, so a half that binary
    // holds a hair low (6.85 % as 68.4999... tenths) still rounds up.
    const double units = QString::number(share * 100.0 * std::pow(10.0, decimals), 'g', 15).toDouble();
    const double rounded = std::round(units); // halves away from zero
    if (!std::isfinite(rounded) || std::abs(rounded) > 1e15)
        return QString::number(share * 100.0, 'g', 15) + QLatin1Char('%');
    QString digits = QString::number(static_cast<qint64>(std::abs(rounded)));
    if (digits.size() <= decimals)
        digits = QString(decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
    if (decimals > 0)
        digits.insert(digits.size() - decimals, locale.decimalPoint());
    return (rounded < 0 ? locale.negativeSign() : QString()) + digits + QLatin1Char('%');
}

} // namespace app::PercentText
