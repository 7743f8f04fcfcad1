#pragma once
// A product behind the link adapter, simulated on the master side of a
// pseudo-terminal. The library opens the slave side as it opens the adapter's
// serial node. The product echoes hellos, identifies itself on channel 0,
// answers the exit request (127) on 126, and serves an EEPROM on 0xD0/0x50
// (read) and 0xD1/0x51 (write). Reset reports written to the adapter's HID
// node (a FIFO, see FakeSysfs) reset it: it forgets that it identified itself.
// Fault modes make it misbehave on purpose; pacing holds both directions to
// the 19200-baud 8N2 wire rate.
//
// It runs on a thread of its own; every query and setting is thread-safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

struct SimPacket {
    uint8_t channel = 0;
    std::vector<uint8_t> payload;
    bool operator==(const SimPacket&) const = default;
};

enum class SimFault {
    None,
    Silent,     // reads everything, answers nothing (no echo either)
    Delayed,    // every answer leaves after delayMs
    Duplicated, // every reply frame is sent twice
    Corrupted,  // every reply frame has a wrong checksum
    Short,      // every reply payload loses its second half
    HangUp,     // the line is hung up at the next received byte
};

struct SimOptions {
    uint8_t deviceMajor = 1;
    uint8_t deviceMinor = 2;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 0;
    // EEPROM contents; reads past the end give 0xFF, writes past it are dropped.
    std::vector<uint8_t> eeprom = std::vector<uint8_t>(1024, 0xFF);
    // Hold both directions to the wire rate (11 bit times per byte at 19200 baud).
    bool paced = false;
    // FIFO carrying the adapter's HID output reports (empty: none).
    std::string hidFifo;
    // Answers identification only after a hello (as a real product); when
    // false the product never identifies itself.
    bool identifies = true;
};

// Wire time of one byte at 19200 baud with 1 start, 8 data and 2 stop bits.
constexpr std::chrono::nanoseconds kWireByteTime{11'000'000'000LL / 19200};

class SimulatedProduct {
public:
    // Handles packets before the built-in channels; returns true when it took
    // the packet, and may append replies.
    using Handler = std::function<bool(const SimPacket& request, std::vector<SimPacket>& replies)>;

    explicit SimulatedProduct(SimOptions options = {});
    ~SimulatedProduct();
    SimulatedProduct(const SimulatedProduct&) = delete;
    SimulatedProduct& operator=(const SimulatedProduct&) = delete;

    // Opens the pseudo-terminal and starts the thread; false on failure.
    bool Start();
    void Stop();
    // Path of the slave side (what the adapter's serial node points to).
    const std::string& SlavePath() const { return slavePath_; }

    void SetFault(SimFault fault, uint32_t delayMs = 0);
    void SetHandler(Handler handler);
    // A handler that sends every packet on `channel` back on `replyChannel`.
    static Handler Echo(uint8_t channel, uint8_t replyChannel);
    // Sends a packet or raw bytes unasked (paced like replies, no faults).
    void Send(const SimPacket& packet);
    void SendRaw(const std::vector<uint8_t>& bytes);
    // Keeps sending these bytes over and over while the line takes them
    // (empty: stop), as a product that never stops talking.
    void Flood(std::vector<uint8_t> pattern);
    // Hangs the line up now: the master side is closed.
    void HangUp();

    // What the product has seen.
    std::vector<SimPacket> Received() const;
    std::vector<uint8_t> RawReceived() const;
    uint32_t HelloBytes() const;
    uint32_t ResetCount() const;
    std::vector<std::vector<uint8_t>> ResetReports() const;
    // When each of those reports arrived.
    std::vector<std::chrono::steady_clock::time_point> ResetReportTimes() const;
    std::vector<uint8_t> Eeprom() const;
    bool Identified() const;
    void ClearRecords();

    // Waits (on a condition, in real time) until the predicate over the
    // product holds or the limit passes; for test set-up and tear-down.
    bool WaitUntil(const std::function<bool(const SimulatedProduct&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    static std::vector<uint8_t> EncodeFrame(const SimPacket& packet);

private:
    void Run();
    void OnBytes(const uint8_t* bytes, size_t count);
    void OnReport(const std::vector<uint8_t>& report);
    void HandlePacket(const SimPacket& packet, std::vector<SimPacket>& replies);
    // Turns replies into line bytes under the current fault and sends or
    // schedules them.
    void Answer(std::vector<uint8_t> echo, std::vector<SimPacket> replies);
    void WriteLine(const std::vector<uint8_t>& bytes);
    void Pace(std::chrono::steady_clock::time_point& lineFreeAt, size_t bytes);
    void CloseLine();
    // Called with the mutex held after every change that WaitUntil may await.
    void NotifyLocked();
    void Wake();

    SimOptions options_;
    int master_ = -1;
    int slaveKeeper_ = -1; // keeps the line up between the library's opens
    int hid_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t changes_ = 0;
    SimFault fault_ = SimFault::None;
    uint32_t delayMs_ = 0;
    Handler handler_;
    std::vector<SimPacket> received_;
    std::vector<uint8_t> rawReceived_;
    std::vector<std::vector<uint8_t>> reports_;
    std::vector<std::chrono::steady_clock::time_point> reportTimes_;
    std::vector<uint8_t> flood_;
    struct Scheduled {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    std::vector<Scheduled> scheduled_;
    uint32_t helloBytes_ = 0;
    uint32_t resets_ = 0;
    bool identified_ = false;
    bool inReset_ = false;
    bool hungUp_ = false;

    // Decoder state (thread only).
    std::vector<uint8_t> body_;
    bool inFrame_ = false;
    bool escape_ = false;
    std::vector<uint8_t> reportBytes_;
    std::chrono::steady_clock::time_point inLineFreeAt_{};
    std::chrono::steady_clock::time_point outLineFreeAt_{};
};

} // namespace testkit
