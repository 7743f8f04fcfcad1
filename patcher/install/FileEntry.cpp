/*
 * Derives a listed file's local paths and tests whether symbolic links lie on a path below the
 * root.
 */
#include "patcher/install/FileEntry.h"

namespace Mirava::Patcher {

std::string FileEntry::RelativePath() const {
    // With an empty dir, "/" + name would be absolute, and root / path would then discard root.
    return dir.empty() ? name : dir + "/" + name;
}

std::filesystem::path FileEntry::InstalledPath(const std::filesystem::path& root) const {
    return root / RelativePath();
}

std::filesystem::path FileEntry::DownloadPath(const std::filesystem::path& root) const {
    return root / kSoftwareUpdatesFolder / "Download" / RelativePath();
}

bool IsFreeOfSymlinks(const std::filesystem::path& root, const std::filesystem::path& relative) {
    std::filesystem::path walked = root;
    for (const auto& part : relative) {
        walked /= part;
        std::error_code error;
        auto status = std::filesystem::symlink_status(walked, error);
        // Comes before the error test, because a missing path can also set error.
        if (status.type() == std::filesystem::file_type::not_found)
            return true; // nothing further exists, so nothing further is a link
        if (error || status.type() == std::filesystem::file_type::symlink)
            return false;
    }
    return true;
}

} // namespace Mirava::Patcher
