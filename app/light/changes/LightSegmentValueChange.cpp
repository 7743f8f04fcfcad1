#include "app/light/changes/LightSegmentValueChange.h"

#include "app/light/LightProgram.h"
#include "app/light/changes/DamagedRecordError.h"
#include "app/light/changes/RecordField.h"

namespace app {

namespace {

const int kFields = 5;

} // namespace

void LightSegmentValueChange::SetSegment(LightProgram& editor, int32_t channel, bool onState, int32_t index) {
    editor_ = &editor;
    channel_ = channel;
    onState_ = onState;
    index_ = index;
}

LightTrack& LightSegmentValueChange::CheckedTrack() const {
    LightTrack* track = editor_ ? editor_->Channel(channel_, onState_) : nullptr;
    if (track == nullptr || index_ < 1 || index_ > track->GetTrackCount())
        throw DamagedRecordError();
    return *track;
}

void LightSegmentValueChange::Redo() {
    LightTrack& track = CheckedTrack();
    LightSegment before = track.GetTrack(index_);
    Apply(track, index_, true);
    replaced_ = std::move(before);
}

// Puts back the segment as this record's Redo found it: in a document the
// editor wrote that is the old value, and one whose old values were made
// elsewhere must not change the program by having its redo tail checked.
void LightSegmentValueChange::Undo() {
    LightTrack& track = CheckedTrack();
    if (replaced_)
        track.RestoreSegment(index_, *replaced_);
    else
        Apply(track, index_, false);
}

bool LightSegmentValueChange::Deserialize(History&, const QString&, const QStringList& fields) {
    if (editor_ == nullptr || fields.size() < kFields)
        return false;
    const std::optional<int32_t> channel = RecordField::ReadInt(fields[0]);
    const std::optional<bool> onState = RecordField::ReadOnState(fields[1]);
    const std::optional<int32_t> index = RecordField::ReadInt(fields[2]);
    if (!channel || !LightProgram::IsChannel(*channel) || !onState || !index || *index < 1 ||
        !ReadValues(fields[3], fields[4]))
        return false;
    channel_ = *channel;
    onState_ = *onState;
    index_ = *index;
    return true;
}

void LightSegmentValueChange::Serialize(QString& name, QStringList& fields) {
    name = RecordName();
    fields = {RecordField::WriteInt(channel_), RecordField::WriteOnState(onState_),
              RecordField::WriteInt(index_), WriteValue(false), WriteValue(true)};
}

} // namespace app
