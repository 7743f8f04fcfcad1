/*
 * Listens on a local stream socket and turns accepted connections into signals. Listen binds the
 * path and creates a notifier, which calls AcceptPending from the event loop; that accepts until
 * the queue is empty, the connection limit is reached or accept fails, and gives each descriptor
 * to Serve. UpdateAccepting derives the notifier's state from the connection count and the retry
 * flag, so it must follow a change to either.
 */
#include "app/core/host/InstanceServer.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/host/InstanceChannel.h"
#include "app/core/host/InstanceConnection.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
    Close();
}

bool InstanceServer::Bind(const QByteArray& path) {
    const std::optional<sockaddr_un> address = InstanceChannel::SocketAddress(path);
    if (!address) {
        errno = ENAMETOOLONG; // Listen decides on errno: never a stale one
        return false;
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return false;
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
        ::chmod(path.constData(), 0600) == 0 && ::listen(listener_, SOMAXCONN) == 0)
        return true;
    // close may overwrite errno, and Listen needs the first failure's value to tell EADDRINUSE,
    // which it can clear, from the rest.
    const int error = errno;
    ::close(listener_);
    listener_ = -1;
    errno = error;
    return false;
}

bool InstanceServer::Listen(const QString& folder) {
    if (folder.isEmpty() || IsListening())
        return false;
    const QByteArray path = QFile::encodeName(InstanceChannel::SocketPath(folder));
    if (!Bind(path)) {
        if (errno != EADDRINUSE)
            return false;
        // Left behind by an instance that ended without closing it: nobody
        // answered there during the search that came before.
        ::unlink(path.constData());
        if (!Bind(path))
            return false;
    }
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    path_ = path;
    notifier_ = new QSocketNotifier(qintptr(listener_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::AcceptPending);
    return true;
}

void InstanceServer::Close() {
    if (!IsListening())
        return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    struct stat info {};
    // The path may by now name a socket that a later instance made, so it is removed only if
    // device and inode still match.
    if (::stat(path_.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
        ::unlink(path_.constData());
}

bool InstanceServer::IsListening() const {
    return listener_ >= 0;
}

void InstanceServer::UpdateAccepting() {
    // The notifier would fire over and over while a connection waits that is not being accepted,
    // so it is off during the retry pause and at the limit.
    if (notifier_)
        notifier_->setEnabled(!retryPending_ && connections_ < kMaxConnections);
}

void InstanceServer::AcceptPending() {
    // IsListening is asked on each pass because a Found handler, run inside Serve, may call Close.
    while (IsListening() && connections_ < kMaxConnections) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Serve(fd);
            continue;
        }
        // Neither error concerns the listening socket: the call was interrupted, or one waiting
        // client gave up, so the next accept may succeed.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // Out of descriptors or memory: the connection waits in the queue
        // until there is room again; the server never stops listening.
        retryPending_ = true;
        QTimer::singleShot(kAcceptRetryMs, this, [this] {
            // The flag is cleared first so that the notifier can be enabled again; another failure
            // in AcceptPending sets it anew and starts the next pause.
            retryPending_ = false;
            UpdateAccepting();
            AcceptPending();
        });
        break;
    }
    UpdateAccepting();
}

void InstanceServer::Serve(int fd) {
    auto* connection = new InstanceConnection(platform::FileDescriptor(fd), kReadTimeoutMs, this);
    ++connections_;
    // The count drops when the connection object is destroyed, however it ended. Accepting resumes
    // from the event loop, not from inside that destruction.
    connect(connection, &QObject::destroyed, this, [this] {
        --connections_;
        UpdateAccepting();
        // Connections left waiting while the server was full.
        QTimer::singleShot(0, this, &InstanceServer::AcceptPending);
    });
    GuardedConnect(connection, &InstanceConnection::DocumentReceived, this,
                   [this](const QString& path) { emit DocumentReceived(path); });
    // A Found handler may run long enough for the connection to be destroyed; the guard is then
    // null and the read is skipped.
    QPointer<InstanceConnection> guard(connection);
    KVDebug::RunHandler([this] { emit Found(); });
    // The record may have come with the connection.
    if (guard)
        guard->ReadAvailable();
}

} // namespace app
