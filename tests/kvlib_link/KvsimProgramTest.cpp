// The kvsim program as other tools use it: started as a process, found
// through the fake sysfs tree, and talked to through the library's port.

#include "kvlib/LinkState.h"
#include "testkit/sysfs/FakeSysfs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvlib;
using Bytes = std::vector<uint8_t>;

// POSIX leaves this declaration to the program; posix_spawn takes it to hand this process's
// environment to kvsim.
extern char** environ;

namespace {

// Runs kvsim for the length of a test. The constructor starts it with its standard output on a
// pipe, and the destructor stops and reaps it. A failed start leaves pid_ at -1, so tests check
// Running first.
class KvsimProcess {
public:
    explicit KvsimProcess(std::vector<std::string> args) {
        // KVLINK_OUT_DIR must name the folder that holds the kvsim program. The path goes in
        // before the pointers below are taken, because inserting moves the strings they point
        // into.
        args.insert(args.begin(), std::string(std::getenv("KVLINK_OUT_DIR")) + "/kvsim");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end; it has no use for the read
        // end.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own write end, or ReadyLine would wait for ever on a program
        // that died without printing.
        close(out[1]);
        stdout_ = fdopen(out[0], "r");
    }
    // The first line the program prints: its line's slave path, once ready.
    std::string ReadyLine() {
        // fgets blocks until a line arrives and keeps its newline; an empty result means the
        // output ended first.
        char line[256] = {};
        if (!stdout_ || !fgets(line, sizeof line, stdout_))
            return {};
        return line;
    }
    ~KvsimProcess() {
        if (stdout_)
            fclose(stdout_);
        // The check matters, since kill with -1 would signal every process this user may reach.
        // Waiting afterwards leaves no zombie and ensures that kvsim is gone before the test's
        // folder is.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
};

// ReceiveFrame can return false while the answer is still on its way, so it is polled for up to
// three seconds. The steady clock keeps that span right if the system time is changed.
bool ReceiveWithin(LinkState& link, Packet& packet) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline)
        if (link.ReceiveFrame(packet))
            return true;
    return false;
}

Bytes PayloadOf(const Packet& p) {
    return Bytes(p.payload.Data(), p.payload.Data() + p.payload.Size());
}

TEST(KvsimProgram, IdentifiesAsConfiguredAndKeepsItsEeprom) {
    testkit::FakeSysfs sysfs;
    testkit::NativeAdapterSpec spec;
    spec.ttyTarget = sysfs.Root() + "/kvsim-line";
    auto nodes = sysfs.AddNativeAdapter(spec);
    sysfs.Export();
    sysfs.WriteFile("eeprom.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    KvsimProcess kvsim({"--link", spec.ttyTarget, "--hid-fifo", nodes.hidBacking, "--device", "2.1",
                        "--firmware", "3.4", "--eeprom", sysfs.Root() + "/eeprom.bin"});
    ASSERT_TRUE(kvsim.Running());
    // The ready line is awaited before the port is opened, as the simulated line may not exist
    // earlier.
    ASSERT_NE(kvsim.ReadyLine(), "");
    PortHandle port = OpenPort({PortKind::Native, nodes.hidPath, nodes.portName, 0});
    ASSERT_EQ(port.Kind(), PortKind::Native);
    LinkState link(port);

    ASSERT_TRUE(link.SendHello(125));
    Packet packet;
    ASSERT_TRUE(ReceiveWithin(link, packet));
    EXPECT_EQ(packet.channel, 0);
    // The payload begins with the configured device 2.1 and firmware 3.4.
    EXPECT_EQ(PayloadOf(packet), (Bytes{2, 1, 3, 4, 10}));

    // Bytes 2..4 rewritten; past its 8 bytes the EEPROM reads as erased.
    const Bytes write{0x02, 0x00, 0x7E, 0xAA, 0x00};
    link.QueuePacket(0xD1, write.data(), static_cast<uint32_t>(write.size()));
    ASSERT_TRUE(ReceiveWithin(link, packet));
    EXPECT_EQ(packet.channel, 0x51);
    // Address 0 and a count of 10 ask for two bytes more than the file holds, which come back as
    // 0xFF. Replies use the request's channel without its top bit: 0xD0 is answered on 0x50.
    const Bytes read{0x00, 0x00, 0x0A};
    link.QueuePacket(0xD0, read.data(), static_cast<uint32_t>(read.size()));
    ASSERT_TRUE(ReceiveWithin(link, packet));
    EXPECT_EQ(packet.channel, 0x50);
    EXPECT_EQ(PayloadOf(packet), (Bytes{1, 2, 0x7E, 0xAA, 0x00, 6, 7, 8, 0xFF, 0xFF}));
    ClosePort(port);
}

// An outside test reads the product's state from the report, which is in
// place by the time the program says it is ready.
TEST(KvsimProgram, KeepsItsStateReportFromTheStart) {
    testkit::FakeSysfs sysfs;
    sysfs.WriteFile("eeprom.bin", std::string("\x01\x02\xA0", 3));
    const std::string report = sysfs.Root() + "/state";
    KvsimProcess kvsim({"--link", sysfs.Root() + "/kvsim-line", "--device", "2.1", "--eeprom",
                        sysfs.Root() + "/eeprom.bin", "--state-report", report});
    ASSERT_TRUE(kvsim.Running());
    // Reading this line first is what guarantees that the report is there to open.
    ASSERT_NE(kvsim.ReadyLine(), "");
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    // No firmware was given on the command line, so 1.0 is the default. The EEPROM line holds an
    // offset and then the file's three bytes in hexadecimal.
    EXPECT_EQ(text.str(), "kvsim state 1\n"
                          "device 2.1\n"
                          "firmware 1.0\n"
                          "identified no\n"
                          "eeprom 0000 0102A0\n"
                          "end\n");
}

} // namespace
