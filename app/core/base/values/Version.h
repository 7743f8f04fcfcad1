#pragma once
// A major/minor pair: a product's device type or firmware version.

#include <cstdint>

namespace app {

class Version {
public:
    void Initialize(int32_t major, int32_t minor) {
        major_ = major;
        minor_ = minor;
    }
    int32_t Major() const { return major_; }
    int32_t Minor() const { return minor_; }
    // Asserts that other is set.
    bool Equals(const Version* other) const;

private:
    int32_t major_ = 0;
    int32_t minor_ = 0;
};

} // namespace app
