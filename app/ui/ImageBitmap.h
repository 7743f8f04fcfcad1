#pragma once
// KVLib's view of a QImage: a KVBitmap that points at the image's own rows, so
// the library reads the image's pixels (SetImage) or draws straight into them
// (GetImage) without a copy.

#include "kvlib/include/KVLib.h"

#include <QImage>

namespace app {

class ImageBitmap {
public:
    // Converts the image to Format_RGB32 when it is in another format and
    // detaches it from its copies, so the library draws into this image
    // alone. The image must keep its size and format while the view lives.
    explicit ImageBitmap(QImage& image);
    ImageBitmap(const ImageBitmap&) = delete;
    ImageBitmap& operator=(const ImageBitmap&) = delete;

    KVBitmap* get() { return &bitmap_; }

private:
    KVBitmap bitmap_{};
};

} // namespace app
