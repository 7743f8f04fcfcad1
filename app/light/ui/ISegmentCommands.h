#pragma once
// The segment commands of a segment's or a track's menu. Add, Insert, Cut,
// Copy and Delete act on the editor's selection, Paste at a given place; the
// light editor carries them out, so the views need not know how.

#include <cstdint>

namespace app {

class ISegmentCommands {
public:
    virtual ~ISegmentCommands() = default;
    // Add when append is set, Insert otherwise.
    virtual void AddSegment(bool append) = 0;
    virtual void DeleteSelectedSegments() = 0;
    virtual void CutSelectedSegments() = 0;
    virtual void CopySelectedSegments() = 0;
    // The clipboard into track (1..12) from segment index on.
    virtual void Paste(int32_t track, int32_t index) = 0;
    // Whether a menu's "&Paste" is enabled.
    virtual bool CanPaste() const = 0;
};

} // namespace app
