/*
 * Encodes lengths and length-prefixed blobs into the borrowed buffer, passing on its append
 * failures.
 */
#include "kvlib/bytes/ByteWriter.h"

namespace kvlib {

bool ByteWriter::WriteVarUInt(uint32_t v) {
    // 254 is the largest one-byte value because 0xFF marks the long form: 255 becomes FF FF 00 00
    // 00, low byte first.
    if (v <= 254)
        return buffer_.AppendByte(static_cast<uint8_t>(v));
    uint8_t bytes[5] = {0xFF, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return buffer_.AppendBytes(bytes, 5);
}

bool ByteWriter::WriteBlob(const ByteBuffer& blob) {
    return WriteVarUInt(blob.Size()) && buffer_.AppendBytes(blob.Data(), blob.Size());
}

} // namespace kvlib
