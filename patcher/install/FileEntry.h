#pragma once
// One file of a manifest that passed its restrictions, and where it lives locally.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Mirava::Patcher {

// The folder beside the installed files that holds the local record and the downloads.
inline constexpr const char* kSoftwareUpdatesFolder = "Software Updates";

struct FileEntry {
    std::string dir;   // local folder relative to the installation folder, "/"-separated, "" at the top
    std::string chmod; // kept, never applied
    std::string name;
    std::string hash; // lower-case hex SHA-512 of the plain content
    std::string url;  // complete download URL of the bzip2 file
    // The plain size when the manifest declares one (Size): the download stops there and the
    // free space needed is known before downloading.
    std::optional<uint64_t> size;
    int tries = 0;

    // dir/name: what the file is announced as.
    std::string RelativePath() const;
    // root/dir/name
    std::filesystem::path InstalledPath(const std::filesystem::path& root) const;
    // root/Software Updates/Download/dir/name
    std::filesystem::path DownloadPath(const std::filesystem::path& root) const;
};

// True when no existing part of root/relative below root is a symbolic link, so writing there
// cannot land outside the installation folder. relative is "/"-separated (a FileEntry's paths).
bool IsFreeOfSymlinks(const std::filesystem::path& root, const std::filesystem::path& relative);

} // namespace Mirava::Patcher
