/*
 * Plays the product's side of the link: bytes from the transport pass through the codec, decoded
 * packets go to the handlers, and the echo and replies wait in a queue until TakeDue collects
 * them. One mutex guards the changing state; it is not recursive, so code that runs under it must
 * not call the locking methods. Events from the line raise a change counter that WaitUntil sleeps
 * on. A restart or an exit request ends the session, after which a hello can bring the
 * identification again.
 */
#include "testkit/sim/core/ProductCore.h"

#include <string>

namespace testkit {
namespace {

constexpr uint8_t kIdentification = 0;
constexpr uint8_t kExitRequest = 127;
constexpr uint8_t kExitReply = 126;

} // namespace

ProductCore::ProductCore(ProductIdentity identity, bool identifies)
    : identity_(identity), identifies_(identifies) {}

void ProductCore::AddHandler(std::shared_ptr<ProductHandler> handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

void ProductCore::LeaveInSession() {
    std::lock_guard lock(mutex_);
    identified_ = true;
}

void ProductCore::OnLineBytes(const uint8_t* bytes, size_t count, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Recorded before the checks below, so RawReceived also shows bytes that a hang-up or a held
    // reset keeps from the codec.
    rawReceived_.insert(rawReceived_.end(), bytes, bytes + count);
    if (fault_ == SimFault::HangUp) {
        hangUp_ = true;
        NotifyLocked();
        return;
    }
    if (resetLine_.HoldsInReset()) { // deaf
        NotifyLocked();
        return;
    }
    auto decoded = codec_.Feed(bytes, count);
    helloBytes_ += decoded.hellos;
    received_.insert(received_.end(), decoded.packets.begin(), decoded.packets.end());

    std::vector<uint8_t> echo(decoded.hellos, FrameCodec::kHello);
    std::vector<SimPacket> replies;
    if (decoded.hellos > 0 && !identified_ && identifies_) {
        const auto& i = identity_;
        // The sum wraps at 256; the default identity gives 1 + 2 + 1 + 0 = 4.
        auto sum = static_cast<uint8_t>(i.deviceMajor + i.deviceMinor + i.firmwareMajor + i.firmwareMinor);
        replies.push_back(
            {kIdentification, {i.deviceMajor, i.deviceMinor, i.firmwareMajor, i.firmwareMinor, sum}});
        // Set before the packets are dispatched, so an exit request in the same read can still
        // clear it.
        identified_ = true;
    }
    for (const auto& packet : decoded.packets)
        Dispatch(packet, replies);
    Answer(std::move(echo), replies, now);
    NotifyLocked();
}

// Handlers come first, so one that takes channel 127 keeps the session open: the built-in exit
// reply is reached only when every handler has declined. Other packets that nobody takes get no
// reply.
void ProductCore::Dispatch(const SimPacket& packet, std::vector<SimPacket>& replies) {
    for (const auto& handler : handlers_)
        if (handler->OnPacket(packet, replies))
            return;
    if (packet.channel == kExitRequest) { // the PC is leaving: identify again next time
        replies.push_back({kExitReply, {}});
        identified_ = false;
    }
}

// Builds one queue entry from the echo followed by the reply frames, so they fall due together.
// Duplicated, Corrupted and Short touch only the frames, while Silent drops and Delayed postpones
// the echo as well.
void ProductCore::Answer(std::vector<uint8_t> echo, const std::vector<SimPacket>& replies,
                         Clock::time_point now) {
    if (fault_ == SimFault::Silent)
        return;
    std::vector<uint8_t> out = std::move(echo);
    for (auto reply : replies) {
        // Cut before encoding, so the checksum still matches and only the content is short: the
        // 5-byte identification shrinks to 2 bytes, and an empty payload stays empty.
        if (fault_ == SimFault::Short)
            reply.payload.resize(reply.payload.size() / 2);
        auto frame = FrameCodec::Encode(reply, fault_ == SimFault::Corrupted);
        int copies = fault_ == SimFault::Duplicated ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            out.insert(out.end(), frame.begin(), frame.end());
    }
    if (out.empty())
        return;
    auto due = fault_ == SimFault::Delayed ? now + std::chrono::milliseconds(delayMs_) : now;
    scheduled_.push_back({due, std::move(out)});
}

void ProductCore::OnAdapterReport(const std::vector<uint8_t>& report, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (resetLine_.OnReport(report, now)) {
        identified_ = false;
        // Without this, the bytes of a frame cut off by the reset would be joined to what arrives
        // after the restart.
        codec_.Reset();
        for (const auto& handler : handlers_)
            handler->OnReset();
    }
    NotifyLocked();
}

// Only wakes the waiters; identified_ is left alone, since a closed line does not end the session.
void ProductCore::OnLineDown() {
    std::lock_guard lock(mutex_);
    NotifyLocked();
}

// Gathers in queue order, not by due time: with entries due at 5 and then at 3, a call at 5
// returns the first one's bytes first. The walk covers the whole list because a later entry may be
// due sooner, and `next` must be the earliest of those left; it is empty when none is left.
ProductCore::Due ProductCore::TakeDue(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Due due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->due <= now) {
            due.bytes.insert(due.bytes.end(), it->bytes.begin(), it->bytes.end());
            it = scheduled_.erase(it);
        } else {
            if (!due.next || it->due < *due.next)
                due.next = it->due;
            ++it;
        }
    }
    return due;
}

// Returns a copy and does not use the pattern up, so it stays in force until Flood replaces it.
std::vector<uint8_t> ProductCore::FloodPattern() const {
    std::lock_guard lock(mutex_);
    return flood_;
}

// Stays true once set, by HangUp or by the fault; nothing in the core clears it.
bool ProductCore::HangUpWanted() const {
    std::lock_guard lock(mutex_);
    return hangUp_;
}

// Bends answers built from now on; those already queued keep their bytes and due time.
void ProductCore::SetFault(SimFault fault, uint32_t delayMs) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    delayMs_ = delayMs;
}

void ProductCore::Queue(std::vector<uint8_t> bytes, Clock::time_point due) {
    std::lock_guard lock(mutex_);
    scheduled_.push_back({due, std::move(bytes)});
}

void ProductCore::Flood(std::vector<uint8_t> pattern) {
    std::lock_guard lock(mutex_);
    flood_ = std::move(pattern);
}

void ProductCore::HangUp() {
    std::lock_guard lock(mutex_);
    hangUp_ = true;
}

std::vector<SimPacket> ProductCore::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<uint8_t> ProductCore::RawReceived() const {
    std::lock_guard lock(mutex_);
    return rawReceived_;
}

uint32_t ProductCore::HelloBytes() const {
    std::lock_guard lock(mutex_);
    return helloBytes_;
}

uint32_t ProductCore::ResetCount() const {
    std::lock_guard lock(mutex_);
    return resetLine_.Resets();
}

std::vector<std::vector<uint8_t>> ProductCore::ResetReports() const {
    std::lock_guard lock(mutex_);
    return resetLine_.Reports();
}

std::vector<ProductCore::Clock::time_point> ProductCore::ResetReportTimes() const {
    std::lock_guard lock(mutex_);
    return resetLine_.ReportTimes();
}

bool ProductCore::Identified() const {
    std::lock_guard lock(mutex_);
    return identified_;
}

// Clears the history only: session, queued answers and handler state stay, so a test can count
// afresh in mid-session.
void ProductCore::ClearRecords() {
    std::lock_guard lock(mutex_);
    received_.clear();
    rawReceived_.clear();
    helloBytes_ = 0;
    resetLine_.ClearRecords();
}

std::string ProductCore::StateReport() const {
    std::lock_guard lock(mutex_);
    const auto& i = identity_;
    // to_string takes the bytes as integers, so 1 and 2 print as "1.2" and not as characters.
    auto pair = [](uint8_t major, uint8_t minor) {
        return std::to_string(major) + '.' + std::to_string(minor);
    };
    std::string report = "kvsim state 1\n";
    report += "device " + pair(i.deviceMajor, i.deviceMinor) + '\n';
    report += "firmware " + pair(i.firmwareMajor, i.firmwareMinor) + '\n';
    report += std::string("identified ") + (identified_ ? "yes" : "no") + '\n';
    for (const auto& handler : handlers_)
        handler->AppendState(report);
    report += "end\n";
    return report;
}

// Checks `done` again after a change, and one last time at the deadline. It must run without the
// lock, since a query such as Received() would lock the same mutex again.
bool ProductCore::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) const {
    auto deadline = Clock::now() + limit;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = changes_;
        }
        // A change after `seen` was read is not missed: the wait below
        // compares the counter.
        if (done())
            return true;
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
            lock.unlock();
            return done();
        }
    }
}

// Call with mutex_ held: a waiter compares the counter under the same lock, so no change can slip
// in between its comparison and its sleep.
void ProductCore::NotifyLocked() {
    ++changes_;
    changed_.notify_all();
}

} // namespace testkit
