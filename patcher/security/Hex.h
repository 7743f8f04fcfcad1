#pragma once
// Hexadecimal text of byte arrays: lower-case out, either case in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Mirava::Patcher {

std::string HexEncode(const uint8_t* bytes, size_t count);

// Each byte from two characters, high nibble first; any character that is not a hexadecimal
// digit counts as 0. Reads 2 * count characters; missing ones count as 0.
std::vector<uint8_t> HexDecode(std::string_view text, size_t count);

} // namespace Mirava::Patcher
