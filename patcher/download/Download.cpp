/*
 * Runs one HTTP transfer whose body is a bzip2 stream and writes the decoded bytes to the
 * request's stream as they arrive. The constructor ties a new easy handle to the given multi
 * handle, Start sets its options, and libcurl then calls back into OnData, which feeds Decode.
 * OnFinished turns libcurl's result and the HTTP status into one DownloadStatus. A decoding
 * failure is reported from OnData at once, ahead of the end of the aborted transfer, so the
 * completion callback can run more than once.
 */
#include "patcher/download/Download.h"

#include "patcher/download/CurlLibrary.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace Mirava::Patcher {

namespace {
constexpr size_t kWindowSize = 65536;
}

// A constructor that throws gets no destructor call, so each failure branch below releases by hand
// exactly what was acquired before it.
DownloadManager::Download::Download(void* multi, std::shared_ptr<DownloadRequest> request,
                                    const Limits& limits)
    : multi_(multi), easy_(curl_easy_init()), limits_(limits), request_(std::move(request)) {
    if (easy_ == nullptr)
        throw std::runtime_error("Could not initialize cURL easy handle.");
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy_) != CURLM_OK) {
        curl_easy_cleanup(easy_);
        throw std::runtime_error("Could not add cURL easy handle.");
    }
    maxBytes_ = request_->maxBytes;
    // The destination's dynamic type decides the mode: a stringstream collects in memory and gets
    // the tighter size cap and a fixed total time, while other streams are held to an average
    // rate.
    toMemory_ = dynamic_cast<std::stringstream*>(request_->stream.get()) != nullptr;
    if (toMemory_)
        maxBytes_ = std::min(maxBytes_, DownloadRequest::kMaxMemoryBytes);
    if (BZ2_bzDecompressInit(&decoder_, 1, 0) != BZ_OK) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy_);
        curl_easy_cleanup(easy_);
        throw std::runtime_error("BZip2 failed to initialize.");
    }
}

DownloadManager::Download::~Download() {
    BZ2_bzDecompressEnd(&decoder_);
    // libcurl wants an easy handle taken out of its multi handle before it is cleaned up.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy_);
    curl_easy_cleanup(easy_);
}

// The handle already belongs to the multi handle, so this has to run before the multi handle is
// next driven. The callbacks receive this as their context, so the object must stay at its address
// until the transfer is removed.
void DownloadManager::Download::Start() {
    static const std::string userAgent = DownloadManager::UserAgent();
    CURL* easy = easy_;
    SetCurlOption(easy, CURLOPT_URL, request_->url.c_str());
    SetCurlOption(easy, CURLOPT_USERAGENT, userAgent.c_str());
    SetCurlOption(easy, CURLOPT_WRITEFUNCTION, &Download::WriteCallback);
    SetCurlOption(easy, CURLOPT_WRITEDATA, this);
    if (!request_->credentials.empty())
        SetCurlOption(easy, CURLOPT_USERPWD, request_->credentials.c_str());
    // Only plain web transfers, never redirected: the update files come from the configured host.
    SetCurlOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    SetCurlOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetCurlOption(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // A dead server must not hold the patcher forever.
    SetCurlOption(easy, CURLOPT_CONNECTTIMEOUT, limits_.connectTimeoutSeconds);
    SetCurlOption(easy, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytesPerSecond);
    SetCurlOption(easy, CURLOPT_LOW_SPEED_TIME, limits_.lowSpeedSeconds);
    // A trickling server must not hold the patcher (and the launcher's window) for ever.
    started_ = std::chrono::steady_clock::now();
    if (toMemory_) {
        SetCurlOption(easy, CURLOPT_TIMEOUT, limits_.memoryTransferSeconds);
    } else {
        SetCurlOption(easy, CURLOPT_XFERINFOFUNCTION, &Download::RateCallback);
        SetCurlOption(easy, CURLOPT_XFERINFODATA, this);
        // libcurl leaves the transfer-info callback uncalled while NOPROGRESS has its default of
        // 1; without this line the rate floor would not be enforced.
        SetCurlOption(easy, CURLOPT_NOPROGRESS, 0L);
    }
    // The worker thread must never receive the resolver's alarm signal.
    SetCurlOption(easy, CURLOPT_NOSIGNAL, 1L);
    if (request_->progress != nullptr)
        request_->progress(*request_, request_->progressContext, 0, 0);
}

size_t DownloadManager::Download::WriteCallback(char* bytes, size_t size, size_t count, void* self) {
    return static_cast<Download*>(self)->OnData(bytes, size * count);
}

int DownloadManager::Download::RateCallback(void* self, int64_t, int64_t, int64_t, int64_t) {
    return static_cast<Download*>(self)->FastEnough() ? 0 : 1; // non-zero aborts the transfer
}

// Judges the average since Start, not the current speed, and counts compressed bytes. With a floor
// of 1000 bytes per second, a transfer 90 seconds old needs 90000 bytes, unless the grace period
// still covers it. The verdict stays in tooSlow_ so that OnFinished can tell this abort from
// others.
bool DownloadManager::Download::FastEnough() {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (seconds <= static_cast<double>(limits_.rateGraceSeconds))
        return true;
    tooSlow_ =
        static_cast<double>(bytesReceived_) < seconds * static_cast<double>(limits_.rateFloorBytesPerSecond);
    return !tooSlow_;
}

// Returning anything but count makes libcurl abort. After a decoding failure further data is
// refused without touching the request's stream, which its owner may have released on the report.
size_t DownloadManager::Download::OnData(const char* bytes, size_t count) {
    if (decodeFailed_)
        return 0;
    pending_.append(bytes, count);
    bytesReceived_ += count;
    // Stays negative when the server gives no length; progress then receives 0 as the total.
    curl_off_t announced = -1;
    GetCurlInfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);

    DownloadStatus status = Decode();
    if (status != DownloadStatus::Complete) {
        decodeFailed_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
        Report(status, 0);
        return 0; // makes the HTTP client abort the transfer
    }
    if (request_->progress != nullptr)
        request_->progress(*request_, request_->progressContext, bytesReceived_,
                           announced > 0 ? static_cast<uint64_t>(announced) : 0);
    return count;
}

// Complete means here that all input so far was handled, not that the file is whole; only
// streamEnded_ says that. Input the decoder leaves over stays in pending_ for the next call.
DownloadStatus DownloadManager::Download::Decode() {
    // Data after the end of the bzip2 stream makes the file corrupt, whether it comes in a later
    // chunk, as here, or in the same one, as checked below.
    if (streamEnded_ && !pending_.empty())
        return DownloadStatus::CorruptData;
    if (window_.empty())
        window_.resize(kWindowSize);
    // Loop while input remains or the window came back full: the decoder may hold output of
    // input it has already consumed.
    while (true) {
        // Set anew on every pass, because appending to or erasing from pending_ can move or shift
        // its bytes.
        decoder_.next_in = pending_.data();
        decoder_.avail_in = static_cast<unsigned>(pending_.size());
        decoder_.next_out = window_.data();
        decoder_.avail_out = static_cast<unsigned>(window_.size());
        int result = BZ2_bzDecompress(&decoder_);
        if (result == BZ_DATA_ERROR || result == BZ_DATA_ERROR_MAGIC)
            return DownloadStatus::CorruptData;
        if (result == BZ_MEM_ERROR)
            return DownloadStatus::OutOfMemory;
        if (result != BZ_OK && result != BZ_STREAM_END)
            return DownloadStatus::TransferFailed;

        size_t consumed = pending_.size() - decoder_.avail_in;
        size_t produced = window_.size() - decoder_.avail_out;
        pending_.erase(0, consumed);
        if (produced > 0) {
            bytesDecoded_ += produced;
            // Checked before writing, so the stream never receives more than maxBytes_. With a
            // limit of 100000, a first full window of 65536 is written; a second would make 131072
            // and is rejected unwritten.
            if (bytesDecoded_ > maxBytes_)
                return DownloadStatus::CorruptData;
            request_->stream->write(window_.data(), static_cast<std::streamsize>(produced));
        }
        if (request_->stream->fail())
            return DownloadStatus::StreamRefused;
        if (result == BZ_STREAM_END) {
            streamEnded_ = true;
            return pending_.empty() ? DownloadStatus::Complete : DownloadStatus::CorruptData;
        }
        // With 65536 bytes produced and no input left, another pass is needed to fetch output the
        // decoder may still hold; if it yields nothing, the no-progress test ends the loop.
        bool windowFull = produced == window_.size();
        if (pending_.empty() && !windowFull)
            return DownloadStatus::Complete;
        if (consumed == 0 && produced == 0)
            return DownloadStatus::Complete; // no progress possible until more input arrives
    }
}

// The meaning of detail follows the status: the HTTP code for UnexpectedStatus, a libcurl code for
// TransferFailed, otherwise 0.
void DownloadManager::Download::OnFinished(int code, long responseCode) {
    if (request_->stream == nullptr) {
        // Its owner let the destination go after an earlier report.
        Report(DownloadStatus::TransferFailed, code);
        return;
    }
    // Pushes buffered bytes out now, so that a late write error shows up in the fail() test before
    // Complete is reported.
    request_->stream->flush();
    DownloadStatus status = DownloadStatus::TransferFailed;
    int32_t detail = 0;
    if (code == CURLE_OK) {
        if (responseCode == 200) {
            // A body that stops inside its bzip2 stream is a cut-off file, not a complete one.
            status = streamEnded_ ? DownloadStatus::Complete : DownloadStatus::CorruptData;
            if (status == DownloadStatus::Complete && request_->stream->fail())
                status = DownloadStatus::StreamRefused;
        } else if (responseCode == 404) {
            status = DownloadStatus::NotFound;
        } else {
            status = DownloadStatus::UnexpectedStatus;
            detail = static_cast<int32_t>(responseCode);
        }
    } else if (tooSlow_) {
        // Reported as the HTTP client's own overall time-out, which ends a slow transfer into memory.
        detail = CURLE_OPERATION_TIMEDOUT;
    } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
        status = DownloadStatus::CannotResolve;
    } else if (code == CURLE_COULDNT_CONNECT) {
        status = DownloadStatus::CannotConnect;
    } else {
        detail = code;
    }
    Report(status, detail);
}

// The callback may let the stream go, so callers must not use request_->stream after this returns
// without testing it again.
void DownloadManager::Download::Report(DownloadStatus status, int32_t detail) {
    if (request_->completion != nullptr)
        request_->completion(*request_, request_->completionContext, status, detail);
}

} // namespace Mirava::Patcher
