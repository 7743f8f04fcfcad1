/*
 * Fills the table through which the forwarding curl_ functions reach libcurl. LoadCurl accepts the
 * library only when every listed symbol binds, so code holding a table never has to test single
 * pointers. Its outcome, table or none, stays fixed for the process once Curl() has returned.
 */
#include "patcher/download/CurlLibrary.h"

#include "platform/SharedLibrary.h"

#include <optional>

namespace Mirava::Patcher {
namespace {

std::optional<CurlFunctions> LoadCurl() {
    platform::SharedLibrary library("libcurl.so.4");
    if (!library.Loaded())
        return std::nullopt;
    CurlFunctions curl{};
    // Evaluation ends at the first symbol that fails to bind; the table is then dropped whole,
    // even if the missing function would rarely be called.
    bool ok = library.Bind("curl_global_init", curl.global_init) &&
              library.Bind("curl_global_cleanup", curl.global_cleanup) &&
              library.Bind("curl_easy_init", curl.easy_init) &&
              library.Bind("curl_easy_cleanup", curl.easy_cleanup) &&
              library.Bind("curl_easy_setopt", curl.easy_setopt) &&
              library.Bind("curl_easy_getinfo", curl.easy_getinfo) &&
              library.Bind("curl_multi_init", curl.multi_init) &&
              library.Bind("curl_multi_cleanup", curl.multi_cleanup) &&
              library.Bind("curl_multi_add_handle", curl.multi_add_handle) &&
              library.Bind("curl_multi_remove_handle", curl.multi_remove_handle) &&
              library.Bind("curl_multi_poll", curl.multi_poll) &&
              library.Bind("curl_multi_perform", curl.multi_perform) &&
              library.Bind("curl_multi_info_read", curl.multi_info_read);
    if (!ok)
        return std::nullopt;
    // libcurl keeps global state (its TLS back end) that must outlive every handle.
    library.KeepLoaded();
    // Only the pointers are copied out; the local library object ends here, and KeepLoaded is what
    // keeps their targets mapped.
    return curl;
}

} // namespace

const CurlFunctions* Curl() {
    // Loaded once for the process, like the library the functions come from.
    static const std::optional<CurlFunctions> functions = LoadCurl();
    // Points into the static, so callers may keep the pointer for as long as the process runs
    // normally.
    return functions ? &*functions : nullptr;
}

} // namespace Mirava::Patcher
