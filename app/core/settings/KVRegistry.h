#pragma once
// The program's settings key, "Software\Corvane Engineering\KVLink" below the
// current user's root. Callers close the returned key when they are done.

#include "app/core/settings/RegistryKey.h"
#include "platform/UpdateRequest.h"

#include <memory>

namespace app::KVRegistry {

inline constexpr const char* kSettingsPath = platform::kSettingsKey;

// Read-only; nothing when the key cannot be opened (nothing was ever saved).
std::unique_ptr<RegistryKey> OpenSettingsKey(platform::IRegistry& registry);
// Created when missing; nothing when the store cannot be written or opened.
std::unique_ptr<RegistryKey> CreateSettingsKey(platform::IRegistry& registry);

} // namespace app::KVRegistry
