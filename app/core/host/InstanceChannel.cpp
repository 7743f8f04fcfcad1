/*
 * Chooses the folder where instances meet, names the socket and lock inside it, and builds the
 * socket's address. Both candidate folders must pass the same ownership and mode check.
 */
#include "app/core/host/InstanceChannel.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app::InstanceChannel {

namespace {

// A real folder (no symbolic link) owned by this user with no rights for others.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    // lstat looks at a link itself, not its target, so a symbolic link fails the S_ISDIR test
    // below.
    if (lstat(path.constData(), &info) != 0)
        return false;
    // 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and fails.
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

} // namespace

QString Folder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    // The user id keeps users who share one temporary folder apart.
    const QByteArray fallback =
        QFile::encodeName(QDir::tempPath()) + "/kvlink-" + QByteArray::number(getuid());
    mkdir(fallback.constData(), 0700); // fails harmlessly when it exists; checked below
    if (IsPrivateFolder(fallback))
        return QFile::decodeName(fallback);
    return QString();
}

QString SocketPath(const QString& folder) {
    return folder + QStringLiteral("/KVLink.Application");
}

QString LockPath(const QString& folder) {
    return folder + QStringLiteral("/KVLink.lock");
}

std::optional<sockaddr_un> SocketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    // The address started zeroed and the path is shorter than sun_path, so a NUL follows the
    // copied bytes.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

} // namespace app::InstanceChannel
