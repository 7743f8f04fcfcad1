#include "app/light/changes/LightSegmentValueChange.h"

#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/DamagedRecordError.h"
#include "app/light/changes/ILightDocument.h"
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

void LightSegmentValueChange::ApplyChecked(bool newValue) {
    LightTrack* track = editor_ ? editor_->Channel(channel_, onState_) : nullptr;
    if (track == nullptr || index_ < 1 || index_ > track->GetTrackCount())
        throw DamagedRecordError();
    Apply(*track, index_, newValue);
}

void LightSegmentValueChange::Redo() {
    ApplyChecked(true);
}

void LightSegmentValueChange::Undo() {
    ApplyChecked(false);
}

bool LightSegmentValueChange::Deserialize(History& history, const QString&, const QStringList& fields) {
    if (fields.size() < kFields)
        return false;
    const std::optional<int32_t> channel = RecordField::ReadInt(fields[0]);
    const std::optional<bool> onState = RecordField::ReadOnState(fields[1]);
    const std::optional<int32_t> index = RecordField::ReadInt(fields[2]);
    if (!channel || !LightProgram::IsChannel(*channel) || !onState || !index || *index < 1 ||
        !ReadValues(fields[3], fields[4]))
        return false;
    editor_ = ILightDocument::ProgramOf(history);
    channel_ = *channel;
    onState_ = *onState;
    index_ = *index;
    return editor_ != nullptr;
}

void LightSegmentValueChange::Serialize(QString& name, QStringList& fields) {
    name = RecordName();
    fields = {RecordField::WriteInt(channel_), RecordField::WriteOnState(onState_),
              RecordField::WriteInt(index_), WriteValue(false), WriteValue(true)};
}

} // namespace app
