#pragma once
// Building the update server's URLs.

#include <string>
#include <string_view>

namespace Mirava::Patcher {

// Every byte other than an ASCII letter or digit becomes "%" and two upper-case hex digits,
// so "Installation.xml.bz2" becomes "Installation%2Exml%2Ebz2".
std::string EscapeUrlSegment(std::string_view segment);

// base, then "/" unless base is non-empty and ends with "/", then the escaped name.
std::string JoinUrl(std::string_view base, std::string_view name);

// True for http:// and https:// URLs (case-insensitive scheme); the only ones fetched.
bool IsAllowedUrl(std::string_view url);

} // namespace Mirava::Patcher
