#pragma once
// libcurl as a table of functions, loaded by its soname "libcurl.so.4" the
// first time the patcher needs HTTP and kept for the life of the process.
// Loading it with the program would bring its TLS, Kerberos and LDAP
// libraries into every start of libKVLib.so and the launcher, although only
// the update check and the update run talk to the server.

// Types and constants only: the functions are bound at run time.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace Mirava::Patcher {

// The libcurl entry points the patcher uses, bound by name.
struct CurlFunctions {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_global_cleanup) global_cleanup;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
};

// libcurl's two variadic calls in typed form. Defining them here with their
// variadic signatures would read the argument after an enumeration, which
// va_start does not allow; these pass one argument of the type libcurl reads
// for the option and refuse another (CURLE_BAD_FUNCTION_ARGUMENT). Without
// libcurl they fail with CURLE_FAILED_INIT.
CURLcode SetCurlOption(CURL* handle, CURLoption option, long value);
CURLcode SetCurlOption(CURL* handle, CURLoption option, const char* text);
CURLcode SetCurlOption(CURL* handle, CURLoption option, void* pointer);
CURLcode SetCurlOption(CURL* handle, CURLoption option, curl_write_callback function);
CURLcode SetCurlOption(CURL* handle, CURLoption option, curl_xferinfo_callback function);
// The information's value is written through `result`, of the type libcurl names for it.
CURLcode GetCurlInfo(CURL* handle, CURLINFO info, void* result);

// The bound table, loading libcurl on the first call (thread-safe); null
// when libcurl or one of these functions is missing, which makes every
// transfer fail to start instead of the program failing to load.
const CurlFunctions* Curl();

} // namespace Mirava::Patcher
