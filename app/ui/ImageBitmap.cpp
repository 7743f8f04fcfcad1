#include "app/ui/ImageBitmap.h"

#include <QtEndian>

namespace app {

// Format_RGB32 keeps each pixel as the 32-bit value 0xFFRRGGBB, which only on
// a little-endian machine lies in memory as the library's B, G, R, X bytes.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "KVBitmap pixels need a little-endian QImage");

ImageBitmap::ImageBitmap(QImage& image) {
    if (!image.isNull() && image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    bitmap_ = {image.width(), image.height(), static_cast<int32_t>(image.bytesPerLine()),
               image.bits()}; // bits() detaches from copies
}

} // namespace app
