#pragma once
// An in-memory stand-in for libKVLib.so's exports, for logic tests that must
// run in virtual time. It models what the link client relies on: a device
// list that is read by EnumerateDevices, an open device that can vanish, a
// send queue that leaves one packet per SendQueue/ReceivePacket call, queued
// received packets, hellos and their echo. Tests script replies through
// OnSent, which sees every packet as it "reaches the wire".

#include "app/core/binding/ILinkApi.h"
#include "platform/Clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

using Bytes = std::vector<uint8_t>;

struct FakeDevice {
    std::u16string description;
    std::u16string manufacturer;
    std::u16string manufacturerId;
    std::u16string serialNumber;
};

// The native adapter and a bare FTDI cable as KVLib lists them.
FakeDevice NativeAdapter(std::u16string serial = u"KV000001");
FakeDevice BareFtdiChip(std::u16string serial = u"A6008isP");

struct WirePacket {
    int32_t channel = 0;
    Bytes payload;
    uint32_t time = 0; // clock reading when it was written (0 without a clock)
};

class FakeLinkApi : public app::ILinkApi {
public:
    // With a clock, written packets and hellos are stamped with its time.
    explicit FakeLinkApi(platform::IClock* clock = nullptr) : clock_(clock) {}

    // --- scripting ---------------------------------------------------------
    std::vector<FakeDevice> attached;              // what the next EnumerateDevices lists
    int32_t openResult = -1;                       // OpenDevice's answer
    bool echoHellos = false;                       // ReceivedHello answers 1 after a hello
    int32_t helloResult = -1;                      // SendHello's answer
    bool failWrites = false;                       // writes of the send queue fail (a broken port)
    std::function<void(const WirePacket&)> OnSent; // a packet reached the wire
    std::function<void()> OnHello;                 // a hello burst was written
    std::function<void()> OnReset;                 // the reset line was pulsed

    // Queues a packet for ReceivePacket to hand out.
    void Receive(int32_t channel, Bytes payload = {});
    // The open adapter vanishes (GetDeviceState2 answers 0).
    void Unplug() { alive_ = false; }

    // --- what happened -----------------------------------------------------
    std::vector<WirePacket> sent; // written packets, in order
    std::vector<uint32_t> hellos; // times of the hello bursts
    std::vector<int32_t> opened;  // indexes passed to OpenDevice
    int enumerations = 0;
    int resets = 0;
    int closes = 0;
    bool IsOpen() const { return open_; }
    size_t QueuedToSend() const { return queue_.size(); }
    size_t QueuedToReceive() const { return received_.size(); }
    std::vector<WirePacket> SentOn(int32_t channel) const;

    // --- ILinkApi ----------------------------------------------------------
    void EnumerateDevices() override;
    int32_t GetDeviceCount() override { return static_cast<int32_t>(listed_.size()); }
    void GetDeviceInfo(int32_t index, std::u16string& description, std::u16string& manufacturer,
                       std::u16string& manufacturerId, std::u16string& serialNumber) override;
    int32_t OpenDevice(int32_t index) override;
    void CloseDevice() override;
    int32_t GetDeviceState2() override { return open_ && alive_ ? -1 : 0; }
    int32_t CheckForDriver() override { return -1; }
    int32_t ProgramDevice(const std::string&, const std::string&, const std::string&,
                          const std::string&) override {
        return 0;
    }

    int32_t SendPacket(int32_t channel, const uint8_t* data, int32_t length) override;
    int32_t SendQueue(int32_t& failed) override;
    int32_t ReceivePacket(int32_t& channel, int32_t& length) override;
    int32_t ReceivePacketData(uint8_t* destination) override;
    int32_t SendHello(int32_t writeTimeoutMs) override;
    int32_t ReceivedHello() override { return helloReceived_ ? 1 : 0; }
    void ResetDevice() override;
    int32_t TimeDiff(int32_t a, int32_t b) override {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }

    void SetDebugCallbacks(app::TraceProc, app::TraceProc, app::TraceProc, app::TraceProc) override {}

    int32_t SerReadLoad(const std::string&) override { return 0; }
    int32_t SerReadLineCount() override { return 0; }
    void SerReadLineGet(int32_t) override {}
    void SerReadClear() override {}
    int32_t SerLineArgCount() override { return 0; }
    void SerLineArgGet(int32_t, std::u16string& out) override { out.clear(); }
    std::u16string_view SerLineArgView(int32_t) override { return {}; }
    void SerLineArgSet(int32_t, const std::u16string&) override {}
    void SerLineClear() override {}
    void SerWriteAddLine() override {}
    int32_t SerWriteSave(const std::string&) override { return 0; }
    void SerWriteClear() override {}

    void SetImage(KVBitmap*) override {}
    void GetImage(KVBitmap*) override {}
    void GetImageSizes(int32_t& width, int32_t& height) override { width = height = 0; }
    void ResetImage() override {}
    void SaveImage(std::u16string& out) override { out.clear(); }
    void LoadImage(const std::u16string&) override {}
    void CacheImage(const std::u16string&) override {}
    void UncacheImage(const std::u16string&) override {}
    void ColorizeImage(int32_t, int32_t, int32_t) override {}
    void MakeTransparentImage(const std::u16string&, const std::u16string&, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, int32_t, int32_t) override {}

    void UC_Begin() override {}
    int32_t UC_GetState() override { return 0; }
    void UC_GetChangeLog(std::u16string& out) override { out.clear(); }
    void UC_DownloadUpdate() override {}
    void UC_Reset() override {}

private:
    uint32_t Now() const { return clock_ ? clock_->Milliseconds() : 0; }
    // Writes the first queued packet; false when the write failed.
    bool WriteOne();

    platform::IClock* clock_;
    std::vector<FakeDevice> listed_;
    bool open_ = false;
    bool alive_ = false;
    bool helloReceived_ = false;
    std::deque<WirePacket> queue_;
    std::deque<WirePacket> received_;
    Bytes lastPayload_;
};

} // namespace testkit
