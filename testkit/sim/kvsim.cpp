// kvsim: a simulated product on a pseudo-terminal, for trying the suite
// without hardware. Prints the slave path (the adapter's serial node) and
// runs until interrupted.
//
//   kvsim [--product NAME] [--adapter] [--link PATH] [--hid-fifo PATH]
//         [--device MAJ.MIN] [--firmware MAJ.MIN] [--eeprom FILE] [--paced]
//         [--no-identify] [--in-session]
//         [--fault silent|delayed:MS|duplicated|corrupted|short|hangup]
//         [--state-report FILE] [--tressel]
// --product sets the device type from the product table (--help lists them).
// --adapter puts a native adapter in front of the product in a fake sysfs
// tree of its own, removed when kvsim ends, and prints the two lines
// KVLINK_SYSFS_ROOT=... and KVLINK_DEV_ROOT=... after the slave path.
// --tressel adds the Tressel controller's programs and setting (TresselHandler)
// and, unless --device says otherwise, identifies as device 100.1.
// --eeprom takes the EEPROM's contents from a file (at most 64 KiB).
// --state-report keeps the product's state (identity, EEPROM) in FILE,
// replaced whole after every change; the format is in ProductCore.h.
// As device 1.1 it is a KVLight controller (LightControllerHandler.h).

#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/SimulatedProduct.h"
#include "testkit/sim/handlers/LightControllerHandler.h"
#include "testkit/sim/handlers/TresselHandler.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// The products of the main program's product table, by device type.
struct NamedProduct {
    const char* name;
    const char* what;
    uint8_t major;
    uint8_t minor;
};

constexpr NamedProduct kProducts[] = {
    {"kvlight-1.1", "KVLight light controller, device 1.1", 1, 1},
    {"kvlight-1.2", "KVLight light controller, device 1.2 (the default)", 1, 2},
    {"relay-2.1", "KVRelay relay switch, device 2.1", 2, 1},
    {"relay-3.1", "KVRelay relay switch, device 3.1", 3, 1},
    {"eeprom-255.1", "CorEEPROM, a product whose EEPROM is edited, device 255.1", 255, 1},
};

const NamedProduct* FindProduct(const std::string& name) {
    for (const auto& product : kProducts)
        if (name == product.name)
            return &product;
    return nullptr;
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

int Usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: kvsim [--product NAME] [--adapter] [--link PATH] [--hid-fifo PATH]\n"
                 "             [--device MAJ.MIN] [--firmware MAJ.MIN] [--eeprom FILE] [--paced]\n"
                 "             [--no-identify] [--in-session] [--fault NAME[:MS]] [--state-report FILE]\n"
                 "             [--tressel]\n"
                 "\n"
                 "A simulated product on a pseudo-terminal; prints the terminal's path and runs\n"
                 "until interrupted. --adapter also builds a fake sysfs tree with a native adapter\n"
                 "in front of the product and prints KVLINK_SYSFS_ROOT=... and KVLINK_DEV_ROOT=...,\n"
                 "the environment that points KVLink at it. --in-session starts the product in the\n"
                 "session of an earlier run: it echoes hellos but identifies only after a reset.\n"
                 "--tressel adds a Tressel controller (device 100.1 unless --device says otherwise).\n"
                 "\n"
                 "Products (--product):\n");
    for (const auto& product : kProducts)
        std::fprintf(out, "  %-14s %s\n", product.name, product.what);
    std::fprintf(out, "Faults (--fault): silent, delayed:MS, duplicated, corrupted, short, hangup\n");
    return out == stderr ? 2 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Blocked from the start and taken by sigwait at the end, so a stop
    // signal at any moment still ends kvsim through its clean-up (the pty,
    // the link, the fake tree); the product's thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, s);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    testkit::SimOptions options;
    std::string link;
    bool withAdapter = false;
    testkit::SimFault fault = testkit::SimFault::None;
    uint32_t delayMs = 0;
    bool tressel = false;
    bool deviceGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h")
            return Usage(stdout);
        else if (arg == "--product" && hasValue) {
            const NamedProduct* product = FindProduct(argv[++i]);
            if (product == nullptr) {
                std::fprintf(stderr, "kvsim: no product named '%s'\n", argv[i]);
                return Usage();
            }
            options.deviceMajor = product->major;
            options.deviceMinor = product->minor;
        } else if (arg == "--adapter")
            withAdapter = true;
        else if (arg == "--link" && hasValue)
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
        else if (arg == "--in-session")
            options.inSession = true;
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
    if (tressel)
        options.handlers.push_back(std::make_shared<testkit::TresselHandler>());
    if (options.deviceMajor == 1 && options.deviceMinor == 1)
        options.handlers.push_back(std::make_shared<testkit::LightControllerHandler>());
    std::unique_ptr<testkit::SimulatedAdapter> adapter;
    std::unique_ptr<testkit::SimulatedProduct> alone;
    if (withAdapter) {
        try {
            adapter = std::make_unique<testkit::SimulatedAdapter>(options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kvsim: %s\n", e.what());
            return 1;
        }
    } else {
        alone = std::make_unique<testkit::SimulatedProduct>(options);
        if (!alone->Start()) {
            std::perror("kvsim: cannot open a pseudo-terminal or write the state report");
            return 1;
        }
    }
    testkit::SimulatedProduct& product = adapter ? adapter->Product() : *alone;
    product.SetFault(fault, delayMs);
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(product.SlavePath().c_str(), link.c_str()) != 0) {
            std::perror("kvsim: cannot create the link");
            return 1;
        }
    }
    std::printf("%s\n", product.SlavePath().c_str());
    if (adapter)
        std::printf("KVLINK_SYSFS_ROOT=%s\nKVLINK_DEV_ROOT=%s\n", adapter->Sysfs().SysfsRoot().c_str(),
                    adapter->Sysfs().DevRoot().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    product.Stop();
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
