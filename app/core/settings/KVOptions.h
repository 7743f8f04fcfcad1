#pragma once
// The user's choice of automatic update checks, kept in the settings key as
// "NoAutopatch" (0: check). Without the settings key no check runs.

namespace platform {
class IRegistry;
}

namespace app::KVOptions {

bool AutopatchEnabled(platform::IRegistry& registry);
// Nothing happens when the settings key cannot be created.
void SetAutopatchEnabled(platform::IRegistry& registry, bool enabled);

} // namespace app::KVOptions
