/*
 * Inserts or removes a group of segments as one step, described by parallel arrays in which entry
 * i of each belongs to the same segment. Redo and Undo mirror each other: a record that inserts on
 * redo removes on undo, and the reverse. Both directions check the positions before touching the
 * track and rely on their strictly ascending order, which InitializeGroup asserts and Deserialize
 * enforces. Serialize and Deserialize have to agree on names, stride and field order.
 */
#include "app/light/changes/KVLightUndoableTrackChange.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/DamagedRecordError.h"
#include "app/light/changes/RecordField.h"

#include <algorithm>
#include <string>

namespace app {

namespace {

// Channel and on-state come first, then a run of fields per segment: index, brightness and time,
// and in the advanced layout also function code and second brightness. Two advanced segments take
// 2 + 2 * 5 = 12 fields.
const int kHead = 2;
const int kStride = 3;
const int kAdvancedStride = 5;

// Looks for a neighbouring pair that does not rise, so duplicates fail too: 2, 5, 5 is refused. An
// empty or single-entry list passes.
bool StrictlyAscending(const std::vector<int32_t>& indices) {
    return std::adjacent_find(indices.begin(), indices.end(), [](int32_t a, int32_t b) { return a >= b; }) ==
           indices.end();
}

} // namespace

void KVLightUndoableTrackChange::InitializeGroup(LightProgram& editor, bool insert, int32_t channel,
                                                 bool onState, const std::vector<int32_t>& indices,
                                                 const std::vector<int32_t>& brightness,
                                                 const std::vector<double>& time,
                                                 const std::vector<QString>& functionCode,
                                                 const std::vector<int32_t>& brightness2) {
    const size_t n = indices.size();
    KVDebug::Assert(brightness.size() == n && time.size() == n && functionCode.size() == n &&
                    brightness2.size() == n);
    KVDebug::Assert(StrictlyAscending(indices));
    editor_ = &editor;
    insert_ = insert;
    channel_ = channel;
    onState_ = onState;
    indices_ = indices;
    brightness_ = brightness;
    time_ = time;
    functionCode_ = functionCode;
    brightness2_ = brightness2;
}

void KVLightUndoableTrackChange::Initialize(LightProgram& editor, bool insert, int32_t channel, bool onState,
                                            int32_t index, int32_t brightness, double time,
                                            const QString& functionCode, int32_t brightness2) {
    InitializeGroup(editor, insert, channel, onState, {index}, {brightness}, {time}, {functionCode},
                    {brightness2});
}

// The track is looked up on each call, so the record stores no pointer to it.
LightTrack& KVLightUndoableTrackChange::Track() const {
    LightTrack* track = editor_ ? editor_->Channel(channel_, onState_) : nullptr;
    if (track == nullptr)
        throw DamagedRecordError();
    return *track;
}

// Ascending positions end up exactly where they were recorded. Every position
// and the program's segment limit are checked before the first insert, so a
// damaged record changes nothing. Undoing a removal puts back the segments it
// took away, which differ from the recorded values only in a document made
// elsewhere.
void KVLightUndoableTrackChange::InsertSegments(bool restore) {
    LightTrack& track = Track();
    // The limit is for the whole program, not this track. The sum is made in 64 bits so that it
    // can't overflow before the comparison.
    if (editor_->SegmentCount() + static_cast<int64_t>(indices_.size()) > LightProgram::kSegmentLimit)
        throw DamagedRecordError("A light program holds at most " +
                                 std::to_string(LightProgram::kSegmentLimit) + " segments.");
    const int64_t count = track.GetTrackCount();
    // When entry i goes in, i segments have been added already, so its highest position is count +
    // i + 1. On a track of 3, positions 4 and 5 together pass, while 5 alone is refused.
    for (size_t i = 0; i < indices_.size(); ++i)
        if (indices_[i] < 1 || indices_[i] > count + static_cast<int64_t>(i) + 1)
            throw DamagedRecordError();
    // An empty removed_ means the segments are built from the recorded values.
    const bool removedDiffer = restore && !removed_.empty();
    for (size_t i = 0; i < indices_.size(); ++i) {
        if (removedDiffer)
            track.InsertSegment(indices_[i], removed_[i]);
        else
            track.InsertTrack(indices_[i], time_[i], brightness_[i], functionCode_[i], brightness2_[i]);
    }
}

// From the highest position down, so the lower ones stay where they are.
// With keep set, the segments taken away are kept for the undo when any of
// them differs from what the recorded values make.
void KVLightUndoableTrackChange::RemoveSegments(bool keep) {
    LightTrack& track = Track();
    // With ascending positions, the first and last being in range proves it for those between.
    if (!indices_.empty() && (indices_.front() < 1 || indices_.back() > track.GetTrackCount()))
        throw DamagedRecordError();
    std::vector<LightSegment> removed;
    if (keep) {
        bool differ = false;
        removed.reserve(indices_.size());
        // The copies are taken before the first removal, while each recorded position still points
        // at its own segment.
        for (size_t i = 0; i < indices_.size(); ++i) {
            removed.push_back(track.GetTrack(indices_[i]));
            differ = differ || removed.back() != track.MakeSegment(time_[i], brightness_[i], functionCode_[i],
                                                                   brightness2_[i]);
        }
        // One difference keeps the whole group, so removed_ is either empty or matches indices_
        // entry for entry.
        if (!differ)
            removed.clear();
    }
    // The test steps i down before the body runs, so the unsigned counter gives size - 1 to 0, and
    // an empty list gives no pass.
    for (size_t i = indices_.size(); i-- > 0;)
        track.RemoveTrack(indices_[i]);
    // Replaces what an earlier redo kept; undoing an insertion leaves removed_ alone.
    if (keep)
        removed_ = std::move(removed);
}

void KVLightUndoableTrackChange::Redo() {
    if (insert_)
        InsertSegments(false);
    else
        RemoveSegments(true);
}

void KVLightUndoableTrackChange::Undo() {
    if (insert_)
        RemoveSegments(false);
    else
        InsertSegments(true);
}

// One segment with a code gives the whole group the advanced layout, as the stride is the same
// throughout a record. A code of blanks counts as none.
bool KVLightUndoableTrackChange::Advanced() const {
    return std::any_of(functionCode_.begin(), functionCode_.end(),
                       [](const QString& code) { return !RecordField::ReadCode(code).isEmpty(); });
}

void KVLightUndoableTrackChange::Serialize(QString& name, QStringList& fields) {
    const bool advanced = Advanced();
    name = insert_ ? QStringLiteral("KVLightTrackInsert") : QStringLiteral("KVLightTrackRemove");
    if (advanced)
        name += QLatin1Char('2');
    fields.clear();
    fields.reserve(kHead + count() * (advanced ? kAdvancedStride : kStride));
    fields << RecordField::WriteInt(channel_) << RecordField::WriteOnState(onState_);
    for (size_t i = 0; i < indices_.size(); ++i) {
        fields << RecordField::WriteInt(indices_[i]) << RecordField::WriteInt(brightness_[i])
               << RecordField::WriteTime(time_[i]);
        if (advanced)
            fields << RecordField::ReadCode(functionCode_[i]) << RecordField::WriteInt(brightness2_[i]);
    }
}

bool KVLightUndoableTrackChange::Deserialize(History&, const QString& name, const QStringList& fields) {
    if (editor_ == nullptr)
        return false;
    bool insert = false;
    int stride = 0;
    if (name == QLatin1String("KVLightTrackInsert"))
        insert = true, stride = kStride;
    else if (name == QLatin1String("KVLightTrackInsert2"))
        insert = true, stride = kAdvancedStride;
    else if (name == QLatin1String("KVLightTrackRemove"))
        stride = kStride;
    else if (name == QLatin1String("KVLightTrackRemove2"))
        stride = kAdvancedStride;
    else
        return false;
    const qsizetype ub = fields.size();
    // Needs at least one whole segment and no leftover fields, and caps the count before the
    // arrays are sized. With stride 3, 8 fields give (8 - 2) / 3 = 2 segments, and 9 are refused.
    if (ub < stride + kHead || (ub - kHead) % stride != 0 || (ub - kHead) / stride > kMaxSegments)
        return false;
    const std::optional<int32_t> channel = RecordField::ReadInt(fields[0]);
    const std::optional<bool> onState = RecordField::ReadOnState(fields[1]);
    if (!channel || !LightProgram::IsChannel(*channel) || !onState)
        return false;

    const size_t n = static_cast<size_t>((ub - kHead) / stride);
    std::vector<int32_t> indices(n), brightness(n), brightness2(n);
    std::vector<double> time(n);
    std::vector<QString> functionCode(n);
    for (size_t i = 0; i < n; ++i) {
        const qsizetype b = kHead + static_cast<qsizetype>(i) * stride;
        const std::optional<int32_t> index = RecordField::ReadInt(fields[b]);
        const std::optional<int32_t> bright = RecordField::ReadInt(fields[b + 1]);
        // The short layout has no such field; the 0 counts as present in the check below.
        const std::optional<int32_t> bright2 =
            stride == kAdvancedStride ? RecordField::ReadInt(fields[b + 4]) : 0;
        if (!index || !bright || !bright2)
            return false;
        indices[i] = *index;
        brightness[i] = *bright;
        time[i] = RecordField::ReadTime(fields[b + 2]);
        if (stride == kAdvancedStride)
            functionCode[i] = RecordField::ReadCode(fields[b + 3]);
        brightness2[i] = *bright2;
    }
    // At least one segment is certain here, so front() exists. The upper bound depends on the
    // track's length when the record is applied and is checked then.
    if (indices.front() < 1 || !StrictlyAscending(indices))
        return false;
    // Members change after the last check, so a refused record keeps what it had.
    insert_ = insert;
    channel_ = *channel;
    onState_ = *onState;
    indices_ = std::move(indices);
    brightness_ = std::move(brightness);
    brightness2_ = std::move(brightness2);
    time_ = std::move(time);
    functionCode_ = std::move(functionCode);
    return true;
}

} // namespace app
