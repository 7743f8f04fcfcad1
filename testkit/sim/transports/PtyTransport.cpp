#include "testkit/sim/transports/PtyTransport.h"

#include "testkit/sim/core/AdapterResetLine.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testkit {
namespace {

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PtyTransport::~PtyTransport() {
    Close();
}

bool PtyTransport::Open() {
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
    if (!hidFifo_.empty()) {
        hid_ = ::open(hidFifo_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (hid_ < 0)
            return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    return true;
}

void PtyTransport::Close() {
    HangUp();
    CloseFd(slaveKeeper_);
    CloseFd(hid_);
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
}

void PtyTransport::HangUp() {
    // The terminal's node goes with the master. The slave side held to the end
    // keeps its number from being given to another pseudo-terminal (another
    // test's product, running beside this one) while the library may still
    // reopen this one's path.
    CloseFd(master_);
}

void PtyTransport::Wake() {
    if (wakeWrite_ >= 0) {
        uint8_t b = 1;
        [[maybe_unused]] auto n = ::write(wakeWrite_, &b, 1);
    }
}

void PtyTransport::PortClosed() {
    if (master_ < 0 || slaveKeeper_ < 0)
        return;
    ::tcflush(slaveKeeper_, TCIFLUSH);
    ::ioctl(slaveKeeper_, TIOCNXCL);
}

SimTransport::Input PtyTransport::Wait(std::chrono::milliseconds timeout) {
    Input in;
    std::vector<uint8_t> buffer(4096);
    pollfd p[3] = {{master_, POLLIN, 0}, {hid_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(p, 3, static_cast<int>(timeout.count())) < 0)
        return in;
    if (p[2].revents & POLLIN)
        while (::read(wakeRead_, buffer.data(), buffer.size()) > 0) {
        }
    if (p[1].revents & POLLIN) {
        ssize_t n = ::read(hid_, buffer.data(), buffer.size());
        for (ssize_t i = 0; i < n; ++i) {
            reportBytes_.push_back(buffer[i]);
            if (reportBytes_.size() == AdapterResetLine::kReportLength) {
                in.reports.push_back(std::move(reportBytes_));
                reportBytes_.clear();
            }
        }
    }
    if (master_ >= 0 && (p[0].revents & POLLIN)) {
        ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n > 0)
            in.line.assign(buffer.begin(), buffer.begin() + n);
    }
    return in;
}

void PtyTransport::Write(const std::vector<uint8_t>& bytes, const std::function<bool()>& abandon) {
    size_t done = 0;
    while (done < bytes.size() && master_ >= 0) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
        ::poll(p, 2, 50);
        if (abandon())
            return;
    }
}

} // namespace testkit
