#pragma once
// Hexadecimal for the state report: every handler writes the same upper-case
// digits, so the tests that read the report parse one form.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace testkit {

// value in exactly `digits` digits (higher digits are cut off).
void AppendHex(std::string& out, size_t value, int digits);
// Each byte as two digits, without separators.
void AppendHexBytes(std::string& out, std::span<const uint8_t> bytes);

} // namespace testkit
