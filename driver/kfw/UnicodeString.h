#pragma once
// A counted UTF-16 string with a fixed capacity in bytes, as the system's
// counted strings are. Appending never goes past the capacity and always
// leaves room for the terminating zero, so the text is always terminated.

#include "driver/kfw/Status.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace driver::kfw {

template <size_t CapacityBytes> class UnicodeString {
    static_assert(CapacityBytes % 2 == 0 && CapacityBytes >= 2);

public:
    static constexpr size_t kCapacityBytes = CapacityBytes;

    NTSTATUS Append(std::u16string_view text) {
        if ((length_ + text.size() + 1) * sizeof(char16_t) > CapacityBytes)
            return STATUS_BUFFER_TOO_SMALL;
        text.copy(units_.data() + length_, text.size());
        length_ += text.size();
        units_[length_] = u'\0';
        return STATUS_SUCCESS;
    }
    NTSTATUS AppendDecimal(uint32_t value) {
        std::u16string digits;
        do {
            digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
            value /= 10;
        } while (value != 0);
        return Append(digits);
    }
    NTSTATUS Assign(std::u16string_view text) {
        Clear();
        return Append(text);
    }
    void Clear() {
        length_ = 0;
        units_[0] = u'\0';
    }

    std::u16string_view View() const { return {units_.data(), length_}; }
    std::u16string Text() const { return std::u16string(View()); }
    // The bytes of the text with its terminating zero.
    size_t LengthBytes() const { return length_ * sizeof(char16_t); }
    const char16_t* Data() const { return units_.data(); }

private:
    std::array<char16_t, CapacityBytes / sizeof(char16_t)> units_{};
    size_t length_ = 0;
};

} // namespace driver::kfw
