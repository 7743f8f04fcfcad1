#pragma once

#include <cstdint>
#include <string>

namespace Mirava::Patcher {

// The file being worked on (a path relative to the installation folder, or a
// transfer's name) and how far its transfer has come; bytesTotal is 0 when the
// server announced no size.
struct FileProgress {
    std::string name;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
};

} // namespace Mirava::Patcher
