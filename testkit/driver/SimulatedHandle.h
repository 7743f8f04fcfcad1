#pragma once
// One program's open handle on a device, as the I/O manager presents it to the
// driver: every call sends a request and returns it, so a test can wait for it,
// cancel it or look at it while it is pending.

#include "driver/kfw/Device.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace testkit {

// A control request's input made of 32-bit values, in the machine's byte order.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * sizeof(uint32_t));
    std::memcpy(bytes.data(), std::data(words), bytes.size());
    return bytes;
}

class SimulatedHandle {
public:
    SimulatedHandle(driver::kfw::Device& device, std::unique_ptr<driver::kfw::FileObject> file)
        : device_(device), file_(std::move(file)) {}
    SimulatedHandle(const SimulatedHandle&) = delete;
    SimulatedHandle& operator=(const SimulatedHandle&) = delete;
    ~SimulatedHandle() { Close(); }

    driver::kfw::RequestPtr Read(size_t length);
    driver::kfw::RequestPtr Write(std::vector<uint8_t> bytes);
    driver::kfw::RequestPtr Control(uint32_t code, std::vector<uint8_t> input, size_t outputLength);
    driver::kfw::RequestPtr Send(driver::kfw::RequestType type);
    // The handle's last close: cleanup, then close. Returns once the driver is done.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    driver::kfw::RequestPtr Make(driver::kfw::RequestType type);

    driver::kfw::Device& device_;
    std::unique_ptr<driver::kfw::FileObject> file_;
};

} // namespace testkit
