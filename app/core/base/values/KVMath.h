#pragma once
// Numeric helpers for any numeric kind. Min, Max and Clamp return one of
// their arguments unchanged (converted to the common type), Floor and Ceiling
// keep the kind of their argument.

#include "app/core/base/debug/KVDebug.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace app::KVMath {

template <typename A, typename B> constexpr std::common_type_t<A, B> Min(A a, B b) {
    using R = std::common_type_t<A, B>;
    return a < b ? static_cast<R>(a) : static_cast<R>(b);
}

template <typename A, typename B> constexpr std::common_type_t<A, B> Max(A a, B b) {
    using R = std::common_type_t<A, B>;
    return a > b ? static_cast<R>(a) : static_cast<R>(b);
}

// The result is high when low > high.
template <typename V, typename L, typename H> constexpr auto Clamp(V value, L low, H high) {
    return Min(Max(value, low), high);
}

template <typename T> T Floor(T x) {
    if constexpr (std::is_integral_v<T>)
        return x;
    else
        return std::floor(x);
}

template <typename T> T Ceiling(T x) {
    if constexpr (std::is_integral_v<T>)
        return x;
    else
        return -std::floor(-x);
}

// (b - a) x t + a. Integer operands are computed in 64 bits so that no
// result of 32-bit operands can overflow; any fractional operand makes the
// computation double.
template <typename A, typename B, typename T> auto Lerp(A a, B b, T t) {
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B> && std::is_integral_v<T>) {
        static_assert(sizeof(A) <= 4 && sizeof(B) <= 4 && sizeof(T) <= 4,
                      "Lerp takes integers of up to 32 bits");
        return (static_cast<int64_t>(b) - static_cast<int64_t>(a)) * static_cast<int64_t>(t) +
               static_cast<int64_t>(a);
    } else {
        return (static_cast<double>(b) - static_cast<double>(a)) * static_cast<double>(t) +
               static_cast<double>(a);
    }
}

// The remainder of a / b for a >= 0 and b > 0, never above b despite
// floating-point error. b == 0 throws std::domain_error (division by zero).
template <typename A, typename B> double PositiveMod(A a, B b) {
    KVDebug::Assert(a >= 0);
    KVDebug::Assert(b >= 0);
    if (b == 0)
        throw std::domain_error("Division by zero");
    const double q = static_cast<double>(a) / static_cast<double>(b);
    const double r = (q - std::trunc(q)) * static_cast<double>(b);
    return Min(r, static_cast<double>(b));
}

template <typename X, typename L, typename H> constexpr bool InRange(X x, L low, H high) {
    return x >= low && x <= high;
}

// Ranges that touch overlap.
template <typename T> constexpr bool RangesOverlap(T start1, T end1, T start2, T end2) {
    return end1 >= start2 && start1 <= end2;
}

inline void Swap(int32_t& a, int32_t& b) {
    const int32_t t = a;
    a = b;
    b = t;
}

} // namespace app::KVMath
