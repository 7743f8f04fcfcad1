#pragma once
// A registry key of the system's own: the device's hardware (device-parameters)
// key and the device map's keys. String values are stored as the system stores
// them: UTF-16 units with their terminating zero.

#include "driver/kfw/Status.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace driver::kfw {

constexpr uint32_t REG_SZ = 1;

class RegistryKey {
public:
    struct Value {
        uint32_t type;
        std::vector<uint8_t> bytes;
    };

    NTSTATUS SetValue(const std::u16string& name, uint32_t type, std::vector<uint8_t> bytes);
    NTSTATUS SetString(const std::u16string& name, const std::u16string& text);
    NTSTATUS DeleteValue(const std::u16string& name);
    std::optional<Value> QueryValue(const std::u16string& name) const;
    // A string value of at most `capacityBytes` bytes with its terminating zero:
    // STATUS_OBJECT_NAME_NOT_FOUND, STATUS_BUFFER_TOO_SMALL, or an invalid
    // parameter for a value that is not a string.
    NTSTATUS QueryString(const std::u16string& name, size_t capacityBytes, std::u16string* text) const;
    std::vector<std::u16string> ValueNames() const;

private:
    mutable std::mutex mutex_;
    std::map<std::u16string, Value> values_;
};

} // namespace driver::kfw
