#pragma once
// Reads the system's font configuration on a thread of its own while the
// program connects to the display. Parsing the configuration files is a large
// part of start-up, and the window's first text would otherwise wait for it.
// Join before the first text is laid out, so that the configuration is read
// once and never by two threads at a time.

#include <thread>

namespace app {

class FontWarmUp final {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void Join();

private:
    std::thread thread_;
};

} // namespace app
