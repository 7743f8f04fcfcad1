/*
 * Converts image bytes to text and back, six bits per character, in groups of three bytes and four
 * characters. The encoder walks the alphabet forwards; the decoder uses a reverse table built from
 * it at compile time, so the two agree.
 */
#include "kvlib/images/ImageText.h"

#include <array>
#include <new>

namespace kvlib {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> MakeIndex() {
    std::array<uint8_t, 256> index{};
    // Entries not set here stay 0, so a foreign character reads like 'A'.
    for (uint8_t i = 0; i < 64; ++i)
        index[static_cast<uint8_t>(kAlphabet[i])] = i;
    return index;
}
constexpr std::array<uint8_t, 256> kIndex = MakeIndex();

uint32_t SixBits(char16_t c) {
    return c < 256 ? kIndex[c] : 0;
}

} // namespace

std::u16string EncodeImageText(const ByteBuffer& bytes) {
    std::u16string text;
    uint32_t n = bytes.Size();
    text.reserve((uint64_t{n} * 8 + 5) / 6);
    for (uint32_t i = 0; i < n; i += 3) {
        uint32_t left = n - i;
        // Missing bytes count as zero bits: the single byte 0xFF gives group 0xFF0000 and the text
        // "/w".
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (left > 1)
            group |= uint32_t{bytes[i + 1]} << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text.push_back(kAlphabet[group >> 18]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        if (left > 1)
            text.push_back(kAlphabet[(group >> 6) & 63]);
        if (left > 2)
            text.push_back(kAlphabet[group & 63]);
    }
    return text;
}

ByteBuffer DecodeImageText(std::u16string_view text) {
    ByteBuffer out;
    uint64_t n = text.size();
    // Rounding up matches the loop's writes: 1, 2 or 3 leftover characters store as many bytes. So
    // "/w" decodes to 0xFF 0x00, one byte more than was encoded.
    uint64_t size = (n * 6 + 7) / 8;
    if (size > UINT32_MAX || !out.Resize(static_cast<uint32_t>(size)))
        throw std::bad_alloc();
    uint8_t* p = out.Data();
    for (uint64_t i = 0; i < n; i += 4) {
        uint64_t left = n - i;
        uint32_t a = SixBits(text[i]);
        uint32_t b = left > 1 ? SixBits(text[i + 1]) : 0;
        uint32_t c = left > 2 ? SixBits(text[i + 2]) : 0;
        uint32_t d = left > 3 ? SixBits(text[i + 3]) : 0;
        *p++ = static_cast<uint8_t>((a << 2) | ((b >> 4) & 3));
        if (left > 1)
            *p++ = static_cast<uint8_t>((b << 4) | ((c >> 2) & 0xF));
        if (left > 2)
            *p++ = static_cast<uint8_t>((c << 6) | d);
    }
    return out;
}

} // namespace kvlib
