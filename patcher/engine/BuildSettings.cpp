/*
 * Supplies the update host and signing key, either as built in or, when the built key is blank, as
 * the environment overrides them.
 */
#include "patcher/engine/BuildSettings.h"

#include <cstdlib>
#include <stdexcept>

namespace Mirava::Patcher::BuildSettings {
namespace {

std::string Setting(const char* variable, std::string_view built) {
    // The built key decides for both settings, so a build with a key ignores the host variable
    // too. A variable set to nothing counts as unset.
    if (UpdatePublicKey().empty()) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return std::string(built);
}

} // namespace

std::string_view UpdateHost() {
    return KVLINK_UPDATE_HOST;
}

std::string_view UpdatePublicKey() {
    return KVLINK_UPDATE_PUBLIC_KEY;
}

std::string EffectiveUpdateHost() {
    return Setting("KVLINK_UPDATE_HOST", UpdateHost());
}

std::string EffectiveUpdatePublicKey() {
    return Setting("KVLINK_UPDATE_PUBLIC_KEY", UpdatePublicKey());
}

void RequireSigningKey(std::string_view key) {
    if (key.empty())
        throw std::invalid_argument("publicKey: No update signing key is configured.");
}

} // namespace Mirava::Patcher::BuildSettings
