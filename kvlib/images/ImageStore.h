#pragma once
// The library's image state: the current image and a cache of named images.
// The light simulator moves pictures in and out of it and lets it do the
// pixel work (tinting, composing through a mask).

#include "kvlib/images/Image.h"

#include <map>
#include <string>
#include <string_view>

namespace kvlib {

class ImageStore {
public:
    Image& Current() { return current_; }
    const Image& Current() const { return current_; }

    void SetFromBitmap(const KVBitmap* bitmap);
    void Reset() { current_ = Image(); }
    std::u16string SaveText() const;
    // Unreadable text gives an empty image.
    void LoadText(std::u16string_view text);

    // The entry name becomes a copy of the current image.
    void Cache(std::u16string_view name);
    // The current image becomes a copy of the entry name; an unknown name
    // first gets an empty entry.
    void Uncache(std::u16string_view name);

    struct Rgb {
        uint8_t red, green, blue;
    };
    // For every pixel (j, i) of the current image whose mask pixel equals key:
    // the source pixel (x + j, y + i), or fill where that lies outside the
    // source. Mask pixels outside the mask never match.
    void MakeTransparent(std::u16string_view maskName, std::u16string_view sourceName, int32_t x, int32_t y,
                         Rgb key, Rgb fill);

private:
    Image& Entry(std::u16string_view name);

    Image current_;
    std::map<std::u16string, Image, std::less<>> cache_;
};

} // namespace kvlib
