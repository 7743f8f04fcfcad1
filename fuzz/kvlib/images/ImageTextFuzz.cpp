// Any image text decodes to ceil(6n / 8) bytes, and any image read from it
// that has a serialised form writes back to text that reads as the same image.
#include "kvlib/images/Image.h"
#include "kvlib/images/ImageText.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half of the inputs are taken byte by byte, half as UTF-16 units, so that
    // wide characters outside the alphabet are exercised too.
    std::u16string text;
    if (size > 0 && (data[0] & 1)) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        for (size_t i = 1; i < size; ++i)
            text.push_back(static_cast<char16_t>(data[i]));
    }
    kvlib::ByteBuffer bytes = kvlib::DecodeImageText(text);
    if (bytes.Size() != (text.size() * 6 + 7) / 8)
        std::abort();
    kvlib::Image image = kvlib::Image::Deserialize(bytes);
    kvlib::ByteBuffer serial = image.Serialize();
    if (serial.Size() == 0)
        return 0;
    kvlib::Image back = kvlib::Image::Deserialize(kvlib::DecodeImageText(kvlib::EncodeImageText(serial)));
    if (back.Width() != image.Width() || back.Height() != image.Height() || back.Pixels() != image.Pixels())
        std::abort();
    return 0;
}
