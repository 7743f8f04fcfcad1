#pragma once
// The Tressel controller's link channels. A request on channel c is answered
// on c - 0x80; numbers are bytes, 16-bit values little-endian, a program is
// named by its index (0 or 1).
//
//   0xB2 [prog]                               -> 0x32 [prog, length low, high]
//   0xB3 [prog, offset low, high, count]      -> 0x33 [prog, offset low, high, data]
//   0xB4 [prog, length low, high]             -> 0x34   start writing a program
//   0xB5 [prog, offset low, high, 1..32 bytes] -> 0x35   write a chunk
//   0xB6 [prog]                               -> 0x36   finish writing
//   0xB7 []                                   -> 0x37 [setting]
//   0xB8 [setting]                            -> 0x38   write the setting

#include <cstdint>

namespace app::TresselChannels {

inline constexpr int32_t kGetLength = 0xB2;
inline constexpr int32_t kRead = 0xB3;
inline constexpr int32_t kStartWrite = 0xB4;
inline constexpr int32_t kWrite = 0xB5;
inline constexpr int32_t kFinishWrite = 0xB6;
inline constexpr int32_t kReadSetting = 0xB7;
inline constexpr int32_t kWriteSetting = 0xB8;

inline constexpr int32_t kReplyOffset = 0x80;
inline constexpr int32_t kLengthReply = kGetLength - kReplyOffset;
inline constexpr int32_t kReadReply = kRead - kReplyOffset;
inline constexpr int32_t kSettingReply = kReadSetting - kReplyOffset;

// Bytes asked for per read request and sent per write request.
inline constexpr int32_t kLargestRead = 128;
inline constexpr int32_t kLargestWrite = 32;
// The longest program the two length bytes can describe.
inline constexpr int32_t kLongestProgram = 65535;

} // namespace app::TresselChannels
