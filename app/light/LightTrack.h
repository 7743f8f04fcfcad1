#pragma once
// One track of a light program: its segments in playing order, numbered from
// 1, and what it copies into each of them (binary, light colour). Segments
// live here rather than in widgets, so the change records, the programmer and
// the simulator work without a window.
//
// Every change is announced after it is made, through direct signals: the
// track view keeps one element per segment by following SegmentInserted and
// SegmentRemoved, and redraws an element on SegmentChanged. Index arguments
// are 1-based and refer to the track as it is when the signal arrives.

#include "app/light/LightSegment.h"

#include <QObject>

#include <cstdint>
#include <deque>

namespace app {

class IRandom;

class LightTrack : public QObject {
    Q_OBJECT
public:
    enum class Field { Brightness, Brightness2, FunctionCode, Time };
    Q_ENUM(Field)

    // topTrack: the channel's top track, which answers the "PT" function's
    // question of which half of the stick range it plays in.
    LightTrack(IRandom& random, bool topTrack, QObject* parent = nullptr);

    bool TopTrack() const { return topTrack_; }
    // The source of chance for unrecognised function codes, which the track
    // view also draws from when it colours such a segment.
    IRandom& Random() const { return random_; }
    bool Binary() const { return binary_; }
    // Re-limits every segment's brightnesses; changes are announced.
    void SetBinary(bool binary);
    uint32_t LightColor() const { return lightColor_; }
    void SetLightColor(uint32_t color);

    int32_t GetTrackCount() const { return static_cast<int32_t>(segments_.size()); }
    // index in 1..count.
    const LightSegment& GetTrack(int32_t index) const;
    // A new segment at index (1..count + 1); the segments from there on move
    // up by one. -1 stands for the defaults (1 s, brightness 0, brightness2 0).
    // A binary track takes no function code and no second brightness.
    int32_t InsertTrack(int32_t index, double time, int32_t brightness, const QString& functionCode,
                        int32_t brightness2);
    // The segment InsertTrack would make of these values on this track.
    LightSegment MakeSegment(double time, int32_t brightness, const QString& functionCode,
                             int32_t brightness2) const;
    // A copy of segment (one of this track's, as GetTrack gave it) at index
    // (1..count + 1), exactly as it was.
    void InsertSegment(int32_t index, const LightSegment& segment);
    // Appends a normal segment; returns its index.
    int32_t AddTrack(double time, int32_t brightness);
    // index in 1..count.
    void RemoveTrack(int32_t index);
    // Every segment removed, the last one first.
    void Clear();

    // Value writes to segment index (1..count), limited by the segment.
    void SetBrightness(int32_t index, int32_t value);
    void SetBrightness2(int32_t index, int32_t value);
    void SetFunctionCode(int32_t index, const QString& code);
    void SetTime(int32_t index, double seconds);
    // Segment index (1..count) back to segment, as GetTrack gave it before.
    void RestoreSegment(int32_t index, const LightSegment& segment);

    // The segments' costs, at least 1: an empty track still takes a block.
    int32_t BlockCount() const;
    // The segments' times summed in single precision, as the track shows them.
    float TimeLimit() const;
    // Segment index's brightness for the stick and trip point (percent).
    int32_t EvaluateBrightness(int32_t index, int32_t position, int32_t tripPoint) const;

signals:
    void SegmentInserted(int32_t index);
    void SegmentRemoved(int32_t index);
    void SegmentChanged(int32_t index, app::LightTrack::Field field);
    void BinaryChanged(bool binary);
    void LightColorChanged(uint32_t color);

private:
    LightSegment& Segment(int32_t index);

    IRandom& random_;
    const bool topTrack_;
    bool binary_ = false;
    uint32_t lightColor_ = 0xFFFFFF;
    // A deque: a segment inserted at either end costs the same whatever the
    // track holds, so a track built from its front grows linearly too.
    std::deque<LightSegment> segments_;
};

} // namespace app
