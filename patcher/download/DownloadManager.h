#pragma once
// Runs the patcher's transfers over one libcurl multi handle. Every body is a single bzip2
// stream, decompressed while it arrives; the request's stream receives the plain bytes.
// Only one thread may use a manager (the patcher's worker).

#include "patcher/download/DownloadRequest.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace Mirava::Patcher {

class DownloadManager {
public:
    // Time-outs that end a dead transfer. The defaults suit users; tests shorten them.
    struct Limits {
        long connectTimeoutSeconds = 30;
        long lowSpeedBytesPerSecond = 1;
        long lowSpeedSeconds = 60; // below the speed limit this long ends the transfer
        // A server that sends a byte now and then passes the low-speed limit, so every transfer
        // also has an overall bound: one into memory (the version record, manifest and change
        // log) must end within this time...
        long memoryTransferSeconds = 60;
        // ...and one into a file fails once, after the grace time, its average rate falls below
        // the floor (a slow line stays well above it).
        long rateGraceSeconds = 30;
        long rateFloorBytesPerSecond = 1024;
    };

    DownloadManager();
    explicit DownloadManager(Limits limits);
    virtual ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Starts the transfer; reports progress (0, 0) at once. Throws std::runtime_error when the
    // HTTP client or the decompressor cannot be set up.
    void Add(std::shared_ptr<DownloadRequest> request);
    size_t Count() const;

    // Waits at most `timeout` for network activity (not at all when no transfer runs), moves
    // every transfer on and completes the finished ones. Completion callbacks may Add.
    void Poll(std::chrono::microseconds timeout);

    // The User-Agent header every transfer sends.
    static std::string UserAgent();

    class Download;

private:
    void* multi_; // CURLM*
    Limits limits_;
    std::map<void*, std::shared_ptr<Download>> downloads_; // keyed by the easy handle
};

} // namespace Mirava::Patcher
