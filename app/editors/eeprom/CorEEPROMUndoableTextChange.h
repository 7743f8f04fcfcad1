#pragma once
// "CorEEPROMText": one field of one entry changed from its old text form to
// its new one (index, field name, old text, new text).

#include "app/core/documents/IUndoableChange.h"

#include <cstdint>

namespace kvapp {

class EEPROMDocument;

class CorEEPROMUndoableTextChange final : public IUndoableChange {
public:
    // Takes the old text from the document as it is now.
    void Initialize(EEPROMDocument& control, int32_t index, const QString& name, const QString& newText);
    void Redo() override;
    void Undo() override;
    void Serialize(QString& name, QStringList& fields) override;
    // Also false for a data type that names no notation and for a value
    // that is not hex text, which the entry could not take.
    bool Deserialize(History& history, const QString& recordName, const QStringList& fields) override;
    int32_t Index() const { return index_; }

private:
    EEPROMDocument* control_ = nullptr;
    int32_t index_ = 0;
    QString oldText_;
    QString newText_;
    QString name_;
};

} // namespace kvapp
