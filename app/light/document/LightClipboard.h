#pragma once
// The light editor's own clipboard: copies of segments' values in the order
// the track listed them. It belongs to one editor; nothing goes onto the
// system clipboard, whose other programs could not use a segment anyway.

#include "app/light/document/SegmentColumns.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace app {

class LightClipboard {
public:
    int32_t Count() const { return columns_.Count(); }
    // Replaces the content with the segments' values; false, keeping the
    // content, when there are none.
    bool Copy(const SegmentColumns& segments);
    // Holds at least one segment with a function code, which a binary track cannot take.
    bool IsDataAdvanced() const;
    // Whether the content may go onto a track of that kind.
    bool CanPasteOn(bool binaryTrack) const { return Count() > 0 && (!binaryTrack || !IsDataAdvanced()); }

    const std::vector<int32_t>& Brightness() const { return columns_.brightness; }
    const std::vector<int32_t>& Brightness2() const { return columns_.brightness2; }
    const std::vector<QString>& FunctionCode() const { return columns_.functionCode; }
    const std::vector<double>& Time() const { return columns_.time; }

private:
    SegmentColumns columns_;
};

} // namespace app
