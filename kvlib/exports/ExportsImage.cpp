// Exports: the image store.

#include "kvlib/include/KVLib.h"

#include "kvlib/exports/ExportGuard.h"
#include "kvlib/exports/LibraryState.h"

using namespace kvlib;

namespace {
ImageStore& Images() {
    return State().imageStore;
}
// Keeps the low eight bits rather than clamping: 256 becomes 0 and -1 becomes 255.
uint8_t Low8(int32_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}
ImageStore::Rgb Colour(int32_t red, int32_t green, int32_t blue) {
    return {Low8(red), Low8(green), Low8(blue)};
}
} // namespace

KVLIB_EXPORT void SetImage(KVBitmap* bitmap) {
    Guarded([&] { Images().SetFromBitmap(bitmap); });
}

KVLIB_EXPORT void GetImage(KVBitmap* bitmap) {
    // Bitmap pixels beyond the image keep what they held, so a caller should size the bitmap from
    // GetImageSizes first.
    Guarded([&] { Images().Current().ToBitmap(bitmap); });
}

KVLIB_EXPORT void GetImageSizes(int32_t* width, int32_t* height) {
    Guarded([&] {
        const Image& image = Images().Current();
        // Either pointer may be null when the caller wants only one side.
        if (width)
            *width = static_cast<int32_t>(image.Width());
        if (height)
            *height = static_cast<int32_t>(image.Height());
    });
}

KVLIB_EXPORT void ResetImage(void) {
    Guarded([] { Images().Reset(); });
}

KVLIB_EXPORT void SaveImage(OleStr* out) {
    // The text is finished before the assignment, so an exception while encoding leaves the
    // caller's string alone.
    Guarded([&] { platform::OleStringAssign(out, Images().SaveText()); });
}

KVLIB_EXPORT void LoadImage(OleStr* text) {
    // There is no status to return; text that cannot be read shows up as a 0 by 0 image in
    // GetImageSizes.
    Guarded([&] { Images().LoadText(platform::OleStringRead(text)); });
}

KVLIB_EXPORT void CacheImage(OleStr* name) {
    Guarded([&] { Images().Cache(platform::OleStringRead(name)); });
}

KVLIB_EXPORT void UncacheImage(OleStr* name) {
    Guarded([&] { Images().Uncache(platform::OleStringRead(name)); });
}

KVLIB_EXPORT void ColorizeImage(int32_t red, int32_t green, int32_t blue) {
    // Tints the current image in place, so repeated calls compound. CacheImage beforehand keeps
    // the untinted pixels.
    Guarded([&] { Images().Current().Colorize(Low8(red), Low8(green), Low8(blue)); });
}

KVLIB_EXPORT void MakeTransparentImage(OleStr* maskName, OleStr* sourceName, int32_t x, int32_t y,
                                       int32_t keyRed, int32_t keyGreen, int32_t keyBlue, int32_t fillRed,
                                       int32_t fillGreen, int32_t fillBlue) {
    Guarded([&] {
        // The current image is both canvas and result. Mask and source are looked up in the cache,
        // so both need a CacheImage first; a mask name not cached counts as an empty image and
        // changes nothing.
        Images().MakeTransparent(platform::OleStringRead(maskName), platform::OleStringRead(sourceName), x, y,
                                 Colour(keyRed, keyGreen, keyBlue), Colour(fillRed, fillGreen, fillBlue));
    });
}
