#include "app/core/settings/KVOptions.h"

#include "app/core/settings/KVRegistry.h"

namespace app::KVOptions {

namespace {

const QString kNoAutopatch = QStringLiteral("NoAutopatch");

} // namespace

bool AutopatchEnabled(platform::IRegistry& registry) {
    const std::unique_ptr<RegistryKey> key = KVRegistry::OpenSettingsKey(registry);
    if (!key)
        return false;
    // A missing or unreadable value would read as 0 like any other number;
    // here it means what a missing key means.
    const std::optional<platform::RegistryValue> value =
        registry.GetValue(key->Handle(), kNoAutopatch.toStdString());
    if (!value || value->data.size() != 4)
        return false;
    return key->Integers(kNoAutopatch) == 0;
}

void SetAutopatchEnabled(platform::IRegistry& registry, bool enabled) {
    const std::unique_ptr<RegistryKey> key = KVRegistry::CreateSettingsKey(registry);
    if (key)
        key->SetIntegers(kNoAutopatch, enabled ? 0 : 1);
}

} // namespace app::KVOptions
