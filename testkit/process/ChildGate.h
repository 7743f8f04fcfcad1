#pragma once
// Holds a child program at a known point: the child reads a line from a FIFO
// (`read line < gate`) and waits there until the test opens the gate. Waits in
// here end early on success; their minute-long bound is reached only when
// something is broken.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace testkit {

// Checks the condition until it holds or a minute has passed.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A child of this process that ended but was not reaped stays in /proc as a zombie.
inline bool IsGone(pid_t pid) {
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

class ChildGate {
public:
    explicit ChildGate(std::filesystem::path path) : path_(std::move(path)) { mkfifo(path_.c_str(), 0600); }
    ~ChildGate() { std::filesystem::remove(path_); }
    ChildGate(const ChildGate&) = delete;
    ChildGate& operator=(const ChildGate&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Lets the waiting child go on; false when no child came to the gate.
    bool Open() {
        int fd = -1;
        // Without a reader the open fails at once (ENXIO) instead of blocking.
        if (!WaitUntil([&] { return (fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
            return false;
        const bool written = write(fd, "\n", 1) == 1;
        close(fd);
        return written;
    }

private:
    std::filesystem::path path_;
};

} // namespace testkit
