/*
 * Appends fixed-width upper-case hex, highest digit first; 0x2F in three digits gives 02F, and
 * 0x1AB in two loses its top digit.
 */
#include "testkit/sim/core/AppendHex.h"

namespace testkit {

void AppendHex(std::string& out, size_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

void AppendHexBytes(std::string& out, std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes)
        AppendHex(out, byte, 2);
}

} // namespace testkit
