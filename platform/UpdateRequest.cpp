/*
 * Stores the update request as a four-byte number, low byte first, and uses the same encoder to
 * write and to compare it.
 */
#include "platform/UpdateRequest.h"

#include <vector>

namespace platform {
namespace {

RegistryValue Dword(uint8_t value) {
    return {RegDword, {value, 0, 0, 0}};
}

} // namespace

bool UpdateRequest::IsPending() const {
    std::optional<RegistryValue> value = registry_.GetValue(kSettingsKey, kUpdateRequestValue);
    return value && *value == Dword(1);
}

bool UpdateRequest::Mark() {
    bool created = false;
    // The key must exist before the value is written, so a failed CreateKey skips SetValue;
    // whether the key was new makes no difference.
    return registry_.CreateKey(kSettingsKey, created) &&
           registry_.SetValue(kSettingsKey, kUpdateRequestValue, Dword(1));
}

bool UpdateRequest::Clear() {
    if (!registry_.KeyExists(kSettingsKey))
        return true;
    return registry_.SetValue(kSettingsKey, kUpdateRequestValue, Dword(0));
}

} // namespace platform
