#pragma once
// The program's three ways from a fraction to a whole number: "round" goes to
// the nearest integer with halves to the even neighbour, "Int" toward minus
// infinity, "Fix" toward zero.

#include <cmath>

namespace app::Rounding {

// Independent of the current floating-point rounding mode.
inline double Round(double x) {
    const double down = std::floor(x);
    const double diff = x - down;
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}
inline double Int(double x) {
    return std::floor(x);
}
inline double Fix(double x) {
    return std::trunc(x);
}

} // namespace app::Rounding
