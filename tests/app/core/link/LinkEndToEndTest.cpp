// The link client over the real libKVLib.so: the library discovers the
// simulated adapter in a fake sysfs tree and talks to the simulated product
// on a pseudo-terminal.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "platform/Clock.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace app;
using testkit::SimFault;
using testkit::SimOptions;

namespace {

std::string OutDir() {
    const char* dir = std::getenv("KVLINK_OUT_DIR");
    return dir ? dir : "";
}

// Real time, run faster on request: time-outs that a silent product must run
// into pass in a fraction of their length. Sped up only while no answer
// races the shortened waits.
class FastClock final : public platform::IClock, public platform::ISleeper {
public:
    explicit FastClock(uint32_t factor = 1) : factor_(factor) {}
    uint32_t Milliseconds() override {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        return base_ +
               static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                                     factor_ / 1000);
    }
    void Sleep(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 1000 / factor_));
    }
    // Time keeps counting on from where it is.
    void SetFactor(uint32_t factor) {
        base_ = Milliseconds();
        start_ = std::chrono::steady_clock::now();
        factor_ = factor;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    uint32_t base_ = 0;
    uint32_t factor_;
};

class EndToEnd {
public:
    explicit EndToEnd(SimOptions options, platform::IClock& clock, platform::ISleeper& sleeper)
        : adapter(std::move(options)), api(nullptr, OutDir()) {
        adapter.Export();
        KVDebug::Attach(&ui, &startup);
        link = std::make_unique<KVCommLink>(api, KVProducts::ProductList(), startup, clock, sleeper);
        programmer = std::make_unique<GenericEEPROMProgrammer>(*link, ui);
        QObject::connect(link.get(), &KVCommLink::PacketReceived, programmer.get(),
                         &GenericEEPROMProgrammer::ProcessPacket);
    }
    ~EndToEnd() {
        api.CloseDevice();
        KVDebug::Attach(nullptr, nullptr);
    }
    // The main window's first timer tick finds and opens the adapter.
    void Open() {
        link->Update();
        ASSERT_TRUE(link->IsConnected());
    }

    testkit::SimulatedAdapter adapter;
    KVLibBinding api;
    testkit::RecordingUi ui;
    Startup startup;
    std::unique_ptr<KVCommLink> link;
    std::unique_ptr<GenericEEPROMProgrammer> programmer;
};

TEST(LinkEndToEnd, ProductsIdentifyAsTheirEditorClass) {
    const struct {
        uint8_t major, minor;
        const char* cls;
    } cases[] = {{1, 1, "KVLink.KVLightControl"},
                 {1, 2, "KVLink.KVLightControl"},
                 {2, 1, "KVLink.KVRelayControl"},
                 {3, 1, "KVLink.KVRelayControl"}};
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        SimOptions options;
        options.deviceMajor = c.major;
        options.deviceMinor = c.minor;
        options.firmwareMajor = 2;
        options.firmwareMinor = 5;
        EndToEnd e(options, clock, sleeper);
        e.Open();
        EXPECT_TRUE(e.link->Connect(c.cls, false));
        EXPECT_TRUE(e.link->ready());
        EXPECT_EQ(e.link->Class(), c.cls);
        EXPECT_EQ(e.link->deviceType().Major(), c.major);
        EXPECT_EQ(e.link->deviceType().Minor(), c.minor);
        EXPECT_EQ(e.link->firmwareVersion().Major(), 2);
        EXPECT_EQ(e.link->firmwareVersion().Minor(), 5);
        // Letting go runs the exit handshake with the product.
        e.link->DisconnectAndBlock(false);
        EXPECT_FALSE(e.link->ready());
        EXPECT_TRUE(e.link->IsConnected());
        // The next command connects again at once: the product identifies anew.
        const auto again = std::chrono::steady_clock::now();
        EXPECT_TRUE(e.link->Connect(c.cls, false));
        EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(2));
        e.link->DisconnectAndBlock(false);
        EXPECT_TRUE(e.ui.boxes.empty());
    }
}

TEST(LinkEndToEnd, EEPROMRangeIsWrittenReadBackAndVerified) {
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    EndToEnd e(SimOptions{}, clock, sleeper);
    e.Open();
    ASSERT_TRUE(e.programmer->Connect("KVLink.EEPROMEditorControl", "microcontroller", true));
    for (int32_t size : {5, 64}) {
        SCOPED_TRACE(size);
        e.programmer->SetUCBufferSize(size);
        KVBuffer data;
        for (int i = 0; i < 150; ++i) {
            data.Append(static_cast<uint8_t>(i * 7 + size));
        }
        ASSERT_TRUE(e.programmer->WriteEEPROM(0x120, data));
        const std::vector<uint8_t> eeprom = e.adapter.Product().Eeprom();
        for (int i = 0; i < data.Length(); ++i) {
            ASSERT_EQ(eeprom[static_cast<size_t>(0x120 + i)], data.Data(i + 1)) << i;
        }
        KVBuffer back;
        ASSERT_TRUE(e.programmer->ReadEEPROM(0x120, 150, back));
        EXPECT_EQ(back.ToString(), data.ToString());
    }
    e.programmer->Disconnect(false);
    EXPECT_TRUE(e.ui.boxes.empty());
}

TEST(LinkEndToEnd, FaultsEndInTheirOutcomeNeverAHang) {
    const QString kReadTimedOut = "Read timed out.";
    const QString kVerifyFailed = "Couldn't read back the EEPROM to verify it.";
    const QString kMismatch =
        "The EEPROM written does not match the EEPROM read.\n\nYou may want to try programming again.";
    const struct {
        const char* name;
        SimFault fault;
        uint32_t delayMs;
        int readLength; // -1: the read fails
        QStringList readBoxes;
        bool writeOk;
        uint32_t speed; // 20: the 500 ms reply wait lasts 25 ms
    } cases[] = {
        {"silence", SimFault::Silent, 0, -1, {kReadTimedOut}, false, 20},
        {"corrupt frames", SimFault::Corrupted, 0, -1, {kReadTimedOut}, false, 20},
        {"late replies", SimFault::Delayed, 1000, -1, {kReadTimedOut}, false, 20},
        // A short read reply is still the reply: the caller gets what came.
        {"short replies", SimFault::Short, 0, 10, {}, false, 1},
        {"duplicated replies", SimFault::Duplicated, 0, 20, {}, true, 1},
        {"unplug", SimFault::HangUp, 0, -1, {kReadTimedOut}, false, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FastClock clock;
        EndToEnd e(SimOptions{}, clock, clock);
        e.Open();
        ASSERT_TRUE(e.link->Connect("KVLink.KVLightControl", false));
        e.adapter.Product().SetFault(c.fault, c.delayMs);
        clock.SetFactor(c.speed);
        const auto start = std::chrono::steady_clock::now();
        KVBuffer read;
        EXPECT_EQ(e.programmer->ReadEEPROM(0, 20, read), c.readLength >= 0);
        EXPECT_EQ(read.Length(), std::max(c.readLength, 0));
        QStringList boxes;
        for (const auto& b : e.ui.boxes) {
            boxes << b.text;
        }
        EXPECT_EQ(boxes, c.readBoxes);
        KVBuffer data;
        data.SetLength(8, 0x5A);
        EXPECT_EQ(e.programmer->WriteEEPROM(0, data), c.writeOk);
        if (!c.writeOk) {
            ASSERT_FALSE(e.ui.boxes.empty());
            const QString last = e.ui.boxes.back().text;
            EXPECT_TRUE(last.startsWith("Write timed out.") || last == kVerifyFailed || last == kMismatch)
                << last.toStdString();
            if (c.fault == SimFault::Short) {
                EXPECT_EQ(last, kMismatch); // the short read-back is compared, not waited out
            }
        }
        if (c.fault == SimFault::HangUp) {
            EXPECT_FALSE(e.link->IsConnected());
        }
        e.link->DisconnectAndBlock(false);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A product whose replies are cut short: its identification names no
// product, so a command for it cannot connect; a read that asks for exactly
// its length gets no answer. Each fails with its own message and never with
// an assertion box, which is for this program's own limits.
TEST(LinkEndToEnd, RepliesCutShortFailTheCommandWithItsOwnMessage) {
    FastClock clock;
    SimOptions options;
    options.deviceMajor = 2; // a relay switch
    options.deviceMinor = 1;
    EndToEnd e(options, clock, clock);
    e.adapter.Product().SetFault(SimFault::Short);
    e.Open();
    EXPECT_FALSE(e.programmer->Connect("KVLink.KVRelayControl", "KVRelay", false));
    EXPECT_TRUE(e.link->ready()); // it did answer, cut short
    EXPECT_EQ(e.link->Class(), "KVLink.KVLightControl");
    ASSERT_EQ(e.ui.boxes.size(), 1u);
    EXPECT_EQ(e.ui.boxes[0].text, "Unable to connect to the KVRelay.");
    EXPECT_EQ(e.ui.boxes[0].title, "Error");

    // Connected to whatever answers, a read of 20 bytes gets 10.
    e.ui.boxes.clear();
    ASSERT_TRUE(e.programmer->Connect("KVLink.EEPROMEditorControl", "microcontroller", true));
    KVBuffer read;
    EXPECT_FALSE(e.programmer->ReadEEPROM(0, 20, read, GenericEEPROMProgrammer::ReplyLength::Exact));
    EXPECT_EQ(read.Length(), 0);
    ASSERT_EQ(e.ui.boxes.size(), 1u);
    EXPECT_EQ(e.ui.boxes[0].text, "Read timed out.");
    EXPECT_EQ(e.ui.boxes[0].icon, MessageIcon::Critical);

    // A product that answers in full again is read as usual.
    e.adapter.Product().SetFault(SimFault::None);
    EXPECT_TRUE(e.programmer->ReadEEPROM(0, 20, read, GenericEEPROMProgrammer::ReplyLength::Exact));
    EXPECT_EQ(read.Length(), 20);
    e.programmer->Disconnect(false);
}

TEST(LinkEndToEnd, ProductThatNeverIdentifiesMakesConnectResetOnceAndGiveUp) {
    SimOptions options;
    options.identifies = false;
    FastClock clock(50); // the two 5000 ms waits pass in 200 ms
    EndToEnd e(options, clock, clock);
    e.Open();
    EXPECT_FALSE(e.link->Connect("KVLink.KVLightControl", false));
    EXPECT_FALSE(e.link->MaintainConnection());
    EXPECT_EQ(e.adapter.Product().ResetCount(), 1u);
    EXPECT_GT(e.adapter.Product().HelloBytes(), 0u);
    EXPECT_FALSE(e.programmer->Connect("KVLink.KVLightControl", "light controller", false));
    ASSERT_EQ(e.ui.boxes.size(), 1u);
    EXPECT_EQ(e.ui.boxes[0].text, "Unable to connect to the light controller.");
}

TEST(LinkEndToEnd, AFrameFloodHoldsNeitherConnectsTimeLimitNorPainting) {
    SimOptions options;
    options.identifies = false;
    FastClock clock(50); // the two 5000 ms waits pass in 200 ms
    EndToEnd e(options, clock, clock);
    e.Open();
    // Frames on the dropped channel never make the product identified.
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 32; ++i) {
        auto frame =
            testkit::SimulatedProduct::EncodeFrame({1, std::vector<uint8_t>(20, static_cast<uint8_t>(i))});
        pattern.insert(pattern.end(), frame.begin(), frame.end());
    }
    e.adapter.Product().Flood(pattern);
    // Ends the flood should Connect not return while it lasts, so the
    // failure shows as a failed check rather than a hang.
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::atomic<bool> floodStoppedFirst = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
            floodStoppedFirst = true;
            e.adapter.Product().Flood({});
        }
    });
    int paintsDuringFlood = 0;
    e.link->SetPaintHook([&] { paintsDuringFlood += floodStoppedFirst ? 0 : 1; });
    EXPECT_FALSE(e.link->Connect("KVLink.KVLightControl", false));
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_all();
    watchdog.join();
    e.adapter.Product().Flood({});
    EXPECT_FALSE(floodStoppedFirst) << "Connect returned only once the flood had stopped";
    EXPECT_GT(paintsDuringFlood, 1);
    EXPECT_EQ(e.adapter.Product().ResetCount(), 1u);
}

} // namespace
