/*
 * Opens the settings key below the current user's root, either read-only or for writing with
 * creation when it is missing. Both functions return null rather than an unopened object, so a
 * non-null result always holds an open key.
 */
#include "app/core/settings/KVRegistry.h"

namespace app::KVRegistry {

std::unique_ptr<RegistryKey> OpenSettingsKey(platform::IRegistry& registry) {
    auto key = std::make_unique<RegistryKey>(registry);
    if (!key->OpenKey(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsPath), true))
        return nullptr;
    return key;
}

std::unique_ptr<RegistryKey> CreateSettingsKey(platform::IRegistry& registry) {
    auto key = std::make_unique<RegistryKey>(registry);
    bool created = false;
    if (!key->CreateKey(RegistryRoot::CurrentUser, QString::fromLatin1(kSettingsPath), created))
        return nullptr;
    return key;
}

} // namespace app::KVRegistry
