/*
 * Follows the line's level through the adapter's reports and counts a reset at each high that ends
 * a low.
 */
#include "testkit/sim/core/AdapterResetLine.h"

namespace testkit {

bool AdapterResetLine::OnReport(const std::vector<uint8_t>& report,
                                std::chrono::steady_clock::time_point at) {
    reports_.push_back(report);
    times_.push_back(at);
    bool isResetLine = report.size() >= 8 && report[0] == 0x01 && report[1] == 0x03 && report[2] == 0x0B;
    if (isResetLine && report[7] == 0x04) {
        low_ = true;
    } else if (isResetLine && report[7] == 0x07 && low_) {
        // Clearing the level makes a repeated high harmless: 04, 07, 07 counts one reset.
        low_ = false;
        ++resets_;
        return true;
    }
    return false;
}

void AdapterResetLine::ClearRecords() {
    reports_.clear();
    times_.clear();
    resets_ = 0;
}

} // namespace testkit
