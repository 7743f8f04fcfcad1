#include "platform/RegistryStore.h"

#include "platform/FileDescriptor.h"
#include "platform/SafeFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool ReadAll(const std::filesystem::path& path, std::string& out) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

// Creates the folder and missing parents, private to the user as the settings are.
bool MakeFolder(const std::filesystem::path& folder) {
    if (folder.empty())
        return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!MakeFolder(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

RegistryStore::RegistryStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path RegistryStore::DefaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/") / ".config";
    }
    return base / "KVLink" / "registry";
}

RegistryData RegistryStore::Read(bool* corrupt) const {
    std::string text;
    if (!ReadAll(file_, text) || text.empty())
        return {};
    if (auto data = RegistryData::Parse(text))
        return std::move(*data);
    if (corrupt)
        *corrupt = true;
    return {};
}

bool RegistryStore::Write(const RegistryData& data) const {
    SafeFileOptions options;
    options.newFileMode = 0600; // the settings are the user's own
    // Written only under the lock, so the fixed name is this writer's own and
    // one left by a writer that died is cleared away.
    options.temporaryName = file_.filename().string() + ".tmp";
    return !SafeFileWriter::Replace(file_, data.Format(), options);
}

bool RegistryStore::Modify(const std::function<Change(RegistryData&)>& change) {
    if (!MakeFolder(file_.parent_path()))
        return false;
    std::filesystem::path lockPath = file_;
    lockPath += ".lock";
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        return false;
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    // Under the lock the file is what the last writer left; the lock goes with the descriptor.
    bool corrupt = false;
    RegistryData data = Read(&corrupt);
    switch (change(data)) {
    case Change::Refused:
        return false;
    case Change::None:
        return true;
    case Change::Made:
        break;
    }
    if (corrupt) {
        std::filesystem::path bad = file_;
        bad += ".bad";
        if (::rename(file_.c_str(), bad.c_str()) != 0)
            return false;
    }
    return Write(data);
}

bool RegistryStore::KeyExists(std::string_view key) {
    return Read(nullptr).KeyExists(key);
}

bool RegistryStore::CreateKey(std::string_view key, bool& created) {
    created = false;
    if (!RegistryData::ValidKeyPath(key))
        return false;
    bool added = false;
    bool ok = Modify([&](RegistryData& data) {
        if (data.KeyExists(key))
            return Change::None;
        added = data.AddKey(key);
        return added ? Change::Made : Change::Refused;
    });
    created = ok && added;
    return ok;
}

bool RegistryStore::DeleteKey(std::string_view key) {
    return Modify([&](RegistryData& data) {
        if (data.HasSubKeys(key) || !data.RemoveKey(key))
            return Change::Refused;
        return Change::Made;
    });
}

std::optional<RegistryValue> RegistryStore::GetValue(std::string_view key, std::string_view name) {
    RegistryData data = Read(nullptr);
    if (const RegistryValue* v = data.GetValue(key, name))
        return *v;
    return std::nullopt;
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    return Modify(
        [&](RegistryData& data) { return data.SetValue(key, name, value) ? Change::Made : Change::Refused; });
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) {
    return Modify(
        [&](RegistryData& data) { return data.DeleteValue(key, name) ? Change::Made : Change::Refused; });
}

} // namespace platform
