/*
 * Keeps the descriptor of one lock file taken through FileSystem; acquiring while held succeeds at
 * once, and a second release does nothing.
 */
#include "patcher/install/InstallLock.h"

#include <unistd.h>

namespace Mirava::Patcher {

bool InstallLock::Acquire(FileSystem& fileSystem, std::error_code& error) {
    if (Held())
        return true;
    fd_ = fileSystem.LockFile(std::filesystem::path("Software Updates") / "Patcher.lock", error);
    return Held();
}

void InstallLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace Mirava::Patcher
