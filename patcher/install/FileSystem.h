#pragma once
// Everything the patcher does to an installation goes through this layer, with
// paths relative to the installation folder. No component of such a path is
// followed when it is a symbolic link, so no name from the server reaches
// outside the folder. Tests derive from it to inject faults.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <system_error>

namespace Mirava::Patcher {

class FileSystem {
public:
    // `root` is the installation folder; it is used as given (it may itself be a link).
    explicit FileSystem(std::filesystem::path root);
    virtual ~FileSystem() = default;

    const std::filesystem::path& Root() const { return root_; }

    // A missing or unreadable file gives null and the reason in `error`.
    virtual std::unique_ptr<std::istream> OpenForReading(const std::filesystem::path& relative,
                                                         std::error_code& error);
    // A transfer's destination: created or truncated, open for reading and writing.
    virtual std::unique_ptr<std::iostream> OpenForWriting(const std::filesystem::path& relative,
                                                          std::error_code& error);
    virtual void CreateDirectories(const std::filesystem::path& relative, std::error_code& error);
    // Puts a copy of `source` in place of `target` so that `target` is at every
    // moment either the old or the complete new file: a temporary file in the
    // target's folder, fsync, rename. A replaced file keeps its mode.
    virtual void InstallCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                             std::error_code& error);
    // Whether InstallCopy can put a file at `target` without touching anything
    // else: each folder on the way is a real folder or absent (made later), the
    // target is absent or a regular file, and the folder can be written. A
    // temporary left under the copy's name (a stale one, or a link planted
    // there) is removed now, never followed. Checked for every file before the
    // first is replaced, so an install replaces all files or none.
    virtual void CheckReplaceable(const std::filesystem::path& target, std::error_code& error);
    // Bytes the user may still write in the folder's file system.
    virtual uint64_t FreeSpace(const std::filesystem::path& relativeFolder, std::error_code& error);
    // The size of a regular file; 0 when it is missing or no regular file.
    virtual uint64_t FileSize(const std::filesystem::path& relative);
    // False without an error when the file did not exist.
    virtual bool RemoveFile(const std::filesystem::path& relative, std::error_code& error);
    // Removes every file in the folder and in the folders below it, keeping
    // the folders; links are removed, never followed. A missing folder is no
    // error.
    virtual void RemoveFilesBelow(const std::filesystem::path& relativeFolder, std::error_code& error);
    // Takes an exclusive lock on the file (created when missing) without waiting;
    // returns the descriptor that holds it, or -1 with `error` (EWOULDBLOCK when
    // someone else holds it).
    virtual int LockFile(const std::filesystem::path& relative, std::error_code& error);

private:
    std::filesystem::path root_;
};

} // namespace Mirava::Patcher
