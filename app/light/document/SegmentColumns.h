#pragma once
// Segments' values column by column, in the order the track listed them: how
// the clipboard holds them and how a group change on a track takes them.

#include <QString>

#include <cstdint>
#include <vector>

namespace app {

class LightSegment;

struct SegmentColumns {
    std::vector<int32_t> brightness;
    std::vector<int32_t> brightness2;
    std::vector<QString> functionCode;
    std::vector<double> time;

    void Append(const LightSegment& segment);
    int32_t Count() const { return static_cast<int32_t>(time.size()); }
};

} // namespace app
