// Garbage on the wire: the decoder must stay in bounds, and every body it
// accepts must re-encode to a frame that decodes to the same body.
#include "kvlib/link/FrameDecoder.h"
#include "kvlib/link/LinkFrame.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvlib::FrameDecoder decoder;
    for (size_t i = 0; i < size; ++i) {
        decoder.Feed(data[i]);
        if (!decoder.IsComplete())
            continue;
        kvlib::ByteBuffer frame;
        kvlib::EncodeFrame(decoder.Body(), frame);
        kvlib::FrameDecoder again;
        for (uint32_t j = 0; j < frame.Size(); ++j)
            again.Feed(frame[j]);
        if (!again.IsComplete() || again.Body().Size() != decoder.Body().Size() ||
            (again.Body().Size() &&
             std::memcmp(again.Body().Data(), decoder.Body().Data(), again.Body().Size())))
            std::abort();
        decoder.Reset();
    }
    return 0;
}
