#pragma once
// Records the library's trace callbacks for the link tests.

#include <cstdint>
#include <functional>
#include <vector>

namespace testkit {

struct LinkTrace {
    std::vector<std::vector<uint8_t>> sending, sent, received;
    std::vector<uint8_t> errors;
    // Runs inside OnSending, for tests that re-enter the link from a callback.
    std::function<void()> onSendingHook;

    size_t ReceivedBytes() const {
        size_t n = 0;
        for (const auto& r : received)
            n += r.size();
        return n;
    }
    void Clear() { *this = LinkTrace{}; }
};

LinkTrace& Trace();

// The four procedures, in the library's order.
void OnReceived(const uint8_t* data, int32_t length);
void OnSent(const uint8_t* data, int32_t length);
void OnSending(const uint8_t* data, int32_t length);
void OnLinkError(const uint8_t* data, int32_t length);

} // namespace testkit
