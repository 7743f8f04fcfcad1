#pragma once
// SHA-512 (FIPS 180-2) of memory, streams and files. Streams are read in 64 KiB pieces, files
// in 1 MiB pieces; neither is held whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace Mirava::Patcher {

using Sha512Digest = std::array<uint8_t, 64>;

struct Sha512Context {
    uint64_t state[8];
    uint64_t bitCountHigh;
    uint64_t bitCountLow;
    uint8_t buffer[128];
    size_t buffered;
};

void Sha512Init(Sha512Context& context);
void Sha512Update(Sha512Context& context, const void* bytes, size_t length);
Sha512Digest Sha512Final(Sha512Context& context);

Sha512Digest Sha512OfBuffer(const void* bytes, size_t length);

// Rewinds the stream and hashes it to its end. False when the stream cannot be rewound or a read
// fails before the end. The stream's error state is cleared afterwards so it can be read again.
bool Sha512OfStream(std::istream& stream, Sha512Digest& digest);

// A file that cannot be opened gives exists = false and success.
bool Sha512OfFile(const std::filesystem::path& path, Sha512Digest& digest, bool& exists);

// 128 lower-case hexadecimal digits.
std::string Sha512Hex(const Sha512Digest& digest);

} // namespace Mirava::Patcher
