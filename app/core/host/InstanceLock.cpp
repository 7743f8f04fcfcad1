/*
 * Tries for an exclusive lock without waiting to learn whether another holder exists, then settles
 * on a shared lock that lasts until the destructor closes the descriptor.
 */
#include "app/core/host/InstanceLock.h"

#include "app/core/host/InstanceChannel.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

InstanceLock::InstanceLock(const QString& folder) {
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(InstanceChannel::LockPath(folder));
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // beyond this instance's life.
    fd_ = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0)
        previous_ = (errno == EWOULDBLOCK);
    // Shared from now on, so that later instances see this one.
    flock(fd_, LOCK_SH);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

} // namespace app
