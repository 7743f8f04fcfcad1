#pragma once
// Values fixed when the suite is built (CMake cache variables KVLINK_UPDATE_HOST and
// KVLINK_UPDATE_PUBLIC_KEY).

#include <string>
#include <string_view>

namespace Mirava::Patcher::BuildSettings {

// e.g. "http://127.0.0.1:8080"; the update check and the launcher append their folder.
std::string_view UpdateHost();
// Hex modulus of the update signing key, first two digits the least significant byte.
// Blank only in development builds; a release build refuses blank.
std::string_view UpdatePublicKey();

// The host and key in force. A build that carries its own key always uses its own host and key.
// A build without one (development and test builds) may be pointed at another server and key
// through KVLINK_UPDATE_HOST and KVLINK_UPDATE_PUBLIC_KEY, so the real programs can be run
// against a test server; without them it has no key and updates nothing.
std::string EffectiveUpdateHost();
std::string EffectiveUpdatePublicKey();

// Throws std::invalid_argument for a blank key: a blank key would accept any download unchecked.
void RequireSigningKey(std::string_view key);

} // namespace Mirava::Patcher::BuildSettings
