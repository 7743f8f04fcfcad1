// The kvsim program as other tools use it: started as a process, found
// through the fake sysfs tree, and talked to through the library's port.

#include "kvlib/adapters/AdapterDiscovery.h"
#include "kvlib/link/LinkState.h"
#include "testkit/sysfs/FakeSysfs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvlib;
using Bytes = std::vector<uint8_t>;

extern char** environ;

namespace {

// A program with its standard output read here; stopped with SIGTERM at the
// end unless it has ended.
class ProgramProcess {
public:
    ProgramProcess(std::string program, std::vector<std::string> args) {
        args.insert(args.begin(), std::move(program));
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        stdout_ = fdopen(out[0], "r");
    }
    // The next line the program prints (empty at the end of its output);
    // kvsim's first is its line's slave path, once ready.
    std::string ReadyLine() {
        char line[256] = {};
        if (!stdout_ || !fgets(line, sizeof line, stdout_))
            return {};
        return line;
    }
    // Sends the signal (none: only waits) and returns the wait status.
    int Stop(int signal = 0) {
        int status = -1;
        if (pid_ > 0) {
            if (signal != 0)
                kill(pid_, signal);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }
    ~ProgramProcess() {
        if (stdout_)
            fclose(stdout_);
        Stop(SIGTERM);
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
};

std::string KvsimPath() {
    return std::string(std::getenv("KVLINK_OUT_DIR")) + "/kvsim";
}

std::string TryScriptPath() {
    return std::string(std::getenv("KVLINK_SOURCE_DIR")) + "/testkit/sim/try-without-hardware";
}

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

// Says hello and returns what the product identifies itself with (empty: it
// did not, or answered on another channel first).
Bytes IdentificationAfterHello(LinkState& link) {
    Packet packet;
    if (!link.SendHello(125) || !ReceiveWithin(link, packet) || packet.channel != 0)
        return {};
    return PayloadOf(packet);
}

TEST(KvsimProgram, IdentifiesAsConfiguredAndKeepsItsEeprom) {
    testkit::FakeSysfs sysfs;
    testkit::NativeAdapterSpec spec;
    spec.ttyTarget = sysfs.Root() + "/kvsim-line";
    auto nodes = sysfs.AddNativeAdapter(spec);
    sysfs.Export();
    sysfs.WriteFile("eeprom.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    ProgramProcess kvsim(KvsimPath(), {"--link", spec.ttyTarget, "--hid-fifo", nodes.hidBacking, "--device",
                                       "2.1", "--firmware", "3.4", "--eeprom", sysfs.Root() + "/eeprom.bin"});
    ASSERT_TRUE(kvsim.Running());
    ASSERT_NE(kvsim.ReadyLine(), "");
    PortHandle port = OpenPort({PortKind::Native, nodes.hidPath, nodes.portName, 0});
    ASSERT_EQ(port.Kind(), PortKind::Native);
    LinkState link(port);
    EXPECT_EQ(IdentificationAfterHello(link), (Bytes{2, 1, 3, 4, 10}));
    Packet packet;

    // Bytes 2..4 rewritten; past its 8 bytes the EEPROM reads as erased.
    const Bytes write{0x02, 0x00, 0x7E, 0xAA, 0x00};
    link.QueuePacket(0xD1, write.data(), static_cast<uint32_t>(write.size()));
    ASSERT_TRUE(ReceiveWithin(link, packet));
    EXPECT_EQ(packet.channel, 0x51);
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
    ProgramProcess kvsim(KvsimPath(), {"--link", sysfs.Root() + "/kvsim-line", "--device", "2.1", "--eeprom",
                                       sysfs.Root() + "/eeprom.bin", "--state-report", report});
    ASSERT_TRUE(kvsim.Running());
    ASSERT_NE(kvsim.ReadyLine(), "");
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "kvsim state 1\n"
                          "device 2.1\n"
                          "firmware 1.0\n"
                          "identified no\n"
                          "eeprom 0000 0102A0\n"
                          "end\n");
}

// What a person runs to try KVLink without hardware: the script starts kvsim
// for the chosen product and prints the environment; in that environment the
// library's discovery finds the adapter and the product identifies itself;
// Ctrl-C ends both and removes the tree.
TEST(TryWithoutHardware, PrintsTheEnvironmentInWhichTheLibraryFindsTheChosenProduct) {
    ProgramProcess script(TryScriptPath(), {"relay-3.1"});
    ASSERT_TRUE(script.Running());
    std::map<std::string, std::string> exported;
    for (std::string line = script.ReadyLine(); !line.empty() && exported.size() < 2;
         line = script.ReadyLine()) {
        const std::string prefix = "  export ";
        const auto equals = line.find('=');
        if (line.rfind(prefix, 0) == 0 && equals != std::string::npos)
            exported[line.substr(prefix.size(), equals - prefix.size())] =
                line.substr(equals + 1, line.find_last_not_of('\n') - equals);
    }
    ASSERT_EQ(exported.size(), 2u);
    ASSERT_TRUE(exported.count("KVLINK_SYSFS_ROOT") && exported.count("KVLINK_DEV_ROOT"));
    const std::filesystem::path tree = std::filesystem::path(exported["KVLINK_SYSFS_ROOT"]).parent_path();

    for (const auto& [name, value] : exported)
        ::setenv(name.c_str(), value.c_str(), 1);
    DeviceList devices = BuildDeviceList(kvlib::DeviceTree::FromEnvironment());
    ASSERT_EQ(devices.size(), 1u);
    const auto& [candidate, info] = *devices.begin();
    EXPECT_EQ(candidate.kind, PortKind::Native);
    EXPECT_EQ(info.description, "KVLink");
    PortHandle port = OpenPort(candidate);
    ASSERT_EQ(port.Kind(), PortKind::Native);
    {
        LinkState link(port);
        EXPECT_EQ(IdentificationAfterHello(link), (Bytes{3, 1, 1, 0, 5}));
    }
    ClosePort(port);
    ::unsetenv("KVLINK_SYSFS_ROOT");
    ::unsetenv("KVLINK_DEV_ROOT");

    const int status = script.Stop(SIGINT);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(tree));
}

TEST(TryWithoutHardware, AnUnknownProductEndsItWithAFailure) {
    ProgramProcess script(TryScriptPath(), {"pwm-9.9"});
    ASSERT_TRUE(script.Running());
    const int status = script.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
