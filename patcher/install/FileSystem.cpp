/*
 * Carries out file operations inside one root folder, on paths given relative to it. A path is
 * split into plain names, the root is opened, and the folders below it are walked descriptor by
 * descriptor without following links; the last name is then handled relative to the folder
 * reached. The methods share nothing but the root path, so each call walks afresh.
 * CreateDirectories and LockFile make missing folders, while OpenForWriting and InstallCopy need
 * the target's folder to exist already.
 */
#include "patcher/install/FileSystem.h"

#include "platform/FileDescriptor.h"
#include "platform/SafeFileWriter.h"

#include <dirent.h>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

namespace Mirava::Patcher {
namespace {

namespace fs = std::filesystem;

using Fd = platform::FileDescriptor;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// A stream over a descriptor that it owns.
template <typename Base> class FdStream : public Base {
public:
    // The base is built before buffer_, so it starts without a buffer; rdbuf then attaches the
    // finished one and clears the bad state the null buffer left.
    FdStream(int fd, std::ios::openmode mode) : Base(nullptr), buffer_(fd, mode) { this->rdbuf(&buffer_); }

private:
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

// The components of a relative path; anything that could climb out or restart
// at the root is refused.
bool SplitRelative(const fs::path& relative, std::vector<std::string>& parts) {
    if (relative.empty() || relative.is_absolute())
        return false;
    for (const fs::path& part : relative) {
        std::string text = part.string();
        // An empty part comes from a trailing slash, so "a/b/" is refused while "a/b" gives the
        // names a and b. parts may already hold earlier names when this returns false.
        if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos)
            return false;
        parts.push_back(text);
    }
    return !parts.empty();
}

// Opens folder `parts[0..count)` under `root` without following links, making
// missing folders when asked.
Fd OpenFolder(const fs::path& root, const std::vector<std::string>& parts, size_t count, bool create,
              std::error_code& error) {
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) {
        error = LastError();
        return {};
    }
    for (size_t i = 0; i < count; ++i) {
        const char* name = parts[i].c_str();
        // Opening each folder relative to the one held keeps the walk in place even if a folder
        // already passed is renamed or swapped for a link.
        int next = ::openat(dir.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means something else made the name in between; the open below still decides
            // whether it is a real folder.
            if (::mkdirat(dir.Get(), name, 0777) != 0 && errno != EEXIST) {
                error = LastError();
                return {};
            }
            next = ::openat(dir.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            error = LastError();
            return {};
        }
        dir.Reset(next);
    }
    return dir;
}

// The folder holding the path's last component, and that component.
Fd OpenParent(const fs::path& root, const fs::path& relative, bool create, std::string& leaf,
              std::error_code& error) {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    leaf = parts.back();
    // For a/b/c.txt the folder a/b is opened and leaf is c.txt; a single name gives a count of 0
    // and so the root itself.
    return OpenFolder(root, parts, parts.size() - 1, create, error);
}

// The name under which InstallCopy writes the new content of `leaf`.
std::string TemporaryNameOf(const std::string& leaf) {
    return "." + leaf + ".part";
}

Fd OpenFile(const fs::path& root, const fs::path& relative, int flags, std::error_code& error) {
    std::string leaf;
    Fd dir = OpenParent(root, relative, false, leaf, error);
    if (!dir.Valid())
        return {};
    // Never waits on a FIFO put in a file's place; callers check what they opened.
    Fd file(::openat(dir.Get(), leaf.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.Valid()) {
        error = LastError();
        return file;
    }
    // O_NONBLOCK was wanted for the open alone; left on, a later read could fail with EAGAIN,
    // which InstallCopy would take for an error.
    int status = ::fcntl(file.Get(), F_GETFL);
    if (status < 0 || ::fcntl(file.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        error = LastError();
        return {};
    }
    return file;
}

// Folders nest no deeper than a manifest's paths; a deeper tree is not ours.
constexpr int kMaxFolderDepth = 64;

// Unlinks everything in the folder except its subfolders, then does the same in each of those; the
// folder tree itself stays. It stops at the first failure, so some files may be gone when it
// returns false.
bool RemoveFilesIn(int folder, int depth, std::error_code& error) {
    if (depth > kMaxFolderDepth) {
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return false;
    }
    // The listing gets a descriptor of its own; `folder` stays for unlinkat.
    int listed = ::dup(folder);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (listing == nullptr) {
        error = LastError();
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    // Names are gathered first so that removals do not disturb the listing, and so that it is
    // closed before the recursion opens others.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        (S_ISDIR(info.st_mode) ? folders : files).push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : files)
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            error = LastError();
            return false;
        }
    for (const std::string& name : folders) {
        Fd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.Valid() || !RemoveFilesIn(inner.Get(), depth + 1, error)) {
            if (!error)
                error = LastError();
            return false;
        }
    }
    return true;
}

} // namespace

FileSystem::FileSystem(std::filesystem::path root) : root_(std::move(root)) {}

std::unique_ptr<std::istream> FileSystem::OpenForReading(const std::filesystem::path& relative,
                                                         std::error_code& error) {
    error.clear();
    Fd file = OpenFile(root_, relative, O_RDONLY, error);
    if (!file.Valid())
        return nullptr;
    struct stat info {};
    // A read-only open also succeeds on a folder or a FIFO. The type is checked on the open
    // descriptor, so the name cannot come to mean another file between check and use.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    return std::make_unique<FdStream<std::istream>>(file.Release(), std::ios::in | std::ios::binary);
}

std::unique_ptr<std::iostream> FileSystem::OpenForWriting(const std::filesystem::path& relative,
                                                          std::error_code& error) {
    error.clear();
    // O_TRUNC drops old content at once, and O_RDWR lets the caller read back what it wrote. A
    // missing parent folder is an error here.
    Fd file = OpenFile(root_, relative, O_RDWR | O_CREAT | O_TRUNC, error);
    if (!file.Valid())
        return nullptr;
    return std::make_unique<FdStream<std::iostream>>(file.Release(),
                                                     std::ios::in | std::ios::out | std::ios::binary);
}

void FileSystem::CreateDirectories(const std::filesystem::path& relative, std::error_code& error) {
    error.clear();
    if (relative.empty())
        return;
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    OpenFolder(root_, parts, parts.size(), true, error);
}

void FileSystem::InstallCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                             std::error_code& error) {
    error.clear();
    Fd input = OpenFile(root_, source, O_RDONLY, error);
    if (!input.Valid())
        return;
    std::string leaf;
    Fd dir = OpenParent(root_, target, false, leaf, error);
    if (!dir.Valid())
        return;
    // One fixed temporary name per file: one left by a run that died before
    // its rename is cleared by the next run that installs the file. The
    // install lock keeps two patchers from using it at once.
    platform::SafeFileOptions options;
    options.temporaryName = TemporaryNameOf(leaf);
    platform::SafeFileWriter output(dir.Get(), leaf, options);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(input.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = LastError(); // the writer removes its temporary file
            return;
        }
        if (got == 0)
            break;
        if (!output.Write(buffer.data(), static_cast<size_t>(got)))
            break;
    }
    // Reached after a full copy and after a failed Write alike; in the second case Commit must
    // return false for the cause to reach the caller.
    if (!output.Commit())
        error = output.Error().Code();
}

// Foresees whether InstallCopy could create or replace target, without changing target itself; a
// leftover temporary file is deleted on the way. error stays clear when no obstacle was found.
void FileSystem::CheckReplaceable(const std::filesystem::path& target, std::error_code& error) {
    error.clear();
    std::vector<std::string> parts;
    if (!SplitRelative(target, parts)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    Fd dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) {
        error = LastError();
        return;
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        int next = ::openat(dir.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // The rest of the way is made when installing, starting in this folder.
            if (::faccessat(dir.Get(), ".", W_OK, AT_EACCESS) != 0)
                error = LastError();
            return;
        }
        if (next < 0) {
            error = LastError(); // a file or a link where a folder must be
            return;
        }
        dir.Reset(next);
    }
    const std::string& leaf = parts.back();
    struct stat info {};
    // A target that does not exist passes, since installing creates it; a folder, a link or a
    // special file does not.
    if (::fstatat(dir.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
        error = std::make_error_code(S_ISDIR(info.st_mode) ? std::errc::is_a_directory
                                                           : std::errc::invalid_argument);
        return;
    }
    const std::string temporary = TemporaryNameOf(leaf);
    if (::fstatat(dir.Get(), temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = std::make_error_code(std::errc::is_a_directory);
            return;
        }
        if (::unlinkat(dir.Get(), temporary.c_str(), 0) != 0) {
            error = LastError();
            return;
        }
    }
    // Replacing by rename needs write permission on the folder, not on the old file. AT_EACCESS
    // asks for the effective user, whose rights count in the real operations.
    if (::faccessat(dir.Get(), ".", W_OK, AT_EACCESS) != 0)
        error = LastError();
}

uint64_t FileSystem::FreeSpace(const std::filesystem::path& relativeFolder, std::error_code& error) {
    error.clear();
    std::vector<std::string> parts;
    // An empty or refused path is measured at the root instead. A valid path whose folder does not
    // exist gives 0 with error set.
    Fd dir = relativeFolder.empty() || !SplitRelative(relativeFolder, parts)
                 ? Fd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                 : OpenFolder(root_, parts, parts.size(), false, error);
    struct statvfs info {};
    if (!dir.Valid() || ::fstatvfs(dir.Get(), &info) != 0) {
        if (!error)
            error = LastError();
        return 0;
    }
    // f_bavail counts what unprivileged users may fill, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. The cast makes the product 64 bits wide.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// A missing file, a link or a folder gives 0, the same as an empty file, so the result alone
// cannot tell them apart.
uint64_t FileSystem::FileSize(const std::filesystem::path& relative) {
    std::string leaf;
    std::error_code error;
    Fd dir = OpenParent(root_, relative, false, leaf, error);
    struct stat info {};
    if (!dir.Valid() || ::fstatat(dir.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// True only when this call removed the name. False with error clear means it was not there; false
// with error set means the removal failed.
bool FileSystem::RemoveFile(const std::filesystem::path& relative, std::error_code& error) {
    error.clear();
    std::string leaf;
    Fd dir = OpenParent(root_, relative, false, leaf, error);
    if (!dir.Valid()) {
        if (error == std::errc::no_such_file_or_directory) {
            error.clear();
        }
        return false;
    }
    if (::unlinkat(dir.Get(), leaf.c_str(), 0) != 0) {
        if (errno != ENOENT)
            error = LastError();
        return false;
    }
    return true;
}

void FileSystem::RemoveFilesBelow(const std::filesystem::path& relativeFolder, std::error_code& error) {
    error.clear();
    std::vector<std::string> parts;
    if (!SplitRelative(relativeFolder, parts)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    Fd folder = OpenFolder(root_, parts, parts.size(), false, error);
    if (!folder.Valid()) {
        // A folder that does not exist holds no files, so this counts as success.
        if (error == std::errc::no_such_file_or_directory)
            error.clear();
        return;
    }
    RemoveFilesIn(folder.Get(), 0, error);
}

// Returns a descriptor the caller owns and must keep open for as long as the lock is wanted, since
// closing it releases the lock; -1 on failure.
int FileSystem::LockFile(const std::filesystem::path& relative, std::error_code& error) {
    error.clear();
    std::string leaf;
    Fd dir = OpenParent(root_, relative, true, leaf, error);
    if (!dir.Valid())
        return -1;
    Fd file(::openat(dir.Get(), leaf.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    // With LOCK_NB a lock held through another open of the file fails at once instead of waiting.
    // The lock lies on the open file, so a file merely left behind does not count as locked.
    if (!file.Valid() || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        error = LastError();
        return -1;
    }
    return file.Release();
}

} // namespace Mirava::Patcher
