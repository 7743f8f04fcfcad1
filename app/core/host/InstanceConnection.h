#pragma once
// One later instance served by the running one: reads its record (at most
// a header and kMaxPathBytes, refusing longer ones), hands an "open a
// document" path over, acknowledges after the handler returns and closes.
// A connection that has not ended within its time is dropped. It deletes
// itself when done.

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace app {

class InstanceConnection : public QObject {
    Q_OBJECT
public:
    // fd is an accepted, non-blocking local socket.
    InstanceConnection(platform::FileDescriptor fd, int timeoutMs, QObject* parent);

    // Reads what has arrived; the connection may be gone when this returns.
    void ReadAvailable();

signals:
    void DocumentReceived(const QString& path);

private:
    // Bytes the record needs in all: its header until the header is read;
    // -1 when it announces more than may be handed over.
    qsizetype RecordSize() const;
    void Deliver();
    void Drop();

    platform::FileDescriptor fd_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray buffer_;
    qsizetype received_ = 0;
    bool complete_ = false;
};

} // namespace app
