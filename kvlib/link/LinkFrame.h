#pragma once
// The frame on the wire: 0x7E, stuffed body, stuffed checksum, 0x7E.
// Outside a frame, raw 0xAA bytes are the hello burst and its echo.

#include "kvlib/bytes/ByteBuffer.h"

namespace kvlib {

constexpr uint8_t kFrameFlag = 0x7E;
constexpr uint8_t kFrameEscape = 0x7D;
constexpr uint8_t kHelloByte = 0xAA;
constexpr uint32_t kHelloBurstLength = 32;

// Starts at 1; per byte: rotate left by 3, then XOR the byte.
uint8_t FrameChecksum(const uint8_t* bytes, uint32_t length);
// Clears `frame` and writes the framed body into it; false when it cannot grow.
bool EncodeFrame(const ByteBuffer& body, ByteBuffer& frame);

} // namespace kvlib
