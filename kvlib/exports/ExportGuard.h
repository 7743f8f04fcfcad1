#pragma once
// No exception may cross an export: every export body runs inside Guarded,
// which turns any exception into the export's failure value.

#include <utility>

namespace kvlib {

template <typename R, typename F> R Guarded(R onFailure, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return onFailure;
    }
}

template <typename F> void Guarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

constexpr int32_t kTrue = -1;
constexpr int32_t kFalse = 0;
inline int32_t ToResult(bool ok) {
    return ok ? kTrue : kFalse;
}

} // namespace kvlib
