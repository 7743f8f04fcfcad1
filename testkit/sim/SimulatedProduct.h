#pragma once
// A product behind the link adapter, simulated on a line of its own (by
// default the master side of a pseudo-terminal; the library opens the slave
// side as it opens the adapter's serial node). The protocol is ProductCore's:
// hello echo, identification on channel 0, the exit handshake (127 -> 126),
// the adapter's reset line; the EEPROM (EepromHandler) on 0xD0/0x50 (read) and
// 0xD1/0x51 (write); more products come as further ProductHandlers. Fault
// modes make it misbehave on purpose; pacing holds both directions to the
// 19200-baud 8N2 wire rate. With a state report file set, the product keeps
// its state there (format in ProductCore.h), written before it answers the
// request that changed it.
//
// It runs on a thread of its own; every query and setting is thread-safe.

#include "testkit/sim/core/ProductCore.h"
#include "testkit/sim/core/SimFault.h"
#include "testkit/sim/core/SimPacket.h"
#include "testkit/sim/handlers/FunctionHandler.h"
#include "testkit/sim/transports/SimTransport.h"
#include "testkit/sim/transports/WirePacer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

class EepromHandler;
enum class EepromFault;
class StateReportFile;

struct SimOptions {
    uint8_t deviceMajor = 1;
    uint8_t deviceMinor = 2;
    uint8_t firmwareMajor = 1;
    uint8_t firmwareMinor = 0;
    // EEPROM contents; reads past the end give 0xFF, writes past it are dropped.
    std::vector<uint8_t> eeprom = std::vector<uint8_t>(1024, 0xFF);
    // Hold both directions to the wire rate (11 bit times per byte at 19200 baud).
    bool paced = false;
    // FIFO carrying the adapter's HID output reports (empty: none); for the
    // pseudo-terminal line.
    std::string hidFifo;
    // Answers identification only after a hello (as a real product); when
    // false the product never identifies itself.
    bool identifies = true;
    // Starts in the session an earlier PC run left open (closed without the
    // exit handshake): it echoes hellos but identifies only after a reset.
    bool inSession = false;
    // File kept holding the product's state report (empty: none).
    std::string stateReport;
    // Further product handlers (e.g. a light controller), asked after the built-in ones.
    std::vector<std::shared_ptr<ProductHandler>> handlers;
};

class SimulatedProduct {
public:
    // Handles packets before every other handler; returns true when it took
    // the packet, and may append replies.
    using Handler = FunctionHandler::Function;

    // On a pseudo-terminal.
    explicit SimulatedProduct(SimOptions options = {});
    // On another line.
    SimulatedProduct(SimOptions options, std::unique_ptr<SimTransport> transport);
    ~SimulatedProduct();
    SimulatedProduct(const SimulatedProduct&) = delete;
    SimulatedProduct& operator=(const SimulatedProduct&) = delete;

    // Adds a product handler, asked after the built-in ones; before Start.
    void AddHandler(std::shared_ptr<ProductHandler> handler);
    // Opens the line, writes the first state report and starts the thread;
    // false on failure.
    bool Start();
    void Stop();
    // Where the PC opens the line (the pseudo-terminal's slave side).
    const std::string& SlavePath() const { return transport_->Path(); }

    void SetFault(SimFault fault, uint32_t delayMs = 0);
    // Makes EEPROM read replies of the wrong length.
    void SetEepromFault(EepromFault fault);
    void SetHandler(Handler handler);
    // A handler that sends every packet on `channel` back on `replyChannel`.
    static Handler Echo(uint8_t channel, uint8_t replyChannel) {
        return FunctionHandler::Echo(channel, replyChannel);
    }
    // Sends a packet or raw bytes unasked (paced like replies, no faults).
    void Send(const SimPacket& packet);
    void SendRaw(const std::vector<uint8_t>& bytes);
    // Keeps sending these bytes over and over while the line takes them
    // (empty: stop), as a product that never stops talking.
    void Flood(std::vector<uint8_t> pattern);
    // Hangs the line up now: the master side is closed.
    void HangUp();
    // Tells the line that the PC closed its port, once the answers already
    // due have gone out (SimTransport::PortClosed); returns when done.
    // Without it a run that quits before reading everything would leave its
    // unread bytes to the next run, which a real port never does.
    void PcClosedPort();

    // What the product has seen.
    std::vector<SimPacket> Received() const { return core_.Received(); }
    std::vector<uint8_t> RawReceived() const { return core_.RawReceived(); }
    uint32_t HelloBytes() const { return core_.HelloBytes(); }
    uint32_t ResetCount() const { return core_.ResetCount(); }
    std::vector<std::vector<uint8_t>> ResetReports() const { return core_.ResetReports(); }
    // When each of those reports arrived.
    std::vector<std::chrono::steady_clock::time_point> ResetReportTimes() const {
        return core_.ResetReportTimes();
    }
    std::vector<uint8_t> Eeprom() const;
    bool Identified() const { return core_.Identified(); }
    void ClearRecords() { core_.ClearRecords(); }
    // The protocol core, for the state of added handlers (ProductCore::WithLock).
    const ProductCore& Core() const { return core_; }

    // Waits (on a condition, in real time) until the predicate over the
    // product holds or the limit passes; for test set-up and tear-down.
    bool WaitUntil(const std::function<bool(const SimulatedProduct&)>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    static std::vector<uint8_t> EncodeFrame(const SimPacket& packet) { return FrameCodec::Encode(packet); }

private:
    void Run();
    void Write(const std::vector<uint8_t>& bytes);
    void UpdateStateReport();

    ProductCore core_;
    std::unique_ptr<SimTransport> transport_;
    std::shared_ptr<FunctionHandler> testHandler_;
    std::shared_ptr<EepromHandler> eeprom_;
    std::unique_ptr<StateReportFile> stateReport_;
    WirePacer inPacer_;
    WirePacer outPacer_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex portMutex_;
    std::condition_variable portClosed_;
    bool portCloseWanted_ = false;
};

} // namespace testkit
