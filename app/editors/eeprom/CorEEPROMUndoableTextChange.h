#pragma once
// "CorEEPROMText": one field of one entry changed from its old text form to
// its new one (index, field name, old text, new text).

#include "app/core/documents/UndoableTextChange.h"

namespace app {

class EEPROMDocument;

class CorEEPROMUndoableTextChange final : public UndoableTextChange<EEPROMDocument> {
public:
    using UndoableTextChange::UndoableTextChange;

    void Serialize(QString& name, QStringList& fields) override;
    // Also false for a data type that names no notation and for a value
    // that is not hex text, which the entry could not take.
    bool Deserialize(History& history, const QString& recordName, const QStringList& fields) override;

private:
    void Apply(const QString& text) override;
    QString Current() const override;
};

} // namespace app
