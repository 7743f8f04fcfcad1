#pragma once
// The settings store seen as a registry: keys below the current user's root,
// each holding typed values. Logic is written against IRegistry so that tests
// can point it at a temporary store.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// Value types as the registry numbers them; any other number is kept as is.
enum RegistryType : uint32_t {
    RegString = 1,      // text bytes and one NUL
    RegBinary = 3,      // raw bytes
    RegDword = 4,       // 4 bytes, little-endian
    RegMultiString = 7, // texts each followed by NUL, then one more NUL
};

struct RegistryValue {
    uint32_t type = RegBinary;
    std::vector<uint8_t> data;
    bool operator==(const RegistryValue&) const = default;
};

class IRegistry {
public:
    virtual ~IRegistry() = default;

    // Key paths lie below HKEY_CURRENT_USER, their parts separated by '\'
    // ("Software\Classes\.kvlight"). Key and value names compare ignoring
    // ASCII case and keep the case they were created with. An empty value
    // name is the key's default value.

    // A key exists when it was created or a key below it was.
    virtual bool KeyExists(std::string_view key) = 0;
    // Creates the key when missing; created tells whether it was new. False
    // when the path is invalid or the store cannot be written.
    virtual bool CreateKey(std::string_view key, bool& created) = 0;
    // False when the key is missing, has keys below it, or the store cannot be written.
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) = 0;
    // False when the key is missing, the name cannot be stored or the store cannot be written.
    virtual bool SetValue(std::string_view key, std::string_view name, const RegistryValue& value) = 0;
    // False when the value is missing or the store cannot be written.
    virtual bool DeleteValue(std::string_view key, std::string_view name) = 0;
};

} // namespace platform
