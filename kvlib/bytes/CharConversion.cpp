/*
 * Maps 8-bit characters to 16-bit units by value and back, and separately decodes UTF-8 into
 * UTF-16 units. Strings are handled by length, so embedded zeros survive, except in
 * WideBufferToNarrow, which stops at the first one.
 */
#include "kvlib/bytes/CharConversion.h"

namespace kvlib {

std::u16string NarrowToWide(std::string_view narrow) {
    std::u16string wide(narrow.size(), u'\0');
    // The step through uint8_t prevents sign extension where char is signed: 0xE9 becomes 0x00E9,
    // not 0xFFE9.
    for (size_t i = 0; i < narrow.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<uint8_t>(narrow[i]));
    return wide;
}

std::string WideToNarrow(std::u16string_view wide) {
    std::string narrow(wide.size(), '\0');
    for (size_t i = 0; i < wide.size(); ++i)
        narrow[i] = static_cast<char>(static_cast<uint8_t>(wide[i] & 0xFF));
    return narrow;
}

std::string WideBufferToNarrow(const char16_t* buffer, uint32_t maximum) {
    if (!buffer)
        return {};
    uint32_t n = 0;
    while (n < maximum && buffer[n] != 0)
        ++n;
    return WideToNarrow(std::u16string_view(buffer, n));
}

std::u16string Utf8ToUnits(std::string_view text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of bytes that follow, and the mask keeps its payload
        // bits: for E2 82 AC, extra is 2, code starts as 2 and ends as 0x20AC.
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        if (extra > 0 && i + extra >= text.size()) { // cut short: take the byte as it is
            extra = 0;
            code = byte;
        }
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += 1 + extra;
        if (code >= 0x10000) {
            // Values beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which gives
            // D83D and DE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

} // namespace kvlib
