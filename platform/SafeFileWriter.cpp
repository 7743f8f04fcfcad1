/*
 * Replaces a file by filling a temporary file beside it and renaming that over the target. Both
 * constructors settle a folder descriptor and a leaf name, then Begin picks the mode and creates
 * the temporary file; Write appends to it and Commit syncs, closes and renames it. Each system
 * call on the target or the temporary file goes through that one folder descriptor, so both stay
 * in the same folder even if its path changes meanwhile. Failures meet in Fail, whose stored error
 * turns later Write and Commit calls into no-ops.
 */
#include "platform/SafeFileWriter.h"
#include "platform/ProtectedPath.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Room for the unique suffix within the 255-byte limit of a name.
constexpr size_t kMaxLeafInTemporaryName = 200;

const char* StepName(SafeFileStep step) {
    switch (step) {
    case SafeFileStep::None:
        return "none";
    case SafeFileStep::ResolveLinks:
        return "resolve links";
    case SafeFileStep::ProtectedLink:
        return "protected link";
    case SafeFileStep::WriteProtected:
        return "write-protected";
    case SafeFileStep::OpenFolder:
        return "open folder";
    case SafeFileStep::CreateTemporary:
        return "create temporary file";
    case SafeFileStep::SetMode:
        return "set mode";
    case SafeFileStep::Write:
        return "write";
    case SafeFileStep::SyncFile:
        return "sync file";
    case SafeFileStep::CloseFile:
        return "close file";
    case SafeFileStep::Rename:
        return "rename";
    case SafeFileStep::SyncFolder:
        return "sync folder";
    }
    return "unknown";
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // The root keeps its slash, since cutting at position 0 would leave an empty path: "/a" gives
    // "/", "/x/y" gives "/x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string SafeFileError::Message() const {
    return std::string(StepName(step)) + ": " + Code().message();
}

SafeFileWriter::SafeFileWriter(const std::filesystem::path& target, SafeFileOptions options) {
    std::string path = target.string();
    if (path.empty() || path.back() == '/') {
        Fail(SafeFileStep::OpenFolder, path.empty() ? ENOENT : EISDIR);
        return;
    }
    ProtectedPath resolved = ResolveProtectedPath(path, options.followLinks);
    if (resolved.path.empty()) {
        // EACCES from the resolver marks a refused link; any other number counts as a failure to
        // resolve.
        Fail(resolved.number == EACCES ? SafeFileStep::ProtectedLink : SafeFileStep::ResolveLinks,
             resolved.number);
        return;
    }
    path = std::move(resolved.path);
    auto slash = path.rfind('/');
    leaf_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf_.empty()) {
        Fail(SafeFileStep::OpenFolder, path.empty() ? ENOENT : EISDIR);
        return;
    }
    ownFolder_.Reset(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!ownFolder_.Valid()) {
        Fail(SafeFileStep::OpenFolder, errno);
        return;
    }
    folder_ = ownFolder_.Get();
    Begin(options);
}

// The folder is borrowed: ownFolder_ stays empty, so the destructor does not close the caller's
// descriptor.
SafeFileWriter::SafeFileWriter(int folder, std::string leaf, SafeFileOptions options)
    : folder_(folder), leaf_(std::move(leaf)) {
    Begin(options);
}

SafeFileWriter::~SafeFileWriter() {
    // Runs before the members are destroyed, so ownFolder_ is still open for the unlink.
    RemoveTemporary();
}

void SafeFileWriter::Begin(const SafeFileOptions& options) {
    // The F_OK test comes first so that a missing target passes as a new file. AT_EACCESS checks
    // the effective user, the one whose rights a real write would use.
    if (options.refuseWriteProtected && ::faccessat(folder_, leaf_.c_str(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(folder_, leaf_.c_str(), W_OK, AT_EACCESS) != 0) {
        Fail(SafeFileStep::WriteProtected, errno);
        return;
    }
    struct stat old {};
    bool replacesFile =
        ::fstatat(folder_, leaf_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    if (!CreateTemporary(options))
        return;
    // 07777 drops the file type bits: st_mode 0100640 gives 0640. The mode is set with fchmod
    // because the umask would reduce one given to openat.
    std::optional<mode_t> mode =
        replacesFile ? std::optional<mode_t>(old.st_mode & 07777) : options.newFileMode;
    if (mode && ::fchmod(file_.Get(), *mode) != 0)
        Fail(SafeFileStep::SetMode, errno);
}

bool SafeFileWriter::CreateTemporary(const SafeFileOptions& options) {
    // O_EXCL: the file is new and ours, never one planted under the name (a
    // link or another name of some file).
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (!options.temporaryName.empty()) {
        ::unlinkat(folder_, options.temporaryName.c_str(), 0);
        file_.Reset(::openat(folder_, options.temporaryName.c_str(), kFlags, 0666));
        if (!file_.Valid())
            return Fail(SafeFileStep::CreateTemporary, errno);
        // Recorded only once the file exists, so RemoveTemporary has no name to unlink after a
        // failed creation.
        temporaryName_ = options.temporaryName;
        return true;
    }
    std::random_device random;
    const std::string stem = leaf_.substr(0, kMaxLeafInTemporaryName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        // The suffix takes 1 + 16 + 4 = 21 bytes, so the longest name is 221.
        std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
        std::string name = stem + suffix;
        file_.Reset(::openat(folder_, name.c_str(), kFlags, 0666));
        if (file_.Valid()) {
            temporaryName_ = std::move(name);
            return true;
        }
        // Only a name collision is worth another try with new random digits.
        if (errno != EEXIST)
            break;
    }
    return Fail(SafeFileStep::CreateTemporary, errno);
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (error_ || !file_.Valid())
        return false;
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(file_.Get(), next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return Fail(SafeFileStep::Write, errno);
        if (written == 0) // no progress and no reason: do not spin
            return Fail(SafeFileStep::Write, EIO);
        // After a short write, say 4 of 10 bytes, the loop goes on with the remaining 6.
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool SafeFileWriter::Commit() {
    if (error_)
        return false;
    if (renamed_)
        return true;
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(file_.Get()) != 0)
        return Fail(SafeFileStep::SyncFile, errno);
    if (int closeError = file_.Close())
        return Fail(SafeFileStep::CloseFile, closeError);
    if (::renameat(folder_, temporaryName_.c_str(), folder_, leaf_.c_str()) != 0)
        return Fail(SafeFileStep::Rename, errno);
    renamed_ = true;
    // With the name forgotten, neither a failed folder sync nor the destructor can unlink a file
    // that later takes that name.
    temporaryName_.clear();
    // The rename reaches the disk only with its folder. EINVAL: a file system
    // that cannot sync folders, where there is nothing more to do.
    if (::fsync(folder_) != 0 && errno != EINVAL)
        return Fail(SafeFileStep::SyncFolder, errno);
    return true;
}

bool SafeFileWriter::Fail(SafeFileStep step, int number) {
    // The first error is kept, as it is the cause of what follows.
    if (!error_)
        error_ = {step, number};
    RemoveTemporary();
    return false;
}

void SafeFileWriter::RemoveTemporary() {
    file_.Reset();
    if (!temporaryName_.empty())
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
}

SafeFileError SafeFileWriter::Replace(const std::filesystem::path& target, std::string_view content,
                                      SafeFileOptions options) {
    SafeFileWriter writer(target, std::move(options));
    // The result can be ignored: after a failed write Commit does nothing and Error still holds
    // the failing step.
    writer.Write(content);
    writer.Commit();
    return writer.Error();
}

} // namespace platform
