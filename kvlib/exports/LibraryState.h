#pragma once
// The library's process-wide state: one instance for the life of the loaded
// library, built before the first export runs, in the order of the members
// below, and destroyed in reverse order at unload. Every export works on it,
// and it hands the lower folders what they need (the trace callbacks to the
// port); nothing else in the library is global but what the loaded libftdi1
// is bound into (linux/FtdiLibrary).

#include "kvlib/adapters/DeviceInfo.h"
#include "kvlib/bytes/ByteBuffer.h"
#include "kvlib/images/ImageStore.h"
#include "kvlib/link/DebugCallbacks.h"
#include "kvlib/link/LinkState.h"
#include "kvlib/link/PortHandle.h"
#include "kvlib/records/RecordFile.h"

#include <cstdint>
#include <memory>

namespace Mirava::Patcher {
class UpdateCheck;
}

namespace kvlib {

struct LibraryState {
    // The port and the link report to the callbacks below.
    LibraryState();
    LibraryState(const LibraryState&) = delete;
    LibraryState& operator=(const LibraryState&) = delete;

    // Opens a device as the current port and builds its link; both report to
    // the callbacks. False, with no port, when it cannot be opened.
    bool OpenPort(const DeviceCandidate& candidate);
    // Closes the current port; the link has no port until the next one opens.
    void ClosePort();

    // 1. device-id prefix strings (adapter discovery)
    // 2. record-file read list, write list and current line
    RecordFile recordFile;
    // 3. device list
    DeviceList devices;
    // 4. current adapter port (not closed at unload)
    PortHandle port;
    // 5. image cache and current image
    ImageStore imageStore;
    // 6. payload of the last received packet
    ByteBuffer lastPayload;
    // 7. packet link state
    LinkState link;
    // 8. update-check object and its cached result
    std::shared_ptr<Mirava::Patcher::UpdateCheck> updateCheck; // released (worker joined) at unload
    int32_t updateCheckResult = 0;                             // remembered UC_GetState result, 0 for none
    // 9. zero-initialised: trace callbacks (whether the FTDI library was
    // found is FtdiLibrary's: the table it returns, null when not found)
    DebugCallbacks callbacks;
};

LibraryState& State();

} // namespace kvlib
