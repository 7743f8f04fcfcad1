#pragma once
// bzip2 single streams for server fixtures, and an independent SHA-512 (libcrypto) to check ours.

#include <functional>
#include <string>
#include <string_view>

namespace testkit {

std::string Bzip2Compress(std::string_view plain, int blockSize100k = 9);
// Compresses the pieces that next() returns until it returns an empty one, without holding them.
std::string Bzip2CompressPieces(const std::function<std::string_view()>& next, int blockSize100k = 9);
std::string Sha512HexOf(std::string_view bytes);

} // namespace testkit
