#include "app/core/host/InstanceServer.h"

#include "app/core/base/KVDebug.h"
#include "app/core/host/InstanceChannel.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

namespace kvapp {

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
}

InstanceServer::~InstanceServer() {
    Close();
}

bool InstanceServer::Listen(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString path = InstanceChannel::SocketPath(folder);
    if (server_->listen(path))
        return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Left behind by an instance that ended without closing it: nobody
    // answered there during the search that came before.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void InstanceServer::Close() {
    if (server_->isListening())
        server_->close();
}

bool InstanceServer::IsListening() const {
    return server_->isListening();
}

void InstanceServer::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
        KVDebug::RunHandler([this] { emit Found(); });
        OnReadyRead(socket);
    }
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
