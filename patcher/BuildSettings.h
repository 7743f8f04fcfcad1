#pragma once
// Values fixed when the suite is built (CMake cache variables KVLINK_UPDATE_HOST and
// KVLINK_UPDATE_PUBLIC_KEY).

#include <string_view>

namespace Mirava::Patcher::BuildSettings {

// e.g. "http://127.0.0.1:8080"; the update check and the launcher append their folder.
std::string_view UpdateHost();
// Hex modulus of the update signing key, first two digits the least significant byte.
// Blank only in development builds (nothing is verified then); a release build refuses blank.
std::string_view UpdatePublicKey();

} // namespace Mirava::Patcher::BuildSettings
