#include "app/core/host/InstanceConnection.h"

#include "app/core/host/InstanceChannel.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

InstanceConnection::InstanceConnection(platform::FileDescriptor fd, int timeoutMs, QObject* parent)
    : QObject(parent), fd_(std::move(fd)), buffer_(InstanceChannel::kHeaderBytes, '\0') {
    notifier_ = new QSocketNotifier(qintptr(fd_.Get()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceConnection::ReadAvailable);
    QTimer::singleShot(timeoutMs, this, &InstanceConnection::Drop);
}

qsizetype InstanceConnection::RecordSize() const {
    if (received_ < InstanceChannel::kHeaderBytes)
        return InstanceChannel::kHeaderBytes;
    const uint32_t length = qFromLittleEndian<quint32>(buffer_.constData() + 4);
    if (length > InstanceChannel::kMaxPathBytes)
        return -1;
    return InstanceChannel::kHeaderBytes + qsizetype(length);
}

void InstanceConnection::ReadAvailable() {
    while (!complete_ && fd_.Valid()) {
        const qsizetype wanted = RecordSize();
        if (wanted < 0)
            return Drop();
        if (received_ == wanted) {
            complete_ = true;
            return Deliver();
        }
        buffer_.resize(wanted);
        // Only the record is read: whatever follows it stays unread.
        const ssize_t n = ::read(fd_.Get(), buffer_.data() + received_, size_t(wanted - received_));
        if (n > 0)
            received_ += n;
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return Drop(); // the sender went away before its record was complete
        else if (errno != EINTR)
            return; // the rest has not arrived yet
    }
}

void InstanceConnection::Deliver() {
    notifier_->setEnabled(false);
    const uint32_t command = qFromLittleEndian<quint32>(buffer_.constData());
    if (command == InstanceChannel::kOpenDocument && received_ > InstanceChannel::kHeaderBytes) {
        const QString path = QFile::decodeName(buffer_.mid(InstanceChannel::kHeaderBytes));
        // Opening may show boxes whose event loops can drop or delete this connection.
        QPointer<InstanceConnection> guard(this);
        emit DocumentReceived(path);
        if (!guard)
            return;
    }
    // The sender may have given up waiting meanwhile: then nobody reads this,
    // and writing to its closed end must not raise SIGPIPE.
    if (fd_.Valid())
        ::send(fd_.Get(), &InstanceChannel::kAcknowledge, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop();
}

void InstanceConnection::Drop() {
    // The notifier lets go of the descriptor before it is closed.
    notifier_->setEnabled(false);
    fd_.Reset();
    deleteLater();
}

} // namespace app
