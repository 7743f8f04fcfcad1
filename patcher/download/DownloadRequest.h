#pragma once
// What one transfer fetches, where the plain bytes go and whom to tell.
// Shared between its owner (the patcher) and the running transfer.

#include "patcher/download/DownloadStatus.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace Mirava::Patcher {

struct DownloadRequest {
    // Called on the polling thread. A transfer whose data fail to decode reports that status
    // first and then, when the HTTP client aborts, status TransferFailed with detail 23.
    using CompletionFunction = void (*)(DownloadRequest& request, void* context, DownloadStatus status,
                                        int32_t detail);
    // bytesDone counts compressed bytes received; bytesTotal is the announced length, 0 when unknown.
    using ProgressFunction = void (*)(DownloadRequest& request, void* context, uint64_t bytesDone,
                                      uint64_t bytesTotal);

    // Installed files may be large but never this large. Decoding stops with CorruptData beyond
    // the cap, so a hostile stream cannot fill the disk or memory.
    static constexpr uint64_t kDefaultMaxBytes = uint64_t{4} << 30;
    // Destinations in memory (std::stringstream: the server files) never take more than this,
    // whatever maxBytes says.
    static constexpr uint64_t kMaxMemoryBytes = uint64_t{64} << 20;

    CompletionFunction completion = nullptr;
    void* completionContext = nullptr;
    ProgressFunction progress = nullptr;
    void* progressContext = nullptr;

    std::string name;                      // what the transfer is announced as
    std::string credentials;               // "user:password", empty for none
    std::string url;                       // http:// or https:// only
    std::unique_ptr<std::iostream> stream; // receives the decompressed bytes
    uint64_t maxBytes = kDefaultMaxBytes;  // cap on the decompressed size
};

} // namespace Mirava::Patcher
