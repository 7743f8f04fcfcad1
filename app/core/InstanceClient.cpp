/*
 * Looks for a running instance by connecting to a local socket whose path comes from the folder,
 * then sends at most one message made of a header and the encoded document path. The return value
 * reports the connection alone, so it is true even when the path was not sent or acknowledged.
 */
#include "app/core/InstanceClient.h"

#include "app/core/InstanceChannel.h"

#include <QFile>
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
    const QByteArray bytes = QFile::encodeName(documentPath);
    // An empty or oversized path is not sent, yet the instance still counts as found.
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
