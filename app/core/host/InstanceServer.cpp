#include "app/core/host/InstanceServer.h"

#include "app/core/base/KVDebug.h"
#include "app/core/host/InstanceChannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvapp {

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
    Close();
}

bool InstanceServer::Bind(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return false;
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::chmod(path.constData(), 0600) == 0 && ::listen(listener_, SOMAXCONN) == 0)
        return true;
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
    if (::stat(path_.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
        ::unlink(path_.constData());
}

bool InstanceServer::IsListening() const {
    return listener_ >= 0;
}

void InstanceServer::UpdateAccepting() {
    if (notifier_)
        notifier_->setEnabled(!retryPending_ && connections_ < kMaxConnections);
}

void InstanceServer::AcceptPending() {
    while (IsListening() && connections_ < kMaxConnections) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            Serve(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        // Out of descriptors or memory: the connection waits in the queue
        // until there is room again; the server never stops listening.
        retryPending_ = true;
        QTimer::singleShot(kAcceptRetryMs, this, [this] {
            retryPending_ = false;
            UpdateAccepting();
            AcceptPending();
        });
        break;
    }
    UpdateAccepting();
}

void InstanceServer::Serve(int fd) {
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(qintptr(fd))) {
        ::close(fd);
        delete socket;
        return;
    }
    ++connections_;
    connect(socket, &QObject::destroyed, this, [this] {
        --connections_;
        UpdateAccepting();
        // Connections left waiting while the server was full.
        QTimer::singleShot(0, this, &InstanceServer::AcceptPending);
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    QTimer::singleShot(kReadTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    KVDebug::RunHandler([this] { emit Found(); });
    OnReadyRead(socket);
}

void InstanceServer::OnReadyRead(QLocalSocket* socket) {
    if (socket->property("done").toBool() || socket->bytesAvailable() < InstanceChannel::kHeaderBytes)
        return;
    uchar header[InstanceChannel::kHeaderBytes];
    socket->peek(reinterpret_cast<char*>(header), sizeof header);
    const uint32_t dwData = qFromLittleEndian<quint32>(header);
    const uint32_t length = qFromLittleEndian<quint32>(header + 4);
    if (length > InstanceChannel::kMaxPathBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < InstanceChannel::kHeaderBytes + qint64(length))
        return;
    socket->setProperty("done", true);
    socket->skip(InstanceChannel::kHeaderBytes);
    const QByteArray bytes = socket->read(length);
    if (dwData == InstanceChannel::kOpenDocument && length > 0) {
        const QString path = QFile::decodeName(bytes);
        // Opening may show boxes whose event loops can end the connection.
        QPointer<QLocalSocket> guard(socket);
        KVDebug::RunHandler([&] { emit DocumentReceived(path); });
        if (!guard)
            return;
    }
    // The sender may have given up waiting meanwhile; then nobody reads this.
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(&InstanceChannel::kAcknowledge, 1);
        socket->disconnectFromServer();
    }
}

} // namespace kvapp
