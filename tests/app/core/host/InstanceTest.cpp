// The search for a running instance (virtual time) and the hand-over over the
// real local socket between two threads of this process.

#include "app/core/host/InstanceChannel.h"
#include "app/core/host/InstanceClient.h"
#include "app/core/host/InstanceLock.h"
#include "app/core/host/InstanceServer.h"
#include "app/core/host/SingleInstance.h"
#include "platform/Clock.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace app;

namespace {

// How long the socket tests serve the event loop for a hand-over before they fail.
constexpr int kServeLimitMs = 20000;

QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "instance-tests";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Finds or misses as scripted; after the script it keeps its last answer.
class ScriptedFinder : public IInstanceFinder {
public:
    explicit ScriptedFinder(std::deque<bool> answers) : answers_(std::move(answers)) {}
    bool Find(const QString& path) override {
        paths.push_back(path);
        if (answers_.size() > 1) {
            const bool answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return answers_.front();
    }
    std::vector<QString> paths;

private:
    std::deque<bool> answers_;
};

struct SearchCase {
    const char* name;
    std::deque<bool> finds; // the last one repeats
    QString path;
    InstanceOutcome outcome;
    size_t tries;
};

TEST(SingleInstance, FindsAndMissesShareOneCounter) {
    const SearchCase cases[] = {
        {"found with a path: handed over at once", {true}, "/a/doc.kvlight", InstanceOutcome::HandedOver, 1},
        {"found without a path: ends after the eleventh find",
         {true},
         "",
         InstanceOutcome::EndAfterFinds,
         11},
        {"never found: starts alone after the eleventh miss", {false}, "", InstanceOutcome::StartAlone, 11},
        {"never found with a path: starts alone too",
         {false},
         "/a/doc.kvlight",
         InstanceOutcome::StartAlone,
         11},
        // Three finds push the counter up: fourteen misses bring it below -10.
        {"a window that goes away prolongs the wait",
         {true, true, true, false},
         "",
         InstanceOutcome::StartAlone,
         17},
        // Misses pull it down: the finds that follow need longer to pass 10.
        {"a window that appears late", {false, false, true}, "", InstanceOutcome::EndAfterFinds, 15},
        {"a window that appears with a path", {false, false, true}, "/d", InstanceOutcome::HandedOver, 3},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFinder finder(c.finds);
        testkit::ManualClock clock(0);
        EXPECT_EQ(SingleInstance::Search(finder, clock, c.path), c.outcome);
        EXPECT_EQ(finder.paths.size(), c.tries);
        const uint32_t waited =
            c.outcome == InstanceOutcome::HandedOver ? (c.tries - 1) * 500 : c.tries * 500;
        EXPECT_EQ(clock.Milliseconds(), waited);
    }
}

// A private instance folder for one test.
class InstanceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
        folder = QString::fromStdString(dir.Path());
    }
    // Runs body on a thread (as another instance would run) while this thread
    // serves the socket, until body ends.
    template <typename F> void FromOtherInstance(F body) {
        std::atomic<bool> done{false};
        std::thread other([&] {
            body();
            done = true;
        });
        testkit::ProcessEventsUntil([&] { return done.load(); }, kServeLimitMs);
        other.join();
        QCoreApplication::processEvents();
    }
    testkit::TempFolder dir{"kvinstance"};
    QString folder;
};

TEST_F(InstanceFolder, HandsOverTheDocumentPathAndAcknowledgesIt) {
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    QStringList received;
    int found = 0;
    QObject::connect(&server, &InstanceServer::DocumentReceived, [&](const QString& p) { received << p; });
    QObject::connect(&server, &InstanceServer::Found, [&] { ++found; });

    const QString path = QStringLiteral("/home/user/Documents/Sm\u00f6rg\u00e5s & co.kvlight");
    bool foundIt = false;
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(path); });
    EXPECT_TRUE(foundIt);
    EXPECT_EQ(received, QStringList{path});
    EXPECT_EQ(found, 1);

    // Without a path the connection only brings the window to the front.
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(QString()); });
    EXPECT_TRUE(foundIt);
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(found, 2);

    // A relative path names a file in this instance's current folder.
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find("docs/a.relay"); });
    EXPECT_EQ(received.last(), QDir::currentPath() + "/docs/a.relay");

    // Once the mark is removed nobody is found.
    server.Close();
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(path); });
    EXPECT_FALSE(foundIt);
}

// Raw records as another program might send them.
QByteArray Record(uint32_t dwData, uint32_t length, const QByteArray& bytes) {
    QByteArray record(8, '\0');
    qToLittleEndian<quint32>(dwData, record.data());
    qToLittleEndian<quint32>(length, record.data() + 4);
    return record + bytes;
}

TEST_F(InstanceFolder, TakesOnlyTheOpenRecordWithinItsBounds) {
    struct RawCase {
        const char* name;
        QByteArray record;
        QStringList opened;
        bool acknowledged;
    };
    const QByteArray tooLong(InstanceChannel::kMaxPathBytes + 1, 'a');
    const RawCase cases[] = {
        {"open record", Record(100, 6, "/a/b.x"), {"/a/b.x"}, true},
        {"another command is ignored", Record(7, 6, "/a/b.x"), {}, true},
        {"an empty path is ignored", Record(100, 0, ""), {}, true},
        {"a length beyond the bound is refused before reading",
         Record(100, tooLong.size(), tooLong),
         {},
         false},
        {"a huge announced length is refused", Record(100, 0xFFFFFFF0u, "x"), {}, false},
    };
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList opened;
        auto connection = QObject::connect(&server, &InstanceServer::DocumentReceived,
                                           [&](const QString& p) { opened << p; });
        QByteArray answer;
        FromOtherInstance([&] {
            QLocalSocket socket;
            socket.connectToServer(InstanceChannel::SocketPath(folder));
            ASSERT_TRUE(socket.waitForConnected(2000));
            socket.write(c.record);
            socket.waitForBytesWritten(2000);
            if (socket.waitForReadyRead(5000))
                answer = socket.readAll();
        });
        QObject::disconnect(connection);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(answer, c.acknowledged ? QByteArray(1, InstanceChannel::kAcknowledge) : QByteArray());
    }
}

TEST_F(InstanceFolder, ReplacesASocketLeftBehindByAnInstanceThatDied) {
    {
        InstanceServer dead;
        ASSERT_TRUE(dead.Listen(folder));
        // Leave the socket file behind as a killed process does.
        QFile(InstanceChannel::SocketPath(folder)).rename(folder + "/kept");
    }
    QFile(folder + "/kept").rename(InstanceChannel::SocketPath(folder));
    ASSERT_TRUE(QFile::exists(InstanceChannel::SocketPath(folder)));
    bool foundIt = true;
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(QString()); });
    EXPECT_FALSE(foundIt); // nobody answers there: a miss

    InstanceServer server;
    EXPECT_TRUE(server.Listen(folder));
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(QString()); });
    EXPECT_TRUE(foundIt);
}

// Raw connections to the instance socket, made without Qt.
int ConnectRaw(const QString& folder) {
    const std::optional<sockaddr_un> address =
        InstanceChannel::SocketAddress(QFile::encodeName(InstanceChannel::SocketPath(folder)));
    int fd = address ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

int OpenDescriptors() {
    return int(
        QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// Before, the first accept that failed for want of a descriptor closed the
// server for good, and the next start ran as a second instance.
TEST_F(InstanceFolder, KeepsListeningWhenDescriptorsRunOut) {
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    int found = 0;
    QObject::connect(&server, &InstanceServer::Found, [&] { ++found; });

    const int waiting = ConnectRaw(folder); // queued, not yet accepted
    ASSERT_GE(waiting, 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(OpenDescriptors() + 32);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    testkit::ProcessEventsFor(200);
    const bool listeningWhileExhausted = server.IsListening();
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(listeningWhileExhausted);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return found == 1; }, kServeLimitMs))
        << "the queued connection is served once there is room";
    ::close(waiting);
    bool foundIt = false;
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(QString()); });
    EXPECT_TRUE(foundIt);
}

// A running instance too busy to accept: once its queue is full a later one
// gives up after its short connect wait instead of hanging on it.
TEST_F(InstanceFolder, AFullQueueIsAMiss) {
    const std::optional<sockaddr_un> address =
        InstanceChannel::SocketAddress(QFile::encodeName(InstanceChannel::SocketPath(folder)));
    ASSERT_TRUE(address);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    const int queued = ConnectRaw(folder); // fills the queue of one
    ASSERT_GE(queued, 0);
    EXPECT_FALSE(InstanceClient(folder).Find("/a/b.relay"));
    ::close(queued);
    ::close(listener);
}

// The socket's path has to fit the address with its closing NUL: the longest
// that does is served and found, one byte more is neither, never a cut name.
TEST_F(InstanceFolder, UsesASocketPathOnlyWhenItFitsTheAddress) {
    const int room = int(sizeof(sockaddr_un::sun_path));
    const int fixed = int(QFile::encodeName(InstanceChannel::SocketPath(folder + "/")).size());
    for (const int extra : {0, 1}) {
        const bool fits = extra == 0;
        SCOPED_TRACE(fits ? "fits" : "one byte too long");
        const int nameLength = room - 1 + extra - fixed;
        ASSERT_GT(nameLength, 0) << "the temporary folder leaves no room";
        const QString inner = folder + "/" + QString(nameLength, QChar(fits ? 'a' : 'b'));
        ASSERT_TRUE(QDir().mkdir(inner));
        InstanceServer server;
        EXPECT_EQ(server.Listen(inner), fits);
        bool foundIt = !fits;
        FromOtherInstance([&] { foundIt = InstanceClient(inner).Find(QString()); });
        EXPECT_EQ(foundIt, fits);
    }
}

// A crowd of connections that send nothing takes no more than a bounded
// number of descriptors, and the server still answers once they are gone.
TEST_F(InstanceFolder, ServesABoundedNumberOfConnectionsAtOnce) {
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    const int before = OpenDescriptors();
    std::vector<int> crowd;
    for (int i = 0; i < 100; ++i) {
        int fd = ConnectRaw(folder);
        if (fd < 0)
            break; // the listen queue is full
        crowd.push_back(fd);
    }
    ASSERT_GT(crowd.size(), size_t(InstanceServer::kMaxConnections));
    EXPECT_TRUE(testkit::ProcessEventsUntil(
        [&] { return server.ConnectionCount() == InstanceServer::kMaxConnections; }, kServeLimitMs));
    testkit::ProcessEventsFor(200);
    EXPECT_EQ(server.ConnectionCount(), InstanceServer::kMaxConnections);
    EXPECT_LE(OpenDescriptors() - before, int(crowd.size()) + InstanceServer::kMaxConnections + 4);
    for (int fd : crowd)
        ::close(fd);
    EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return server.ConnectionCount() == 0; }, kServeLimitMs));
    bool foundIt = false;
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find("/a/b.relay"); });
    EXPECT_TRUE(foundIt);
    EXPECT_TRUE(server.IsListening());
}

// Whether the acknowledgement arrives on a raw connection (waits a bounded time).
bool Acknowledged(int fd) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, 5000) == 1 && ::read(fd, &byte, 1) == 1 && byte == InstanceChannel::kAcknowledge;
}

// A record may reach the server in any number of reads.
TEST_F(InstanceFolder, PutsARecordTogetherFromPieces) {
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    const QByteArray record = Record(100, 8, "/a/b.kvx");
    const std::vector<std::vector<int>> splits = {
        {1}, {4, 5}, {8}, {9, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
    for (const std::vector<int>& cuts : splits) {
        SCOPED_TRACE(::testing::PrintToString(cuts));
        QStringList opened;
        auto connection = QObject::connect(&server, &InstanceServer::DocumentReceived,
                                           [&](const QString& p) { opened << p; });
        const int fd = ConnectRaw(folder);
        ASSERT_GE(fd, 0);
        int from = 0;
        for (int cut : cuts) {
            ASSERT_EQ(::send(fd, record.constData() + from, size_t(cut - from), MSG_NOSIGNAL), cut - from);
            from = cut;
            testkit::ProcessEventsFor(50);
            EXPECT_TRUE(opened.isEmpty()) << "handed over before the record was complete";
        }
        ASSERT_EQ(::send(fd, record.constData() + from, size_t(record.size() - from), MSG_NOSIGNAL),
                  record.size() - from);
        EXPECT_TRUE(testkit::ProcessEventsUntil([&] { return !opened.isEmpty(); }, kServeLimitMs));
        EXPECT_EQ(opened, QStringList{"/a/b.kvx"});
        EXPECT_TRUE(Acknowledged(fd));
        ::close(fd);
        QObject::disconnect(connection);
    }
}

// Opening a document may show a box whose event loop outlasts the connection:
// a sender that hung up meanwhile, or the connection dropped at its time limit,
// is no reason to crash or to die of SIGPIPE.
TEST_F(InstanceFolder, SurvivesConnectionsThatEndWhileTheHandlerRuns) {
    InstanceServer server;
    ASSERT_TRUE(server.Listen(folder));
    QStringList opened;
    bool waitForDrop = false;
    bool droppedInHandler = false;
    QObject::connect(&server, &InstanceServer::DocumentReceived, [&](const QString& p) {
        opened << p;
        // A box: its own event loop, here until the connection is gone.
        QEventLoop box;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!waitForDrop || server.ConnectionCount() == 0)
                box.quit();
        });
        check.start(10);
        QTimer::singleShot(20000, &box, &QEventLoop::quit);
        testkit::ProcessEventsFor(50);
        box.exec();
        droppedInHandler = server.ConnectionCount() == 0;
    });

    // The sender hangs up right after its record.
    int fd = ConnectRaw(folder);
    ASSERT_GE(fd, 0);
    const QByteArray record = Record(100, 6, "/a/b.x");
    ASSERT_EQ(::send(fd, record.constData(), size_t(record.size()), MSG_NOSIGNAL), record.size());
    ::close(fd);
    EXPECT_TRUE(testkit::ProcessEventsUntil(
        [&] { return opened.size() == 1 && server.ConnectionCount() == 0; }, kServeLimitMs));

    // The box stays open past the connection's time limit.
    waitForDrop = true;
    fd = ConnectRaw(folder);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, record.constData(), size_t(record.size()), MSG_NOSIGNAL), record.size());
    EXPECT_TRUE(testkit::ProcessEventsUntil(
        [&] { return opened.size() == 2 && server.ConnectionCount() == 0; }, kServeLimitMs));
    EXPECT_TRUE(droppedInHandler);
    EXPECT_FALSE(Acknowledged(fd)) << "a dropped connection is closed unanswered";
    ::close(fd);

    bool foundIt = false;
    FromOtherInstance([&] { foundIt = InstanceClient(folder).Find(QString()); });
    EXPECT_TRUE(foundIt);
}

TEST_F(InstanceFolder, TheLockTellsWhetherAnotherInstanceRuns) {
    auto first = std::make_unique<InstanceLock>(folder);
    EXPECT_FALSE(first->PreviousInstance());
    {
        InstanceLock second(folder);
        EXPECT_TRUE(second.PreviousInstance());
    }
    first.reset();
    InstanceLock later(folder); // nobody runs any more
    EXPECT_FALSE(later.PreviousInstance());
    // Without a folder no instance is ever seen.
    EXPECT_FALSE(InstanceLock(QString()).PreviousInstance());
}

TEST(InstanceChannelFolder, UsesOnlyAPrivateRuntimeFolder) {
    const testkit::TempFolder temp{"kvruntime"};
    const QString dir = QString::fromStdString(temp.Path());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(chmod(temp.Path().c_str(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", temp.Path().c_str());
    EXPECT_EQ(InstanceChannel::Folder(), dir);
    // A folder others may enter is not used: the private fallback is.
    ASSERT_EQ(chmod(temp.Path().c_str(), 0755), 0);
    const QString fallback = InstanceChannel::Folder();
    EXPECT_NE(fallback, dir);
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
