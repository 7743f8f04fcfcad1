/*
 * Copies whole images between one current image and a cache of named ones, so later changes to one
 * do not affect the other. Bitmaps, text and masking change the current image, while cached images
 * are reached by name through Entry, which creates a missing one as empty.
 */
#include "kvlib/images/ImageStore.h"

#include "kvlib/images/ImageText.h"

#include <algorithm>

namespace kvlib {

void ImageStore::SetFromBitmap(const KVBitmap* bitmap) {
    // Empty first, so that a bitmap too large to copy leaves an empty image.
    current_ = Image();
    current_ = Image::FromBitmap(bitmap);
}

std::u16string ImageStore::SaveText() const {
    return EncodeImageText(current_.Serialize());
}

void ImageStore::LoadText(std::u16string_view text) {
    // Emptied first, so an exception while decoding does not leave the previous image in place.
    current_ = Image();
    current_ = Image::Deserialize(DecodeImageText(text));
}

Image& ImageStore::Entry(std::u16string_view name) {
    // The map's transparent comparison lets find take the view directly; a string is built only
    // for a new entry.
    auto it = cache_.find(name);
    if (it == cache_.end())
        it = cache_.emplace(std::u16string(name), Image()).first;
    return it->second;
}

void ImageStore::Cache(std::u16string_view name) {
    Entry(name) = current_;
}

void ImageStore::Uncache(std::u16string_view name) {
    current_ = Entry(name);
}

void ImageStore::MakeTransparent(std::u16string_view maskName, std::u16string_view sourceName, int32_t x,
                                 int32_t y, Rgb key, Rgb fill) {
    // Both references stay valid even if the second lookup inserts an entry, because std::map does
    // not move its elements.
    const Image& mask = Entry(maskName);
    const Image& source = Entry(sourceName);
    // Only the part of the current image that the mask covers can match.
    uint32_t width = std::min(current_.Width(), mask.Width());
    uint32_t height = std::min(current_.Height(), mask.Height());
    for (uint32_t i = 0; i < height; ++i) {
        for (uint32_t j = 0; j < width; ++j) {
            const uint8_t* m = mask.Pixel(j, i);
            if (m[0] != key.red || m[1] != key.green || m[2] != key.blue)
                continue;
            uint8_t* out = current_.Pixel(j, i);
            // Sums are in 64 bits so that a large offset cannot overflow and a negative one stays
            // negative: x = -2 with j = 1 gives -1, which lies outside the source and takes the
            // fill colour.
            int64_t sx = int64_t{x} + j;
            int64_t sy = int64_t{y} + i;
            if (sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height()) {
                const uint8_t* s = source.Pixel(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
                out[0] = s[0];
                out[1] = s[1];
                out[2] = s[2];
            } else {
                out[0] = fill.red;
                out[1] = fill.green;
                out[2] = fill.blue;
            }
        }
    }
}

} // namespace kvlib
