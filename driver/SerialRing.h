#pragma once
// A 4096-byte ring shared by two threads: one side only ever advances the
// write count, the other only the read count. The counts are 64-bit and never
// wrap; the byte with count c lies at c mod 4096. They are atomics with
// release/acquire ordering, since the USB pump reads them without the port lock:
// a count is published only after the bytes it covers are in place.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace driver {

class SerialRing {
public:
    static constexpr size_t kSize = 4096;

    uint64_t WriteCount() const { return write_.load(std::memory_order_acquire); }
    uint64_t ReadCount() const { return read_.load(std::memory_order_acquire); }
    // Read first: the write count never falls behind the read count.
    uint64_t Used() const {
        const uint64_t read = ReadCount();
        return WriteCount() - read;
    }

    // The writer's side; the caller checks the room first.
    void Put(const uint8_t* bytes, size_t count) {
        const uint64_t write = write_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i)
            bytes_[(write + i) % kSize] = bytes[i];
        write_.store(write + count, std::memory_order_release);
    }

    // The reader's side.
    void Peek(uint8_t* bytes, size_t count) const {
        const uint64_t read = read_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = bytes_[(read + i) % kSize];
    }
    void Advance(size_t count) {
        read_.store(read_.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }
    void Take(uint8_t* bytes, size_t count) {
        Peek(bytes, count);
        Advance(count);
    }
    void Discard() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }

private:
    std::array<uint8_t, kSize> bytes_{};
    std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> read_{0};
};

} // namespace driver
