#pragma once
// What the light editor's track views may change in a document's segments:
// each call records one change in the document's history, which applies it
// to the program. The light document implements it, so a segment's box
// commits straight to the document. Tracks are numbered 1..12, segments from 1.

#include <QString>

#include <cstdint>

namespace app {

class ISegmentEditor {
public:
    virtual ~ISegmentEditor() = default;
    // The first brightness, or the second when second is set.
    virtual void RecordBrightness(int32_t track, int32_t index, int32_t value, bool second) = 0;
    // True when the segment's cost moved between 1 and 2 blocks.
    virtual bool RecordFunction(int32_t track, int32_t index, const QString& code) = 0;
    virtual void RecordTime(int32_t track, int32_t index, double time) = 0;
};

} // namespace app
