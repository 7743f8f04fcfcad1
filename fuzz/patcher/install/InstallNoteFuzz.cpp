// Any install note either fails to parse or names only files inside the
// installation, outside "Software Updates", and reads back the same once
// written again.
#include "patcher/install/Manifest.h"
#include "patcher/install/PendingInstall.h"

#include <cstdlib>
#include <sstream>

namespace {

// The sizes are compared before the loop, so indexing b.files by a's count stays in range. Files
// are compared position by position, so a changed order counts as a difference.
bool Same(const Mirava::Patcher::PendingInstall& a, const Mirava::Patcher::PendingInstall& b) {
    if (a.versionHash != b.versionHash || a.startupArguments != b.startupArguments ||
        a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].RelativePath() != b.files[i].RelativePath() || a.files[i].hash != b.files[i].hash)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Mirava::Patcher;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    PendingInstall note;
    if (!ParsePendingInstall(text, note))
        return 0;
    const std::filesystem::path root = "/install/root";
    for (const FileEntry& entry : note.files) {
        // Worked out from the names alone, without touching the disk: "/install/root/bin/x" gives
        // "bin/x", while "/install/x" gives "../x".
        const std::filesystem::path relative = entry.InstalledPath(root).lexically_relative(root);
        // The empty test has to come first, because an empty path has no first part to
        // dereference.
        if (relative.empty() || *relative.begin() == ".." || IsReservedTopName(relative.begin()->string()))
            std::abort();
    }
    std::istringstream again(FormatPendingInstall(note));
    PendingInstall reread;
    if (!ParsePendingInstall(again, reread) || !Same(note, reread))
        std::abort();
    return 0;
}
