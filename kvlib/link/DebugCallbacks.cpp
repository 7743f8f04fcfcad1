/*
 * Passes each link event straight to its installed procedure; an error travels as a one-byte
 * message holding its code.
 */
#include "kvlib/link/DebugCallbacks.h"

namespace kvlib {

void DebugCallbacks::Received(const uint8_t* data, int32_t length) const {
    if (onReceived)
        onReceived(data, length);
}

void DebugCallbacks::Sent(const uint8_t* data, int32_t length) const {
    if (onSent)
        onSent(data, length);
}

void DebugCallbacks::Sending(const uint8_t* data, int32_t length) const {
    if (onSending)
        onSending(data, length);
}

void DebugCallbacks::LinkError(LinkErrorCode code) const {
    if (onLinkError) {
        // This byte dies with the call, so the callback must copy it to keep it.
        uint8_t byte = static_cast<uint8_t>(code);
        onLinkError(&byte, 1);
    }
}

} // namespace kvlib
