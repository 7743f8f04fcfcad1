#pragma once
// The user's choice of automatic update checks, kept in the settings key as
// "NoAutopatch" (0: check, 1: do not). Checks are on only where the user
// turned them on: without the settings key, or without the value in it (a key
// that something else created), no check runs, so the option never turns
// itself on.

namespace platform {
class IRegistry;
}

namespace app::KVOptions {

bool AutopatchEnabled(platform::IRegistry& registry);
// Nothing happens when the settings key cannot be created.
void SetAutopatchEnabled(platform::IRegistry& registry, bool enabled);

} // namespace app::KVOptions
