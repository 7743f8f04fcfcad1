#pragma once
// The settings store file. The main program and the launcher may write at the
// same time, so every write takes an exclusive lock, re-reads the file, applies
// its change and replaces the file atomically (temporary file, fsync, rename):
// no writer loses another's value and a crash leaves the old file. A file that
// cannot be parsed, is no regular file or is larger than kMaxFileSize reads as
// empty and is kept beside it as "<file>.bad" (then ".bad.1" and on, so an
// older copy survives) before it is first rewritten. The lock and temporary
// files are never opened through a symbolic link.
//
// The parsed content is kept and reused while the file stays the same file
// with the same size and times, so reads cost a stat, not a parse.

#include "platform/Registry.h"
#include "platform/RegistryData.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform {

class RegistryStore final : public IRegistry {
public:
    static constexpr off_t kMaxFileSize = 32 << 20;
    static constexpr int kBadCopies = 5;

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
    // Which file, and which version of it, the cached content came from.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Identity& other) const;
    };
    // An unreadable or missing file is empty; a file that does not parse sets *corrupt.
    const RegistryData& Read(bool* corrupt);
    // Runs change on the current content under the lock and writes the result when it changed.
    bool Modify(const std::function<Change(RegistryData&)>& change);
    bool Write(const RegistryData& data);
    bool MoveCorruptAside() const;

    std::filesystem::path file_;
    RegistryData cached_;
    bool cachedCorrupt_ = false;
    std::optional<Identity> cachedFrom_;
};

} // namespace platform
