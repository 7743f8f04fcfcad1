/*
 * Copies the bytes passed to the trace callbacks into one record shared by the whole program.
 */
#include "testkit/linktrace/LinkTrace.h"

namespace testkit {

LinkTrace& Trace() {
    static LinkTrace trace;
    return trace;
}

void OnReceived(const uint8_t* data, int32_t length) {
    Trace().received.emplace_back(data, data + length);
}
void OnSent(const uint8_t* data, int32_t length) {
    Trace().sent.emplace_back(data, data + length);
}
void OnSending(const uint8_t* data, int32_t length) {
    Trace().sending.emplace_back(data, data + length);
    // Runs after the bytes are stored, so the hook already finds them.
    if (Trace().onSendingHook)
        Trace().onSendingHook();
}
void OnLinkError(const uint8_t* data, int32_t length) {
    // Reports of any other length are ignored.
    if (length == 1)
        Trace().errors.push_back(data[0]);
}

} // namespace testkit
