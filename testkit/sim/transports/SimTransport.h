#pragma once
// The line between the PC and the simulated product, as the product's thread
// drives it: wait for what the PC sent (line bytes and the adapter's reset
// reports), write the product's bytes, hang up. The pseudo-terminal is one
// such line (PtyTransport).
//
// Only Wake may be called from another thread; everything else runs on the
// product's thread, or before it starts and after it ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

class SimTransport {
public:
    struct Input {
        std::vector<uint8_t> line;
        // Whole reports written to the adapter's HID node.
        std::vector<std::vector<uint8_t>> reports;
    };

    virtual ~SimTransport() = default;

    // False when the line cannot be set up.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Where the PC opens the line (empty when it has no path).
    virtual const std::string& Path() const = 0;
    virtual bool LineUp() const = 0;
    // Takes the line away from the PC, as an unplugged adapter would.
    virtual void HangUp() = 0;

    // Returns what arrived within `timeout`, or earlier when woken.
    virtual Input Wait(std::chrono::milliseconds timeout) = 0;
    // Writes all bytes while the line is up, unless `abandon` says to stop
    // while the PC is not reading.
    virtual void Write(const std::vector<uint8_t>& bytes, const std::function<bool()>& abandon) = 0;
    // Ends a Wait or a stalled Write early; safe from any thread.
    virtual void Wake() = 0;
    // The PC closed its port, which the line cannot tell by itself. The last
    // close of a real serial port drops the bytes the PC did not read and
    // ends its exclusive use; a line that holds the port open for the PC
    // does that here.
    virtual void PortClosed() {}
};

} // namespace testkit
