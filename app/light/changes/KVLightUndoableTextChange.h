#pragma once
// A change of one setting, by name and text, through the program's Data:
// channel settings, the transmitter range and the simulator's settings.
// The record edits its program (owned by the light document, which outlives
// the history's records) and keeps both texts; its index is the channel.

#include "app/core/documents/UndoableTextChange.h"
#include "app/light/changes/ILightChange.h"

namespace app {

class LightProgram;

class KVLightUndoableTextChange final : public UndoableTextChange<LightProgram, ILightChange> {
public:
    using UndoableTextChange::UndoableTextChange;

    int32_t Channel() const override { return index_; }
    QString PropertyName() const override { return name_; }
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

private:
    // A text the program refuses means the record does not fit its document.
    void Apply(const QString& text) override;
    QString Current() const override;
};

} // namespace app
