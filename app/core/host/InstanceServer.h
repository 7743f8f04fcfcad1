#pragma once
// The mark of the running main window: a local socket in the instance folder
// that later instances connect to. Each connection brings the window to the
// front (Found); a complete "open a document" record hands its path over
// (DocumentReceived) and is acknowledged after the handler returns. Records
// are bounded in size and a connection that stalls is dropped.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace kvapp {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening at the folder's socket, replacing a socket file that
    // nobody answers on; false when it cannot listen.
    bool Listen(const QString& folder);
    // Removes the mark: later instances no longer find this one.
    void Close();
    bool IsListening() const;

    // How long a connection may take to send its record.
    static constexpr int kReadTimeoutMs = 3000;

signals:
    void Found();
    void DocumentReceived(const QString& path);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer* server_;
};

} // namespace kvapp
