/*
 * Reads time from steady_clock, which changes to the system's wall clock do not move, and sleeps
 * by blocking the calling thread.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t SteadyClock::Milliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ThreadSleeper::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
