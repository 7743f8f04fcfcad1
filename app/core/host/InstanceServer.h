#pragma once
// The mark of the running main window: a local socket in the instance folder
// that later instances connect to. Each connection brings the window to the
// front (Found); a complete "open a document" record hands its path over
// (DocumentReceived) and is acknowledged after the handler returns. Records
// are bounded in size and a connection that stalls is dropped.
//
// The server accepts on its own socket rather than through QLocalServer, which
// stops listening for good on the first failed accept (such as running out of
// file descriptors), after which a second start would run a second instance.
// Here a failed accept only pauses accepting for a moment, and at most
// kMaxConnections are served at once; the others wait in the listen queue.

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

namespace app {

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
    static constexpr int kMaxConnections = 16;
    // The pause after a failed accept before trying again.
    static constexpr int kAcceptRetryMs = 200;

    // Connections being served now.
    int ConnectionCount() const { return connections_; }

signals:
    void Found();
    void DocumentReceived(const QString& path);

private:
    bool Bind(const QByteArray& path);
    void AcceptPending();
    void Serve(int fd);
    void UpdateAccepting();

    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray path_;
    // The socket file this server made, so Close never removes another's.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int connections_ = 0;
    bool retryPending_ = false;
};

} // namespace app
