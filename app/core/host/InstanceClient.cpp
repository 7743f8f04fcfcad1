#include "app/core/host/InstanceClient.h"

#include "app/core/host/InstanceChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>

namespace kvapp {

bool InstanceClient::Find(const QString& documentPath) {
    if (folder_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(InstanceChannel::SocketPath(folder_));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // Connecting alone brings the running window to the front.
    // The running instance has its own current folder: a relative path is
    // made absolute here, where it was given.
    const QByteArray bytes =
        documentPath.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(documentPath).absoluteFilePath());
    if (!bytes.isEmpty() && uint32_t(bytes.size()) <= InstanceChannel::kMaxPathBytes) {
        uchar header[InstanceChannel::kHeaderBytes];
        qToLittleEndian<quint32>(InstanceChannel::kOpenDocument, header);
        qToLittleEndian<quint32>(quint32(bytes.size()), header + 4);
        socket.write(reinterpret_cast<const char*>(header), sizeof header);
        socket.write(bytes);
        if (socket.waitForBytesWritten(kWriteTimeoutMs))
            socket.waitForReadyRead(kAcknowledgeTimeoutMs);
    }
    socket.abort();
    return true;
}

} // namespace kvapp
