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
// The kernel hands USB string descriptors (UTF-16 on the device) over as
// UTF-8; this gives back their units. A sequence cut short counts as the
// single byte it starts with.
std::u16string Utf8ToUnits(std::string_view text);

} // namespace kvlib
