// Real KVLink.bin runs, one after the other, with one simulated product
// attached through the fake sysfs tree: the product outlives every run, as a
// real one on its own power does.

#include "testkit/files/TempFolder.h"
#include "testkit/sim/SimulatedAdapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

void EnsureApp() {
    static int argc = 1;
    static char arg0[] = "session-tests";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class KVLinkRun {
public:
    explicit KVLinkRun(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        // The start page of the programming mode keeps the link open; an
        // editor would let the product go with the exit handshake.
        process_.start(QString::fromLocal8Bit(qgetenv("KVLINK_OUT_DIR")) + "/KVLink.bin", {"-program"});
        started_ = process_.waitForStarted(5000);
    }
    ~KVLinkRun() { End(); }
    bool Started() const { return started_; }
    // Ends the run the way quitting does for the product: the port is
    // closed without an exit handshake.
    void End() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    bool started_ = false;
};

TEST(ProductSession, TheNextRunIdentifiesAProductThatTheLastRunLeftInItsSession) {
    EnsureApp();
    testkit::TempFolder home("kvsession");
    for (const char* sub : {"run", "config", "data"})
        QDir().mkpath(QString::fromStdString(home.File(sub)));
    QFile::setPermissions(QString::fromStdString(home.File("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testkit::SimOptions options;
    // A product of no known type leaves the start page in place.
    options.deviceMajor = 9;
    options.deviceMinor = 1;
    testkit::SimulatedAdapter adapter(options);
    testkit::SimulatedProduct& product = adapter.Product();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.File("run")));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File("config")));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home.File("data")));
    environment.insert("KVLINK_SYSFS_ROOT", QString::fromStdString(adapter.Sysfs().SysfsRoot()));
    environment.insert("KVLINK_DEV_ROOT", QString::fromStdString(adapter.Sysfs().DevRoot()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    {
        KVLinkRun first(environment);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(product.WaitUntil([](const auto& p) { return p.Identified(); }, 30s));
    }
    product.PcClosedPort();
    ASSERT_TRUE(product.Identified()) << "the product still counts itself in the first run's session";
    product.ClearRecords();

    KVLinkRun second(environment);
    ASSERT_TRUE(second.Started());
    // It echoes the new run's hellos until one reset starts it afresh.
    EXPECT_TRUE(product.WaitUntil([](const auto& p) { return p.ResetCount() == 1 && p.Identified(); }, 30s))
        << "hellos: " << product.HelloBytes() << ", resets: " << product.ResetCount();
    EXPECT_GT(product.HelloBytes(), 1u);
    second.End();
    EXPECT_EQ(product.ResetCount(), 1u);
}

} // namespace
