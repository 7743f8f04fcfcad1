/*
 * Keeps copied segments by value, so later edits to the track do not reach them, and scans their
 * function codes on request.
 */
#include "app/light/document/LightClipboard.h"

#include <algorithm>

namespace app {

bool LightClipboard::Copy(const SegmentColumns& segments) {
    if (segments.Count() == 0)
        return false;
    columns_ = segments;
    return true;
}

bool LightClipboard::IsDataAdvanced() const {
    return std::any_of(columns_.functionCode.begin(), columns_.functionCode.end(),
                       [](const QString& code) { return !code.isEmpty(); });
}

} // namespace app
