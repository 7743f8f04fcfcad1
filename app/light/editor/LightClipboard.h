#pragma once
// The light editor's own clipboard: copies of segments' values in the order
// the track listed them. It belongs to one editor; nothing goes onto the
// system clipboard, whose other programs could not use a segment anyway.

#include <QString>

#include <cstdint>
#include <vector>

namespace kvapp {

class LightSegment;

class LightClipboard {
public:
    bool HasData() const { return hasData_; }
    int32_t Count() const { return static_cast<int32_t>(time_.size()); }
    // Replaces the content with the segments' values (an empty list keeps it).
    void Copy(const std::vector<const LightSegment*>& segments);
    // Holds at least one segment with a function code, which a binary track cannot take.
    bool IsDataAdvanced() const;
    // Whether the content may go onto a track of that kind.
    bool CanPasteOn(bool binaryTrack) const { return hasData_ && (!binaryTrack || !IsDataAdvanced()); }

    const std::vector<int32_t>& Brightness() const { return brightness_; }
    const std::vector<int32_t>& Brightness2() const { return brightness2_; }
    const std::vector<QString>& FunctionCode() const { return functionCode_; }
    const std::vector<double>& Time() const { return time_; }

private:
    bool hasData_ = false;
    std::vector<int32_t> brightness_;
    std::vector<int32_t> brightness2_;
    std::vector<QString> functionCode_;
    std::vector<double> time_;
};

} // namespace kvapp
