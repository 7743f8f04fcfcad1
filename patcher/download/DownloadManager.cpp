/*
 * Runs transfers on one libcurl multi handle from a single polling loop. Add creates a Download on
 * that handle, files it under its easy handle and starts it. Poll waits, lets libcurl move the
 * data, then uses the same key to find the Download behind each finished message, tells it the
 * result and drops it. A transfer counts until its completion has been reported.
 */
#include "patcher/download/DownloadManager.h"

#include "patcher/download/CurlLibrary.h"
#include "patcher/download/Download.h"
#include "patcher/system/Properties.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <sys/utsname.h>

namespace Mirava::Patcher {

DownloadManager::DownloadManager() : DownloadManager(Limits{}) {}

DownloadManager::DownloadManager(Limits limits) : multi_(curl_multi_init()), limits_(limits) {
    if (multi_ == nullptr)
        throw std::runtime_error("Could not initialize cURL multi handle.");
}

DownloadManager::~DownloadManager() {
    // The transfers' easy handles were added to multi_, so the transfers go before the multi
    // handle is cleaned up.
    downloads_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void DownloadManager::Add(std::shared_ptr<DownloadRequest> request) {
    auto download = std::make_shared<Download>(multi_, std::move(request), limits_);
    downloads_[download->EasyHandle()] = download;
    download->Start();
}

size_t DownloadManager::Count() const {
    return downloads_.size();
}

void DownloadManager::Poll(std::chrono::microseconds timeout) {
    if (downloads_.empty())
        return;
    auto* multi = static_cast<CURLM*>(multi_);
    // Waits in the kernel for socket activity or libcurl's own timer, whichever comes first.
    int timeoutMs =
        static_cast<int>(std::min<int64_t>(std::max<int64_t>(timeout.count() / 1000, 0), INT32_MAX));
    // The wait is rounded down to whole milliseconds: 1999 microseconds wait 1 ms, while 999 or a
    // negative value do not wait.
    if (curl_multi_poll(multi, nullptr, 0, timeoutMs, nullptr) != CURLM_OK)
        throw std::runtime_error("Error reading cURL fd_set.");

    CURLMcode result;
    int running = 0;
    do {
        result = curl_multi_perform(multi, &running);
    } while (result == CURLM_CALL_MULTI_PERFORM);
    if (result != CURLM_OK)
        throw std::runtime_error("Error polling cURL multi handle.");

    int waiting = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &waiting)) {
        if (message->msg != CURLMSG_DONE)
            throw std::runtime_error("Unrecognized CURL message.");
        // The message belongs to libcurl and may not outlive its easy handle, so the handle and
        // the result are copied out first.
        CURL* easy = message->easy_handle;
        CURLcode code = message->data.result;
        long responseCode = 0;
        if (code == CURLE_OK)
            GetCurlInfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        auto found = downloads_.find(easy);
        if (found == downloads_.end())
            continue;
        // Held here: the completion may add the next transfer to the map.
        std::shared_ptr<Download> download = found->second;
        download->OnFinished(code, responseCode);
        // The finished easy handle is still alive here, so a transfer added by the completion has
        // a different key and stays in the map.
        downloads_.erase(easy);
        waiting = 0;
    }
    if (waiting > 0)
        throw std::runtime_error("Failed to retrieve a cURL message.");
}

std::string DownloadManager::UserAgent() {
    std::string agent = "Mirava Patcher 1.1";
    utsname name{};
    int major = 0;
    int minor = 0;
    if (uname(&name) == 0 && ParseKernelVersion(name.release, major, minor)) {
        agent += " (Linux " + std::to_string(sizeof(void*) * 8) + "-bit v" + std::to_string(major) + "." +
                 std::to_string(minor) + ")";
    }
    return agent;
}

} // namespace Mirava::Patcher
