#pragma once
// A change of one setting, by name and text, through the program's Data:
// channel settings, the transmitter range and the simulator's settings.
// The record edits its program (owned by the light document, which outlives
// the history's records) and keeps both texts.

#include "app/light/changes/ILightChange.h"

namespace kvapp {

class LightProgram;

class KVLightUndoableTextChange final : public ILightChange {
public:
    // Takes the old value from the program at this moment.
    void Initialize(LightProgram& editor, int32_t channel, const QString& propertyName,
                    const QString& newValue);

    int32_t Channel() const override { return channel_; }
    QString PropertyName() const override { return propertyName_; }
    void Redo() override;
    void Undo() override;
    bool Deserialize(History& history, const QString& name, const QStringList& fields) override;
    void Serialize(QString& name, QStringList& fields) override;

private:
    void Apply(const QString& value);

    int32_t channel_ = 0;
    LightProgram* editor_ = nullptr;
    QString oldValue_;
    QString newValue_;
    QString propertyName_;
};

} // namespace kvapp
