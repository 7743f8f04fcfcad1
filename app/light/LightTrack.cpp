/*
 * Keeps a track's segments in order and signals each change after it has been made, so listeners
 * can read the new state. Positions count from 1 and become zero-based only where the vector is
 * accessed. The field setters signal only when the stored value moved. The track's binary mode is
 * imposed on every segment that enters or is restored, so a segment cannot differ from its track.
 */
#include "app/light/LightTrack.h"

#include "app/core/base/debug/KVDebug.h"

namespace app {

namespace {

// Marks an argument as not given in MakeSegment. No valid time or brightness is negative, so it
// hides no usable value.
const int32_t kDefault = -1;

} // namespace

LightTrack::LightTrack(IRandom& random, bool topTrack, QObject* parent)
    : QObject(parent), random_(random), topTrack_(topTrack) {}

void LightTrack::SetBinary(bool binary) {
    if (binary == binary_)
        return;
    binary_ = binary;
    for (size_t i = 0; i < segments_.size(); ++i) {
        LightSegment& segment = segments_[i];
        // The segment's own SetBinary reports nothing, so the old levels are kept for comparison:
        // 70 turning into 100 is signalled, 100 staying 100 is not. Function codes and times are
        // left alone.
        const int32_t before = segment.brightness();
        const int32_t before2 = segment.brightness2();
        segment.SetBinary(binary);
        const int32_t index = static_cast<int32_t>(i) + 1;
        if (segment.brightness() != before)
            emit SegmentChanged(index, Field::Brightness);
        if (segment.brightness2() != before2)
            emit SegmentChanged(index, Field::Brightness2);
    }
    // Comes after the segment signals, when every segment already follows the new mode.
    emit BinaryChanged(binary);
}

void LightTrack::SetLightColor(uint32_t color) {
    lightColor_ = color;
    emit LightColorChanged(color);
}

const LightSegment& LightTrack::GetTrack(int32_t index) const {
    KVDebug::Assert(index >= 1 && index <= GetTrackCount());
    return segments_[static_cast<size_t>(index) - 1];
}

LightSegment& LightTrack::Segment(int32_t index) {
    KVDebug::Assert(index >= 1 && index <= GetTrackCount());
    return segments_[static_cast<size_t>(index) - 1];
}

// A binary track drops the function code and the second brightness, so each segment made here
// costs one block. An omitted time becomes 1 second.
LightSegment LightTrack::MakeSegment(double time, int32_t brightness, const QString& functionCode,
                                     int32_t brightness2) const {
    LightSegment segment;
    segment.SetTime(time == kDefault ? 1.0 : time);
    segment.SetBrightness(brightness == kDefault ? 0 : brightness);
    segment.SetFunctionCode(binary_ ? QString() : functionCode);
    segment.SetBrightness2(brightness2 != kDefault && !binary_ ? brightness2 : 0);
    // Comes last so that it snaps the level just set: 60 is stored as 60 and then becomes 100 on a
    // binary track.
    segment.SetBinary(binary_);
    return segment;
}

int32_t LightTrack::InsertTrack(int32_t index, double time, int32_t brightness, const QString& functionCode,
                                int32_t brightness2) {
    InsertSegment(index, MakeSegment(time, brightness, functionCode, brightness2));
    return index;
}

void LightTrack::InsertSegment(int32_t index, const LightSegment& segment) {
    // An index one past the last segment is allowed and appends.
    KVDebug::Assert(index >= 1 && index <= GetTrackCount() + 1);
    segments_.insert(segments_.begin() + (index - 1), segment);
    // The given segment may come from a track of the other kind. The stored copy is adjusted
    // before the signal, and its function code is kept.
    segments_[static_cast<size_t>(index) - 1].SetBinary(binary_);
    emit SegmentInserted(index);
}

int32_t LightTrack::AddTrack(double time, int32_t brightness) {
    return InsertTrack(GetTrackCount() + 1, time, brightness, QString(), kDefault);
}

void LightTrack::RemoveTrack(int32_t index) {
    KVDebug::Assert(index >= 1 && index <= GetTrackCount());
    segments_.erase(segments_.begin() + (index - 1));
    // The segment is already gone and those after it have moved down by one, so the index tells
    // listeners where it was, not what to read.
    emit SegmentRemoved(index);
}

void LightTrack::Clear() {
    // Goes from the end so that no remaining segment changes its index: three segments are
    // signalled as 3, 2, 1.
    while (!segments_.empty())
        RemoveTrack(GetTrackCount());
}

void LightTrack::SetBrightness(int32_t index, int32_t value) {
    if (Segment(index).SetBrightness(value))
        emit SegmentChanged(index, Field::Brightness);
}

void LightTrack::SetBrightness2(int32_t index, int32_t value) {
    if (Segment(index).SetBrightness2(value))
        emit SegmentChanged(index, Field::Brightness2);
}

void LightTrack::SetFunctionCode(int32_t index, const QString& code) {
    if (Segment(index).SetFunctionCode(code))
        emit SegmentChanged(index, Field::FunctionCode);
}

void LightTrack::SetTime(int32_t index, double seconds) {
    if (Segment(index).SetTime(seconds))
        emit SegmentChanged(index, Field::Time);
}

void LightTrack::RestoreSegment(int32_t index, const LightSegment& segment) {
    LightSegment& s = Segment(index);
    // Must be a copy, since s refers to the stored segment that the next line overwrites.
    const LightSegment before = s;
    s = segment;
    // Applied before the comparisons, so the signals reflect what is stored rather than what was
    // passed in. All fields are in place before the first signal goes out.
    s.SetBinary(binary_);
    if (s.brightness() != before.brightness())
        emit SegmentChanged(index, Field::Brightness);
    if (s.brightness2() != before.brightness2())
        emit SegmentChanged(index, Field::Brightness2);
    if (s.functionCode() != before.functionCode())
        emit SegmentChanged(index, Field::FunctionCode);
    if (s.time() != before.time())
        emit SegmentChanged(index, Field::Time);
}

int32_t LightTrack::BlockCount() const {
    int32_t blocks = 0;
    for (const LightSegment& segment : segments_)
        blocks += segment.BlockCost();
    // A track costs at least one block, even when empty.
    return blocks < 1 ? 1 : blocks;
}

float LightTrack::TimeLimit() const {
    float total = 0.0f;
    for (const LightSegment& segment : segments_)
        total += static_cast<float>(segment.time());
    return total;
}

int32_t LightTrack::EvaluateBrightness(int32_t index, int32_t position, int32_t tripPoint) const {
    // The track supplies which side of the trip point it plays on. A segment with an unknown
    // function code draws from random_, so repeated calls can differ.
    return GetTrack(index).EvaluateBrightness(position, tripPoint, topTrack_, random_);
}

} // namespace app
