#pragma once
// The port of one device: the rings the USB pump fills and drains, the queues
// the framework sorts the open handle's requests into, the port thread that
// serves them and the pump thread, and the state both share.

#include "driver/SerialRing.h"
#include "driver/kfw/Device.h"
#include "driver/kfw/Event.h"
#include "driver/kfw/SystemThread.h"
#include "driver/kfw/UsbTargetDevice.h"
#include "driver/kfw/WaitLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace driver {

constexpr uint64_t kNoDeadline = UINT64_MAX;
constexpr uint32_t SERIAL_EV_RXCHAR = 0x0001;
constexpr uint32_t SERIAL_EV_TXEMPTY = 0x0004;
constexpr uint64_t kDefaultQueueSize = 64;

struct UsbHandles {
    kfw::UsbTargetDevice* usbDevice = nullptr;
    kfw::UsbInterface* communicationInterface = nullptr;
    kfw::UsbInterface* dataInterface = nullptr;
    uint32_t bulkInMaxPacketSize = 0;
    kfw::UsbPipe* bulkInPipe = nullptr;
    uint32_t bulkOutMaxPacketSize = 0;
    kfw::UsbPipe* bulkOutPipe = nullptr;
};

enum PumpCommand : uint32_t { PUMP_COMMAND_START = 2, PUMP_COMMAND_STOP = 3 };

struct PumpMailbox {
    uint32_t command = 0;
    void* data = nullptr;
    std::unique_ptr<kfw::Event> requestEvent;
    std::unique_ptr<kfw::WaitLock> lock;
    bool busy = false;
    uint32_t result = 0;
    std::unique_ptr<kfw::Event> doneEvent;
};

// Each request block's transfer buffer: the most one bulk transfer moves, so
// bulk packets larger than this are used at this size.
constexpr uint32_t kTransferBufferSize = 512;

struct RequestBlock {
    kfw::RequestPtr request;
    std::vector<uint8_t>* memory512 = nullptr;
    std::vector<uint8_t>* memory152 = nullptr;
    uint8_t* buffer512 = nullptr;
    uint8_t* buffer152 = nullptr;
};

// One request kept in flight on a pipe or the control endpoint.
struct TransferState {
    bool inFlight = false;
    std::atomic<bool> completed{false}; // set by the completion routine
};

struct BulkTransferState : TransferState {
    size_t bytesAsked = 0; // the length of the transfer in flight
};

// The adapter's CDC line coding as last read; invalid until read again.
struct LineCoding {
    uint32_t dataRate = 0;
    uint8_t stopBits = 0;
    uint8_t parity = 0;
    uint8_t dataBits = 0;
    bool valid = false;
};

// Where the pump's line-control machine stands with the request it serves.
enum class LineControlStep {
    Idle,
    GetRate,
    SetRateReading,
    SetRateWriting,
    GetLineControl,
    SetLineControlReading,
    SetLineControlWriting
};

struct LineControlState {
    LineControlStep step = LineControlStep::Idle;
    kfw::RequestPtr request;
};

struct SerialTimeouts {
    uint32_t readIntervalTimeout = 0;
    uint32_t readTotalTimeoutMultiplier = 0;
    uint32_t readTotalTimeoutConstant = 0;
    uint32_t writeTotalTimeoutMultiplier = 0;
    uint32_t writeTotalTimeoutConstant = 0;
};

struct CurrentRead {
    kfw::RequestPtr request;
    std::span<uint8_t> buffer;
    size_t length = 0;
    size_t delivered = 0;
    uint64_t intervalDeadline = kNoDeadline;
    uint64_t totalDeadline = kNoDeadline;
};

struct CurrentWrite {
    kfw::RequestPtr request;
    std::span<const uint8_t> buffer;
    size_t length = 0;
    size_t taken = 0;
    uint64_t deadline = kNoDeadline;
};

struct SerialPort {
    kfw::Device* device = nullptr;
    util::TickClock* clock = nullptr;

    std::unique_ptr<kfw::SystemThread> portThread;
    std::unique_ptr<kfw::SystemThread> pumpThread;

    std::unique_ptr<kfw::Event> serviceStartedEvent; // the port thread is running
    std::unique_ptr<kfw::Event> pumpStartedEvent;
    std::unique_ptr<kfw::Event> goEvent;
    std::unique_ptr<kfw::Event> terminateEvent;
    std::unique_ptr<kfw::Event> fileClosedEvent;
    std::unique_ptr<kfw::Event> serviceEndedEvent;
    std::unique_ptr<kfw::Event> portWakeEvent;
    std::unique_ptr<kfw::Event> pumpWakeEvent;
    std::unique_ptr<kfw::Event> deviceRemovedEvent;

    PumpMailbox pumpMailbox;
    UsbHandles pumpUsb; // the pump's copy, filled while it runs

    kfw::Queue* controlQueue = nullptr;
    kfw::Queue* openQueue = nullptr;
    kfw::Queue* readQueue = nullptr;
    kfw::Queue* writeQueue = nullptr;
    kfw::Queue* waitQueue = nullptr;
    kfw::Queue* lineControlQueue = nullptr;

    RequestBlock controlBlock;
    // Touched only by the pump thread.
    LineCoding lineCoding;
    LineControlState lineControl;
    TransferState controlTransfer;

    SerialRing receiveRing;
    CurrentRead currentRead;
    bool receiveEventReported = false;
    RequestBlock bulkInBlock;
    BulkTransferState bulkIn;

    SerialRing transmitRing;
    CurrentWrite currentWrite;
    bool transmitEmptyReported = false;
    RequestBlock bulkOutBlock;
    BulkTransferState bulkOut;

    uint32_t eventsOccurred = 0;
    uint32_t waitMask = 0;

    // Read by the pump without the port lock.
    std::atomic<uint64_t> effectiveReceiveSize{0};
    uint64_t requestedReceiveSize = 0;
    std::atomic<uint64_t> effectiveTransmitSize{0};
    uint64_t requestedTransmitSize = 0;

    uint32_t errorWord = 0;
    SerialTimeouts timeouts;

    std::unique_ptr<kfw::WaitLock> lock;
};

// Milliseconds since start-up, on the device's clock.
uint64_t GetTickMs(const SerialPort& port);

kfw::NTSTATUS SerialPortInit(kfw::Device& device, SerialPort& port);
void SerialPortTeardown(SerialPort& port);

// The port thread's work.
bool WaitForThreadStart(SerialPort& port, kfw::Event& startedEvent);
void PortThread(SerialPort& port);
void ServeHandle(SerialPort& port, kfw::RequestPtr openRequest);
void ServiceIoctls(SerialPort& port, bool closing);
uint64_t ServiceReads(SerialPort& port, bool closing);
uint64_t ServiceWrites(SerialPort& port, bool closing);
void SignalWaitEvents(SerialPort& port, bool closing);
bool CompleteWaitMask(SerialPort& port, uint32_t mask, bool closing);
void SyncInQueueSize(SerialPort& port);
void SyncOutQueueSize(SerialPort& port);
kfw::NTSTATUS SumPendingLengths(kfw::Queue& queue, uint64_t* total);
// The largest time-out a program can set; it also caps a computed total.
constexpr uint32_t kMaxTimeout = 0xFFFFFFFF;
// When a read or write of `length` bytes taken at `now` runs out of time:
// multiplier x length + constant, in 64 bits so that it cannot overflow.
uint64_t TotalDeadline(uint32_t multiplier, uint32_t constant, size_t length, uint64_t now);
// How a current read or write ends on this pass: all done, past its deadline,
// cancelled or closing, in that order; STATUS_PENDING while it keeps waiting.
kfw::NTSTATUS TransferOutcome(bool allDone, uint64_t deadline, uint64_t now, const kfw::Request& request,
                              bool closing);
void EvtIrpPreprocessRead(kfw::Device& device, kfw::RequestPtr request);

// The USB pump.
uint32_t SendMailboxCommand(PumpMailbox& mailbox, uint32_t command, void* data);
void UsbPumpThread(SerialPort& port);
void RunUsbPump(SerialPort& port);
bool PumpBulkIn(SerialPort& port, bool stopping);
bool PumpBulkOut(SerialPort& port, bool stopping);

// Line control on the pump thread: resumable, one control transfer at a time.
// Each returns STATUS_PENDING while its transfer is in flight.
bool ServiceLineControl(SerialPort& port, bool stopping);
kfw::NTSTATUS GetLineCoding(SerialPort& port, bool stopping);
kfw::NTSTATUS SetLineCoding(SerialPort& port, bool stopping);
kfw::NTSTATUS SendControlTransfer(SerialPort& port, kfw::UsbSetupPacket setup, bool stopping);

// An output buffer of at least `minimum` bytes, zeroed.
kfw::NTSTATUS RetrieveZeroedOutputBuffer(kfw::Request& request, size_t minimum, std::span<uint8_t>* buffer);

} // namespace driver
