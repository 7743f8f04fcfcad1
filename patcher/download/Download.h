#pragma once
// One running transfer of a DownloadManager: an easy handle on the manager's multi handle and a
// bzip2 decoder that turns the arriving body into the request's plain bytes.

#include "patcher/download/DownloadManager.h"

#include <bzlib.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Mirava::Patcher {

class DownloadManager::Download {
public:
    // Throws std::runtime_error "Could not initialize cURL easy handle.", "Could not add cURL easy
    // handle." or "BZip2 failed to initialize.".
    Download(void* multi, std::shared_ptr<DownloadRequest> request, const Limits& limits);
    virtual ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    void* EasyHandle() const { return easy_; }

    // Sets the transfer's options and reports progress 0 of 0.
    void Start();
    // The HTTP client ended the transfer with this code (0: a response arrived with this status).
    void OnFinished(int code, long responseCode);

private:
    static size_t WriteCallback(char* bytes, size_t size, size_t count, void* self);
    static int RateCallback(void* self, int64_t downloadTotal, int64_t downloadNow, int64_t uploadTotal,
                            int64_t uploadNow);
    // False once a file transfer has fallen below the rate floor after its grace time.
    bool FastEnough();
    size_t OnData(const char* bytes, size_t count);
    // Decodes all pending input; Complete when nothing went wrong.
    DownloadStatus Decode();
    void Report(DownloadStatus status, int32_t detail);

    void* multi_; // CURLM*
    void* easy_;  // CURL*
    Limits limits_;
    std::shared_ptr<DownloadRequest> request_;
    bz_stream decoder_{};
    std::string pending_;      // compressed bytes not yet consumed
    std::vector<char> window_; // decoder output, written straight on
    uint64_t bytesReceived_ = 0;
    uint64_t bytesDecoded_ = 0;
    uint64_t maxBytes_ = 0;
    bool streamEnded_ = false;
    bool decodeFailed_ = false;
    bool toMemory_ = false;
    bool tooSlow_ = false;
    std::chrono::steady_clock::time_point started_;
};

} // namespace Mirava::Patcher
