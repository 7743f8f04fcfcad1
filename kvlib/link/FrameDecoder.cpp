/*
 * Turns a byte stream back into checked bodies: one flag opens a frame, the next tests the
 * checksum and either holds the body or drops it.
 */
#include "kvlib/link/FrameDecoder.h"

#include "kvlib/link/LinkFrame.h"

namespace kvlib {

void FrameDecoder::Reset() {
    body_.Clear();
    inFrame_ = false;
    complete_ = false;
    escape_ = false;
}

void FrameDecoder::Feed(uint8_t b) {
    if (complete_)
        return; // the user has not taken the body yet
    if (b == kFrameFlag) {
        if (!inFrame_) {
            inFrame_ = true;
            return;
        }
        if (body_.Size() == 0)
            return; // an empty frame's closing flag opens the next one
        // The last byte is the received checksum, which is cut off on success.
        uint32_t n = body_.Size() - 1;
        if (!escape_ && FrameChecksum(body_.Data(), n) == body_[n]) {
            body_.Resize(n);
            complete_ = true;
        } else {
            Reset();
        }
        return;
    }
    if (!inFrame_)
        return;
    if (b == kFrameEscape) {
        escape_ = true;
        return;
    }
    if (b == kHelloByte || b == 0xFF)
        return;
    // Setting bit 5 undoes the stuffing: 0x5D becomes 0x7D.
    if (body_.Size() >= kMaxBody || !body_.AppendByte(escape_ ? (b | 0x20) : b)) {
        Reset();
        return;
    }
    escape_ = false;
}

} // namespace kvlib
