#pragma once
// The contract between the main program and the launcher: the settings key
// both keep their settings under, and its "Update" value, which the main
// program sets to 1 once a downloaded update is ready and the launcher reads
// at start and clears when the update is installed. Both sides go through
// this one place, so neither can rename or re-encode it alone.

#include "platform/Registry.h"

namespace platform {

inline constexpr const char* kSettingsKey = "Software\\Corvane Engineering\\KVLink";
inline constexpr const char* kUpdateRequestValue = "Update";

class UpdateRequest {
public:
    explicit UpdateRequest(IRegistry& registry) : registry_(registry) {}

    // Pending only when "Update" is a 32-bit value (4 bytes) equal to 1.
    bool IsPending() const;
    // Marks a downloaded update for installation, creating the key when
    // missing; false when the store cannot be written.
    bool Mark();
    // Sets "Update" to 0; a missing key is left missing (nothing is pending).
    bool Clear();

private:
    IRegistry& registry_;
};

} // namespace platform
