#pragma once
// Segments inserted into or removed from one track, at strictly ascending
// positions: Add, Insert and Paste insert, Delete and Cut remove. The record
// owns copies of the segments' values, so a removal can be undone.

#include "app/light/LightProgram.h"
#include "app/light/changes/ILightChange.h"

#include <vector>

namespace app {

class LightTrack;

class KVLightUndoableTrackChange final : public ILightChange {
public:
    // The most segments one record may carry: as many as a program may hold,
    // so every record the editor writes (a Delete, Cut or Paste of a whole
    // full track among them) reads back, while a damaged document still
    // cannot make the open reserve memory without bound.
    static constexpr int32_t kMaxSegments = LightProgram::kSegmentLimit;

    // editor: the program a record read from a file changes (its loader's).
    explicit KVLightUndoableTrackChange(LightProgram* editor = nullptr) : editor_(editor) {}

    // The arrays are alike in length and the indices strictly ascending.
    void InitializeGroup(LightProgram& editor, bool insert, int32_t channel, bool onState,
                         const std::vector<int32_t>& indices, const std::vector<int32_t>& brightness,
                         const std::vector<double>& time, const std::vector<QString>& functionCode,
                         const std::vector<int32_t>& brightness2);
    void Initialize(LightProgram& editor, bool insert, int32_t channel, bool onState, int32_t index,
                    int32_t brightness, double time, const QString& functionCode, int32_t brightness2);

    int32_t Channel() const override { return channel_; }
    int32_t count() const { return static_cast<int32_t>(indices_.size()); }
    void Redo() override;
    void Undo() override;
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

private:
    LightTrack& Track() const;
    void InsertSegments(bool restore);
    void RemoveSegments(bool keep);
    bool Advanced() const;

    int32_t channel_ = 0;
    std::vector<int32_t> brightness_;
    std::vector<int32_t> brightness2_;
    std::vector<QString> functionCode_;
    std::vector<double> time_;
    bool onState_ = false;
    std::vector<int32_t> indices_;
    bool insert_ = false;
    LightProgram* editor_ = nullptr;
    // The segments the last removal took away, in ascending order; empty
    // while they are what the recorded values make.
    std::vector<LightSegment> removed_;
};

} // namespace app
