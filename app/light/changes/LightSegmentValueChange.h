#pragma once
// What the four records that change one value of one segment share: the
// segment's address (channel, onState, index), its lookup and the record
// line "channel, onState, index, old value, new value". The program the
// record edits belongs to the light document, which outlives the history's
// records.

#include "app/light/LightSegment.h"
#include "app/light/changes/ILightChange.h"

#include <optional>

namespace app {

class LightProgram;
class LightTrack;

class LightSegmentValueChange : public ILightChange {
public:
    // editor: the program a record read from a file changes (its loader's).
    explicit LightSegmentValueChange(LightProgram* editor = nullptr) : editor_(editor) {}

    int32_t Channel() const override { return channel_; }
    void Redo() override;
    void Undo() override;
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

protected:
    void SetSegment(LightProgram& editor, int32_t channel, bool onState, int32_t index);

private:
    virtual QString RecordName() const = 0;
    // Takes the old and new values from their fields; false when they are unusable.
    virtual bool ReadValues(const QString& oldField, const QString& newField) = 0;
    virtual QString WriteValue(bool newValue) const = 0;
    // Writes the old or new value into segment index of track.
    virtual void Apply(LightTrack& track, int32_t index, bool newValue) = 0;

    // The record's track, which holds its segment; throws for a damaged record.
    LightTrack& CheckedTrack() const;

    int32_t channel_ = 0;
    bool onState_ = false;
    int32_t index_ = 0;
    LightProgram* editor_ = nullptr;
    // The segment as the last Redo found it.
    std::optional<LightSegment> replaced_;
};

} // namespace app
