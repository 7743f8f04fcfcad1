#pragma once
// The link adapter's reset line as the product feels it. The PC drives the
// line with 63-byte HID output reports (01 03 0B, byte 7: 04 low, 07 high);
// while it is low the product hears nothing, and the rise after a low starts
// the product again. Every report is kept for the tests.

#include <chrono>
#include <cstdint>
#include <vector>

namespace testkit {

class AdapterResetLine {
public:
    static constexpr size_t kReportLength = 63;

    // True when this report released the product from reset.
    bool OnReport(const std::vector<uint8_t>& report, std::chrono::steady_clock::time_point at);

    bool HoldsInReset() const { return low_; }
    uint32_t Resets() const { return resets_; }
    const std::vector<std::vector<uint8_t>>& Reports() const { return reports_; }
    const std::vector<std::chrono::steady_clock::time_point>& ReportTimes() const { return times_; }
    // Forgets the reports and the reset count, not the line's level.
    void ClearRecords();

private:
    std::vector<std::vector<uint8_t>> reports_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    uint32_t resets_ = 0;
    bool low_ = false;
};

} // namespace testkit
