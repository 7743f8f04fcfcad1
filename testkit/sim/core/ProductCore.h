#pragma once
// The simulated product's protocol, apart from any line: it takes the bytes
// and adapter reports a transport hands it, and queues the bytes the product
// sends back for the transport to take when they are due.
//
// What it does itself: decodes frames (FrameCodec), echoes hello bytes and,
// after a hello, identifies itself once on channel 0 (device major, minor,
// firmware major, minor, sum of the four); acknowledges the exit request
// (127) on 126 and identifies again on the next hello; holds the product deaf
// while the adapter's reset line is low and starts it afresh when the line
// rises. Closing the line ends no session: a product whose PC left without
// the exit request echoes the next PC's hellos and stays silent otherwise
// until a reset or an exit request. Every other packet goes to the registered handlers in turn. Fault
// modes bend every answer (not bytes sent with Send).
//
// State report (StateReport): plain text, one item a line, written by the
// product to a file after every change of the product's state:
//   kvsim state 1
//   device 1.2                  device type, major.minor, decimal
//   firmware 1.0                firmware version, major.minor, decimal
//   identified yes|no           whether it has identified itself since its last start
//   <lines of each handler>     e.g. "eeprom 0040 FFFF..." (address, then up to
//                               32 bytes, hexadecimal; see EepromHandler)
//   end
//
// Thread-safe: a transport's thread feeds it while a test controls and
// queries it; handlers run under the core's lock (see ProductHandler).

#include "testkit/sim/core/AdapterResetLine.h"
#include "testkit/sim/core/FrameCodec.h"
#include "testkit/sim/core/ProductHandler.h"
#include "testkit/sim/core/SimFault.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct ProductIdentity {
    uint8_t deviceMajor = 1;
    uint8_t deviceMinor = 2;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 0;
};

class ProductCore {
public:
    using Clock = std::chrono::steady_clock;

    // `identifies` false: the product never identifies itself.
    explicit ProductCore(ProductIdentity identity = {}, bool identifies = true);

    // Handlers are asked in the order they were added; add them before the
    // line starts.
    void AddHandler(std::shared_ptr<ProductHandler> handler);
    // Starts the product in the session an earlier PC run left it in (it has
    // identified itself already); before the line starts.
    void LeaveInSession();

    // From the transport.
    void OnLineBytes(const uint8_t* bytes, size_t count, Clock::time_point now);
    void OnAdapterReport(const std::vector<uint8_t>& report, Clock::time_point now);
    // The transport hung the line up as asked.
    void OnLineDown();

    // For the transport: the bytes due by `now`, in the order they were
    // queued, and when the next queued bytes fall due.
    struct Due {
        std::vector<uint8_t> bytes;
        std::optional<Clock::time_point> next;
    };
    Due TakeDue(Clock::time_point now);
    // Bytes to send over and over while the line takes them (empty: none).
    std::vector<uint8_t> FloodPattern() const;
    // Whether the line should be hung up.
    bool HangUpWanted() const;

    // Controls.
    void SetFault(SimFault fault, uint32_t delayMs = 0);
    // Queues bytes unasked, free of faults.
    void Queue(std::vector<uint8_t> bytes, Clock::time_point due);
    void Flood(std::vector<uint8_t> pattern);
    void HangUp();

    // What the product has seen.
    std::vector<SimPacket> Received() const;
    std::vector<uint8_t> RawReceived() const;
    uint32_t HelloBytes() const;
    uint32_t ResetCount() const;
    std::vector<std::vector<uint8_t>> ResetReports() const;
    std::vector<Clock::time_point> ResetReportTimes() const;
    bool Identified() const;
    void ClearRecords();

    std::string StateReport() const;

    // Runs `f` with the lock held: the way to read or change a handler's state
    // while the line runs.
    template <class F> auto WithLock(F&& f) const {
        std::lock_guard lock(mutex_);
        return f();
    }

    // Waits (on a condition, in real time) until `done` holds or the limit
    // passes. `done` is called without the lock, so it may query the core.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) const;

private:
    void Dispatch(const SimPacket& packet, std::vector<SimPacket>& replies);
    void Answer(std::vector<uint8_t> echo, const std::vector<SimPacket>& replies, Clock::time_point now);
    void NotifyLocked();

    const ProductIdentity identity_;
    const bool identifies_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t changes_ = 0;
    std::vector<std::shared_ptr<ProductHandler>> handlers_;
    FrameCodec codec_;
    AdapterResetLine resetLine_;
    SimFault fault_ = SimFault::None;
    uint32_t delayMs_ = 0;
    bool identified_ = false;
    bool hangUp_ = false;
    std::vector<SimPacket> received_;
    std::vector<uint8_t> rawReceived_;
    uint32_t helloBytes_ = 0;
    struct Scheduled {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    std::vector<Scheduled> scheduled_;
    std::vector<uint8_t> flood_;
};

} // namespace testkit
