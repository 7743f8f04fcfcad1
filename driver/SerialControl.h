#pragma once
// Serial control request codes: the serial device type 0x1B in the high word,
// the function number x 4 in the low word (method buffered), and the layouts
// of the records they carry.

#include <cstddef>
#include <cstdint>

namespace driver {

constexpr uint32_t IOCTL_SERIAL_SET_BAUD_RATE = 0x1B0004;
constexpr uint32_t IOCTL_SERIAL_SET_QUEUE_SIZE = 0x1B0008;
constexpr uint32_t IOCTL_SERIAL_SET_LINE_CONTROL = 0x1B000C;
constexpr uint32_t IOCTL_SERIAL_SET_BREAK_ON = 0x1B0010;
constexpr uint32_t IOCTL_SERIAL_SET_BREAK_OFF = 0x1B0014;
constexpr uint32_t IOCTL_SERIAL_SET_TIMEOUTS = 0x1B001C;
constexpr uint32_t IOCTL_SERIAL_GET_TIMEOUTS = 0x1B0020;
constexpr uint32_t IOCTL_SERIAL_SET_DTR = 0x1B0024;
constexpr uint32_t IOCTL_SERIAL_CLR_DTR = 0x1B0028;
constexpr uint32_t IOCTL_SERIAL_SET_RTS = 0x1B0030;
constexpr uint32_t IOCTL_SERIAL_CLR_RTS = 0x1B0034;
constexpr uint32_t IOCTL_SERIAL_GET_WAIT_MASK = 0x1B0040;
constexpr uint32_t IOCTL_SERIAL_SET_WAIT_MASK = 0x1B0044;
constexpr uint32_t IOCTL_SERIAL_WAIT_ON_MASK = 0x1B0048;
constexpr uint32_t IOCTL_SERIAL_PURGE = 0x1B004C;
constexpr uint32_t IOCTL_SERIAL_GET_BAUD_RATE = 0x1B0050;
constexpr uint32_t IOCTL_SERIAL_GET_LINE_CONTROL = 0x1B0054;
constexpr uint32_t IOCTL_SERIAL_GET_CHARS = 0x1B0058;
constexpr uint32_t IOCTL_SERIAL_SET_CHARS = 0x1B005C;
constexpr uint32_t IOCTL_SERIAL_GET_HANDFLOW = 0x1B0060;
constexpr uint32_t IOCTL_SERIAL_SET_HANDFLOW = 0x1B0064;
constexpr uint32_t IOCTL_SERIAL_GET_MODEMSTATUS = 0x1B0068;
constexpr uint32_t IOCTL_SERIAL_GET_COMMSTATUS = 0x1B006C;
constexpr uint32_t IOCTL_SERIAL_GET_PROPERTIES = 0x1B0074;
constexpr uint32_t IOCTL_SERIAL_CONFIG_SIZE = 0x1B0080;

// Purge flags.
constexpr uint32_t SERIAL_PURGE_TXABORT = 0x1;
constexpr uint32_t SERIAL_PURGE_RXABORT = 0x2;
constexpr uint32_t SERIAL_PURGE_TXCLEAR = 0x4;
constexpr uint32_t SERIAL_PURGE_RXCLEAR = 0x8;

// Line control: stop bits 0 = 1, 1 = 1.5, 2 = 2; parity 0 none, 1 odd, 2 even,
// 3 mark, 4 space; then the data bits. The same three bytes end the CDC line coding.
constexpr uint8_t STOP_BIT_1 = 0;
constexpr uint8_t STOP_BITS_2 = 2;
constexpr uint8_t NO_PARITY = 0;

// Buffer sizes of the records.
constexpr size_t kQueueSizeRecord = 8;
constexpr size_t kTimeoutsRecord = 20;
constexpr size_t kLineControlRecord = 3;
constexpr size_t kCharsRecord = 6;
constexpr size_t kHandflowRecord = 16;
constexpr size_t kCommStatusRecord = 20;
constexpr size_t kPropertiesRecord = 64;

// CDC class requests of the line coding (7 bytes: rate little-endian, stop
// bits, parity, data bits), sent to the communication interface.
constexpr uint8_t CDC_SET_LINE_CODING_TYPE = 0x21; // host to device, class, interface
constexpr uint8_t CDC_SET_LINE_CODING = 0x20;
constexpr uint8_t CDC_GET_LINE_CODING_TYPE = 0xA1; // device to host, class, interface
constexpr uint8_t CDC_GET_LINE_CODING = 0x21;
constexpr uint16_t kLineCodingLength = 7;

} // namespace driver
