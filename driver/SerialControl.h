#pragma once
// Serial control request codes: the serial device type 0x1B in the high word,
// the function number x 4 in the low word (method buffered). The port engine
// serves the time-outs and the wait-on-event requests; every other code is
// refused with STATUS_INVALID_PARAMETER.

#include <cstdint>

namespace corvane {

constexpr uint32_t IOCTL_SERIAL_SET_TIMEOUTS = 0x1B001C;
constexpr uint32_t IOCTL_SERIAL_GET_TIMEOUTS = 0x1B0020;
constexpr uint32_t IOCTL_SERIAL_GET_WAIT_MASK = 0x1B0040;
constexpr uint32_t IOCTL_SERIAL_SET_WAIT_MASK = 0x1B0044;
constexpr uint32_t IOCTL_SERIAL_WAIT_ON_MASK = 0x1B0048;

} // namespace corvane
