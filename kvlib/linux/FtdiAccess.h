#pragma once
// Which FTDI chips this user may take, found out without opening them.
// Opening needs read and write access to the chip's USB node, and it takes
// the chip from the kernel's serial driver: a chip whose tty some program has
// open (a terminal, a logger) must be left to that program, so it counts as
// a chip that does not open.

#include "kvlib/linux/DeviceTree.h"

#include <filesystem>
#include <vector>

namespace kvlib {

class FtdiAccess {
public:
    // The chips of `chips` that may be opened, in their order. The open files
    // of every process this user can see (this one included) are looked at
    // once for all the chips' ttys; processes of other users are not visible
    // without root.
    static std::vector<FtdiUsbNode> Openable(std::vector<FtdiUsbNode> chips,
                                             const std::filesystem::path& procRoot = "/proc");
    static bool MayOpen(const FtdiUsbNode& chip) { return !Openable({chip}).empty(); }
};

} // namespace kvlib
