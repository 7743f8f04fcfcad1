/*
 * Plays the product's end of the line on one thread, with core_ deciding what to answer and
 * transport_ carrying the bytes. Each pass of Run hangs up if asked, writes what is due plus any
 * flood, serves a wanted port close, then waits for input and hands it to core_. Calls from other
 * threads leave their wish in core_ or under portMutex_ and wake the transport, so the running
 * loop does the line's reading and writing.
 */
#include "testkit/sim/SimulatedProduct.h"

#include "testkit/sim/core/StateReportFile.h"
#include "testkit/sim/handlers/EepromHandler.h"
#include "testkit/sim/transports/PtyTransport.h"

#include <algorithm>

namespace testkit {
namespace {

using Clock = std::chrono::steady_clock;

ProductIdentity IdentityOf(const SimOptions& o) {
    return {o.deviceMajor, o.deviceMinor, o.firmwareMajor, o.firmwareMinor};
}

} // namespace

// The options are copied, not moved, because the same call also reads hidFifo and the order of
// arguments is unspecified.
SimulatedProduct::SimulatedProduct(SimOptions options)
    : SimulatedProduct(options, std::make_unique<PtyTransport>(options.hidFifo)) {}

SimulatedProduct::SimulatedProduct(SimOptions options, std::unique_ptr<SimTransport> transport)
    : core_(IdentityOf(options), options.identifies), transport_(std::move(transport)),
      testHandler_(std::make_shared<FunctionHandler>()),
      eeprom_(std::make_shared<EepromHandler>(std::move(options.eeprom))), inPacer_(options.paced),
      outPacer_(options.paced) {
    core_.AddHandler(testHandler_);
    core_.AddHandler(eeprom_);
    for (auto& handler : options.handlers)
        core_.AddHandler(std::move(handler));
    if (options.inSession)
        core_.LeaveInSession();
    if (!options.stateReport.empty())
        stateReport_ = std::make_unique<StateReportFile>(options.stateReport);
}

SimulatedProduct::~SimulatedProduct() {
    Stop();
}

void SimulatedProduct::AddHandler(std::shared_ptr<ProductHandler> handler) {
    core_.AddHandler(std::move(handler));
}

// Must not be called while the thread runs: assigning over a joinable std::thread ends the
// program.
bool SimulatedProduct::Start() {
    if (!transport_->Open())
        return false;
    if (stateReport_ && !stateReport_->Update(core_.StateReport()))
        return false;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// The flag is set before the wake so that the woken loop sees it, and the line closes only after
// the join, when the loop no longer uses it. A second call finds nothing to join.
void SimulatedProduct::Stop() {
    stop_ = true;
    transport_->Wake();
    if (thread_.joinable())
        thread_.join();
    transport_->Close();
}

void SimulatedProduct::SetFault(SimFault fault, uint32_t delayMs) {
    core_.SetFault(fault, delayMs);
}

void SimulatedProduct::SetHandler(Handler handler) {
    core_.WithLock([&] { testHandler_->Set(std::move(handler)); });
}

void SimulatedProduct::Send(const SimPacket& packet) {
    SendRaw(FrameCodec::Encode(packet));
}

void SimulatedProduct::SendRaw(const std::vector<uint8_t>& bytes) {
    // Queued as due now; without the wake an idle loop could leave the bytes for up to 100 ms.
    core_.Queue(bytes, Clock::now());
    transport_->Wake();
}

void SimulatedProduct::Flood(std::vector<uint8_t> pattern) {
    core_.Flood(std::move(pattern));
    transport_->Wake();
}

void SimulatedProduct::HangUp() {
    core_.HangUp();
    transport_->Wake();
}

void SimulatedProduct::PcClosedPort() {
    std::unique_lock lock(portMutex_);
    // With no thread running nobody would clear the flag, so the transport is told directly.
    if (!thread_.joinable()) {
        transport_->PortClosed();
        return;
    }
    portCloseWanted_ = true;
    transport_->Wake();
    portClosed_.wait(lock, [this] { return !portCloseWanted_; });
}

void SimulatedProduct::SetEepromFault(EepromFault fault) {
    core_.WithLock([&] { eeprom_->SetFault(fault); });
}

std::vector<uint8_t> SimulatedProduct::Eeprom() const {
    return core_.WithLock([&] { return eeprom_->Contents(); });
}

bool SimulatedProduct::WaitUntil(const std::function<bool(const SimulatedProduct&)>& done,
                                 std::chrono::milliseconds limit) const {
    return core_.WaitUntil([&] { return done(*this); }, limit);
}

void SimulatedProduct::Write(const std::vector<uint8_t>& bytes) {
    outPacer_.Hold(bytes.size());
    transport_->Write(bytes, [this] { return stop_ || core_.HangUpWanted(); });
}

void SimulatedProduct::UpdateStateReport() {
    // A failed write leaves the previous report; the next change tries again.
    if (stateReport_)
        stateReport_->Update(core_.StateReport());
}

void SimulatedProduct::Run() {
    while (!stop_) {
        if (core_.HangUpWanted() && transport_->LineUp()) {
            transport_->HangUp();
            core_.OnLineDown();
        }
        auto now = Clock::now();
        auto due = core_.TakeDue(now);
        auto flood = transport_->LineUp() ? core_.FloodPattern() : std::vector<uint8_t>{};
        // Flood bytes follow the due replies in one write, so they never split a reply.
        due.bytes.insert(due.bytes.end(), flood.begin(), flood.end());
        if (!due.bytes.empty())
            Write(due.bytes);
        {
            std::lock_guard lock(portMutex_);
            if (portCloseWanted_) {
                transport_->PortClosed();
                portCloseWanted_ = false;
                portClosed_.notify_all();
            }
        }

        auto timeout = std::chrono::milliseconds(flood.empty() ? 100 : 0);
        // Sleeps no longer than the next reply allows: one due in 30.2 ms gives 31, not 100.
        // Rounding down would wake the loop too early.
        if (due.next && flood.empty())
            timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(*due.next - now));
        auto in = transport_->Wait(timeout);
        for (const auto& report : in.reports)
            core_.OnAdapterReport(report, Clock::now());
        if (!in.line.empty()) {
            // When paced, the core gets the bytes only after their time on the wire: 192 bytes of
            // 11 bits at 19200 baud take 110 ms.
            inPacer_.Hold(in.line.size());
            core_.OnLineBytes(in.line.data(), in.line.size(), Clock::now());
        }
        // Replies to this input leave in a later pass at the earliest, so the report is written
        // before them.
        if (!in.reports.empty() || !in.line.empty())
            UpdateStateReport();
    }
}

} // namespace testkit
