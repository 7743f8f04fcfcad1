#pragma once
// The one way a file is replaced (documents, settings, installed files and the
// installation record): the new content goes to a temporary file in the
// target's folder, every write is checked, the file is synced and closed, then
// renamed over the target and the folder synced. Until the rename the target
// is untouched, so any failure leaves the old file byte for byte, and the
// temporary file is removed. The caller learns the step and errno that failed.
//
//     SafeFileWriter writer(path, options);
//     writer.Write(a); writer.Write(b);
//     if (!writer.Commit()) report(writer.Error());

#include "platform/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace platform {

enum class SafeFileStep {
    None,
    ResolveLinks,    // the target's symbolic links go round in a circle or too deep
    ProtectedLink,   // a link another user planted in a shared sticky folder (EACCES)
    WriteProtected,  // the target exists and may not be written
    OpenFolder,      // the target's folder cannot be opened
    CreateTemporary, // the temporary file cannot be created
    SetMode,         // the temporary file cannot take the target's mode
    Write,
    SyncFile,
    CloseFile,
    Rename,
    SyncFolder, // the only step that fails after the new content is in place
};

struct SafeFileError {
    SafeFileStep step = SafeFileStep::None;
    int number = 0; // errno

    explicit operator bool() const { return step != SafeFileStep::None; }
    std::error_code Code() const { return {number, std::generic_category()}; }
    // "write: File too large"
    std::string Message() const;
};

struct SafeFileOptions {
    // The exact mode of a file that did not exist; without it 0666 less the
    // umask. An existing regular file always keeps its own mode.
    std::optional<mode_t> newFileMode;
    // Replace the file the target's symbolic links lead to, so the links stay
    // links; otherwise a link at the target is itself replaced. A link is
    // followed only where the kernel's protected-links rule would follow it,
    // and so is every folder link on the path, whatever this option says.
    bool followLinks = false;
    // Refuse a target the caller may not write, as writing into it in place
    // would: a rename would get round its protection.
    bool refuseWriteProtected = false;
    // A fixed temporary name, for callers whose lock makes the name theirs:
    // a file of that name left by a run that died is removed first, so crashes
    // leave no growing debris. Empty: a new unique name each time.
    std::string temporaryName;
};

class SafeFileWriter {
public:
    // Replaces `target`; its folder is opened by path.
    explicit SafeFileWriter(const std::filesystem::path& target, SafeFileOptions options = {});
    // Replaces `leaf` inside the open folder `folder`, which the caller keeps
    // open until the writer is gone. followLinks does not apply here.
    SafeFileWriter(int folder, std::string leaf, SafeFileOptions options = {});
    // Removes the temporary file unless Commit() renamed it.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Writes all of data, retrying short and interrupted writes. After any
    // failure it does nothing and returns false.
    bool Write(const void* data, size_t size);
    bool Write(std::string_view data) { return Write(data.data(), data.size()); }
    // Syncs, closes and renames over the target, then syncs the folder.
    bool Commit();

    bool Ok() const { return !error_; }
    const SafeFileError& Error() const { return error_; }
    // The temporary file's name in the target's folder (empty before it exists).
    const std::string& TemporaryName() const { return temporaryName_; }

    // The whole replacement for content held in memory.
    static SafeFileError Replace(const std::filesystem::path& target, std::string_view content,
                                 SafeFileOptions options = {});

private:
    void Begin(const SafeFileOptions& options);
    bool CreateTemporary(const SafeFileOptions& options);
    bool Fail(SafeFileStep step, int number);
    void RemoveTemporary();

    FileDescriptor ownFolder_;
    int folder_ = -1;
    std::string leaf_;
    std::string temporaryName_;
    FileDescriptor file_;
    bool renamed_ = false;
    SafeFileError error_;
};

} // namespace platform
