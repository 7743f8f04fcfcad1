#pragma once
// Finding the adapters: FTDI chips (only while the FTDI library is there) and
// native composite adapters with both their HID node and their tty.

#include "kvlib/adapters/DeviceInfo.h"
#include "kvlib/linux/DeviceTree.h"

#include <vector>

namespace kvlib {

// FTDI candidates first, in bus order, then native ones in hidraw order.
std::vector<DeviceCandidate> DiscoverCandidates(const DeviceTree& tree);

// Discovers and identifies every adapter; the result replaces the device
// list. Native adapters are opened to identify them and closed again, so one
// that is open (here or elsewhere) is left out. FTDI chips are identified
// from sysfs without opening them: opening detaches the kernel's serial
// driver, which must not happen to unrelated cables at every look. A chip
// that the user could not open (FtdiAccess) is left out likewise.
DeviceList BuildDeviceList(const DeviceTree& tree);

} // namespace kvlib
