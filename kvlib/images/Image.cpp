/*
 * Holds an image as packed RGB bytes and converts it to and from a versioned byte stream and a
 * 32-bit bitmap. Both readers check their input first, giving an empty image if it fails, then
 * allocate the final size and fill it. The pixel vector holds width * height * 3 bytes, which the
 * copy loops rely on.
 */
#include "kvlib/images/Image.h"

#include "kvlib/include/KVLib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace kvlib {
namespace {

constexpr uint8_t kSerialVersion = 1;
// One version byte and two 16-bit sides.
constexpr uint32_t kHeaderSize = 5;

// A bitmap whose rows lie where its fields say; KVLib reads and writes only inside them.
bool IsUsable(const KVBitmap* bitmap) {
    // The comparison is in 64 bits because width * 4 can overflow 32. A negative stride fails it
    // too, so bottom-up rows are not accepted.
    return bitmap && bitmap->bits && bitmap->width > 0 && bitmap->height > 0 &&
           int64_t{bitmap->stride} >= int64_t{bitmap->width} * 4;
}

} // namespace

Image::Image(uint32_t width, uint32_t height) : width_(width), height_(height) {
    uint64_t count = uint64_t{width} * height;
    // Dividing the limit avoids an overflow in count * 3. With a 32-bit size_t, 40000 x 40000
    // gives 1600000000, above the limit of 1431655765, and throws instead of allocating too
    // little.
    if (count > std::numeric_limits<size_t>::max() / 3)
        throw std::bad_alloc();
    pixels_.resize(static_cast<size_t>(count) * 3);
}

ByteBuffer Image::Serialize() const {
    ByteBuffer out;
    // With sides of at most 4095 the pixels take no more than 50307075 bytes, so the 32-bit count
    // below is exact.
    if (IsEmpty() || width_ >= kMaxSerialSide || height_ >= kMaxSerialSide)
        return out;
    bool ok = out.AppendByte(kSerialVersion) && out.AppendU16BE(static_cast<uint16_t>(width_)) &&
              out.AppendU16BE(static_cast<uint16_t>(height_)) &&
              out.AppendBytes(pixels_.data(), static_cast<uint32_t>(pixels_.size()));
    // The chain stops at the first failed append; throwing keeps a partial stream from being
    // returned.
    if (!ok)
        throw std::bad_alloc();
    return out;
}

Image Image::Deserialize(const ByteBuffer& bytes) {
    if (bytes.Size() < kHeaderSize || bytes[0] != kSerialVersion)
        return Image();
    uint32_t width = bytes.ReadU16BE(1);
    uint32_t height = bytes.ReadU16BE(3);
    if (width >= kMaxSerialSide || height >= kMaxSerialSide)
        return Image();
    uint64_t pixelBytes = uint64_t{width} * height * 3;
    // The subtraction cannot wrap, since the header size was checked above. A 2 x 1 image needs 6
    // bytes after the header, 11 in all.
    if (bytes.Size() - kHeaderSize < pixelBytes)
        return Image();
    Image image(width, height);
    // An image without area has no pixel storage, so there may be no valid pointer to copy to.
    if (pixelBytes > 0)
        std::memcpy(image.pixels_.data(), bytes.Data() + kHeaderSize, pixelBytes);
    return image;
}

Image Image::FromBitmap(const KVBitmap* bitmap) {
    if (!IsUsable(bitmap))
        return Image();
    auto width = static_cast<uint32_t>(bitmap->width);
    auto height = static_cast<uint32_t>(bitmap->height);
    Image image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are found by stride, not width * 4, because they may end in padding.
        const uint8_t* row = bitmap->bits + size_t{y} * static_cast<size_t>(bitmap->stride);
        uint8_t* out = image.Pixel(0, y);
        for (uint32_t x = 0; x < width; ++x, row += 4, out += 3) {
            // The bitmap stores blue first, so the outer channels swap; its fourth byte is
            // ignored.
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
    }
    return image;
}

void Image::ToBitmap(KVBitmap* bitmap) const {
    if (!IsUsable(bitmap))
        return;
    uint32_t width = std::min(width_, static_cast<uint32_t>(bitmap->width));
    uint32_t height = std::min(height_, static_cast<uint32_t>(bitmap->height));
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap->bits + size_t{y} * static_cast<size_t>(bitmap->stride);
        const uint8_t* in = Pixel(0, y);
        for (uint32_t x = 0; x < width; ++x, row += 4, in += 3) {
            row[0] = in[2];
            row[1] = in[1];
            row[2] = in[0];
            row[3] = 0xFF; // opaque, as 32-bit RGB images expect
        }
    }
}

void Image::Colorize(uint8_t red, uint8_t green, uint8_t blue) {
    if (red == 255 && green == 255 && blue == 255)
        return;
    // Scaling 255 to 256 makes a full component exact under the shift. A component of 128 gives k
    // = 128, so a value of 200 becomes 100.
    const uint32_t k[3] = {red * 256u / 255u, green * 256u / 255u, blue * 256u / 255u};
    for (size_t i = 0; i < pixels_.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            pixels_[i + c] = static_cast<uint8_t>((pixels_[i + c] * k[c]) >> 8);
}

} // namespace kvlib
