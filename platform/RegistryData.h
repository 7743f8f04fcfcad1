#pragma once
// The settings store's content in memory and its text form: a person can read
// and edit the file, so it follows the syntax of .reg files:
//
//   KVLink settings 1
//
//   [HKEY_CURRENT_USER\Software\Corvane Engineering\KVLink]
//   "Update"=dword:00000001
//   "MRUList"=hex(7):2f,68,00,00
//   @="default value of the key"

#include "platform/Registry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class RegistryData {
public:
    // Nothing when the text is not a settings store.
    static std::optional<RegistryData> Parse(std::string_view text);
    std::string Format() const;

    static bool ValidKeyPath(std::string_view key);
    static bool ValidValueName(std::string_view name);

    bool KeyExists(std::string_view key) const;
    bool HasSubKeys(std::string_view key) const;
    // Adds the key; false when the path is invalid or the key already exists.
    bool AddKey(std::string_view key);
    // Removes the key's own entry (callers check HasSubKeys first).
    bool RemoveKey(std::string_view key);
    const RegistryValue* GetValue(std::string_view key, std::string_view name) const;
    // The key must have its own entry (see AddKey) or exist through a key below it.
    bool SetValue(std::string_view key, std::string_view name, const RegistryValue& value);
    bool DeleteValue(std::string_view key, std::string_view name);

private:
    // Case-folded name -> position. A store may hold many thousands of keys
    // and values, so every lookup goes through an index instead of a scan.
    using Index = std::map<std::string, size_t, std::less<>>;
    struct Key {
        std::string path;
        std::vector<std::pair<std::string, RegistryValue>> values;
        Index valueIndex;
    };
    Key* Find(std::string_view key);
    const Key* Find(std::string_view key) const;
    Key& Insert(std::string_view key);
    static void Assign(Key& k, std::string_view name, const RegistryValue& value);

    // In file order, as Format writes them.
    std::vector<Key> keys_;
    Index keyIndex_;
};

} // namespace platform
