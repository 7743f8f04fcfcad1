#pragma once
// Image text: serialised image bytes in base64 with the standard alphabet,
// written without pad characters.

#include "kvlib/bytes/ByteBuffer.h"

#include <string>
#include <string_view>

namespace kvlib {

// n bytes give ceil(8n / 6) characters.
std::u16string EncodeImageText(const ByteBuffer& bytes);
// Tolerant: every character outside the alphabet (the pad character too)
// counts as 0, and a final group of two or three characters is taken as it
// is. The result has ceil(6n / 8) bytes for n characters, so padded text
// yields trailing zero bytes, which the image reader ignores.
ByteBuffer DecodeImageText(std::u16string_view text);

} // namespace kvlib
