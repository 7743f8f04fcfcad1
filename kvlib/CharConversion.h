#pragma once
// Strings cross the library boundary without a code page: each 8-bit
// character is the 16-bit unit of the same value, and back by the low byte.

#include <cstdint>
#include <string>
#include <string_view>

namespace kvlib {

std::u16string NarrowToWide(std::string_view narrow);
std::string WideToNarrow(std::u16string_view wide);
// Narrows the units up to the first zero unit or `maximum`, whichever comes first.
std::string WideBufferToNarrow(const char16_t* buffer, uint32_t maximum);

} // namespace kvlib
