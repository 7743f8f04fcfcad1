#pragma once
// The completion status of a transfer; each comes with a numeric detail.

#include <cstdint>

namespace Mirava::Patcher {

enum class DownloadStatus : int32_t {
    Complete = 0,         // HTTP 200 and a whole bzip2 stream; detail 0
    TransferFailed = 1,   // detail: the HTTP client's error code (0 for other decoding failures)
    CannotConnect = 2,    // detail 0
    CannotResolve = 3,    // detail 0
    UnexpectedStatus = 4, // detail: the HTTP status
    StreamRefused = 5,    // the destination stream failed; detail 0
    NotFound = 6,         // HTTP 404; detail 0
    CorruptData = 7,      // not bzip2, damaged, cut short, too large or bytes after the end; detail 0
    OutOfMemory = 8,      // detail 0
};

} // namespace Mirava::Patcher
