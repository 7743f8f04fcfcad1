/*
 * Builds download URLs by escaping a file name and appending it to a base address, and tests
 * whether a URL has a permitted scheme.
 */
#include "patcher/download/UpdateUrl.h"

#include <algorithm>
#include <cctype>

namespace Mirava::Patcher {

std::string EscapeUrlSegment(std::string_view segment) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size() * 3);
    for (char c : segment) {
        // A plain char may be negative; as an unsigned byte, 0xE9 gives the digits at 14 and 9,
        // "%E9".
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
    }
    return out;
}

std::string JoinUrl(std::string_view base, std::string_view name) {
    std::string url(base);
    if (url.empty() || url.back() != '/')
        url += '/';
    url += EscapeUrlSegment(name);
    return url;
}

bool IsAllowedUrl(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace Mirava::Patcher
