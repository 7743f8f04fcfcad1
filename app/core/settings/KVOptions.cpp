#include "app/core/settings/KVOptions.h"

#include "app/core/settings/KVRegistry.h"

namespace app::KVOptions {

bool AutopatchEnabled(platform::IRegistry& registry) {
    const std::unique_ptr<RegistryKey> key = KVRegistry::OpenSettingsKey(registry);
    if (!key)
        return false;
    return key->Integers(QStringLiteral("NoAutopatch")) == 0;
}

void SetAutopatchEnabled(platform::IRegistry& registry, bool enabled) {
    const std::unique_ptr<RegistryKey> key = KVRegistry::CreateSettingsKey(registry);
    if (key)
        key->SetIntegers(QStringLiteral("NoAutopatch"), enabled ? 0 : 1);
}

} // namespace app::KVOptions
