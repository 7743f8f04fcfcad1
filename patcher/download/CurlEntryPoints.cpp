// The libcurl functions the patcher calls, defined here (hidden inside the
// patcher's users) and forwarded to libcurl once it is loaded: the transfer
// code is written against libcurl's own interface, while the programs carry
// no link-time dependency on it. Without libcurl each call fails the way
// libcurl reports failure. libcurl's two variadic calls are not defined here
// but called in the typed forms at the end.

#include "patcher/download/CurlLibrary.h"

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

namespace Mirava::Patcher {
namespace {

// libcurl reads the one argument after the option in the type that the
// option's number range names; a value of another type is refused, as
// libcurl refuses an option it does not know.
enum class OptionKind { Number, Pointer, Function, Offset };

OptionKind KindOf(CURLoption option) {
    if (option < CURLOPTTYPE_OBJECTPOINT)
        return OptionKind::Number;
    if (option < CURLOPTTYPE_FUNCTIONPOINT)
        return OptionKind::Pointer;
    if (option < CURLOPTTYPE_OFF_T)
        return OptionKind::Function;
    if (option < CURLOPTTYPE_BLOB)
        return OptionKind::Offset;
    return OptionKind::Pointer;
}

template <typename Value> CURLcode SetOption(CURL* handle, CURLoption option, OptionKind kind, Value value) {
    auto* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    if (KindOf(option) != kind)
        return CURLE_BAD_FUNCTION_ARGUMENT;
    return curl->easy_setopt(handle, option, value);
}

} // namespace

CURLcode SetCurlOption(CURL* handle, CURLoption option, long value) {
    return SetOption(handle, option, OptionKind::Number, value);
}

CURLcode SetCurlOption(CURL* handle, CURLoption option, const char* text) {
    return SetOption(handle, option, OptionKind::Pointer, text);
}

CURLcode SetCurlOption(CURL* handle, CURLoption option, void* pointer) {
    return SetOption(handle, option, OptionKind::Pointer, pointer);
}

CURLcode SetCurlOption(CURL* handle, CURLoption option, curl_write_callback function) {
    return SetOption(handle, option, OptionKind::Function, function);
}

CURLcode SetCurlOption(CURL* handle, CURLoption option, curl_xferinfo_callback function) {
    return SetOption(handle, option, OptionKind::Function, function);
}

CURLcode GetCurlInfo(CURL* handle, CURLINFO info, void* result) {
    auto* curl = Curl();
    return curl ? curl->easy_getinfo(handle, info, result) : CURLE_FAILED_INIT;
}

} // namespace Mirava::Patcher
