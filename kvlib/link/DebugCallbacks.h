#pragma once
// The four trace procedures the caller installs; each takes (bytes, length)
// and runs synchronously on the caller's thread. A null entry is skipped.

#include <cstdint>

namespace kvlib {

using TraceProc = void (*)(const uint8_t* data, int32_t length);

enum class LinkErrorCode : uint8_t {
    ReadFailed = 0,
    WriteFailed = 1,
    WroteNothing = 2,
};

struct DebugCallbacks {
    TraceProc onReceived = nullptr;
    TraceProc onSent = nullptr;
    TraceProc onSending = nullptr;
    TraceProc onLinkError = nullptr;

    void Received(const uint8_t* data, int32_t length) const;
    void Sent(const uint8_t* data, int32_t length) const;
    void Sending(const uint8_t* data, int32_t length) const;
    void LinkError(LinkErrorCode code) const;
};

} // namespace kvlib
