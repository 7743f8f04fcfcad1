// Real KVLink.bin processes meeting through the instance folder.

#include "app/core/host/InstanceChannel.h"
#include "app/core/host/InstanceLock.h"
#include "app/core/host/InstanceServer.h"
#include "app/core/link/KVProductList.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace app;

namespace {

// Qt keeps references to argc and argv for as long as the application lives, so they are static.
// The application is created on the first call, shared by the tests and not deleted.
QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "process-tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Gives each test its own folder tree. All processes of one test get the same environment, so they
// meet in one instance folder and keep away from the user's own settings.
class KVLinkProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        folder = root + "/run";
        QDir().mkpath(folder);
        // The mode mkpath gives depends on the umask, so the folder is set to owner-only access
        // explicitly.
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
        for (const char* sub : {"config", "data", "sys", "dev"})
            QDir().mkpath(root + "/" + sub);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", folder);
        environment.insert("XDG_CONFIG_HOME", root + "/config");
        environment.insert("XDG_DATA_HOME", root + "/data");
        // No adapter: an empty device tree.
        environment.insert("KVLINK_SYSFS_ROOT", root + "/sys");
        environment.insert("KVLINK_DEV_ROOT", root + "/dev");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // With KVLINK_OUT_DIR unset this becomes "/KVLink.bin", and the check below ends the test
        // before a process is started.
        program = QString::fromLocal8Bit(qgetenv("KVLINK_OUT_DIR")) + "/KVLink.bin";
        ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    }
    void TearDown() override {
        // Tests leave windows running on purpose. They are killed and waited for here, before the
        // members and with them the temporary folder are destroyed.
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // The returned reference stays valid when later calls grow the vector, because the vector
    // holds pointers. The environment is copied here, so a test must change it before the call.
    // Started means only that the process runs; its window may not answer yet.
    QProcess& Start(const QStringList& arguments) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        return process;
    }
    // Whether a running window answers at the instance socket.
    bool Marked() const {
        // Connecting tells a live server from a leftover socket file, which exists but refuses the
        // connection. Nothing is sent, and a probe waits at most 500 ms.
        QLocalSocket socket;
        socket.connectToServer(InstanceChannel::SocketPath(folder));
        const bool connected = socket.waitForConnected(500);
        socket.abort();
        return connected;
    }

    // Must stay ahead of root, which is initialised from it.
    testkit::TempFolder temp{"kvlink-processes"};
    const QString root = QString::fromStdString(temp.Path());
    QString folder;
    QProcessEnvironment environment;
    QString program;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(KVLinkProcesses, TheSecondHandsItsDocumentToTheFirstAndEnds) {
    QProcess& first = Start({});
    // Without this wait the two processes would race for the role of the first.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Marked(); }));

    QProcess& second = Start({root + "/My Light & More.kvlight"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(KVLinkProcesses, ARunningWindowReceivesTheSecondInstancesPath) {
    // This test is the running instance: it holds the lock and the mark.
    InstanceLock lock(folder);
    InstanceServer mark;
    ASSERT_TRUE(mark.Listen(folder));
    QStringList received;
    int found = 0;
    QObject::connect(&mark, &InstanceServer::DocumentReceived, [&](const QString& p) { received << p; });
    QObject::connect(&mark, &InstanceServer::Found, [&] { ++found; });

    // The accented letter must survive both the command line and the socket.
    const QString path = root + "/Caf\u00e9 lights.kvlight";
    QProcess& second = Start({path});
    // The server lives in this thread and needs its events processed to answer. A blocking
    // waitForFinished would leave the second process without a reply.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received, QStringList{path});
    EXPECT_EQ(found, 1);
}

TEST_F(KVLinkProcesses, TheSecondStartsAloneOnceTheFirstIsGone) {
    QProcess& first = Start({});
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return Marked(); }));
    // Killed: it leaves its socket file behind, but not its lock.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    // Makes sure the next start really meets a stale socket file.
    ASSERT_TRUE(QFile::exists(InstanceChannel::SocketPath(folder)));

    QProcess& second = Start({root + "/doc.relay"});
    // Either outcome ends the wait, so a second process that quits fails at the next check instead
    // of running into the timeout. The first is dead, so an answer can only come from the second.
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return Marked() || second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.state(), QProcess::Running);

    // Now it is the one that later instances find.
    QProcess& third = Start({root + "/other.relay"});
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(second.state(), QProcess::Running);
}

TEST_F(KVLinkProcesses, RegisterWritesTheAssociationsAndEndsWithoutADisplay) {
    // With no platform and no display named, a start that needs a window system would fail, so
    // exit code 0 shows that registering does without one.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    QProcess& process = Start({"-REGISTER"}); // no display needed
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(InstanceChannel::SocketPath(folder))); // never marked a window
    QFile store(root + "/config/KVLink/registry");
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray text = store.readAll();
    EXPECT_TRUE(text.contains(".kvlight")) << text.toStdString();
    EXPECT_TRUE(text.contains(".relay"));
    // Only a build that admits the Tressel's vendor prefix registers its documents.
    EXPECT_EQ(text.contains(".Tressel"), KVProductList::BuildVendors().contains(QStringLiteral("NQ")));
}

} // namespace
