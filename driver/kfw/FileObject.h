#pragma once
// One open handle of a device, as the framework's file object.

#include <cstdint>

namespace driver::kfw {

class FileObject {
public:
    explicit FileObject(uint64_t id) : id_(id) {}
    uint64_t Id() const { return id_; }

private:
    uint64_t id_;
};

} // namespace driver::kfw
