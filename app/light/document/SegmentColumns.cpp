/*
 * Adds one entry to all four columns together, so a position means the same segment in each of
 * them.
 */
#include "app/light/document/SegmentColumns.h"

#include "app/light/LightSegment.h"

namespace app {

void SegmentColumns::Append(const LightSegment& segment) {
    brightness.push_back(segment.brightness());
    brightness2.push_back(segment.brightness2());
    functionCode.push_back(segment.functionCode());
    time.push_back(segment.time());
}

} // namespace app
