#pragma once
// Input and output report lengths of a HID report descriptor, counted as the
// adapter's original host counted them: the largest report of each kind in
// whole bytes plus one byte for the report ID (also when the device uses no
// report IDs). A kind with no report has length 0.

#include <cstdint>
#include <vector>

namespace kvlib {

struct HidReportLengths {
    uint32_t input = 0;
    uint32_t output = 0;
};

// False when the descriptor is malformed (an item runs past its end).
bool ParseHidReportLengths(const std::vector<uint8_t>& descriptor, HidReportLengths& lengths);

} // namespace kvlib
