/*
 * Binds libcurl's functions at run time, all or nothing: Curl() hands out either a table with
 * every pointer filled or null. A load that ended without a table is remembered as well, so a
 * libcurl that appears later is seen only by a new process.
 */
#include "patcher/CurlLibrary.h"

#include "platform/SharedLibrary.h"

#include <optional>
#include <type_traits>

namespace Mirava::Patcher {
namespace {

std::optional<CurlFunctions> LoadCurl() {
    platform::SharedLibrary library("libcurl.so.4");
    if (!library.Loaded())
        return std::nullopt;
    auto bind = [&library](const char* name, auto& target) {
        // The field's own type is what Bind is asked for, so name and signature cannot drift
        // apart; target is a reference, which has to be stripped first.
        target = library.Bind<std::remove_reference_t<decltype(target)>>(name);
        return target != nullptr;
    };
    CurlFunctions curl{};
    // The chain stops at the first missing name. Later fields keep the null from curl{}, and the
    // partly filled table is discarded.
    bool ok = bind("curl_global_init", curl.global_init) &&
              bind("curl_global_cleanup", curl.global_cleanup) && bind("curl_easy_init", curl.easy_init) &&
              bind("curl_easy_cleanup", curl.easy_cleanup) && bind("curl_easy_setopt", curl.easy_setopt) &&
              bind("curl_easy_getinfo", curl.easy_getinfo) && bind("curl_multi_init", curl.multi_init) &&
              bind("curl_multi_cleanup", curl.multi_cleanup) &&
              bind("curl_multi_add_handle", curl.multi_add_handle) &&
              bind("curl_multi_remove_handle", curl.multi_remove_handle) &&
              bind("curl_multi_poll", curl.multi_poll) && bind("curl_multi_perform", curl.multi_perform) &&
              bind("curl_multi_info_read", curl.multi_info_read);
    if (!ok)
        return std::nullopt;
    // libcurl keeps global state (its TLS back end) that must outlive every handle.
    library.KeepLoaded();
    return curl;
}

} // namespace

const CurlFunctions* Curl() {
    // Loaded once for the process, like the library the functions come from.
    static const std::optional<CurlFunctions> functions = LoadCurl();
    return functions ? &*functions : nullptr;
}

} // namespace Mirava::Patcher
