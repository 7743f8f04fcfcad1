#pragma once
// Runs the real KVLink.bin (from KVLINK_OUT_DIR) as a user starts it: its own
// runtime, settings and data folders below a scratch home, the offscreen
// platform, and the rest of the caller's environment (such as a fake device
// tree). Killed when it goes.

#include "testkit/sim/SimulatedProduct.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <sys/stat.h>

namespace testkit {

class MainProgramProcess {
public:
    // False when the folders cannot be made or the program does not start.
    bool Start(const QString& home, const QStringList& arguments) {
        for (const char* sub : {"run", "config", "data"})
            if (!QDir().mkpath(home + "/" + sub))
                return false;
        if (chmod(QFile::encodeName(home + "/run").constData(), 0700) != 0)
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", home + "/run");
        environment.insert("XDG_CONFIG_HOME", home + "/config");
        environment.insert("XDG_DATA_HOME", home + "/data");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QString::fromLocal8Bit(qgetenv("KVLINK_OUT_DIR")) + "/KVLink.bin", arguments);
        return process_.waitForStarted(5000);
    }
    ~MainProgramProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Running() const { return process_.state() == QProcess::Running; }

    // Whether the product was let go (the exit request on channel 127) within the limit.
    static bool LetsGo(const SimulatedProduct& product,
                       std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        return product.WaitUntil(
            [](const SimulatedProduct& p) {
                for (const SimPacket& packet : p.Received())
                    if (packet.channel == 127)
                        return true;
                return false;
            },
            limit);
    }

private:
    QProcess process_;
};

} // namespace testkit
