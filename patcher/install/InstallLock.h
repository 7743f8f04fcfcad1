#pragma once
// One patcher at a time per installation: an exclusive lock on a file in the
// "Software Updates" folder, held while a patcher works on the files, so that
// the program's update check and the launcher never delete or truncate each
// other's downloads. The lock goes with the process if it dies.

#include "patcher/install/FileSystem.h"

#include <system_error>

namespace Mirava::Patcher {

class InstallLock {
public:
    InstallLock() = default;
    ~InstallLock() { Release(); }
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // False with `error` when it cannot be taken (EWOULDBLOCK: another patcher holds it).
    bool Acquire(FileSystem& fileSystem, std::error_code& error);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace Mirava::Patcher
