/*
 * Makes the caller sleep until its bytes would have left the wire.
 */
#include "testkit/sim/transports/WirePacer.h"

#include <algorithm>
#include <thread>

namespace testkit {

void WirePacer::Hold(size_t bytes) {
    if (!on_)
        return;
    auto now = std::chrono::steady_clock::now();
    // Starting no earlier than now keeps idle time from building up credit for a later burst.
    lineFreeAt_ = std::max(lineFreeAt_, now) + kWireByteTime * static_cast<int64_t>(bytes);
    std::this_thread::sleep_until(lineFreeAt_);
}

} // namespace testkit
