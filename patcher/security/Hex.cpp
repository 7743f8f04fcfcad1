/*
 * Turns bytes into hexadecimal text and text back into bytes, one nibble per character, without
 * reporting bad input.
 */
#include "patcher/security/Hex.h"

namespace Mirava::Patcher {

std::string HexEncode(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Sized up front, so the loop only overwrites; a count of 0 gives an empty string.
    std::string text(count * 2, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

namespace {
uint8_t NibbleOf(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}
} // namespace

std::vector<uint8_t> HexDecode(std::string_view text, size_t count) {
    std::vector<uint8_t> bytes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        // Both size checks come before the access, so short text is not read past its end: "A"
        // with count 2 gives 0xa0, 0x00.
        uint8_t high = 2 * i < text.size() ? NibbleOf(text[2 * i]) : 0;
        uint8_t low = 2 * i + 1 < text.size() ? NibbleOf(text[2 * i + 1]) : 0;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

} // namespace Mirava::Patcher
