#pragma once
// The settings store file. The main program and the launcher may write at the
// same time, so every write takes an exclusive lock, re-reads the file, applies
// its change and replaces the file atomically (temporary file, fsync, rename):
// no writer loses another's value and a crash leaves the old file. A file that
// cannot be parsed reads as empty and is kept beside it as "<file>.bad" before
// it is first rewritten.

#include "platform/Registry.h"
#include "platform/RegistryData.h"

#include <filesystem>
#include <functional>

namespace platform {

class RegistryStore final : public IRegistry {
public:
    explicit RegistryStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/KVLink/registry, or ~/.config/KVLink/registry.
    static std::filesystem::path DefaultPath();

    const std::filesystem::path& File() const { return file_; }

    bool KeyExists(std::string_view key) override;
    bool CreateKey(std::string_view key, bool& created) override;
    bool DeleteKey(std::string_view key) override;
    std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) override;
    bool SetValue(std::string_view key, std::string_view name, const RegistryValue& value) override;
    bool DeleteValue(std::string_view key, std::string_view name) override;

private:
    enum class Change { Refused, None, Made };
    // An unreadable or missing file is empty; a file that does not parse sets *corrupt.
    RegistryData Read(bool* corrupt) const;
    // Runs change on the current content under the lock and writes the result when it changed.
    bool Modify(const std::function<Change(RegistryData&)>& change);
    bool Write(const RegistryData& data) const;

    std::filesystem::path file_;
};

} // namespace platform
