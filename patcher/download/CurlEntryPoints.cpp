// The libcurl functions the patcher calls, defined here (hidden inside the
// patcher's users) and forwarded to libcurl once it is loaded: the transfer
// code is written against libcurl's own interface, while the programs carry
// no link-time dependency on it. Without libcurl each call fails the way
// libcurl reports failure.

#include "patcher/download/CurlLibrary.h"

#include <cstdarg>

using Mirava::Patcher::Curl;

extern "C" {

CURLcode curl_global_init(long flags) {
    auto* curl = Curl();
    return curl ? curl->global_init(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup() {
    if (auto* curl = Curl())
        curl->global_cleanup();
}

CURL* curl_easy_init() {
    auto* curl = Curl();
    return curl ? curl->easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (auto* curl = Curl(); curl && handle)
        curl->easy_cleanup(handle);
}

// The one argument after the option has the type the option's number range
// names, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    auto* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl->easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = curl->easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl->easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl->easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = curl->easy_setopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every kind of information is returned through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    auto* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    CURLcode result = curl->easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLM* curl_multi_init() {
    auto* curl = Curl();
    return curl ? curl->multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    auto* curl = Curl();
    return curl ? curl->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    auto* curl = Curl();
    return curl ? curl->multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    auto* curl = Curl();
    return curl ? curl->multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                          int* activity) {
    auto* curl = Curl();
    return curl ? curl->multi_poll(multi, extra, count, timeoutMs, activity) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    auto* curl = Curl();
    return curl ? curl->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* waiting) {
    auto* curl = Curl();
    return curl ? curl->multi_info_read(multi, waiting) : nullptr;
}

} // extern "C"
