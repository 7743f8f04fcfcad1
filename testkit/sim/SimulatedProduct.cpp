#include "testkit/sim/SimulatedProduct.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testkit {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kHello = 0xAA;
constexpr size_t kReportLength = 63;

uint8_t Checksum(const std::vector<uint8_t>& body, size_t length) {
    uint8_t sum = 1;
    for (size_t i = 0; i < length; ++i) {
        sum = static_cast<uint8_t>((sum << 3) | (sum >> 5));
        sum ^= body[i];
    }
    return sum;
}

void AppendStuffed(std::vector<uint8_t>& out, uint8_t b) {
    if (b == 0x7D || b == 0x7E || b == 0x7F || b == 0xAA || b == 0xFF) {
        out.push_back(kEscape);
        out.push_back(b & 0xDF);
    } else {
        out.push_back(b);
    }
}

std::vector<uint8_t> Encode(const SimPacket& packet, bool breakChecksum) {
    std::vector<uint8_t> body{packet.channel};
    body.insert(body.end(), packet.payload.begin(), packet.payload.end());
    std::vector<uint8_t> frame{kFlag};
    for (uint8_t b : body)
        AppendStuffed(frame, b);
    AppendStuffed(frame, static_cast<uint8_t>(Checksum(body, body.size()) ^ (breakChecksum ? 0x01 : 0x00)));
    frame.push_back(kFlag);
    return frame;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

SimulatedProduct::SimulatedProduct(SimOptions options) : options_(std::move(options)) {}

SimulatedProduct::~SimulatedProduct() {
    Stop();
}

std::vector<uint8_t> SimulatedProduct::EncodeFrame(const SimPacket& packet) {
    return Encode(packet, false);
}

bool SimulatedProduct::Start() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return false;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return false;
    slavePath_ = name;
    // Holding the slave open keeps the master readable while the library has
    // the line closed; raw mode from the start, so nothing is echoed back
    // before the library configures the line.
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slaveKeeper_ < 0 || ::tcgetattr(slaveKeeper_, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!options_.hidFifo.empty()) {
        hid_ = ::open(options_.hidFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (hid_ < 0)
            return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimulatedProduct::Stop() {
    stop_ = true;
    Wake();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    CloseLine();
    CloseFd(hid_);
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
}

void SimulatedProduct::CloseLine() {
    CloseFd(master_);
    CloseFd(slaveKeeper_);
}

void SimulatedProduct::Wake() {
    if (wakeWrite_ >= 0) {
        uint8_t b = 1;
        [[maybe_unused]] auto n = ::write(wakeWrite_, &b, 1);
    }
}

void SimulatedProduct::SetFault(SimFault fault, uint32_t delayMs) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    delayMs_ = delayMs;
}

void SimulatedProduct::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

SimulatedProduct::Handler SimulatedProduct::Echo(uint8_t channel, uint8_t replyChannel) {
    return [channel, replyChannel](const SimPacket& request, std::vector<SimPacket>& replies) {
        if (request.channel != channel)
            return false;
        replies.push_back({replyChannel, request.payload});
        return true;
    };
}

void SimulatedProduct::Send(const SimPacket& packet) {
    SendRaw(Encode(packet, false));
}

void SimulatedProduct::SendRaw(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    scheduled_.push_back({Clock::now(), bytes});
    Wake();
}

void SimulatedProduct::Flood(std::vector<uint8_t> pattern) {
    std::lock_guard lock(mutex_);
    flood_ = std::move(pattern);
    Wake();
}

void SimulatedProduct::HangUp() {
    std::lock_guard lock(mutex_);
    hungUp_ = true;
    Wake();
}

std::vector<SimPacket> SimulatedProduct::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<uint8_t> SimulatedProduct::RawReceived() const {
    std::lock_guard lock(mutex_);
    return rawReceived_;
}

uint32_t SimulatedProduct::HelloBytes() const {
    std::lock_guard lock(mutex_);
    return helloBytes_;
}

uint32_t SimulatedProduct::ResetCount() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

std::vector<std::vector<uint8_t>> SimulatedProduct::ResetReports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<Clock::time_point> SimulatedProduct::ResetReportTimes() const {
    std::lock_guard lock(mutex_);
    return reportTimes_;
}

std::vector<uint8_t> SimulatedProduct::Eeprom() const {
    std::lock_guard lock(mutex_);
    return options_.eeprom;
}

bool SimulatedProduct::Identified() const {
    std::lock_guard lock(mutex_);
    return identified_;
}

void SimulatedProduct::ClearRecords() {
    std::lock_guard lock(mutex_);
    received_.clear();
    rawReceived_.clear();
    reports_.clear();
    reportTimes_.clear();
    helloBytes_ = 0;
    resets_ = 0;
}

bool SimulatedProduct::WaitUntil(const std::function<bool(const SimulatedProduct&)>& done,
                                 std::chrono::milliseconds limit) const {
    auto deadline = Clock::now() + limit;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = changes_;
        }
        // The predicate takes the lock itself; a change after `seen` was read
        // is not missed because the wait below compares the counter.
        if (done(*this))
            return true;
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
            lock.unlock();
            return done(*this);
        }
    }
}

void SimulatedProduct::NotifyLocked() {
    ++changes_;
    changed_.notify_all();
}

void SimulatedProduct::Pace(Clock::time_point& lineFreeAt, size_t bytes) {
    if (!options_.paced)
        return;
    auto now = Clock::now();
    lineFreeAt = std::max(lineFreeAt, now) + kWireByteTime * static_cast<int64_t>(bytes);
    std::this_thread::sleep_until(lineFreeAt);
}

void SimulatedProduct::WriteLine(const std::vector<uint8_t>& bytes) {
    Pace(outLineFreeAt_, bytes.size());
    size_t done = 0;
    while (done < bytes.size() && !stop_ && master_ >= 0) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        ::poll(p, 2, 50);
        if (p[1].revents & POLLIN) {
            std::lock_guard lock(mutex_);
            if (hungUp_)
                return;
        }
    }
}

void SimulatedProduct::Run() {
    std::vector<uint8_t> buffer(4096);
    while (!stop_) {
        std::vector<uint8_t> due;
        bool flooding;
        int timeout = 100;
        {
            std::lock_guard lock(mutex_);
            if (hungUp_ && master_ >= 0) {
                CloseLine();
                NotifyLocked();
            }
            auto now = Clock::now();
            for (auto it = scheduled_.begin(); it != scheduled_.end();) {
                if (it->due <= now) {
                    due.insert(due.end(), it->bytes.begin(), it->bytes.end());
                    it = scheduled_.erase(it);
                } else {
                    auto wait = std::chrono::ceil<std::chrono::milliseconds>(it->due - now).count();
                    timeout = std::min<int>(timeout, static_cast<int>(wait));
                    ++it;
                }
            }
            flooding = !flood_.empty() && master_ >= 0;
            if (flooding)
                due.insert(due.end(), flood_.begin(), flood_.end());
        }
        if (!due.empty())
            WriteLine(due);

        pollfd p[3] = {{master_, POLLIN, 0}, {hid_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(p, 3, flooding ? 0 : timeout) < 0 && errno != EINTR)
            break;
        if (p[2].revents & POLLIN)
            while (::read(wakeRead_, buffer.data(), buffer.size()) > 0) {
            }
        if (p[1].revents & POLLIN) {
            ssize_t n = ::read(hid_, buffer.data(), buffer.size());
            for (ssize_t i = 0; i < n; ++i) {
                reportBytes_.push_back(buffer[i]);
                if (reportBytes_.size() == kReportLength) {
                    OnReport(reportBytes_);
                    reportBytes_.clear();
                }
            }
        }
        if (master_ >= 0 && (p[0].revents & POLLIN)) {
            ssize_t n = ::read(master_, buffer.data(), buffer.size());
            if (n > 0) {
                Pace(inLineFreeAt_, static_cast<size_t>(n));
                OnBytes(buffer.data(), static_cast<size_t>(n));
            }
        }
    }
}

void SimulatedProduct::OnReport(const std::vector<uint8_t>& report) {
    std::lock_guard lock(mutex_);
    reports_.push_back(report);
    reportTimes_.push_back(Clock::now());
    bool isResetLine = report[0] == 0x01 && report[1] == 0x03 && report[2] == 0x0B;
    if (isResetLine && report[7] == 0x04) {
        inReset_ = true;
    } else if (isResetLine && report[7] == 0x07 && inReset_) {
        inReset_ = false;
        ++resets_;
        identified_ = false;
        body_.clear();
        inFrame_ = escape_ = false;
    }
    NotifyLocked();
}

void SimulatedProduct::OnBytes(const uint8_t* bytes, size_t count) {
    std::vector<SimPacket> packets;
    uint32_t hellos = 0;
    {
        std::lock_guard lock(mutex_);
        rawReceived_.insert(rawReceived_.end(), bytes, bytes + count);
        if (fault_ == SimFault::HangUp) {
            hungUp_ = true;
            Wake();
            NotifyLocked();
            return;
        }
        if (inReset_) { // held in reset: deaf
            NotifyLocked();
            return;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (b == kFlag) {
            if (!inFrame_ || body_.empty()) {
                inFrame_ = true;
                continue;
            }
            size_t n = body_.size() - 1;
            if (!escape_ && n > 0 && Checksum(body_, n) == body_[n])
                packets.push_back({body_[0], std::vector<uint8_t>(body_.begin() + 1, body_.begin() + n)});
            body_.clear();
            inFrame_ = escape_ = false;
        } else if (!inFrame_) {
            if (b == kHello)
                ++hellos;
        } else if (b == kEscape) {
            escape_ = true;
        } else if (b != kHello && b != 0xFF) {
            body_.push_back(escape_ ? (b | 0x20) : b);
            escape_ = false;
        }
    }

    std::vector<SimPacket> replies;
    std::vector<uint8_t> echo;
    {
        std::lock_guard lock(mutex_);
        helloBytes_ += hellos;
        received_.insert(received_.end(), packets.begin(), packets.end());
        if (hellos > 0) {
            echo.assign(hellos, kHello);
            if (!identified_ && options_.identifies) {
                const auto& o = options_;
                uint8_t sum =
                    static_cast<uint8_t>(o.deviceMajor + o.deviceMinor + o.firmwareMajor + o.firmwareMinor);
                replies.push_back({0, {o.deviceMajor, o.deviceMinor, o.firmwareMajor, o.firmwareMinor, sum}});
                identified_ = true;
            }
        }
    }
    for (const auto& packet : packets)
        HandlePacket(packet, replies);
    Answer(std::move(echo), std::move(replies));
    std::lock_guard lock(mutex_);
    NotifyLocked();
}

void SimulatedProduct::HandlePacket(const SimPacket& packet, std::vector<SimPacket>& replies) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler && handler(packet, replies))
        return;
    std::lock_guard lock(mutex_);
    const auto& p = packet.payload;
    auto& eeprom = options_.eeprom;
    switch (packet.channel) {
    case 127: // the PC is leaving: acknowledge, and identify again next time
        replies.push_back({126, {}});
        identified_ = false;
        break;
    case 0xD0:
        if (p.size() >= 3) {
            size_t address = p[0] | (p[1] << 8);
            SimPacket reply{0x50, {}};
            for (size_t i = 0; i < p[2]; ++i)
                reply.payload.push_back(address + i < eeprom.size() ? eeprom[address + i] : 0xFF);
            replies.push_back(std::move(reply));
        }
        break;
    case 0xD1:
        if (p.size() >= 2) {
            size_t address = p[0] | (p[1] << 8);
            for (size_t i = 2; i < p.size(); ++i)
                if (address + i - 2 < eeprom.size())
                    eeprom[address + i - 2] = p[i];
            replies.push_back({0x51, {}});
        }
        break;
    default:
        break;
    }
}

void SimulatedProduct::Answer(std::vector<uint8_t> echo, std::vector<SimPacket> replies) {
    SimFault fault;
    uint32_t delayMs;
    {
        std::lock_guard lock(mutex_);
        fault = fault_;
        delayMs = delayMs_;
    }
    if (fault == SimFault::Silent)
        return;
    std::vector<uint8_t> out = std::move(echo);
    for (auto& reply : replies) {
        if (fault == SimFault::Short)
            reply.payload.resize(reply.payload.size() / 2);
        auto frame = Encode(reply, fault == SimFault::Corrupted);
        int copies = fault == SimFault::Duplicated ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            out.insert(out.end(), frame.begin(), frame.end());
    }
    if (out.empty())
        return;
    if (fault == SimFault::Delayed) {
        std::lock_guard lock(mutex_);
        scheduled_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), std::move(out)});
        return;
    }
    WriteLine(out);
}

} // namespace testkit
