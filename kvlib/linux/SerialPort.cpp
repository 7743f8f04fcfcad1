/*
 * Drives a serial node through a non-blocking descriptor, with poll supplying the waiting. Read
 * and Write each fix one deadline at the start, try the transfer first, and poll for the time left
 * only when the line has nothing to give or no room. The descriptor is -1 while closed, and the
 * operations test for that. Line format and speed are set by separate calls, each of which reads
 * the current termios settings and changes only its own part.
 */
#include "kvlib/linux/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kvlib {
namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    // Rounded up, so 0.3 ms left still waits 1 ms; rounding down would report the deadline as
    // passed too early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

speed_t SpeedFor(uint32_t baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        // B0 marks a rate that is not in the table. SetBaudRate refuses it, since setting B0 on a
        // terminal means hanging up.
        return B0;
    }
}

} // namespace

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps the open from waiting for a carrier and makes idle reads and full writes
    // return EAGAIN, which Read and Write rely on. O_NOCTTY keeps the line from becoming the
    // controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Another program holding the line would see our bytes interleaved with
    // its own: refuse to share it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0 || !::isatty(fd)) {
        ::close(fd);
        return false;
    }
    // The member is set only after every check has passed, so a refused node leaves the port
    // closed.
    fd_ = fd;
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::ConfigureLine() {
    termios tio{};
    if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0)
        return false;
    // Canonical mode, echo or CR/LF translation would corrupt binary frames.
    ::cfmakeraw(&tio);
    // CSIZE is a mask over the size bits and must be cleared before CS8 is put in.
    tio.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With a minimum of one byte an empty line reads as EAGAIN, so a read of
    // 0 bytes means the line was hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::SetBaudRate(uint32_t baud) {
    termios tio{};
    speed_t speed = SpeedFor(baud);
    if (fd_ < 0 || speed == B0 || ::tcgetattr(fd_, &tio) != 0)
        return false;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    if (fd_ < 0)
        return false;
    // These values only feed the deadlines of later Read and Write calls; the terminal itself is
    // not told.
    readMs_ = readMs < 1 ? 1 : readMs;
    writeMs_ = writeMs < 1 ? 1 : writeMs;
    return true;
}

bool SerialPort::Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) {
    count = 0;
    if (fd_ < 0)
        return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(readMs_);
    // Bytes already waiting are drained without polling until the buffer is full or the line is
    // empty. If 5 of 64 bytes are there, the next read gives EAGAIN and the call returns 5 without
    // waiting for the deadline.
    while (count < capacity) {
        ssize_t n = ::read(fd_, buffer + count, capacity - count);
        if (n > 0) {
            count += static_cast<uint32_t>(n);
            continue;
        }
        if (n == 0)
            return count > 0; // end of file: the other side hung up
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return false; // EIO: hung up
        if (count > 0)
            return true; // what has arrived is handed over at once
        int wait = RemainingMs(deadline);
        if (wait == 0)
            return true;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return false;
        // A hang-up with input still pending is not yet a failure: the loop goes round and reads
        // those bytes first. When poll merely times out, the loop also makes one last read before
        // the deadline test ends it.
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
            return false;
    }
    return true;
}

bool SerialPort::Write(const uint8_t* bytes, uint32_t length, uint32_t& written) {
    written = 0;
    if (fd_ < 0)
        return false;
    // The deadline covers the whole write and is not extended by progress, so a slow line cannot
    // stretch the call piece by piece. On a failure written still tells how much was handed over.
    auto deadline = Clock::now() + std::chrono::milliseconds(writeMs_);
    while (written < length) {
        ssize_t n = ::write(fd_, bytes + written, length - written);
        if (n > 0) {
            written += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        int wait = RemainingMs(deadline);
        if (wait == 0)
            return true; // timed out: success with what was written
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

bool SerialPort::IsAlive() const {
    if (fd_ < 0)
        return false;
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) == 0)
        return true;
    // These two errors mean that the node has no modem lines to ask about, so the hang-up test
    // below decides; any other error counts as a dead line.
    if (errno != ENOTTY && errno != EINVAL)
        return false;
    // No events are requested because poll reports hang-up, error and invalid descriptor
    // regardless; the zero time-out makes it return at once.
    pollfd p{fd_, 0, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace kvlib
