#pragma once
// Everything the patcher does to an installation goes through this layer, with
// paths relative to the installation folder. No component of such a path is
// followed when it is a symbolic link, so no name from the server reaches
// outside the folder. Tests derive from it to inject faults.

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
    // False without an error when the file did not exist.
    virtual bool RemoveFile(const std::filesystem::path& relative, std::error_code& error);
    // Takes an exclusive lock on the file (created when missing) without waiting;
    // returns the descriptor that holds it, or -1 with `error` (EWOULDBLOCK when
    // someone else holds it).
    virtual int LockFile(const std::filesystem::path& relative, std::error_code& error);

private:
    std::filesystem::path root_;
};

} // namespace Mirava::Patcher
