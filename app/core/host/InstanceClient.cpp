#include "app/core/host/InstanceClient.h"

#include "app/core/host/InstanceChannel.h"
#include "platform/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until fd is ready for events or the deadline passes; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// A local socket whose listener's queue is full refuses with EAGAIN rather
// than waiting, and poll cannot tell when room appears: try again in short steps.
constexpr int kConnectRetryMs = 10;

bool Connect(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
            errno == EISCONN)
            return true;
        const int error = errno;
        if (error == EINTR)
            continue; // asking again tells how the interrupted attempt went
        if (RemainingMs(deadline) == 0)
            return false;
        if (error == EINPROGRESS || error == EALREADY) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
        } else if (error == EAGAIN) {
            ::poll(nullptr, 0, std::min(kConnectRetryMs, RemainingMs(deadline)));
        } else {
            return false; // nobody listens there
        }
    }
}

bool SendAll(int fd, const QByteArray& bytes, Clock::time_point deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n >= 0)
            sent += n;
        else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
        } else if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

bool InstanceClient::Find(const QString& documentPath) {
    if (folder_.isEmpty())
        return false;
    const QByteArray socketPath = QFile::encodeName(InstanceChannel::SocketPath(folder_));
    const std::optional<sockaddr_un> address = InstanceChannel::SocketAddress(socketPath);
    if (!address)
        return false;
    const platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.Valid() ||
        !Connect(socket.Get(), *address, Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs)))
        return false;
    // Connecting alone brings the running window to the front.
    // The running instance has its own current folder: a relative path is
    // made absolute here, where it was given.
    const QByteArray bytes =
        documentPath.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(documentPath).absoluteFilePath());
    if (!bytes.isEmpty() && uint32_t(bytes.size()) <= InstanceChannel::kMaxPathBytes) {
        QByteArray record(InstanceChannel::kHeaderBytes, '\0');
        qToLittleEndian<quint32>(InstanceChannel::kOpenDocument, record.data());
        qToLittleEndian<quint32>(quint32(bytes.size()), record.data() + 4);
        record += bytes;
        if (SendAll(socket.Get(), record, Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs)))
            WaitFor(socket.Get(), POLLIN, Clock::now() + std::chrono::milliseconds(kAcknowledgeTimeoutMs));
    }
    return true;
}

} // namespace app
