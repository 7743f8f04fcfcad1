#pragma once
// An RGB image: width x height pixels, row after row from the top, each pixel
// red, green, blue. Pixel (x, y) starts at byte (x + y * width) * 3.

#include "kvlib/bytes/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct KVBitmap;

namespace kvlib {

class Image {
public:
    // Images of this width or height or more have no serialised form.
    static constexpr uint32_t kMaxSerialSide = 4096;

    Image() = default;
    // Throws std::bad_alloc (or std::length_error) when the pixels cannot be had.
    Image(uint32_t width, uint32_t height);

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    uint8_t* Pixel(uint32_t x, uint32_t y) {
        return pixels_.data() + (std::size_t{x} + std::size_t{y} * width_) * 3;
    }
    const uint8_t* Pixel(uint32_t x, uint32_t y) const {
        return pixels_.data() + (std::size_t{x} + std::size_t{y} * width_) * 3;
    }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

    // Version 1, width and height big-endian, then the pixels; no bytes at all
    // for an empty image or one too large for the 16-bit sides.
    ByteBuffer Serialize() const;
    // Anything short, of another version or too large gives an empty image;
    // bytes after the pixels are ignored.
    static Image Deserialize(const ByteBuffer& bytes);

    // The bitmap's pixels; an empty image for a null or malformed bitmap.
    static Image FromBitmap(const KVBitmap* bitmap);
    // Writes the pixels into the bitmap, clipped to its size; nothing for a
    // null or malformed bitmap.
    void ToBitmap(KVBitmap* bitmap) const;

    // Each channel value v becomes (v * k) >> 8 with k = c * 256 / 255 for that
    // channel's colour component c; white changes nothing.
    void Colorize(uint8_t red, uint8_t green, uint8_t blue);

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

} // namespace kvlib
