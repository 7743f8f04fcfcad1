/*
 * Walks a HID report descriptor item by item and adds up the bits of each input and output report
 * by report ID. Global items set the size, count and ID that the next main items use, so order
 * matters. Bytes then turns the largest sum of each kind into a length; on a malformed descriptor
 * lengths is left untouched.
 */
#include "kvlib/linux/HidReportLengths.h"

#include <algorithm>
#include <map>

namespace kvlib {
namespace {

struct Globals {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

uint32_t Bytes(const std::map<uint32_t, uint64_t>& bitsById) {
    uint64_t most = 0;
    for (const auto& [id, bits] : bitsById)
        most = std::max(most, bits);
    // Rounds up to whole bytes and adds the ID byte: 512 bits give 64 + 1 = 65, and 12 bits give 2
    // + 1 = 3.
    return most == 0 ? 0 : static_cast<uint32_t>((most + 7) / 8 + 1);
}

} // namespace

bool ParseHidReportLengths(const std::vector<uint8_t>& d, HidReportLengths& lengths) {
    std::map<uint32_t, uint64_t> inputBits, outputBits;
    Globals globals;
    std::vector<Globals> stack;
    size_t i = 0;
    while (i < d.size()) {
        uint8_t prefix = d[i];
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            // The first test makes sure the size byte at i + 1 exists before the second one reads
            // it.
            if (i + 2 >= d.size() || i + 3 + d[i + 1] > d.size())
                return false;
            i += 3 + d[i + 1];
            continue;
        }
        // The two low bits of the prefix code the data size, and 3 stands for four bytes, not
        // three.
        static constexpr size_t kSizes[] = {0, 1, 2, 4};
        size_t size = kSizes[prefix & 3];
        if (i + 1 + size > d.size())
            return false;
        uint32_t value = 0;
        for (size_t k = 0; k < size; ++k)
            value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
        uint8_t type = (prefix >> 2) & 3;
        uint8_t tag = prefix >> 4;
        if (type == 0 && (tag == 0x8 || tag == 0x9)) { // main: Input, Output
            auto& bits = tag == 0x8 ? inputBits : outputBits;
            // One report may be spread over several main items, so their bits add up under its ID;
            // the product is taken in 64 bits because both factors can be full 32-bit values.
            bits[globals.reportId] += static_cast<uint64_t>(globals.reportSize) * globals.reportCount;
        } else if (type == 1) { // global
            switch (tag) {
            case 0x7:
                globals.reportSize = value;
                break;
            case 0x8:
                globals.reportId = value;
                break;
            case 0x9:
                globals.reportCount = value;
                break;
            case 0xA:
                stack.push_back(globals);
                break;
            case 0xB:
                // A pop without a matching push is ignored and the current globals stay.
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        }
        i += 1 + size;
    }
    lengths.input = Bytes(inputBits);
    lengths.output = Bytes(outputBits);
    return true;
}

} // namespace kvlib
