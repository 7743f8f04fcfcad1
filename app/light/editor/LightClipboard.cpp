/*
 * Holds segment values in four parallel vectors that are cleared and refilled together, so one
 * position describes one segment. The data flag is set by the first non-empty copy and stays set.
 */
#include "app/light/editor/LightClipboard.h"

#include "app/light/LightSegment.h"

#include <algorithm>

namespace kvapp {

void LightClipboard::Copy(const std::vector<const LightSegment*>& segments) {
    if (segments.empty())
        return;
    hasData_ = true;
    brightness_.clear();
    brightness2_.clear();
    functionCode_.clear();
    time_.clear();
    // The pointers are used just during this call and must not be null.
    for (const LightSegment* segment : segments) {
        brightness_.push_back(segment->brightness());
        brightness2_.push_back(segment->brightness2());
        functionCode_.push_back(segment->functionCode());
        time_.push_back(segment->time());
    }
}

bool LightClipboard::IsDataAdvanced() const {
    return hasData_ && std::any_of(functionCode_.begin(), functionCode_.end(),
                                   [](const QString& code) { return !code.isEmpty(); });
}

} // namespace kvapp
