/*
 * Keeps a key's values in a map from name to type and raw bytes, with each access under the key's
 * own mutex. The string calls build on the raw ones: SetString encodes text and hands it to
 * SetValue, and QueryString decodes a copy made by QueryValue. Those inner calls take the
 * non-recursive mutex themselves, so the string calls must not already hold it.
 */
#include "driver/kfw/RegistryKey.h"

#include <cstring>

namespace driver::kfw {

NTSTATUS RegistryKey::SetValue(const std::u16string& name, uint32_t type, std::vector<uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    values_[name] = Value{type, std::move(bytes)};
    return STATUS_SUCCESS;
}

NTSTATUS RegistryKey::SetString(const std::u16string& name, const std::u16string& text) {
    // The extra zeroed unit becomes the terminator, as the copy fills only the text: "COM3" takes
    // 10 bytes.
    std::vector<uint8_t> bytes((text.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
    return SetValue(name, REG_SZ, std::move(bytes));
}

NTSTATUS RegistryKey::DeleteValue(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    return values_.erase(name) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

std::optional<RegistryKey::Value> RegistryKey::QueryValue(const std::u16string& name) const {
    std::lock_guard lock(mutex_);
    auto at = values_.find(name);
    if (at == values_.end())
        return std::nullopt;
    return at->second;
}

NTSTATUS RegistryKey::QueryString(const std::u16string& name, size_t capacityBytes,
                                  std::u16string* text) const {
    auto value = QueryValue(name);
    if (!value)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    // An odd size is refused because the unit count rounds down: 5 bytes would give 2 units, and
    // the copy would write past them.
    if (value->type != REG_SZ || value->bytes.size() % sizeof(char16_t) != 0)
        return STATUS_INVALID_PARAMETER;
    std::u16string units(value->bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(units.data(), value->bytes.data(), value->bytes.size());
    // The text ends at its first zero; a value stored without one still gets one.
    units.resize(units.find(u'\0') == std::u16string::npos ? units.size() : units.find(u'\0'));
    if ((units.size() + 1) * sizeof(char16_t) > capacityBytes)
        return STATUS_BUFFER_TOO_SMALL;
    *text = std::move(units);
    return STATUS_SUCCESS;
}

std::vector<std::u16string> RegistryKey::ValueNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> names;
    for (const auto& [name, value] : values_)
        names.push_back(name);
    return names;
}

} // namespace driver::kfw
