#pragma once
// Byte buffers from and to literal byte lists, for table tests.

#include "kvlib/bytes/ByteBuffer.h"

#include <cstdint>
#include <vector>

namespace testkit::bytes {

inline kvlib::ByteBuffer Bytes(const std::vector<uint8_t>& v) {
    kvlib::ByteBuffer b;
    b.AppendBytes(v.data(), static_cast<uint32_t>(v.size()));
    return b;
}

inline std::vector<uint8_t> Vec(const kvlib::ByteBuffer& b) {
    return {b.Data(), b.Data() + b.Size()};
}

} // namespace testkit::bytes
