#pragma once
// A system thread with a referenced thread object: whoever made it waits for
// it to end before releasing it.

#include <functional>
#include <thread>

namespace driver::kfw {

class SystemThread {
public:
    explicit SystemThread(std::function<void()> routine) : thread_(std::move(routine)) {}
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;
    ~SystemThread() { WaitForEnd(); }

    void WaitForEnd() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

} // namespace driver::kfw
