// kvsim: a simulated product on a pseudo-terminal, for trying the suite
// without hardware. Prints the slave path (the adapter's serial node) and
// runs until interrupted.
//
//   kvsim [--link PATH] [--hid-fifo PATH] [--device MAJ.MIN] [--firmware MAJ.MIN]
//         [--eeprom FILE] [--paced] [--no-identify]
//         [--fault silent|delayed:MS|duplicated|corrupted|short|hangup]
//         [--state-report FILE] [--tressel]
// --tressel adds the Tressel controller's programs and setting (TresselHandler)
// and, unless --device says otherwise, identifies as device 100.1.
// --eeprom takes the EEPROM's contents from a file (at most 64 KiB).
// --state-report keeps the product's state (identity, EEPROM) in FILE,
// replaced whole after every change; the format is in ProductCore.h.

#include "testkit/sim/SimulatedProduct.h"
#include "testkit/sim/TresselHandler.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

bool ParsePair(const char* text, uint8_t& major, uint8_t& minor) {
    unsigned a = 0, b = 0;
    if (std::sscanf(text, "%u.%u", &a, &b) != 2 || a > 255 || b > 255)
        return false;
    major = static_cast<uint8_t>(a);
    minor = static_cast<uint8_t>(b);
    return true;
}

bool ParseFault(const std::string& text, testkit::SimFault& fault, uint32_t& delayMs) {
    using testkit::SimFault;
    if (text.rfind("delayed:", 0) == 0) {
        fault = SimFault::Delayed;
        delayMs = static_cast<uint32_t>(std::stoul(text.substr(8)));
        return true;
    }
    static const std::pair<const char*, SimFault> kNames[] = {
        {"silent", SimFault::Silent},       {"duplicated", SimFault::Duplicated},
        {"corrupted", SimFault::Corrupted}, {"short", SimFault::Short},
        {"hangup", SimFault::HangUp},       {"none", SimFault::None}};
    for (const auto& [name, value] : kNames)
        if (text == name) {
            fault = value;
            return true;
        }
    return false;
}

bool LoadEeprom(const char* path, std::vector<uint8_t>& eeprom) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > 65536)
        return false;
    eeprom = std::move(bytes);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kvsim [--link PATH] [--hid-fifo PATH] [--device MAJ.MIN] [--firmware MAJ.MIN]\n"
                 "             [--eeprom FILE] [--paced] [--no-identify] [--fault NAME[:MS]]\n"
                 "             [--state-report FILE] [--tressel]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    testkit::SimOptions options;
    std::string link;
    testkit::SimFault fault = testkit::SimFault::None;
    uint32_t delayMs = 0;
    bool tressel = false;
    bool deviceGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--link" && hasValue)
            link = argv[++i];
        else if (arg == "--hid-fifo" && hasValue)
            options.hidFifo = argv[++i];
        else if (arg == "--device" && hasValue) {
            deviceGiven = true;
            if (!ParsePair(argv[++i], options.deviceMajor, options.deviceMinor))
                return Usage();
        } else if (arg == "--firmware" && hasValue) {
            if (!ParsePair(argv[++i], options.firmwareMajor, options.firmwareMinor))
                return Usage();
        } else if (arg == "--eeprom" && hasValue) {
            if (!LoadEeprom(argv[++i], options.eeprom))
                return Usage();
        } else if (arg == "--paced")
            options.paced = true;
        else if (arg == "--tressel")
            tressel = true;
        else if (arg == "--no-identify")
            options.identifies = false;
        else if (arg == "--state-report" && hasValue)
            options.stateReport = argv[++i];
        else if (arg == "--fault" && hasValue) {
            if (!ParseFault(argv[++i], fault, delayMs))
                return Usage();
        } else
            return Usage();
    }

    if (tressel && !deviceGiven) {
        options.deviceMajor = 100;
        options.deviceMinor = 1;
    }
    testkit::SimulatedProduct product(options);
    if (tressel)
        product.AddHandler(std::make_shared<testkit::TresselHandler>());
    if (!product.Start()) {
        std::perror("kvsim: cannot open a pseudo-terminal or write the state report");
        return 1;
    }
    product.SetFault(fault, delayMs);
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(product.SlavePath().c_str(), link.c_str()) != 0) {
            std::perror("kvsim: cannot create the link");
            return 1;
        }
    }
    std::printf("%s\n", product.SlavePath().c_str());
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop)
        ::pause();
    product.Stop();
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
