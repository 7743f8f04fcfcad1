#pragma once
// The version record's signature check: a raw public-key operation with exponent 65537 on
// little-endian byte arrays as long as the key, whose result must be the record's SHA-512.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace Mirava::Patcher {

// The distance from the start to the end of the stream; the position is left where it was.
// Throws std::runtime_error "Bad stream (before GetStreamLength)." / "Bad stream (after GetStreamLength).".
uint64_t GetStreamLength(std::istream& stream);

// The stream holds a message followed by a signature exactly as long as the key. A blank key
// accepts anything without reading. Throws std::invalid_argument for a malformed key.
// Records longer than 64 MiB are refused.
bool VerifySignedStream(std::istream& stream, std::string_view hexKey);

// Whether a >= b; both little-endian arrays of bits / 8 bytes.
bool CompareMagnitude(const uint8_t* a, const uint8_t* b, size_t bits);

// signature^65537 mod modulus, compared with the expected digest: result byte i must equal
// expected[i] for i < expectedLength and be 0 above. The signature buffer (keyBits / 8 bytes)
// receives the result. A signature not below the modulus fails without computing.
bool VerifySignature(const uint8_t* expected, size_t expectedLength, uint8_t* signature,
                     const uint8_t* modulus, size_t keyBits);

// result = base^exponent mod modulus, all little-endian arrays of byteLength bytes; exponent
// bits topBit down to lowBit are used. Exact for any modulus that is not zero.
void ModExp(uint8_t* result, uint32_t exponent, const uint8_t* modulus, const uint8_t* base,
            size_t byteLength, int topBit, int lowBit);

} // namespace Mirava::Patcher
