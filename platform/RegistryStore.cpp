#include "platform/RegistryStore.h"

#include "platform/FileDescriptor.h"
#include "platform/SafeFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

enum class ReadResult { Done, Failed, TooLarge };

// Reads the whole file into out, never more than limit bytes.
ReadResult ReadAll(int fd, size_t limit, std::string& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::Failed;
        if (n == 0)
            return ReadResult::Done;
        if (out.size() + static_cast<size_t>(n) > limit)
            return ReadResult::TooLarge;
        out.append(buf, static_cast<size_t>(n));
    }
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Opens the lock file, replacing anything but a regular file planted under its
// name (a symbolic link is never followed, so nothing is created or written
// where it points). The lock is never removed otherwise: others may hold it.
FileDescriptor OpenLock(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileDescriptor fd(
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        struct stat st {};
        if (fd.Valid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode))
            return fd;
        if (!fd.Valid() && errno != ELOOP)
            return {};
        if (::unlink(path.c_str()) != 0)
            return {};
    }
    return {};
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

bool RegistryStore::Identity::operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

const RegistryData& RegistryStore::Read(bool* corrupt) {
    // Non-blocking: a FIFO or device put in the file's place must not hang the
    // program; what is not a regular file is never read.
    FileDescriptor fd(::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) {
        cachedFrom_.reset();
        cached_ = {};
        cachedCorrupt_ = false;
        return cached_;
    }
    Identity identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    if (!cachedFrom_ || !(*cachedFrom_ == identity)) {
        cachedFrom_.reset();
        cached_ = {};
        cachedCorrupt_ = !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize;
        std::string text;
        if (!cachedCorrupt_) {
            ReadResult result = ReadAll(fd.Get(), kMaxFileSize, text);
            if (result == ReadResult::Failed)
                return cached_; // unreadable reads as empty, as a missing file does
            cachedCorrupt_ = result == ReadResult::TooLarge;
            if (cachedCorrupt_)
                text.clear();
        }
        if (!cachedCorrupt_ && !text.empty()) {
            if (auto data = RegistryData::Parse(text))
                cached_ = std::move(*data);
            else
                cachedCorrupt_ = true;
        }
        cachedFrom_ = identity;
    }
    if (corrupt && cachedCorrupt_)
        *corrupt = true;
    return cached_;
}

bool RegistryStore::Write(const RegistryData& data) {
    SafeFileOptions options;
    options.newFileMode = 0600; // the settings are the user's own
    // Written only under the lock, so the fixed name is this writer's own and
    // one left by a writer that died is cleared away (never followed: the
    // temporary file is created exclusively).
    options.temporaryName = file_.filename().string() + ".tmp";
    return !SafeFileWriter::Replace(file_, data.Format(), options);
}

bool RegistryStore::MoveCorruptAside() const {
    // The first free name keeps every earlier copy; when all are taken the
    // last one gives way, so the oldest copies survive.
    std::filesystem::path bad;
    for (int n = 0; n < kBadCopies; ++n) {
        bad = file_;
        bad += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        struct stat st {};
        if (::lstat(bad.c_str(), &st) != 0 && errno == ENOENT)
            break;
    }
    return ::rename(file_.c_str(), bad.c_str()) == 0;
}

bool RegistryStore::Modify(const std::function<Change(RegistryData&)>& change) {
    if (!MakeFolder(file_.parent_path()))
        return false;
    std::filesystem::path lockPath = file_;
    lockPath += ".lock";
    FileDescriptor lock = OpenLock(lockPath);
    if (!lock.Valid())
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
    if (corrupt && !MoveCorruptAside())
        return false;
    cachedFrom_.reset();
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
    if (const RegistryValue* v = Read(nullptr).GetValue(key, name))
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
