/*
 * Converts between 8-bit characters and 16-bit units one for one, so lengths match; only the
 * buffer form stops at a zero.
 */
#include "kvlib/CharConversion.h"

namespace kvlib {

std::u16string NarrowToWide(std::string_view narrow) {
    std::u16string wide(narrow.size(), u'\0');
    // Going through uint8_t keeps 0xE9 as 0x00E9; a signed char would widen to 0xFFE9.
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

} // namespace kvlib
