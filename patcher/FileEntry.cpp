/*
 * Derives a file's installed and download locations from one relative path.
 */
#include "patcher/FileEntry.h"

namespace Mirava::Patcher {

std::string FileEntry::RelativePath() const {
    // An empty dir must not give "/name": as an absolute path it would replace root in the joins
    // below.
    return dir.empty() ? name : dir + "/" + name;
}

std::filesystem::path FileEntry::InstalledPath(const std::filesystem::path& root) const {
    return root / RelativePath();
}

std::filesystem::path FileEntry::DownloadPath(const std::filesystem::path& root) const {
    return root / kSoftwareUpdatesFolder / "Download" / RelativePath();
}

} // namespace Mirava::Patcher
